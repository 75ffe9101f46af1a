/*
 * Builds the texts that end a run or answer a bad command line, from fixed pieces and a few
 * numbers. StopLine turns a stop into one line, taken from Message or RuntimeErrorLine without its
 * line end, and EndShown shortens such a line for a page. Some texts carry their own CR LF and
 * others don't, so check which before joining or printing them.
 */
#include "io/messages.h"

#include <csignal>

#include "io/code_page.h"
#include "io/format.h"

namespace kivra {

const char UsageLine[] = "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n";

const char ExportUsageLine[] = "Usage: KIVRA --html [--quiet] outdir ngfile.ng...\r\n";

const char DocsetUsageLine[] = "Usage: KIVRA --docset [--quiet] outdir ngfile.ng...\r\n";

const char ViewUsageLine[] = "Usage: KIVRA --view [ngfile.ng]\r\n";
const char SourcesUsageLine[] = "Usage: KIVRA --sources [--quiet] outdir ngfile.ng\r\n";

const char BuildUsageLine[] = "Usage: KIVRA --build [--quiet] [--encoding=utf-8|cp437] [-o out.ng] file.lcf\r\n";

const char WebUsageLine[] = "Usage: KIVRA --web outdir\r\n";

// KIVRA_VERSION must be a macro that expands to a string literal, since the three pieces are
// joined at compile time.
const char VersionLine[] = "KIVRA " KIVRA_VERSION "\r\n";

// \xFE is a single byte outside ASCII, so the text is not valid UTF-8 as it stands. The blank
// after it also ends the escape: a hex digit there would be read as part of it.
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

// In this order: --html, --docset, --sources, --build, --view, --web, --version; the last line
// is empty.
const char UnixForms[] =
    "  --html [--quiet] outdir ngfile.ng...  Write linked HTML pages into outdir\r\n"
    "  --docset [--quiet] outdir ngfile.ng...  Write a docset per database into outdir\r\n"
    "  --sources [--quiet] outdir ngfile.ng  Write UTF-8 sources into outdir\r\n"
    "  --build [--quiet] [--encoding=utf-8|cp437] [-o out.ng] file.lcf  Build a database from its sources\r\n"
    "  --view [ngfile.ng]  Read the database in the terminal\r\n"
    "  --web outdir  Write the browser reader into outdir\r\n"
    "  --version  Show the version\r\n"
    "\r\n";

std::string_view ArgumentFaultLead(ArgumentFault fault) {
  switch (fault) {
    case ArgumentFault::UnknownOption: return "kivra: unknown option ";
    // Both faults share this lead; only the tail tells them apart.
    case ArgumentFault::NeedsValue:
    case ArgumentFault::TakesNoValue: return "kivra: option ";
    case ArgumentFault::BadEncoding: return "kivra: unknown encoding ";
    case ArgumentFault::BadCodePage: return "kivra: unknown code page ";
    case ArgumentFault::None: break;
  }
  return {};
}

std::string ArgumentFaultTail(ArgumentFault fault, std::string_view meant) {
  std::string tail;
  switch (fault) {
    case ArgumentFault::UnknownOption:
      // With no near miss the tail is the line end alone; with "--quiet" it is ": did you mean
      // --quiet?" and the line end.
      if (!meant.empty()) {
        tail = ": did you mean ";
        tail += meant;
        tail += '?';
      }
      break;
    case ArgumentFault::NeedsValue: tail = " needs a value"; break;
    case ArgumentFault::TakesNoValue: tail = " takes no value"; break;
    case ArgumentFault::BadEncoding: tail = " (utf-8 or cp437)"; break;
    case ArgumentFault::BadCodePage:
      tail = " (";
      // Each number brings its own comma, so the closing "or auto)" fits after the last one: 437
      // and 866 would give " (437, 866, or auto)".
      for (const std::uint16_t n : CodePageNumbers) tail += std::to_string(n) + ", ";
      tail += "or auto)";
      break;
    case ArgumentFault::None: break;
  }
  return tail + "\r\n";
}

std::string CodePageChosenLine(std::uint16_t number, std::int64_t score) {
  return "Code page " + std::to_string(number) + " (auto, score " + std::to_string(score) + ")";
}

const char OpenFailureLead[] = "kivra: ";
const char ReasonDirectory[] = "Is a directory";
const char ReasonNotRegular[] = "Not a regular file";
const char ReasonTooLarge[] = "File too large";
const char ReasonSeveralMatch[] = "Several files match without regard to case";

std::string OpenFailureTail(std::string_view reason) {
  std::string tail = ": ";
  tail += reason;
  tail += "\r\n";
  return tail;
}

std::string Message(ExitCode code, std::uint16_t strucId) {
  switch (code) {
    case CodeDone: return "Done.\r\n";
    case CodeInputError: return "Error on input.\r\n";
    case CodeNotDatabase: return "Not a valid NG database file.\r\n";
    case CodeUnexpectedEof: return "Unexpected Eof.\r\n";
    case CodeBadMenu: return "Bad menu structure.\r\n";
    case CodeUnknownId: return "Unknown structure ID (" + std::to_string(strucId) + ").\r\n";
    case CodeBadSeek: return "Bad seek.\r\n";
    case CodeBadSources: return "Errors in the sources.\r\n";
    case CodeNoTerminal: return "A terminal is needed.\r\n";
    // A code without a message gives an empty text, which StopLine has to allow for.
    default: return {};
  }
}

// The full stop belongs to this piece, so StopLine, which drops two characters, still leaves it on
// the line.
const char RuntimeErrorEnd[] = ".\r\n";

std::string RuntimeErrorHead(const RunStop& stop) {
  // Num3 fills the number to three digits: 6 gives "Runtime error 006 at ".
  return "Runtime error " + Num3(static_cast<std::uint32_t>(stop.Number)) + " at ";
}

std::string RuntimeErrorLine(const RunStop& stop) { return RuntimeErrorHead(stop) + stop.Location + RuntimeErrorEnd; }

std::string StopLine(const RunStop& stop) {
  std::string line;
  switch (stop.What) {
    case RunStop::Fault: line = Message(stop.Code, stop.StrucId); break;
    case RunStop::IoFailure: line = RuntimeErrorLine(stop); break;
    case RunStop::Interrupt: return {};
  }
  // Takes off the CR LF. An empty message must skip this, as size() - 2 would wrap around.
  if (line.size() >= 2) line.resize(line.size() - 2);
  return line;
}

namespace {
// Must stay equal to the start of RuntimeErrorHead; if they differ, EndShown no longer knows the
// line and returns it whole, path included.
constexpr std::string_view RuntimeErrorStart = "Runtime error ";
}

std::string EndShown(std::string_view line) {
  if (line.substr(0, RuntimeErrorStart.size()) == RuntimeErrorStart) {
    // Finds the first character after the number: "Runtime error 101 at X." is cut at the blank
    // after 101. If the line ends with the number, find_first_not_of gives npos and substr keeps
    // everything.
    const std::size_t digits = line.find_first_not_of("0123456789", RuntimeErrorStart.size());
    return std::string(line.substr(0, digits));
  }
  return std::string(line);
}

const char GuideEndSeparator[] = ": ";

std::string SignalEndLine(int signal) { return "Ended by signal " + std::to_string(signal) + "."; }

std::string InterruptedLine(int signal) {
  if (signal == SIGTERM) return "Ended by SIGTERM.";
  if (signal == SIGHUP) return "Ended by SIGHUP.";
  // SIGINT ends up here, as does any other number, 0 included.
  return "Interrupted.";
}

std::string SilentEndLine(int status) { return "Ended with status " + std::to_string(status) + "."; }

const char WaitingForRunLead[] = "Waiting for another run into ";

std::string GuidesDoneLine(std::size_t done, std::size_t all) {
  return "Guides : " + std::to_string(done) + " of " + std::to_string(all);
}

}  // namespace kivra
