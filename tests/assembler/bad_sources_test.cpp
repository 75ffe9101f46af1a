// Sources with faults: each fault is one line on standard error, FILE:LINE: error: message (FILE:
// error: message for a whole file), in the order of the files and their lines; the run ends
// with status 65 and "Errors in the sources." "Aborted.", writes no database, and the old one
// stays as it was. Under --quiet the errors alone show. Warnings leave the database built.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// Planted as OUT.NG before a run that must fail, and compared with what is there afterwards. It
// need not be a database: a build that fails must leave these bytes alone, and a build that wrote
// anything would change them.
const std::string kOld = "the old database";

// The demo guide's sources, written by hand without a reference that leads nowhere: the Index
// items name DEMO001.NGO and DEMO003.NGO, the see-also of DEMO003.ASC names "Limits" of
// DEMO001.ASC.
const std::string kLcf = Lines({"", "!Name:      Demo Guide", "", "!Credits:", "Demo Guide 1.0", "Written for testing",
                                "", "", "", "", "!Menu:      Topics",
                                Spaces(12) + "Overview" + Spaces(33) + "DEMO001.NGO",
                                Spaces(12) + "Commands" + Spaces(33) + "DEMO002.NGO", "", "!Menu:      Index",
                                Spaces(12) + "All entries" + Spaces(30) + "DEMO001.NGO",
                                Spaces(12) + "Appendix" + Spaces(33) + "DEMO003.NGO", ""});
// Holds an entry of each kind the cases lean on. "Getting started" and "Limits" have texts,
// "Commands" leads to a file, and "Notes" has neither, which the Warnings case on "Notes" needs.
// DEMO002.ASC and DEMO003.ASC both name "Limits", so dropping or renaming it adds warnings
// elsewhere.
const std::string kAsc1 = Lines({"!Short:Getting started", "Welcome.", "",
                                 "!Seealso:\"Limits\"  DEMO002.NGO:\"Copy\"  ", "!Short:Commands",
                                 "!File:DEMO002.NGO", "!Short:Notes", "!Short:Limits", "At most ten menus."});
const std::string kAsc2 = Lines({"!Short:Copy", "Copy    a block.", "!Seealso:DEMO001.NGO:\"Limits\"  "});
// A file without a !Short: line, so all of it is one long text. Nothing but the Index menu item
// names it: a case that replaces the link control file without naming DEMO003.NGO gets a "nothing
// names this file" warning.
const std::string kAsc3 = Lines({"Appendix", "!Seealso:DEMO001.NGO:\"Limits\"  "});

Files Clean() { return {{"DEMO.LCF", kLcf}, {"DEMO001.ASC", kAsc1}, {"DEMO002.ASC", kAsc2}, {"DEMO003.ASC", kAsc3}}; }

// The clean sources with some files replaced (an empty text: the file is not there).
Files With(const Files& changes) { return Changed(Clean(), changes); }

// One faulty build and what it must say. The sources are the whole set, not just the changed
// files, so a case makes them with With().
struct Fault {
  const char* what;
  Files sources;
  // In the order they are printed, which is not always the order of line numbers. Each line names
  // its file with src/ in front, since the run is given src/DEMO.LCF.
  std::vector<std::string> err;                          // the lines on standard error
  // Left empty by cases that plain files can express. The directory case uses it to make something
  // that a name and its bytes can't.
  std::function<void(const std::string&)> prepare = {};  // more to the run directory
};

// Runs one case in a fresh setup and checks status, both streams and the files left. The checks
// inside don't stop the loop over the cases, and the trace tells which case a failure belongs to.
void ExpectFaults(const Fault& c) {
  SCOPED_TRACE(c.what);
  RunSetup o;
  for (const auto& [name, bytes] : c.sources) o.files["src/" + name] = bytes;
  o.files["OUT.NG"] = kOld;
  o.prepare = c.prepare;
  // With --quiet the warnings that many cases cause as a side effect stay out of standard error,
  // so c.err lists errors alone. A case that replaces the link control file, for one, often leaves
  // DEMO003.ASC unnamed.
  const RunResult r = RunKivra({"--build", "--quiet", "-o", "OUT.NG", "src/DEMO.LCF"}, o);
  // The run's own files are handed in as the files expected, so this call can't tell whether the
  // run left something wrong. The two checks below do that.
  ExpectRun(r, 65, kBadSources, Lines(c.err), r.files);
  // Had the run removed the old database, at() would throw and the test would fail as well.
  EXPECT_EQ(r.files.at("OUT.NG"), kOld);
  // rfind with position 0 matches at the start of the name only, so this is a test for the prefix
  // src/. A partly written database or a temporary file left beside OUT.NG fails here; files under
  // src/ are not compared.
  for (const auto& [name, bytes] : r.files) EXPECT_TRUE(name == "OUT.NG" || name.rfind("src/", 0) == 0) << name;
}

// The base of all the other tests: if the unchanged sources gave an error, each case made with
// With() could show that error next to its own. Warnings would not show here, because the run is
// quiet.
TEST(BadSources, Clean) {
  const RunResult r = BuildRun(Clean(), "DEMO.LCF", "OUT.NG", {"--quiet"});
  ExpectRun(r, 0, kDone, "", r.files);
  EXPECT_EQ(r.files.count("OUT.NG"), 1u);
}

// Each case replaces DEMO003.ASC alone, so the line numbers expected count from 1 within the text
// given in that case.
TEST(BadSources, LinesOfSourceFiles) {
  const Fault cases[] = {
      {.what = "a text of 141 characters",
       .sources = With({{"DEMO003.ASC", Lines({"Appendix", Letters(141), Letters(140)})}}),
       .err = {"src/DEMO003.ASC:2: error: a text may have at most 140 characters"}},
      {.what = "an entry of 141 characters",
       .sources = With({{"DEMO003.ASC", Lines({"!Short:" + Letters(141)})}}),
       .err = {"src/DEMO003.ASC:1: error: a text may have at most 140 characters"}},
      {.what = "0xFF inside a text, and at its end",
       .sources = With({{"DEMO003.ASC", Lines({"a\xFF" "b", "ab\xFF"})}}),
       .err = {"src/DEMO003.ASC:1: error: the character 0xFF (a no-break space) may only end a text"}},
      {.what = "a NUL byte",
       .sources = With({{"DEMO003.ASC", Lines({"Appendix", std::string("a\0b", 3)})}}),
       .err = {"src/DEMO003.ASC:2: error: a text can't hold a NUL byte"}},
      {.what = "a text before the first entry",
       .sources = With({{"DEMO003.ASC", Lines({"Appendix", "more", "!Short:Late", "text"})}}),
       .err = {"src/DEMO003.ASC:1: error: text before the first !Short: line belongs to no entry"}},
      {.what = "!File: after a text line",
       .sources = With({{"DEMO003.ASC", Lines({"!Short:A", "text", "!File:DEMO001.NGO"})}}),
       .err = {"src/DEMO003.ASC:3: error: !File: must follow a !Short: line"}},
      {.what = "a text line and a see-also line after !File:, told once for the entry",
       .sources = With({{"DEMO003.ASC", Lines({"!Short:A", "!File:DEMO001.NGO", "text", "!Seealso:\"A\"  ", "!Short:B",
                                               "!File:DEMO001.NGO", "!Seealso:\"A\"  ", "more"})}}),
       .err = {"src/DEMO003.ASC:3: error: an entry with a !File: line has no text of its own",
               "src/DEMO003.ASC:7: error: an entry with a !File: line has no see-also line"}},
      {.what = "!File: in a file without entries",
       .sources = With({{"DEMO003.ASC", Lines({"Appendix", "!File:DEMO001.NGO"})}}),
       .err = {"src/DEMO003.ASC:2: error: !File: in a file without !Short: lines"}},
      {.what = "!File: names a file that is missing, or no object file",
       .sources = With({{"DEMO003.ASC", Lines({"!Short:A", "!File:DEMO004.NGO", "!Short:B", "!File:DEMO999.NGO",
                                               "!Short:C", "!File:HELP001.NGO", "!Short:D", "!File:DEMO01.NGO"})}}),
       .err = {"src/DEMO003.ASC:2: error: DEMO004.ASC is missing", "src/DEMO003.ASC:4: error: DEMO999.ASC is missing",
               "src/DEMO003.ASC:6: error: HELP001.NGO is no object file of this guide",
               "src/DEMO003.ASC:8: error: DEMO01.NGO is no object file of this guide"}},
      {.what = "a second see-also line, and a text after one, told once for the text",
       .sources = With({{"DEMO003.ASC", Lines({"!Short:A", "!Seealso:\"A\"  ", "!Seealso:\"B\"  ", "more", "!Short:B",
                                               "text", "!Seealso:\"A\"  ", "more", "!Seealso:\"B\"  "})}}),
       .err = {"src/DEMO003.ASC:3: error: a second !Seealso: line for one text",
               "src/DEMO003.ASC:8: error: !Seealso: ends a text: no text line may follow it"}},
      {.what = "see-also lines that are no items",
       .sources = With({{"DEMO003.ASC", Lines({"!Short:A", "!Seealso:Limits", "!Short:B", "!Seealso:\"x\"y",
                                               "!Short:C", "!Seealso:   ", "!Short:D",
                                               "!Seealso:\"" + Letters(141) + "\"  ", "!Short:E",
                                               "!Seealso::\"x\"  "})}}),
       .err = {"src/DEMO003.ASC:2: error: " + std::string("a see-also item is \"text\" or BASEnnn.NGO:\"text\", a text of "
                                                          "at most 140 characters, each but the last followed by two blanks"),
               "src/DEMO003.ASC:4: error: " + std::string("a see-also item is \"text\" or BASEnnn.NGO:\"text\", a text of "
                                                          "at most 140 characters, each but the last followed by two blanks"),
               "src/DEMO003.ASC:6: error: !Seealso: without items",
               "src/DEMO003.ASC:8: error: " + std::string("a see-also item is \"text\" or BASEnnn.NGO:\"text\", a text of "
                                                          "at most 140 characters, each but the last followed by two blanks"),
               "src/DEMO003.ASC:10: error: " + std::string("a see-also item is \"text\" or BASEnnn.NGO:\"text\", a text of "
                                                           "at most 140 characters, each but the last followed by two blanks")}},
      {.what = "a see-also item names a file that is missing, or no object file",
       .sources = With({{"DEMO003.ASC", Lines({"Appendix", "!Seealso:DEMO007.NGO:\"x\"  FOO.NGO:\"y\"  "})}}),
       .err = {"src/DEMO003.ASC:2: error: DEMO007.ASC is missing",
               "src/DEMO003.ASC:2: error: FOO.NGO is no object file of this guide"}},
  };
  for (const Fault& c : cases) ExpectFaults(c);
}

// These texts are written out with bare \n line ends instead of going through Lines, and their
// characters must be turned from UTF-8 into code page 437. The faults are therefore about
// characters and encoding, except where a converted character breaks a rule for texts.
TEST(BadSources, Utf8Sources) {
  const Fault cases[] = {
      {.what = "a character that code page 437 lacks",
       .sources = With({{"DEMO003.ASC", "Appendix\nFive \u20AC\n"}}),
       .err = {"src/DEMO003.ASC:2: error: U+20AC is not in code page 437"}},
      {.what = "a tab, which the table shows as a circle",
       .sources = With({{"DEMO003.ASC", "Appendix\na\tb\n"}}),
       .err = {"src/DEMO003.ASC:2: error: U+0009 is not in code page 437"}},
      {.what = "bytes that are no UTF-8, one fault a line",
       .sources = With({{"DEMO003.ASC", "\xC4\xC4\xC4\n\xE2\x94\nok \xE2\x94\x80\n\xF5\x80\x80\x80\n"}}),
       .err = {"src/DEMO003.ASC:1: error: this line is not UTF-8", "src/DEMO003.ASC:2: error: this line is not UTF-8",
               "src/DEMO003.ASC:4: error: this line is not UTF-8"}},
      {.what = "a no-break space inside a text",
       .sources = With({{"DEMO003.ASC", "a\u00A0b\nab\u00A0\n"}}),
       .err = {"src/DEMO003.ASC:1: error: the character 0xFF (a no-break space) may only end a text"}},
  };
  for (const Fault& c : cases) ExpectFaults(c);
}

// Here the link control file is replaced and the three source files stay as they are. A fault in
// it must be told without drawing further errors from sources that are in order.
TEST(BadSources, LinkControlFile) {
  // Gives a set of one file, which With() lays over the clean sources; the .ASC files are kept.
  const auto lcf = [](std::vector<std::string> lines) { return Files{{"DEMO.LCF", Lines(lines)}}; };
  // A menu item without fault, put into a case so that the planted fault is the only one. It leads
  // to DEMO001.NGO, which exists in all the cases here.
  const std::string item = Spaces(12) + "Overview" + Spaces(33) + "DEMO001.NGO";
  const Fault cases[] = {
      {.what = "no !Name: line",
       .sources = With(lcf({"!Credits:", "", "!Menu:      Topics", item})),
       .err = {"src/DEMO.LCF: error: no !Name: line"}},
      {.what = "a title of 41 characters, a credit line of 66",
       .sources = With(lcf({"!Name:      " + Letters(41), "!Credits:", Letters(65), Letters(66), "", "!Menu:      Topics", item})),
       .err = {"src/DEMO.LCF:1: error: the title may have at most 40 characters",
               "src/DEMO.LCF:4: error: a credit line may have at most 65 characters"}},
      {.what = "six credit lines",
       .sources = With(lcf({"!Name:      Demo", "!Credits:", "1", "2", "3", "4", "5", "6", "", "!Menu:      Topics", item})),
       .err = {"src/DEMO.LCF:8: error: more than five credit lines"}},
      {.what = "a second !Name:, a second !Credits:, text after !Credits:",
       .sources = With(lcf({"!Name:      Demo", "!Name:      Again", "!Credits: (c)", "!Credits:", "", "!Menu:      Topics", item})),
       .err = {"src/DEMO.LCF:2: error: a second !Name: line",
               "src/DEMO.LCF:3: error: !Credits: stands alone; the credit lines follow it",
               "src/DEMO.LCF:4: error: a second !Credits: line"}},
      {.what = "lines outside a menu, told once until the next command",
       .sources = With(lcf({"!Name:      Demo", "Overview", "Commands", "", "!Credits:", "", "!Name:      Demo", "Topics",
                           "!Menu:      Topics", item})),
       .err = {"src/DEMO.LCF:2: error: this line belongs to no menu", "src/DEMO.LCF:7: error: a second !Name: line",
               "src/DEMO.LCF:8: error: this line belongs to no menu"}},
      {.what = "a menu title and an item of 41 characters, an item without its object file",
       .sources = With(lcf({"!Name:      Demo", "!Menu:      " + Letters(41), item, Spaces(12) + Letters(41) + " DEMO001.NGO",
                           Spaces(12) + "Overview"})),
       .err = {"src/DEMO.LCF:2: error: a menu title or item may have at most 40 characters",
               "src/DEMO.LCF:4: error: a menu title or item may have at most 40 characters",
               "src/DEMO.LCF:5: error: a menu item ends with the object file it leads to"}},
      {.what = "items that name a missing file or no object file of the guide",
       .sources = With(lcf({"!Name:      Demo", "!Menu:      Topics", item, Spaces(12) + "Four" + Spaces(37) + "DEMO004.NGO",
                           Spaces(12) + "Zero" + Spaces(37) + "DEMO000.NGO", Spaces(12) + "Else" + Spaces(37) + "HELP001.NGO"})),
       .err = {"src/DEMO.LCF:4: error: DEMO004.ASC is missing",
               "src/DEMO.LCF:5: error: DEMO000.NGO is no object file of this guide",
               "src/DEMO.LCF:6: error: HELP001.NGO is no object file of this guide"}},
      {.what = "a 0xFF inside an item text; a title may hold 0xFF anywhere",
       .sources = With(lcf({"!Name:      \xFF" "Demo", "!Menu:      Topics", Spaces(12) + "a\xFF" "b" + Spaces(30) + "DEMO001.NGO"})),
       .err = {"src/DEMO.LCF:3: error: the character 0xFF (a no-break space) may only end a text"}},
  };
  for (const Fault& c : cases) ExpectFaults(c);
}

// Faults in which files exist, not in what they say. An empty text in With() takes a file away,
// and the names that remain decide the outcome.
TEST(BadSources, FilesOfTheGuide) {
  const Fault cases[] = {
      {.what = "a gap in the numbers",
       .sources = With({{"DEMO005.ASC", Lines({"Five"})}}),
       .err = {"src/DEMO004.ASC: error: missing, while DEMO005.ASC exists: the make file names every source file up "
               "to the last"}},
      {.what = "no source file at all",
       .sources = With({{"DEMO001.ASC", ""}, {"DEMO002.ASC", ""}, {"DEMO003.ASC", ""}}),
       .err = {"src/DEMO.LCF: error: no source file: DEMO001.ASC is missing",
               "src/DEMO.LCF:12: error: DEMO001.ASC is missing", "src/DEMO.LCF:13: error: DEMO002.ASC is missing",
               "src/DEMO.LCF:16: error: DEMO001.ASC is missing", "src/DEMO.LCF:17: error: DEMO003.ASC is missing"}},
      {.what = "a source file that is a directory",
       .sources = With({{"DEMO003.ASC", ""}}),
       .err = {"src/DEMO003.ASC: error: not a regular file"},
       .prepare = [](const std::string& dir) { ::mkdir((dir + "/src/DEMO003.ASC").c_str(), 0755); }},
      {.what = "two names that match without regard to case, neither in capitals",
       .sources = With({{"DEMO003.ASC", ""}, {"demo003.asc", kAsc3}, {"Demo003.asc", kAsc3}}),
       .err = {"src/DEMO003.ASC: error: several files match without regard to case"}},
  };
  for (const Fault& c : cases) ExpectFaults(c);
}

// Structures bigger than the format holds: a body of more than 65,535 bytes, a count above
// 65,535.
TEST(BadSources, TooBigForTheFormat) {
  std::vector<std::string> entries;
  for (int i = 0; i < 1200; ++i) entries.push_back("!Short:" + N3(static_cast<std::uint64_t>(i)) + Letters(47));
  // One line more than the count allows. The lines are empty, yet each still takes room, so the
  // text breaks the size limit as well and two faults are expected.
  const std::vector<std::string> manyLines(65536, "");
  // 500 lines of 139 letters are 69,500 characters, above 65,535, while each line keeps within the
  // 140 allowed. The size is thus the only fault.
  std::vector<std::string> bigText(500, Letters(139));
  const std::string manyMenus = [] {
    std::string s = Lines({"!Name:      Demo", "!Menu:      Topics", Spaces(12) + "Overview  DEMO001.NGO"});
    for (int i = 0; i < 65535; ++i) s += "!Menu:\r\n";
    return s;
  }();
  const Fault cases[] = {
      {.what = "a short structure of 1,200 entries",
       .sources = With({{"DEMO003.ASC", Lines(entries)}}),
       .err = {"src/DEMO003.ASC:1142: error: the entries of this file take more than 65,535 bytes"}},
      {.what = "a long text of 500 long lines",
       .sources = With({{"DEMO003.ASC", Lines(bigText)}}),
       .err = {"src/DEMO003.ASC:1: error: this text takes more than 65,535 bytes"}},
      {.what = "a long text of 65,536 lines",
       .sources = With({{"DEMO003.ASC", Lines(manyLines)}}),
       .err = {"src/DEMO003.ASC:65536: error: more than 65,535 lines in one text",
               "src/DEMO003.ASC:1: error: this text takes more than 65,535 bytes"}},
      {.what = "65,536 menus",
       .sources = With({{"DEMO.LCF", manyMenus}}),
       .err = {"src/DEMO.LCF:65538: error: more than 65,535 menus"}},
  };
  for (const Fault& c : cases) ExpectFaults(c);
}

// Every fault of every file, in order: the link control file's, then each source file's (a
// see-also item that names a later file is told once that file is read), then the totals.
TEST(BadSources, AllOfThem) {
  // Does not go through ExpectFaults, because this run is not quiet: progress, warnings and totals
  // are part of what it checks.
  RunSetup o;
  // DEMO002.ASC stays clean but still gets warnings: the new DEMO001.ASC has no entry "Limits" for
  // its see-also item, and neither it nor the menu names DEMO002.NGO any more.
  const Files sources = With({{"DEMO.LCF", Lines({"!Name:      " + Letters(41), "!Menu:      Topics",
                                                 Spaces(12) + "Overview  DEMO001.NGO"})},
                              {"DEMO001.ASC", Lines({"!Short:A", "!File:DEMO009.NGO"})},
                              {"DEMO003.ASC", Lines({"x\xFF" "y", "!Seealso:\"Limits\"  ", "z"})}});
  for (const auto& [name, bytes] : sources) o.files["src/" + name] = bytes;
  o.files["OUT.NG"] = kOld;
  const RunResult r = RunKivra({"--build", "-o", "OUT.NG", "src/DEMO.LCF"}, o);
  // The totals are errors, warnings and files with either. The errors are one in DEMO.LCF, one in
  // DEMO001.ASC and two in DEMO003.ASC, which makes 4; the warnings are two for DEMO002.ASC and
  // one for DEMO003.ASC, which makes 3; and all 4 files are concerned. "Nothing names this file"
  // comes after the last source file, since a later file could still name an earlier one. The
  // files expected are those put in, so OUT.NG must be unchanged.
  ExpectRun(r, 65, kBadSources,
            Lines({"src/DEMO.LCF:1: error: the title may have at most 40 characters", "File : DEMO001.ASC",
                   "src/DEMO001.ASC:2: error: DEMO009.ASC is missing", "File : DEMO002.ASC",
                   "src/DEMO002.ASC:3: warning: see-also leads nowhere: no entry of DEMO001.ASC has the text \"Limits\"",
                   "File : DEMO003.ASC",
                   "src/DEMO003.ASC:1: error: the character 0xFF (a no-break space) may only end a text",
                   "src/DEMO003.ASC:3: error: !Seealso: ends a text: no text line may follow it",
                   "src/DEMO002.ASC: warning: nothing names this file; it is built as file 2",
                   "src/DEMO003.ASC: warning: nothing names this file; it is built as file 3", BuildTotals(4, 3, 4)}),
            o.files);
}

// A link control file that can't be had ends the run as a database that can't: its name and
// the reason on standard error, "Error on input." and "Aborted.", status 4.
TEST(BadSources, NoLinkControlFile) {
  // Tries a name that isn't there and a name that is a directory. The status is the same for both,
  // and only the reason in the message differs.
  for (const bool directory : {false, true}) {
    RunSetup o;
    if (directory) o.prepare = [](const std::string& dir) { ::mkdir((dir + "/DEMO.LCF").c_str(), 0755); };
    const RunResult r = RunKivra({"--build", "--quiet", "DEMO.LCF"}, o);
    ExpectRun(r, 4, kInputError,
              directory ? "kivra: DEMO.LCF: Is a directory\r\n" : "kivra: DEMO.LCF: No such file or directory\r\n",
              r.files);
    // The command gives no -o, so the name to look for is NEWNG.NG and not OUT.NG.
    EXPECT_EQ(r.files.count("NEWNG.NG"), 0u);
  }
}

// Warnings: the database is written.
TEST(BadSources, Warnings) {
  // Like Fault, but the lines are warnings and the build must succeed.
  struct Case {
    const char* what;
    Files sources;
    std::vector<std::string> err;
  };
  // A menu item up to its object file; each case adds the name it leads to.
  const std::string first = Spaces(12) + "Overview" + Spaces(33);
  // DEMO999.NGO in a see-also or menu item is a mere warning, whereas after !File: it is an error
  // (LinesOfSourceFiles). The see-also item "Appendix" gives no warning, so four of the five items
  // do. The bytes 0xC4 0x01 are shown in the message as the characters code page 437 has for them.
  // In the last two cases DEMO003.ASC is unnamed because the Index menu is gone, while DEMO002.ASC
  // is still named by the !File: line of DEMO001.ASC.
  const Case cases[] = {
      {.what = "an entry named twice",
       .sources = With({{"DEMO003.ASC", Lines({"!Short:A", "one", "!Short:B", "!Short:A", "two"})}}),
       .err = {"src/DEMO003.ASC:4: warning: entry \"A\" is named twice; see-also items lead to the first, at line 1"}},
      {.what = "see-also items that lead nowhere",
       .sources = With({{"DEMO003.ASC", Lines({"Appendix", "!Seealso:\"Appendix\"  DEMO001.NGO:\"Nope\"  DEMO001.NGO:\"Notes\"  "
                                                           "DEMO999.NGO:\"x\"  DEMO001.NGO:\"\xC4\x01\"  "})}}),
       .err = {"src/DEMO003.ASC:2: warning: see-also leads nowhere: no entry of DEMO001.ASC has the text \"Nope\"",
               "src/DEMO003.ASC:2: warning: see-also \"Notes\" leads nowhere: that entry of DEMO001.ASC has no text of its own",
               "src/DEMO003.ASC:2: warning: see-also \"x\" leads nowhere: DEMO999.NGO names no source file",
               "src/DEMO003.ASC:2: warning: see-also leads nowhere: no entry of DEMO001.ASC has the text \"\u2500\u263A\""}},
      {.what = "items that name no source file, the first among them",
       .sources = With({{"DEMO.LCF", Lines({"!Name:      Demo", "!Menu:      Topics", first + "DEMO999.NGO", first + "DEMO999.NGO"})}}),
       .err = {"src/DEMO.LCF:3: warning: DEMO999.NGO names no source file: the first item leads to DEMO001.ASC, where the "
               "index starts",
               "src/DEMO.LCF:4: warning: DEMO999.NGO names no source file: the item leads nowhere",
               "src/DEMO003.ASC: warning: nothing names this file; it is built as file 3"}},
      {.what = "a first item that leads past the first file",
       .sources = With({{"DEMO.LCF", Lines({"!Name:      Demo", "!Menu:      Topics", first + "DEMO002.NGO"})}}),
       .err = {"src/DEMO.LCF:3: warning: the first item leads to DEMO002.ASC, where a disassembly starts: it leaves out the "
               "source files before it",
               "src/DEMO003.ASC: warning: nothing names this file; it is built as file 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = BuildRun(c.sources, "DEMO.LCF", "OUT.NG");
    std::set<std::string> files;
    // The path ends at the first colon, whether a line number follows it or not. The set counts a
    // file once: the third case has three warnings in two files.
    for (const std::string& line : c.err) files.insert(line.substr(0, line.find(':')));
    std::vector<std::string> err = c.err;
    // The number of warnings is taken before the totals line is added, so that line does not count
    // itself.
    err.push_back(BuildTotals(0, err.size(), files.size()));
    // The run also writes its progress to standard error, so the fault lines are picked out before
    // they are compared.
    EXPECT_EQ(FaultLinesOf(r.err), err);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.files.count("OUT.NG"), 1u);
    // Under --quiet, nothing.
    const RunResult quiet = BuildRun(c.sources, "DEMO.LCF", "OUT.NG", {"--quiet"});
    ExpectRun(quiet, 0, kDone, "", quiet.files);
    // Silencing the warnings must not change what is built: both runs give the same database, byte
    // for byte.
    EXPECT_EQ(quiet.files.at("OUT.NG"), r.files.at("OUT.NG"));
  }
}

}  // namespace
}  // namespace kivra
