#include "driver/run_end.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "driver/options.h"
#include "io/console.h"
#include "io/messages.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "writers/sources/report.h"

namespace kivra {

namespace {

// Writes all of text on standard output; returns 0 or the error.
int StdOutWriteAll(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

// The usage line of a mode read the Unix way, which is its help text too; none for the
// described command line.
const char* UnixUsage(RunMode mode) {
  switch (mode) {
    case RunMode::Html: return ExportUsageLine;
    case RunMode::View: return ViewUsageLine;
    case RunMode::Disassemble:
    case RunMode::Version: break;
  }
  return nullptr;
}

// What standard output shows for an exit code: the help, usage and version texts of the
// run's mode, or the code's message.
std::string EndText(ExitCode code, std::uint16_t strucId) {
  const char* usage = UnixUsage(Options.Mode);
  switch (code) {
    case CodeHelp: return usage != nullptr ? usage : HelpText;
    case CodeUsage: return usage != nullptr ? usage : UsageLine;
    case CodeVersion: return VersionLine;
    // The reader ends without a word: its screen was its output.
    case CodeDone: return Options.Mode == RunMode::View ? std::string() : Message(code, strucId);
    default: return Message(code, strucId);
  }
}

}  // namespace

void WriteStdOut(std::string_view text) {
  if (const int err = StdOutWriteAll(text)) IoFail(err, "write", "standard output");
}

int FinishRun(ExitCode code, std::uint16_t strucId) {
  // Whatever way the run ends, the text written so far reaches its file.
  FlushOpenOuts();
  if (code == CodeDone || code >= CodeNotDatabase) {
    DatabaseClose();
    CloseConsoleOut();
  }
  // A damaged database still gets the table of the source files found so far.
  if (!Options.Partial && (code == CodeUnexpectedEof || code == CodeUnknownId) && Report.IsOpen) {
    WriteFileTable(Report);
    OutClose(Report);
  }
  WriteStdOut(EndText(code, strucId));
  if (code >= CodeInputError && code != CodeNoTerminal) WriteStdOut("Aborted.\r\n");
  if (code == CodeNoTerminal) return CodeUsage;
  return code == CodeHelp || code == CodeVersion ? 0 : code;
}

int FinishStopped(const RunStop& stop) {
  try {
    switch (stop.What) {
      case RunStop::Fault:
        return FinishRun(stop.Code, stop.StrucId);
      case RunStop::IoFailure:
        // Open files are left as they stand, but what they were given reaches them.
        FlushOpenOutsQuietly();
        (void)StdOutWriteAll(RuntimeErrorLine(stop));
        return stop.Number;
      case RunStop::Interrupt:
        FlushOpenOutsQuietly();
        return InterruptStatus;
    }
  } catch (const RunStop& again) {
    // A failure while finishing: it ends the run in its own way.
    return FinishStopped(again);
  }
  return InterruptStatus;
}

}  // namespace kivra
