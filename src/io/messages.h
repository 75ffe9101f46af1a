// Every text that ends a run, written once: the messages of the exit codes, the runtime error
// line, and the help, usage and version texts.
#pragma once

#include <cstdint>
#include <string>

#include "io/stop.h"

namespace kivra {

extern const char HelpText[];
extern const char UsageLine[];
extern const char VersionLine[];
extern const char ExportUsageLine[];
extern const char ViewUsageLine[];

// The message of an exit code of 0 or 4 and up, with its line end, as standard output shows
// it; strucId is the id that the message of an unknown structure names.
std::string Message(ExitCode code, std::uint16_t strucId);
// "Runtime error NNN at LOCATION." and CR LF.
std::string RuntimeErrorLine(const RunStop& stop);
// The line that standard output shows for a stop, without its line end: a message, or the
// runtime error line; empty for the interrupt.
std::string StopLine(const RunStop& stop);

}  // namespace kivra
