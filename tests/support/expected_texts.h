// The expected texts of the tests, each written once: numbers and bytes formatted here, apart
// from the product's own helpers, so that a fault in those shows; the program's fixed
// messages; and the pieces of the report (the summary block, the file table, the warnings)
// and of the console's progress.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace kivra::testkit {

// The files of a directory, or those a run should leave: name -> bytes.
using Files = std::map<std::string, std::string>;

inline const std::string CrLf = "\r\n";

// ---------------------------------------------------------------- numbers and bytes

// Capital hex digits of v, zero-filled to at least `digits`.
inline std::string Hex(std::uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

// Eight capital hex digits of the 32 bits of an offset or a size: -1 gives FFFFFFFF.
template <typename T>
  requires std::is_integral_v<T>
std::string H8(T v) {
  return Hex(static_cast<std::uint32_t>(v), 8);
}

// Decimal, zero-filled to at least three digits; a wider number is written whole.
inline std::string N3(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03llu", static_cast<unsigned long long>(v));
  return buf;
}

// Decimal with leading blanks up to width; never cut.
inline std::string Right(std::int64_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(v));
  return buf;
}

inline std::string Spaces(std::size_t n) { return std::string(n, ' '); }

// n letters from first on, starting again after the 26th: "abc...zab...".
inline std::string Letters(std::size_t n, char first = 'a') {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + static_cast<char>(i % 26));
  return s;
}

// The lines, each ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + CrLf;
  return s;
}

// ASCII capitals, as a DOS user types names.
inline std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The low two bytes of v, little-endian.
inline std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// Four bytes, little-endian, of the two's complement of v.
inline std::string Le32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
          static_cast<char>((u >> 24) & 0xFF)};
}

// Every byte XOR 1A: how structures are scrambled, and unscrambled.
inline std::string Xor(std::string s) {
  for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x1Au);
  return s;
}

// ---------------------------------------------------------------- the fixed messages

inline const std::string kDone = "Done.\r\n";
inline const std::string kAborted = "Aborted.\r\n";

inline const std::string kUsage = "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n";

inline const std::string kHelp =
    "KIVRA 1.0 \xFE Disassemble NG database files\r\n"
    "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n"
    "  /?  This text\r\n"
    "  /R  Report only (.RPT)\r\n"
    "  /Poffset  Partial disassembly at _hex_ file offset.\r\n"
    "      Run a report first to get the offset.\r\n"
    "      Don't use this on menu or short-to-short strucs.\r\n"
    "  /Q  Suppress screen output (Note: disables Ctrl-C)\r\n"
    "\r\n";

// What --help and -h show: the help text, then the forms read the Unix way and an empty line.
inline const std::string kLongHelp =
    kHelp +
    "  --html [--quiet] outdir ngfile.ng...  Write linked HTML pages into outdir\r\n"
    "  --docset [--quiet] outdir ngfile.ng...  Write a docset per database into outdir\r\n"
    "  --sources [--quiet] outdir ngfile.ng  Write UTF-8 sources into outdir\r\n"
    "  --build [--quiet] [--encoding=utf-8|cp437] [-o out.ng] file.lcf  Build a database from its sources\r\n"
    "  --view [ngfile.ng]  Read the database in the terminal\r\n"
    "  --web outdir  Write the browser reader into outdir\r\n"
    "  --version  Show the version\r\n"
    "\r\n";

// The usage lines of the forms read the Unix way, which are their help texts too.
inline const std::string kExportUsage = "Usage: KIVRA --html [--quiet] outdir ngfile.ng...\r\n";
inline const std::string kDocsetUsage = "Usage: KIVRA --docset [--quiet] outdir ngfile.ng...\r\n";
inline const std::string kSourcesUsage = "Usage: KIVRA --sources [--quiet] outdir ngfile.ng\r\n";
inline const std::string kBuildUsage =
    "Usage: KIVRA --build [--quiet] [--encoding=utf-8|cp437] [-o out.ng] file.lcf\r\n";
inline const std::string kViewUsage = "Usage: KIVRA --view [ngfile.ng]\r\n";
inline const std::string kWebUsage = "Usage: KIVRA --web outdir\r\n";

// The line on standard error that names an option the line can't use, as typed; meant is the
// option it is a near miss of.
inline std::string UnknownOption(const std::string& typed, const std::string& meant = "") {
  return "kivra: unknown option " + typed + (meant.empty() ? "" : ": did you mean " + meant + "?") + CrLf;
}
inline std::string NeedsValue(const std::string& option) { return "kivra: option " + option + " needs a value\r\n"; }
inline std::string TakesNoValue(const std::string& option) {
  return "kivra: option " + option + " takes no value\r\n";
}
inline std::string UnknownEncoding(const std::string& typed) {
  return "kivra: unknown encoding " + typed + " (utf-8 or cp437)\r\n";
}
inline std::string UnknownCodePage(const std::string& typed) {
  return "kivra: unknown code page " + typed + " (437, 850, 852, 857, 860, 861, 863, 865, 866, or auto)\r\n";
}

// The line on standard error that names the database that can't be opened.
inline std::string OpenFailure(const std::string& typed, const std::string& reason) {
  return "kivra: " + typed + ": " + reason + "\r\n";
}
inline std::string NotFound(const std::string& typed) { return OpenFailure(typed, "No such file or directory"); }

// The messages of the exit codes above 2, each with the "Aborted." line that follows it.
inline const std::string kInputError = "Error on input.\r\nAborted.\r\n";
inline const std::string kBadSources = "Errors in the sources.\r\nAborted.\r\n";

// A count with a comma between each group of three digits: 411,246.
inline std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The last line of a build's faults: "3 errors, 411,246 warnings in 5,924 files".
inline std::string BuildTotals(std::uint64_t errors, std::uint64_t warnings, std::uint64_t files) {
  const auto counted = [](std::uint64_t n, const std::string& one) { return Grouped(n) + " " + one + (n == 1 ? "" : "s"); };
  return counted(errors, "error") + ", " + counted(warnings, "warning") + " in " + counted(files, "file");
}
inline const std::string kNotDatabase = "Not a valid NG database file.\r\nAborted.\r\n";
inline const std::string kUnexpectedEof = "Unexpected Eof.\r\nAborted.\r\n";
inline const std::string kBadMenu = "Bad menu structure.\r\nAborted.\r\n";
inline const std::string kBadSeek = "Bad seek.\r\nAborted.\r\n";
inline std::string UnknownId(unsigned id) {
  return "Unknown structure ID (" + std::to_string(id) + ").\r\nAborted.\r\n";
}

// The warning on the console when the current directory holds a file named like the output.
inline std::string MatchingFilesWarning(const std::string& base) {
  return "* WARNING *\r\n"
         "Current directory has files matching " +
         base +
         "*.*\r\n"
         "Press Break (Ctrl-C) NOW to avoid overwriting files.\r\n"
         "\r\n";
}

// ---------------------------------------------------------------- the report

// The report's line for a long structure whose parent opens no source file.
inline std::string ParentNotFound(std::int64_t offset) { return "WARNING: Parent not found " + H8(offset) + CrLf; }

// The counts of the summary block.
struct Counts {
  std::int64_t menus = 0;
  std::int64_t shorts = 0;
  std::int64_t longs = 0;
  std::int64_t files = 0;
};

// The nine lines of the summary block, on the console after the index pass and in the report.
inline std::string SummaryBlock(const std::string& name, const std::string& title, std::size_t size,
                                const Counts& c) {
  return name + CrLf + title + CrLf + CrLf + "File size: " + H8(size) + "  (" + std::to_string(size) + "d)" + CrLf +
         Right(c.menus, 8) + " menus" + CrLf + Right(c.shorts, 8) + " short strucs" + CrLf + Right(c.longs, 8) +
         " long strucs" + CrLf + " --> " + Right(c.files, 3) + " files." + CrLf + CrLf;
}

// The heading of the file table, from the empty line that opens it.
inline const std::string kFileTableHeading =
    "\r\n"
    "Numbers in hex, except target file #\r\n"
    "\r\n"
    "ID    FileOffs  1stptr    Lastptr   Tgt  Parent\r\n";

// One row of the file table: the structure that opens a source file, the range of the long
// structures it holds (-1: none), the file's number and the structure's parent field.
struct TableRow {
  unsigned id = 0;
  std::int64_t offset = 0;
  std::int64_t firstLong = -1;
  std::int64_t lastLong = -1;
  std::uint64_t number = 0;
  std::int64_t parent = -1;
};

inline std::string TableLine(const TableRow& r) {
  return Hex(r.id, 4) + "  " + H8(r.offset) + "  " + H8(r.firstLong) + "  " + H8(r.lastLong) + "  " + N3(r.number) +
         "  " + H8(r.parent) + CrLf;
}

// The whole file table: the heading, a line per row and the closing empty line.
inline std::string FileTable(const std::vector<TableRow>& rows) {
  std::string s = kFileTableHeading;
  for (const TableRow& r : rows) s += TableLine(r);
  return s + CrLf;
}

// ---------------------------------------------------------------- the index pass's progress

// n dots, no line end.
inline std::string Dots(std::size_t n) { return std::string(n, '.'); }
// n full progress lines: 50 dots and a line end each.
inline std::string DotLines(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += Dots(50) + CrLf;
  return s;
}

}  // namespace kivra::testkit
