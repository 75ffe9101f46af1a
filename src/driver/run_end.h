// The end of a run: what is closed, written and printed for each way a run ends, and the
// messages of the exit codes. Only the entry calls these.
#pragma once

#include <string>
#include <string_view>

#include "io/stop.h"

namespace kivra {

extern const char HelpText[];
extern const char UsageLine[];
extern const char VersionLine[];
extern const char ExportUsageLine[];

// Finishes a run that ended with code (the end of the run order, or a fault that a pass
// found): the database and the console closed, the file table saved into the report on a
// damaged database, the message and "Aborted." on standard output. Returns the exit status.
// A failure on the way is thrown as a RunStop, like any other.
int FinishRun(ExitCode code);
// Finishes a run that a RunStop ended, whatever went wrong on the way; returns the exit status.
int FinishStopped(const RunStop& stop);

// The line that standard output shows for a stop, without its line end: a message, or the
// runtime error line.
std::string StopLine(const RunStop& stop);

// Writes on standard output, checked.
void WriteStdOut(std::string_view text);

}  // namespace kivra
