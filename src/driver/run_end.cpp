#include "driver/run_end.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "driver/options.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "ngdb/struc_reader.h"
#include "writers/report.h"

namespace kivra {

const char UsageLine[] = "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n";

const char ExportUsageLine[] = "Usage: KIVRA --html [--quiet] outdir ngfile.ng\r\n";

const char VersionLine[] = "KIVRA " KIVRA_VERSION "\r\n";

const char HelpText[] =
    "KIVRA 1.0 \xFE Disassemble NG database files\r\n"
    "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n"
    "  /?  This text\r\n"
    "  /R  Report only (.RPT)\r\n"
    "  /Poffset  Partial disassembly at _hex_ file offset.\r\n"
    "      Run a report first to get the offset.\r\n"
    "      Don't use this on menu or short-to-short strucs.\r\n"
    "  /Q  Suppress screen output (Note: disables Ctrl-C)\r\n"
    "\r\n";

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

// The message of an exit code, as standard output shows it.
std::string Message(ExitCode code) {
  switch (code) {
    case CodeDone: return "Done.\r\n";
    case CodeHelp: return Options.Html ? ExportUsageLine : HelpText;
    case CodeUsage: return Options.Html ? ExportUsageLine : UsageLine;
    case CodeVersion: return VersionLine;
    case CodeInputError: return "Error on input.\r\n";
    case CodeNotDatabase: return "Not a valid NG database file.\r\n";
    case CodeUnexpectedEof: return "Unexpected Eof.\r\n";
    case CodeBadMenu: return "Bad menu structure.\r\n";
    case CodeUnknownId: return "Unknown structure ID (" + std::to_string(CurrentStrucId) + ").\r\n";
    case CodeBadSeek: return "Bad seek.\r\n";
    default: return {};
  }
}

// "Runtime error NNN at LOCATION." and CR LF.
std::string RuntimeErrorLine(const RunStop& stop) {
  return "Runtime error " + Num3(static_cast<std::uint32_t>(stop.Number)) + " at " + stop.Location + ".\r\n";
}

}  // namespace

void WriteStdOut(std::string_view text) {
  if (const int err = StdOutWriteAll(text)) IoFail(err, "write", "standard output");
}

int FinishRun(ExitCode code) {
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
  WriteStdOut(Message(code));
  if (code >= CodeInputError) WriteStdOut("Aborted.\r\n");
  return code == CodeHelp || code == CodeVersion ? 0 : code;
}

std::string StopLine(const RunStop& stop) {
  std::string line;
  switch (stop.What) {
    case RunStop::Fault: line = Message(stop.Code); break;
    case RunStop::IoFailure: line = RuntimeErrorLine(stop); break;
    case RunStop::Interrupt: return {};
  }
  if (line.size() >= 2) line.resize(line.size() - 2);
  return line;
}

int FinishStopped(const RunStop& stop) {
  try {
    switch (stop.What) {
      case RunStop::Fault:
        return FinishRun(stop.Code);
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
