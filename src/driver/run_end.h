// The end of a run: what is closed, written and printed for each way a run ends. Only the
// entry calls these; the texts themselves are io/messages.h's.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/stop.h"

namespace kivra {

// Finishes a run that ended with code (the end of the run order, or a fault that a pass
// found; strucId is the id that code 12 names; refusal is why the input can't be had, for
// code 4): the database and the console closed, the file table saved into the report on a
// damaged database, the message and "Aborted." on standard output. Returns the exit status. A
// failure on the way is thrown as a RunStop.
int FinishRun(ExitCode code, std::uint16_t strucId = 0, std::string_view refusal = {});
// Finishes a run over several databases, each of which showed its own end: the console
// closed; returns status.
int FinishSeveral(int status);
// The exit status of a run that the interrupt ended (255), or SIGTERM or SIGHUP (128 + it).
int InterruptEndStatus(const RunStop& stop);
// Finishes a run that a RunStop ended, whatever went wrong on the way; returns the exit status.
int FinishStopped(const RunStop& stop);

}  // namespace kivra
