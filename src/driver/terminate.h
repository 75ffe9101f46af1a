// The ways a run ends: Terminate with an exit code, an input/output failure, the interrupt.
// Each unwinds to the entry with the exit status, so a run can be started again in-process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivra {

using ExitCode = std::uint8_t;
constexpr ExitCode CodeDone = 0;
constexpr ExitCode CodeHelp = 1;
constexpr ExitCode CodeUsage = 2;
constexpr ExitCode CodeInputError = 4;
constexpr ExitCode CodeNotDatabase = 5;
constexpr ExitCode CodeUnexpectedEof = 8;
constexpr ExitCode CodeBadMenu = 9;
constexpr ExitCode CodeUnknownId = 12;
constexpr ExitCode CodeBadSeek = 13;

constexpr int InterruptStatus = 255;

// Thrown to end a run; the entry catches it and returns Status.
struct RunEnd {
  int Status;
};

// Closes what the code asks for, saves the file table on a damaged database, writes the
// message on standard output and ends the run. Never returns.
[[noreturn]] void Terminate(ExitCode code);

// An input/output failure: "Runtime error NNN at OP NAME (message)." and status NNN.
[[noreturn]] void IoFail(int err, std::string_view op, std::string_view name);
[[noreturn]] void IoFailNumber(int number, std::string_view op, std::string_view name,
                               std::string_view message);
// The error number that a failure of the system's errno gives.
int ErrorNumber(int err);

// Writes on standard output, checked.
void WriteStdOut(std::string_view text);
void WriteUsage();
extern const char HelpText[];
extern const char UsageLine[];

}  // namespace kivra
