#include "driver/run_end.h"

#include <csignal>
#include <string>

#include "driver/options.h"
#include "io/console.h"
#include "io/messages.h"
#include "io/outputs.h"
#include "io/std_out.h"
#include "io/terminal_text.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "writers/sources/report.h"

namespace kivra {

namespace {

// The usage line of a mode read the Unix way, which is its help text too; none for the
// described command line.
const char* UnixUsage(RunMode mode) {
  switch (mode) {
    case RunMode::Html: return ExportUsageLine;
    case RunMode::Docset: return DocsetUsageLine;
    case RunMode::Sources: return SourcesUsageLine;
    case RunMode::Build: return BuildUsageLine;
    case RunMode::View: return ViewUsageLine;
    case RunMode::Web: return WebUsageLine;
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
    case CodeHelp:
      if (usage != nullptr) return usage;
      return Options.HelpWithForms ? std::string(HelpText) + UnixForms : HelpText;
    case CodeUsage: return usage != nullptr ? usage : UsageLine;
    case CodeVersion: return VersionLine;
    // The reader ends without a word: its screen was its output.
    case CodeDone: return Options.Mode == RunMode::View ? std::string() : Message(code, strucId);
    default: return Message(code, strucId);
  }
}

}  // namespace

int FinishRun(RunGuide& run, ExitCode code, std::uint16_t strucId, std::string_view refusal) {
  // Whatever way the run ends, the text written so far reaches its file.
  FlushOpenOuts();
  if (code == CodeDone || code >= CodeNotDatabase) {
    DatabaseClose(run.Opened.File);
    CloseConsoleOut();
  }
  // A damaged database still gets the table of the source files found so far.
  if (!Options.Partial && (code == CodeUnexpectedEof || code == CodeUnknownId) && Report.IsOpen) {
    WriteFileTable(Report, run.Index);
    OutClose(Report);
  }
  // A run that stopped on the way leaves its files with what they hold, each under its name.
  CloseOpenOuts();
  // The database that can't be had is named first, on standard error, under /Q too.
  if (code == CodeInputError) {
    StandardErrorLine({{OpenFailureLead},
                       {DatabasePath, TextKind::Name},
                       {OpenFailureTail(refusal)}});
  }
  // The option that made the line unusable is named on standard error, under /Q too.
  if (code == CodeUsage && Options.Fault != ArgumentFault::None) {
    const std::string tail = ArgumentFaultTail(Options.Fault, Options.FaultMeant);
    StandardErrorLine({{ArgumentFaultLead(Options.Fault)}, {Options.FaultTyped, TextKind::Name}, {tail}});
  }
  StdOutText(EndText(code, strucId));
  if (code >= CodeInputError && code != CodeNoTerminal) StdOutText("Aborted.\r\n");
  if (code == CodeNoTerminal) return CodeUsage;
  return code == CodeHelp || code == CodeVersion ? 0 : code;
}

int FinishSeveral(int status) {
  FlushOpenOuts();
  CloseConsoleOut();
  return status;
}

int InterruptEndStatus(const RunStop& stop) {
  return stop.Signal == SIGTERM || stop.Signal == SIGHUP ? 128 + stop.Signal : InterruptStatus;
}

int FinishStopped(RunGuide& run, const RunStop& stop) {
  try {
    switch (stop.What) {
      case RunStop::Fault:
        return FinishRun(run, stop.Code, stop.StrucId);
      case RunStop::IoFailure:
        // The file whose write failed is gone already; the others keep what they were given.
        CloseOpenOutsQuietly();
        // The location names a file or stream; its operation and message are plain ASCII.
        (void)StdOutPartsQuietly(
            {{RuntimeErrorHead(stop)}, {stop.Location, TextKind::Name}, {RuntimeErrorEnd}});
        return stop.Number;
      case RunStop::Interrupt:
        // Nothing more is written: the files not yet whole go, their names keep what they held.
        DropOpenOuts();
        return InterruptEndStatus(stop);
    }
  } catch (const RunStop& again) {
    // A failure while finishing: it ends the run in its own way.
    return FinishStopped(run, again);
  }
  return InterruptStatus;
}

}  // namespace kivra
