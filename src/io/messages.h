// Every text that ends a run, written once: the messages of the exit codes, the runtime error
// line, and the help, usage and version texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/stop.h"

namespace kivra {

extern const char HelpText[];
// The forms read the Unix way, one line each, that --help and -h show after the help text.
extern const char UnixForms[];
extern const char UsageLine[];
extern const char VersionLine[];
extern const char ExportUsageLine[];
extern const char DocsetUsageLine[];
extern const char ViewUsageLine[];
extern const char SourcesUsageLine[];
extern const char BuildUsageLine[];
extern const char WebUsageLine[];

// Why a command line read the Unix way can't be used, when an option is at fault: the line on
// standard error is "kivra: ", a lead, the parameter as typed, and a tail.
enum class ArgumentFault : std::uint8_t {
  None,
  UnknownOption,  // no option of the form; the tail may name the option meant
  NeedsValue,     // an option that takes a value, without one
  TakesNoValue,   // "--quiet=yes"
  BadEncoding,    // --encoding= something other than utf-8 or cp437
  BadCodePage,    // --codepage with a number that is no code page of CodePages, nor auto
};
std::string_view ArgumentFaultLead(ArgumentFault fault);
// The tail with its line end; meant is the option (or options, "--a or --b") the parameter
// is a near miss of, or empty.
std::string ArgumentFaultTail(ArgumentFault fault, std::string_view meant);

// The progress line of --codepage auto: "Code page 866 (auto, score 412)".
std::string CodePageChosenLine(std::uint16_t number, std::int64_t score);

// The line on standard error that names a database that can't be opened: OpenFailureLead, the
// name as typed, then OpenFailureTail(reason).
extern const char OpenFailureLead[];
std::string OpenFailureTail(std::string_view reason);
// The reasons that the system's message for the open does not give.
extern const char ReasonDirectory[];
extern const char ReasonNotRegular[];
extern const char ReasonTooLarge[];
extern const char ReasonSeveralMatch[];

// The message of an exit code of 0 or 4 and up, with its line end, as standard output shows
// it; strucId is the id that the message of an unknown structure names.
std::string Message(ExitCode code, std::uint16_t strucId);
// "Runtime error NNN at LOCATION." and CR LF.
std::string RuntimeErrorLine(const RunStop& stop);
// The same in its parts: the head up to the location, the location, and RuntimeErrorEnd.
std::string RuntimeErrorHead(const RunStop& stop);
extern const char RuntimeErrorEnd[];
// The line that standard output shows for a stop, without its line end: a message, or the
// runtime error line; empty for the interrupt.
std::string StopLine(const RunStop& stop);

// A run's end line as a page shows it: the message, or a runtime error by its number alone
// ("Runtime error 101"), since its line names a path of this machine.
std::string EndShown(std::string_view line);
// The line of one database of several as its run ends: the operand as typed, this, the first
// line that the run of it alone ends with, CR LF.
extern const char GuideEndSeparator[];
// The end of a run of one database of several that a signal ended.
std::string SignalEndLine(int signal);
// The end of a run of one database of several that the interrupt ended, or SIGTERM or SIGHUP
// (its signal), as the shelf and the note of its pages show it.
std::string InterruptedLine(int signal);
// The end of a run of one database of several that ended with status and said nothing.
std::string SilentEndLine(int status);
// The console's line while another run holds the output directory: this, then the directory.
extern const char WaitingForRunLead[];
// The progress of a run over several databases: how many have ended, of all.
std::string GuidesDoneLine(std::size_t done, std::size_t all);

}  // namespace kivra
