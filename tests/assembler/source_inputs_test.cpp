// Sources as people write them, not as a full run does: encodings and line ends, commands
// mistyped, files that are no link control file, a file named but missing, a file that
// nothing names, and the odd lines a full run never writes. Each row gives the exact faults,
// the status and what the database holds (through the sources a full run of it writes), or,
// on an error, that the old database stayed as it was; under --quiet the same run shows its
// errors alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// The text stands in for a database without being one, so a run that reports success but never
// replaces `OUT.NG` hands these words, not a built guide, to the full run in ExpectRow.
const std::string kOld = "the old database";

// A menu item as a full run writes it: the text from column 12, the object file from column 53.
std::string Item(const std::string& text, const std::string& object) {
  // Columns count from zero: 12 blanks, then text and padding that fill 41 places together, so the
  // object file starts at 12 + 41 = 53. "Entries" has 7 letters and gets 34 blanks. The text may
  // have at most 41 characters; a longer one would wrap the unsigned subtraction to a huge count.
  return Spaces(12) + text + Spaces(41 - text.size()) + object;
}

// The guide GUID: a menu of two items, a file of two entries with texts, a file of one text.
const std::string kLcf = Lines({"!Name:      Guide", "!Menu:      Topics", Item("Entries", "GUID001.NGO"),
                                Item("About", "GUID002.NGO")});
const std::string kAsc1 = Lines({"!Short:A", "text a", "!Short:B", "text b"});
// Without a `!Short:` line the whole file is one text.
const std::string kAsc2 = Lines({"About"});

// The guide with some files replaced or added (an empty text: the file is not there).
Files Guide(const Files& changes = {}) {
  // The link control file names only files 1 and 2. A row that adds `GUID003.ASC` must therefore
  // also name it from another source, or expect the warning that nothing names it.
  return Changed({{"GUID.LCF", kLcf}, {"GUID001.ASC", kAsc1}, {"GUID002.ASC", kAsc2}}, changes);
}

// The link control file that a full run writes of a guide of this title, credits and one menu.
std::string FullRunLcf(const std::string& title, const std::vector<std::string>& credits,
                       const std::string& menu, const std::vector<std::string>& items) {
  // The `!Credits:` heading stands even when there are no credits. Otherwise exactly five lines
  // follow it: missing ones are filled with empty lines, and any past the fifth are left out. Rows
  // compare the result byte for byte, so each empty line here counts.
  std::vector<std::string> lines = {"", "!Name:      " + title, "", "!Credits:"};
  // The five credit lines, when there are any.
  for (std::size_t i = 0; i < 5 && !credits.empty(); ++i) lines.push_back(i < credits.size() ? credits[i] : "");
  // This blank line comes on top of the five credit lines. Without credits it is all that stands
  // between the heading and the menu.
  lines.push_back("");
  // Command and blanks fill 12 columns, as they do for `!Name:`. A title with a blank of its own,
  // such as " Topics", therefore shows seven blanks after the colon, and the rows on leading
  // blanks depend on that seventh one surviving.
  lines.push_back("!Menu:      " + menu);
  // Items are taken as finished lines, so callers pass them through Item first.
  for (const std::string& item : items) lines.push_back(item);
  lines.push_back("");
  return Lines(lines);
}

// Rows use designated initializers, which must follow the order of these fields; a new field needs
// a default, or a place in every row. The defaults describe a guide that builds without any fault.
struct Row {
  const char* what;
  Files sources;
  std::vector<std::string> options = {};  // before -o
  // The name is relative to the source directory; ExpectRow puts `src/` before it.
  std::string lcf = "GUID.LCF";
  // Any status but 0 switches the expectations: the closing text becomes kBadSources, the old
  // database must survive, and `built` is not looked at.
  int status = 0;
  // The order counts, and an empty list means that no fault may appear, not that faults go
  // unchecked. When anything is reported and `alone` is not set, the last line is the totals:
  // errors, warnings, then files with faults. One error and one warning in `GUID.LCF` plus a
  // warning for `GUID002.ASC` give BuildTotals(1, 2, 2).
  std::vector<std::string> err = {};  // standard error but the progress
  // Set for input that is refused outright: neither progress nor a totals line may appear beside
  // the error.
  bool alone = false;                 // standard error is these lines alone
  // Only the files listed here are compared. With an empty list a successful row still requires
  // that the full run of the new database ends with status 0.
  Files built = {};                   // sources of the full run of the database built
};

// One row makes two builds and, when they succeed, two full runs. The function returns void
// because ASSERT_EQ needs that to leave it early.
void ExpectRow(const Row& row) {
  SCOPED_TRACE(row.what);
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "");
    // The setup is made anew in each pass, so the `--quiet` run also starts from untouched sources
    // and the old database, not from what the first run left.
    RunSetup o;
    for (const auto& [name, bytes] : row.sources) o.files["src/" + name] = bytes;
    o.files["OUT.NG"] = kOld;
    std::vector<std::string> args = {"--build"};
    if (quiet) args.push_back("--quiet");
    // The row's options go after `--quiet` and before `-o`. A forced encoding gives `--build
    // --quiet --encoding=cp437 -o OUT.NG src/GUID.LCF`.
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {"-o", "OUT.NG", "src/" + row.lcf});
    const RunResult r = RunKivra(args, o);
    EXPECT_EQ(r.exitCode, row.status);
    // Both passes expect the same standard output: `--quiet` affects what goes to standard error,
    // not this closing text.
    EXPECT_EQ(r.out, row.status == 0 ? kDone : kBadSources);
    std::vector<std::string> errors;
    for (const std::string& line : row.err) {
      if (line.find(": error: ") != std::string::npos) errors.push_back(line);
    }
    if (quiet) {
      // The whole stream is compared here, so a row that has only warnings demands a silent
      // `--quiet` run.
      EXPECT_EQ(r.err, Lines(errors));
    } else if (row.alone) {
      // Comparing the unfiltered stream is the point of `alone`: a progress line would be dropped
      // by FaultLinesOf below and go unnoticed.
      EXPECT_EQ(r.err, Lines(row.err));
    } else {
      // Progress is filtered out first, then the lists must agree in order and number, so a fault
      // told twice fails as surely as a missing one.
      EXPECT_EQ(FaultLinesOf(r.err), row.err);
    }
    // Catches stray output, such as a temporary file left beside the database. A search with rfind
    // from position 0 can match only at the start, so this tests for the prefix `src/`. Files
    // below that directory pass by name alone; their bytes are not compared.
    for (const auto& [name, bytes] : r.files) EXPECT_TRUE(name == "OUT.NG" || name.rfind("src/", 0) == 0) << name;
    if (row.status != 0) {
      // If the failed build had removed the file, at() would throw, which fails the test as well.
      EXPECT_EQ(r.files.at("OUT.NG"), kOld);
      // Not a return: the `--quiet` pass still has to run.
      continue;
    }
    // The database was built as `OUT.NG` but is read back as `GUID.NG`, so that the sources come
    // out under the names that the rows use in `built`, such as `GUID001.ASC`.
    const RunResult full = FullRun(r.files.at("OUT.NG"), "GUID.NG");
    // Must stop here, since the sources looked up below may not exist after a failed full run. It
    // leaves the function, so a failure in the first pass also skips the `--quiet` pass.
    ASSERT_EQ(full.exitCode, 0);
    for (const auto& [name, bytes] : row.built) EXPECT_EQ(full.files.at(name), bytes) << name;
  }
}

// The same bytes tell which encoding was chosen. An e with acute accent is C3 A9 in UTF-8 and 82
// in code page 437: read as UTF-8 it comes back as the single byte 82, while under
// `--encoding=cp437` both bytes come back unchanged and the warning goes away. Without an option,
// CR LF text that is valid UTF-8 is read as UTF-8 with a warning. The byte 82 after "Caf" cannot
// begin a UTF-8 sequence, so that CR LF file is taken as code page 437 without a word.
TEST(SourceInputs, EncodingsAndLineEnds) {
  const Row rows[] = {
      {.what = "UTF-8 with CR LF line ends is read as UTF-8, with a warning",
       .sources = Guide({{"GUID002.ASC", "Caf\u00e9 \u2500\r\nline two\r\n"}}),
       .err = {"src/GUID002.ASC: warning: read as UTF-8 although its lines end with CR LF", BuildTotals(0, 1, 1)},
       .built = {{"GUID002.ASC", "Caf\x82 \xC4\r\nline two\r\n"}}},
      {.what = "the same forced to code page 437",
       .sources = Guide({{"GUID002.ASC", "Caf\u00e9 \u2500\r\nline two\r\n"}}),
       .options = {"--encoding=cp437"},
       .built = {{"GUID002.ASC", "Caf\xC3\xA9 \xE2\x94\x80\r\nline two\r\n"}}},
      {.what = "UTF-8 with LF line ends forced to code page 437",
       .sources = Guide({{"GUID002.ASC", "Caf\u00e9\n"}}),
       .options = {"--encoding=cp437"},
       .built = {{"GUID002.ASC", "Caf\xC3\xA9\r\n"}}},
      {.what = "code page 437 forced to UTF-8",
       .sources = Guide({{"GUID002.ASC", "Caf\x82\r\n"}}),
       .options = {"--encoding=utf-8"},
       .status = 65,
       .err = {"src/GUID002.ASC:1: error: this line is not UTF-8", BuildTotals(1, 0, 1)}},
      {.what = "code page 437 with CR LF line ends whose bytes are no UTF-8",
       .sources = Guide({{"GUID002.ASC", "Caf\x82 \xC4\xC4\r\n"}}),
       .built = {{"GUID002.ASC", "Caf\x82 \xC4\xC4\r\n"}}},
      {.what = "one CR LF line in a UTF-8 file",
       .sources = Guide({{"GUID002.ASC", "Caf\u00e9\nline two\r\nthree\n"}}),
       .status = 65,
       .err = {"src/GUID002.ASC:2: error: line ends change here from LF to CR LF", BuildTotals(1, 0, 1)}},
      {.what = "one CR LF line in a file of plain characters",
       .sources = Guide({{"GUID002.ASC", "one\ntwo\r\nthree\n"}}),
       .status = 65,
       .err = {"src/GUID002.ASC:2: error: line ends change here from LF to CR LF", BuildTotals(1, 0, 1)}},
      {.what = "LF lines after CR LF lines",
       .sources = Guide({{"GUID002.ASC", "one\r\ntwo\nthree\n"}}),
       .status = 65,
       .err = {"src/GUID002.ASC:2: error: line ends change here from CR LF to LF", BuildTotals(1, 0, 1)}},
      {.what = "LF lines in a UTF-8 file of CR LF lines, told once",
       .sources = Guide({{"GUID002.ASC", "Caf\u00e9\r\ntwo\nthree\r\nfour\n"}}),
       .status = 65,
       .err = {"src/GUID002.ASC: warning: read as UTF-8 although its lines end with CR LF",
               "src/GUID002.ASC:2: error: line ends change here from CR LF to LF", BuildTotals(1, 1, 1)}},
      {.what = "the link control file is read by the same rules",
       .sources = Guide({{"GUID.LCF", "!Name:      Caf\u00e9\r\n!Menu:      Topics\r\n" + Item("Entries", "GUID001.NGO") +
                                          "\r\n" + Item("About", "GUID002.NGO") + "\r\n"}}),
       .err = {"src/GUID.LCF: warning: read as UTF-8 although its lines end with CR LF", BuildTotals(0, 1, 1)},
       .built = {{"GUID.LCF", FullRunLcf("Caf\x82", {}, "Topics", {Item("Entries", "GUID001.NGO"),
                                                                   Item("About", "GUID002.NGO")})}}},
  };
  // A failed check ends at most its own ExpectRow call, so the remaining rows still run, and the
  // trace names the row at fault.
  for (const Row& row : rows) ExpectRow(row);
}

// A near miss is at most two edits away: `!Sealso` lacks an "e" and the colon, while `!Shortcut:`
// has three letters too many for `!Short:` and passes silently. Case cannot count as ordinary
// edits, since `!FILE:` differs from `!File:` in three letters and is still noticed. `!Note:` is
// two letters from `!Name:`, yet draws no warning here, because that command belongs to the link
// control file and not to a source file.
TEST(SourceInputs, CommandsMistyped) {
  // A mistyped command is not repaired; it becomes whatever a plain line means at that place. With
  // `!Shrt:B` the second entry is lost and both lines join the text of A. In the link control file
  // the line may fall outside the menus, among the credits or among the items, and the warning
  // says which. One slip gives one error: after `!MENU:` the two items go unblamed, though
  // `GUID002.ASC` is then a file that nothing names.
  const Row rows[] = {
      {.what = "!Shrt: is a text line",
       .sources = Guide({{"GUID001.ASC", Lines({"!Short:A", "text a", "!Shrt:B", "text b"})}}),
       .err = {"src/GUID001.ASC:3: warning: `!Shrt:` looks like `!Short:`; read as a text line", BuildTotals(0, 1, 1)},
       .built = {{"GUID001.ASC", Lines({"!Short:A", "text a", "!Shrt:B", "text b"})}}},
      {.what = "!SeeAlso: is a text line",
       .sources = Guide({{"GUID001.ASC", Lines({"!Short:A", "text a", "!SeeAlso:\"B\"  ", "!Short:B", "text b"})}}),
       .err = {"src/GUID001.ASC:3: warning: `!SeeAlso:` looks like `!Seealso:`; read as a text line", BuildTotals(0, 1, 1)},
       .built = {{"GUID001.ASC", Lines({"!Short:A", "text a", "!SeeAlso:\"B\"  ", "!Short:B", "text b"})}}},
      {.what = "!Sealso and !FILE: without their colon or in capitals",
       .sources = Guide({{"GUID001.ASC", Lines({"!Short:A", "!FILE:GUID002.NGO", "!Short:B", "text b", "!Sealso\"A\"  "})}}),
       .err = {"src/GUID001.ASC:2: warning: `!FILE:` looks like `!File:`; read as a text line",
               "src/GUID001.ASC:5: warning: `!Sealso` looks like `!Seealso:`; read as a text line", BuildTotals(0, 2, 1)},
       .built = {{"GUID001.ASC", Lines({"!Short:A", "!FILE:GUID002.NGO", "!Short:B", "text b", "!Sealso\"A\"  "})}}},
      {.what = "a line of \"!\" and a word more than two edits from every command is a text line",
       .sources = Guide({{"GUID001.ASC", Lines({"!Short:A", "!Note: see below", "!Shortcut: F1", "!", "!!"})}}),
       .built = {{"GUID001.ASC", Lines({"!Short:A", "!Note: see below", "!Shortcut: F1", "!", "!!"})}}},
      {.what = "!short: after a see-also line: the lines after it are not blamed",
       .sources = Guide({{"GUID001.ASC", Lines({"!Short:A", "text a", "!Seealso:\"A\"  ", "!short:B", "text b", "",
                                               "!Seealso:\"A\"  ", "!Short:C", "text c"})}}),
       .status = 65,
       .err = {"src/GUID001.ASC:4: warning: `!short:` looks like `!Short:`; read as a text line",
               "src/GUID001.ASC:4: error: !Seealso: ends a text: no text line may follow it", BuildTotals(1, 1, 1)}},
      {.what = "!MENU: in the link control file: its items are not blamed",
       .sources = Guide({{"GUID.LCF", Lines({"!Name:      Guide", "!MENU:      Topics", Item("Entries", "GUID001.NGO"),
                                             Item("About", "GUID002.NGO")})}}),
       .status = 65,
       .err = {"src/GUID.LCF:2: warning: `!MENU:` looks like `!Menu:`; read as a line outside the menus",
               "src/GUID.LCF:2: error: this line belongs to no menu",
               "src/GUID002.ASC: warning: nothing names this file; it is built as file 2", BuildTotals(1, 2, 2)}},
      {.what = "!Credit: and !Nmae: in the link control file",
       .sources = Guide({{"GUID.LCF", Lines({"!Name:      Guide", "!Credits:", "one", "!Nmae:      Other",
                                             "!Menu:      Topics", Item("Entries", "GUID001.NGO"), "!Credit:",
                                             Item("About", "GUID002.NGO")})}}),
       .status = 65,
       .err = {"src/GUID.LCF:4: warning: `!Nmae:` looks like `!Name:`; read as a credit line",
               "src/GUID.LCF:7: warning: `!Credit:` looks like `!Credits:`; read as a menu item",
               "src/GUID.LCF:7: error: a menu item ends with the object file it leads to", BuildTotals(1, 2, 1)}},
  };
  for (const Row& row : rows) ExpectRow(row);
}

// The first five rows are refused before any building, so they expect one line and no totals. The
// hint depends on the name given: `GUID001.ASC` has the form of a guide's source, so `GUID.LCF` is
// suggested, while `notes.txt` and `GUID.TXT` yield no base and get the placeholder `BASE.LCF`.
TEST(SourceInputs, WrongFilesAndNames) {
  const Row rows[] = {
      {.what = "a source file of entries given to --build",
       .sources = Guide(),
       .lcf = "GUID001.ASC",
       .status = 65,
       .err = {"src/GUID001.ASC: error: not a link control file (a source file? build its guide's GUID.LCF)"},
       .alone = true},
      {.what = "a source file of one text given to --build",
       .sources = Guide(),
       .lcf = "GUID002.ASC",
       .status = 65,
       .err = {"src/GUID002.ASC: error: not a link control file (a source file? build its guide's GUID.LCF)"},
       .alone = true},
      {.what = "a text file of another name",
       .sources = Guide({{"notes.txt", "Some notes\n"}}),
       .lcf = "notes.txt",
       .status = 65,
       .err = {"src/notes.txt: error: not a link control file (a source file? build its guide's BASE.LCF)"},
       .alone = true},
      {.what = "a file not named .LCF whose first command is a source file's",
       .sources = Guide({{"GUID.TXT", "!Short:A\n!Name:      Guide\n"}}),
       .lcf = "GUID.TXT",
       .status = 65,
       .err = {"src/GUID.TXT: error: not a link control file (a source file? build its guide's BASE.LCF)"},
       .alone = true},
      {.what = "a database given to --build",
       .sources = Guide({{"GUID.NG", DemoGuide().Build()}}),
       .lcf = "GUID.NG",
       .status = 65,
       .err = {"src/GUID.NG: error: an NG database, not a link control file; `kivra --sources OUT src/GUID.NG` writes its "
               "sources"},
       .alone = true},
      {.what = "a missing last file named by a menu item",
       .sources = Guide({{"GUID.LCF", kLcf + Lines({Item("More", "GUID003.NGO")})}}),
       .status = 65,
       .err = {"src/GUID.LCF:5: error: GUID003.ASC is missing", BuildTotals(1, 0, 1)}},
      {.what = "a missing last file named by a !File: line",
       .sources = Guide({{"GUID001.ASC", Lines({"!Short:A", "!File:GUID003.NGO", "!Short:B", "text b"})}}),
       .status = 65,
       .err = {"src/GUID001.ASC:2: error: GUID003.ASC is missing", BuildTotals(1, 0, 1)}},
      {.what = "a missing last file named by a see-also prefix",
       .sources = Guide({{"GUID002.ASC", Lines({"About", "!Seealso:GUID003.NGO:\"x\"  "})}}),
       .status = 65,
       .err = {"src/GUID002.ASC:2: error: GUID003.ASC is missing", BuildTotals(1, 0, 1)}},
      {.what = "a file that nothing names is built, with a warning",
       .sources = Guide({{"GUID003.ASC", Lines({"Left over"})}}),
       .err = {"src/GUID003.ASC: warning: nothing names this file; it is built as file 3", BuildTotals(0, 1, 1)},
       .built = {{"GUID003.ASC", Lines({"Left over"})}}},
      {.what = "a file that only its own see-also item names",
       .sources = Guide({{"GUID003.ASC", Lines({"Left over", "!Seealso:GUID003.NGO:\"x\"  "})}}),
       .err = {"src/GUID003.ASC: warning: nothing names this file; it is built as file 3", BuildTotals(0, 1, 1)},
       .built = {{"GUID003.ASC", Lines({"Left over", "!Seealso:\"x\"  "})}}},
      {.what = "files that a see-also item and a !File: line of another file name",
       .sources = Guide({{"GUID002.ASC", Lines({"About", "!Seealso:GUID003.NGO:\"x\"  "})},
                         {"GUID001.ASC", Lines({"!Short:A", "!File:GUID004.NGO", "!Short:B", "text b"})},
                         {"GUID003.ASC", Lines({"Three"})}, {"GUID004.ASC", Lines({"Four"})}}),
       .built = {{"GUID003.ASC", Lines({"Three"})}, {"GUID004.ASC", Lines({"Four"})}}},
  };
  for (const Row& row : rows) ExpectRow(row);
}

// Lines a full run never writes, each with what it makes.
TEST(SourceInputs, LinesAFullRunNeverWrites) {
  const Row rows[] = {
      {.what = "a CR LF file whose last line has no line end",
       .sources = Guide({{"GUID002.ASC", "one\r\ntwo"}}),
       .built = {{"GUID002.ASC", Lines({"one", "two"})}}},
      {.what = "a UTF-8 file of CR LF lines whose last line has no line end",
       .sources = Guide({{"GUID002.ASC", "caf\u00e9\r\ntwo"}}),
       .err = {"src/GUID002.ASC: warning: read as UTF-8 although its lines end with CR LF", BuildTotals(0, 1, 1)},
       .built = {{"GUID002.ASC", Lines({"caf\x82", "two"})}}},
      {.what = "an LF file whose last line has no line end",
       .sources = Guide({{"GUID002.ASC", "one\ntwo"}}),
       .built = {{"GUID002.ASC", Lines({"one", "two"})}}},
      {.what = "overlong UTF-8 sequences",
       .sources = Guide({{"GUID002.ASC", "a\xC0\xAF\nok\nb\xE0\x80\xAF\nc\xF0\x80\x80\xAF\n"}}),
       .status = 65,
       .err = {"src/GUID002.ASC:1: error: this line is not UTF-8", "src/GUID002.ASC:3: error: this line is not UTF-8",
               "src/GUID002.ASC:4: error: this line is not UTF-8", BuildTotals(3, 0, 1)}},
      {.what = "UTF-8 sequences cut short: before another character, at a line's end, at the file's end",
       .sources = Guide({{"GUID002.ASC", "a\xE2\x94z\nb\xE2\x94\nok\nc\xE2"}}),
       .status = 65,
       .err = {"src/GUID002.ASC:1: error: this line is not UTF-8", "src/GUID002.ASC:2: error: this line is not UTF-8",
               "src/GUID002.ASC:4: error: this line is not UTF-8", BuildTotals(3, 0, 1)}},
      {.what = "a lone CR inside a UTF-8 line, and in a CR LF one",
       .sources = Guide({{"GUID002.ASC", "a\rb\n"}, {"GUID003.ASC", "caf\u00e9\r\na\rb\r\n"}}),
       .status = 65,
       .err = {"src/GUID002.ASC:1: error: U+000D is not in code page 437",
               "src/GUID003.ASC: warning: read as UTF-8 although its lines end with CR LF",
               "src/GUID003.ASC:2: error: U+000D is not in code page 437",
               "src/GUID003.ASC: warning: nothing names this file; it is built as file 3", BuildTotals(2, 2, 2)}},
      {.what = "a byte order mark before the first line; one later is a character",
       .sources = Guide({{"GUID002.ASC", "\xEF\xBB\xBF" "Caf\u00e9\n"}, {"GUID003.ASC", "\xEF\xBB\xBFok\nx\xEF\xBB\xBF\n"}}),
       .status = 65,
       .err = {"src/GUID003.ASC:2: error: U+FEFF is not in code page 437",
               "src/GUID003.ASC: warning: nothing names this file; it is built as file 3", BuildTotals(1, 1, 1)}},
      {.what = "a byte order mark before the first line",
       .sources = Guide({{"GUID002.ASC", "\xEF\xBB\xBF" "Caf\u00e9\n"}}),
       .built = {{"GUID002.ASC", Lines({"Caf\x82"})}}},
      {.what = "a title and a menu title with a leading blank of their own",
       .sources = Guide({{"GUID.LCF", Lines({"!Name:       Guide", "!Menu:       Topics", Item("Entries", "GUID001.NGO"),
                                             Item("About", "GUID002.NGO")})}}),
       .built = {{"GUID.LCF", FullRunLcf(" Guide", {}, " Topics",
                                         {Item("Entries", "GUID001.NGO"), Item("About", "GUID002.NGO")})}}},
      {.what = "a title and a menu title right after their commands",
       .sources = Guide({{"GUID.LCF", Lines({"!Name:Guide", "!Menu: Topics", Item("Entries", "GUID001.NGO"),
                                             Item("About", "GUID002.NGO")})}}),
       .built = {{"GUID.LCF", FullRunLcf("Guide", {}, "Topics",
                                         {Item("Entries", "GUID001.NGO"), Item("About", "GUID002.NGO")})}}},
      {.what = "!File: with blanks around the name",
       .sources = Guide({{"GUID001.ASC", Lines({"!Short:A", "!File:  GUID002.NGO  ", "!Short:B", "text b"})}}),
       .built = {{"GUID001.ASC", Lines({"!Short:A", "!File:GUID002.NGO", "!Short:B", "text b"})}}},
      {.what = "five credit lines followed by empty lines",
       .sources = Guide({{"GUID.LCF", Lines({"!Name:      Guide", "!Credits:", "one", "", "three", "four", "five", "", "",
                                             "", "!Menu:      Topics", Item("Entries", "GUID001.NGO"),
                                             Item("About", "GUID002.NGO")})}}),
       .built = {{"GUID.LCF", FullRunLcf("Guide", {"one", "", "three", "four", "five"}, "Topics",
                                         {Item("Entries", "GUID001.NGO"), Item("About", "GUID002.NGO")})}}},
      {.what = "five credit lines and empty lines at the end of the file",
       .sources = Guide({{"GUID.LCF", Lines({"!Name:      Guide", "!Menu:      Topics", Item("Entries", "GUID001.NGO"),
                                             Item("About", "GUID002.NGO"), "!Credits:", "1", "2", "3", "4", "5", "",
                                             ""})}}),
       .built = {{"GUID.LCF", FullRunLcf("Guide", {"1", "2", "3", "4", "5"}, "Topics",
                                         {Item("Entries", "GUID001.NGO"), Item("About", "GUID002.NGO")})}}},
  };
  for (const Row& row : rows) ExpectRow(row);
}

}  // namespace
}  // namespace kivra
