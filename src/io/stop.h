// How a run stops: a fault found in the database (an exit code), an input/output failure, or
// the user's interrupt. The layer that finds it only says what happened and throws a RunStop;
// the entry of the run catches it and decides what is closed, written and printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivra {

using ExitCode = std::uint8_t;
constexpr ExitCode CodeDone = 0;
constexpr ExitCode CodeHelp = 1;
constexpr ExitCode CodeUsage = 2;
constexpr ExitCode CodeVersion = 3;  // --version: the version line, status 0
constexpr ExitCode CodeInputError = 4;
constexpr ExitCode CodeNoTerminal = 7;  // --view with no terminal to draw on: its line, status 2
constexpr ExitCode CodeNotDatabase = 5;
constexpr ExitCode CodeUnexpectedEof = 8;
constexpr ExitCode CodeBadMenu = 9;
constexpr ExitCode CodeUnknownId = 12;
constexpr ExitCode CodeBadSeek = 13;
// A build from sources found faults in them; no database was written.
constexpr ExitCode CodeBadSources = 65;

constexpr int InterruptStatus = 255;

struct RunStop {
  enum Kind { Fault, IoFailure, Interrupt };
  Kind What = Fault;
  ExitCode Code = CodeDone;   // a Fault: its exit code
  std::uint16_t StrucId = 0;  // a Fault of an unknown structure id: that id, as its message shows it
  int Number = 0;             // an IoFailure: the error number, which is the exit status
  std::string Location;       // an IoFailure: "write HELP003.ASC (No space left on device)"
  int Signal = 0;             // an Interrupt: the signal that asked for it (SIGINT, SIGTERM, SIGHUP)
};

// The stop of an input/output failure of the system's errno err, at op on name.
RunStop IoFailure(int err, std::string_view op, std::string_view name);

// A fault of the database: the run stops with this code.
[[noreturn]] void Stop(ExitCode code);
// The fault of a structure whose id is none of the known ones: code 12, naming the id.
[[noreturn]] void StopUnknownId(std::uint16_t id);
// An input/output failure of the system's errno err, at op on name.
[[noreturn]] void IoFail(int err, std::string_view op, std::string_view name);
// The same with the number and message given.
[[noreturn]] void IoFailNumber(int number, std::string_view op, std::string_view name,
                               std::string_view message);
// The user's interrupt (SIGINT), or SIGTERM or SIGHUP, noticed at a write to the console.
[[noreturn]] void StopInterrupted(int signal);

// The error number that a failure of the system's errno gives.
int ErrorNumber(int err);

}  // namespace kivra
