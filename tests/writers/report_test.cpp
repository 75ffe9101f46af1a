// The report: warnings, unresolved see-also lines, the summary block, the file table and the
// title lines; the menu items resolved to source files; what a stopped run leaves in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ngbuilder.h"
#include "text_lines.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra::fixture {
namespace {

using namespace testkit;

RunResult RunDemo(const std::string& db, const std::vector<std::string>& switches = {}) {
  RunSetup setup;
  setup.files["DEMO.NG"] = db;
  std::vector<std::string> args{"DEMO.NG"};
  args.insert(args.end(), switches.begin(), switches.end());
  return RunKivra(args, setup);
}

// ---- the sections and their order ----

// Warnings of the index pass, then the unresolved see-also lines of the source pass, then the
// summary block, two empty lines, the file table and the title lines.
TEST(ReportSections, InTheirOrder) {
  NgBuilder b;
  b.Title("Sections");
  b.Menu("M", "Main").Item("Start", Lbl("S1"));
  // The parent offset 0x00ABCDEF names no structure, yet a short structure gets no warning for it:
  // the value just appears in the parent column of its table row. Only the long structures LO and
  // LL below are reported for their parents.
  b.Short("S1").Parent(Off(0x00ABCDEF)).Entry("Go", Lbl("L1"));
  b.Long("L1").Parent(Lbl("S1")).Line("one").SeeAlso("Nowhere", Off(7)).SeeAlso("Also nowhere", Off(8));
  b.Long("LO").Parent(Off(5)).Line("orphan");
  // LL's parent does exist, but it is a long structure. A long text can only belong to a short
  // one, so LL is warned about just like LO, whose parent offset is no structure.
  b.Long("LL").Parent(Lbl("L1")).Line("child of a child");
  b.Long("L2").Line("two").SeeAlso("Gone", Off(9));
  const std::string db = b.Build();
  const RunResult r = RunDemo(db);
  ASSERT_EQ(r.exitCode, 0) << r.out;

  // LO and LL count among the four longs of the summary but get no row in the table and no file
  // number, so L2 is file 2. The see-also lines carry the number of the file being written: two
  // for L1 in file 1, one for L2 in file 2. File 2 has an empty title because no menu item or
  // entry leads to it.
  const std::string expected =
      ParentNotFound(b.OffsetOf("LO")) + ParentNotFound(b.OffsetOf("LL")) +
      "Unresolved S/A (file: 001)\r\n"
      "Unresolved S/A (file: 001)\r\n"
      "Unresolved S/A (file: 002)\r\n" +
      SummaryBlock("DEMO.NG", "Sections", db.size(), {.menus = 1, .shorts = 1, .longs = 4, .files = 2}) +
      FileTable({{.id = 0,
                  .offset = b.OffsetOf("S1"),
                  .firstLong = b.OffsetOf("L1"),
                  .lastLong = b.OffsetOf("L1"),
                  .number = 1,
                  .parent = 0x00ABCDEF},
                 {.id = 1,
                  .offset = b.OffsetOf("L2"),
                  .firstLong = b.OffsetOf("L2"),
                  .lastLong = b.OffsetOf("L2"),
                  .number = 2}}) +
      "DEMO001.ASC: Main: Start\r\n"
      "DEMO002.ASC: \r\n";
  EXPECT_EQ(r.files.at("DEMO.RPT"), expected);
  // The summary block's closing empty line and the table's opening one.
  EXPECT_NE(r.files.at("DEMO.RPT").find(" files.\r\n\r\n\r\nNumbers in hex"), std::string::npos);
}

// ---- menu resolution: file numbers of the items and titles of the files ----

struct MenuSpec {
  std::string title;
  // The order matters: the first item of the first menu decides where the index pass starts, and a
  // later item replaces the title an earlier one gave to the same file.
  std::vector<std::pair<std::string, Target>> items;
};

// Four source files: 1 S1 (its entry "Alpha entry" leads to S2, "Inner" to L1 inside file 1),
// 2 S2, 3 L3 and 4 L4 (longs without parent). Every case's first item leads to S1, where
// the index pass starts.
NgBuilder TitleGuide(const std::vector<MenuSpec>& menus) {
  NgBuilder b;
  b.Title("Titles");
  for (std::size_t m = 0; m < menus.size(); ++m) {
    // The menus are labelled M0, M1 and so on, so two menus may share a title without sharing a
    // label. They must be added before S1, since the source files are numbered from the structures
    // that follow.
    Struc& menu = b.Menu("M" + std::to_string(m), menus[m].title);
    for (const auto& [text, target] : menus[m].items) menu.Item(text, target);
  }
  // An entry that leads to another file gives that file a title, which is what file 2 shows
  // whenever no menu item leads to S2.
  b.Short("S1").Entry("Alpha entry", Lbl("S2")).Entry("Inner", Lbl("L1"));
  b.Long("L1").Parent(Lbl("S1")).Line("inner text");
  b.Short("S2").Entry("Beta", NoTarget);
  b.Long("L3").Line("three");
  b.Long("L4").Line("four");
  return b;
}

// Runs the same four-file guide under different menus and checks two results of one resolution:
// the titles in the report and the object names in the link control file. An item without a source
// file still gets its line in the link control file, but leaves no title.
TEST(ReportTitles, FromMenusAndEntries) {
  const std::string forty = "Forty characters of item text, all kept.";
  ASSERT_EQ(forty.size(), 40u);
  struct Case {
    std::string name;
    std::vector<MenuSpec> menus;
    // The count is fixed because TitleGuide makes the same four files whatever the menus are; a
    // file without a title still has its line, ending after the colon and space.
    std::vector<std::string> titles;  // the four title lines
    std::vector<std::string> items;   // the item lines of the link control file
  };
  const std::string pad = std::string(12, ' ');
  // Object names start 41 characters after the indent: "Index" is followed by 36 spaces, a full
  // 40-character text by one. The text must not be longer than 41 characters, or the unsigned
  // subtraction wraps round.
  auto item = [&pad](const std::string& text, const std::string& object) {
    return pad + text + std::string(41 - text.size(), ' ') + object;
  };
  // A title is the first eight characters of the menu's title, a colon and a space, then up to 40
  // characters of the item's text. "Commands and more" with "Copy" gives "Commands: Copy". The
  // longest possible title is 8 + 2 + 40 = 50 characters, which the last case reaches with a
  // 45-character item text cut to 40.
  const Case cases[] = {
      {.name = "short and long menu titles",
       .menus = {{"Help", {{"Index", Lbl("S1")}}}, {"Commands and more", {{"Copy", Lbl("S2")}}},
                 {"Exactly8", {{"Eight", Lbl("L3")}}}, {"Seven77", {{"Seven", Lbl("L4")}}}},
       // The menu's title replaces the entry title "Alpha entry" of file 2.
       .titles = {"DEMO001.ASC: Help: Index", "DEMO002.ASC: Commands: Copy", "DEMO003.ASC: Exactly8: Eight",
                  "DEMO004.ASC: Seven77: Seven"},
       .items = {item("Index", "DEMO001.NGO"), item("Copy", "DEMO002.NGO"), item("Eight", "DEMO003.NGO"),
                 item("Seven", "DEMO004.NGO")}},
      {.name = "menus with the same first eight characters",
       .menus = {{"Commands and more", {{"Copy", Lbl("S1")}}}, {"Commands list", {{"Paste", Lbl("L3")}}}},
       // File 2 keeps the entry's title, file 4 nothing leads to.
       .titles = {"DEMO001.ASC: Commands: Copy", "DEMO002.ASC: Alpha entry", "DEMO003.ASC: Commands: Paste",
                  "DEMO004.ASC: "},
       .items = {item("Copy", "DEMO001.NGO"), item("Paste", "DEMO003.NGO")}},
      {.name = "the later item wins, in one menu and across menus",
       .menus = {{"Main", {{"First", Lbl("S1")}, {"Again", Lbl("L3")}, {"Last", Lbl("L3")}}},
                 {"Other", {{"Third", Lbl("S1")}}}},
       .titles = {"DEMO001.ASC: Other: Third", "DEMO002.ASC: Alpha entry", "DEMO003.ASC: Main: Last", "DEMO004.ASC: "},
       .items = {item("First", "DEMO001.NGO"), item("Again", "DEMO003.NGO"), item("Last", "DEMO003.NGO"),
                 item("Third", "DEMO001.NGO")}},
      {.name = "a menu item beats the entry that leads to the same file",
       .menus = {{"Main", {{"Start", Lbl("S1")}, {"Beta", Lbl("S2")}}}},
       .titles = {"DEMO001.ASC: Main: Start", "DEMO002.ASC: Main: Beta", "DEMO003.ASC: ", "DEMO004.ASC: "},
       .items = {item("Start", "DEMO001.NGO"), item("Beta", "DEMO002.NGO")}},
      {.name = "items that open no source file",
       // A long structure inside file 1, and an offset that is no structure at all.
       .menus = {{"Index", {{"Start", Lbl("S1")}, {"Inner", Lbl("L1")}, {"Odd", Off(3)}}}},
       .titles = {"DEMO001.ASC: Index: Start", "DEMO002.ASC: Alpha entry", "DEMO003.ASC: ", "DEMO004.ASC: "},
       .items = {item("Start", "DEMO001.NGO"), item("Inner", "DEMO999.NGO"), item("Odd", "DEMO999.NGO")}},
      {.name = "item texts are cut to 40 and a 50-character title is kept whole",
       .menus = {{"Commands and more", {{forty + "XYZZY", Lbl("S1")}}}},
       .titles = {"DEMO001.ASC: Commands: " + forty, "DEMO002.ASC: Alpha entry", "DEMO003.ASC: ", "DEMO004.ASC: "},
       .items = {pad + forty + " DEMO001.NGO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunDemo(TitleGuide(c.menus).Build());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> report = SplitLines(r.files.at("DEMO.RPT"), "\r\n");
    // Without four lines, the iterator arithmetic below would step before the start of the vector.
    ASSERT_GE(report.size(), 4u);
    // The title lines close the report, so they can be taken from its end without knowing how long
    // the warnings, summary and table are.
    const std::vector<std::string> titles(report.end() - 4, report.end());
    EXPECT_EQ(titles, c.titles);
    std::vector<std::string> items;
    for (const std::string& line : SplitLines(r.files.at("DEMO.LCF"), "\r\n")) {
      // Searching backwards from position 0 can only match at the start of the line, so this keeps
      // the lines indented by twelve spaces, the items, and drops headings such as "!Menu:".
      if (line.rfind(pad, 0) == 0) items.push_back(line);
    }
    EXPECT_EQ(items, c.items);
  }
}

// The first item leads to zero fill: no source file at all. The table is its heading alone,
// there are no title lines, and every item names 999.
TEST(ReportTitles, EmptyFileList) {
  NgBuilder b;
  b.Title("Empty");
  b.Menu("M", "Menu").Item("Nothing", Lbl("Z")).Item("Skipped", Lbl("S"));
  b.Short("S").Entry("never indexed", NoTarget);  // stands before the first item's target
  // The label must be set directly before the fill, so that the first item's target is the offset
  // of the first zero byte. The index pass starts there and ends at once, without an error.
  b.Mark("Z");
  b.ZeroFill(26);
  const std::string db = b.Build();
  const RunResult r = RunDemo(db);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, kDone);
  // The summary counts what the index pass met, not what the database holds: S stands before the
  // starting point, so the shorts are 0. The menu comes from the earlier menu pass and is counted.
  const std::string summary =
      SummaryBlock("DEMO.NG", "Empty", db.size(), {.menus = 1, .shorts = 0, .longs = 0, .files = 0});
  EXPECT_EQ(r.files.at("DEMO.RPT"), summary + FileTable({}));
  // The summary goes to the error stream as well as into the report. With no source files, no
  // "File :" line appears between the progress messages.
  EXPECT_EQ(r.err, "Indexing\r\n" + summary + "Writing report file\r\nWriting link and make files\r\n");
  const std::string pad(12, ' ');
  // S is a real structure, but it was never indexed and so belongs to no file; its item gets 999
  // just like the one that leads to the zero fill.
  EXPECT_EQ(r.files.at("DEMO.LCF"), "\r\n!Name:      Empty\r\n\r\n!Credits:\r\n\r\n!Menu:      Menu\r\n" + pad +
                                        "Nothing" + std::string(34, ' ') + "DEMO999.NGO\r\n" + pad + "Skipped" +
                                        std::string(34, ' ') + "DEMO999.NGO\r\n\r\n");
  EXPECT_EQ(r.files.at("DEMO.MAK"),
            "# Type:  MAKE -fDEMO.MAK\r\n"
            "\r\n"
            ".ASC.NGO:\r\n"
            "            NGC $<\r\n"
            "\r\n"
            "OBJECTS= \r\n"
            "\r\n"
            "NEWNG.NG:   $(OBJECTS)\r\n"
            "         NGML DEMO.LCF\r\n");
  // The set includes the input itself. No .ASC file may appear, while the report, link control
  // file and make file are still written.
  EXPECT_EQ(Names(r), (std::set<std::string>{"DEMO.NG", "DEMO.RPT", "DEMO.LCF", "DEMO.MAK"}));
}

// ---- what a stopped run leaves in the report ----

TEST(ReportStops, WhatEachCodeLeaves) {
  // Each case describes a database and what must remain after the run: the exit code, the message,
  // the report's exact text and the full set of files.
  struct Case {
    std::string name;
    std::function<void(NgBuilder&)> build;
    std::size_t cut;  // bytes taken off the end of the database
    int exit;
    std::string out;
    // Takes the builder because the expected warnings and rows need the offsets of its structures.
    // A null function means that no report may exist, which is different from one returning an
    // empty string: there the file exists with nothing in it.
    std::function<std::string(const NgBuilder&)> report;
    std::set<std::string> files;
  };
  // How much is left depends on the code. Exits 8 and 12 still write the file table, with the
  // files known by then, but no summary and no titles. Exits 9 and 13 leave only the warnings
  // already written, if there are any. Exit 5 comes before the report is created.
  const Case cases[] = {
      {.name = "unexpected end in the source pass: warnings, see-also lines, the whole table",
       .build = [](NgBuilder& b) {
         b.Menu("M", "Main").Item("Start", Lbl("S1"));
         b.Short("S1").Entry("Go", Lbl("L1"));
         b.Long("L1").Parent(Lbl("S1")).Line("one").SeeAlso("Nowhere", Off(99));
         b.Long("LO").Parent(Off(5)).Line("orphan");
         // The index pass skips bodies and does not see that this one is cut short.
         b.Long("L3").Line("A line long enough to be cut short");
       },
       .cut = 5, .exit = 8, .out = kUnexpectedEof,
       .report = [](const NgBuilder& b) {
         // The warning comes from the completed index pass and the see-also line from file 1,
         // written before the stop. The table has both files since the index pass had already
         // found them.
         return ParentNotFound(b.OffsetOf("LO")) + "Unresolved S/A (file: 001)\r\n" +
                FileTable({{.id = 0,
                            .offset = b.OffsetOf("S1"),
                            .firstLong = b.OffsetOf("L1"),
                            .lastLong = b.OffsetOf("L1"),
                            .number = 1},
                           {.id = 1,
                            .offset = b.OffsetOf("L3"),
                            .firstLong = b.OffsetOf("L3"),
                            .lastLong = b.OffsetOf("L3"),
                            .number = 2}});
       },
       .files = {"DEMO.NG", "DEMO.RPT", "DEMO001.ASC", "DEMO002.ASC"}},
      {.name = "unknown id in the index pass: the table of the files found so far",
       .build = [](NgBuilder& b) {
         b.Menu("M", "Main").Item("Start", Lbl("S1"));
         b.Short("S1").Entry("Go", NoTarget);
         b.Long("LO").Parent(Off(5)).Line("orphan");
         b.Long("L2").Line("two");
         // The id 7 ends the index pass here, so L4 gets no row. The source pass has not begun,
         // which is why no .ASC file is expected.
         b.RawStruc("X", 7, "body");
         b.Long("L4").Line("never reached");
       },
       .cut = 0, .exit = 12, .out = UnknownId(7),
       .report = [](const NgBuilder& b) {
         return ParentNotFound(b.OffsetOf("LO")) +
                FileTable({{.id = 0, .offset = b.OffsetOf("S1"), .number = 1},
                           {.id = 1,
                            .offset = b.OffsetOf("L2"),
                            .firstLong = b.OffsetOf("L2"),
                            .lastLong = b.OffsetOf("L2"),
                            .number = 2}});
       },
       .files = {"DEMO.NG", "DEMO.RPT"}},
      {.name = "no menu and zero fill in the menu pass: the table without rows",
       .build = [](NgBuilder& b) {
         // With no menu to read, the run meets the zero fill where a structure is due. Unlike the
         // fill in EmptyFileList, which the index pass takes as an end, this one stops the run as
         // an unknown id.
         b.MenuCount(0);
         b.ZeroFill(30);
       },
       .cut = 0, .exit = 12, .out = UnknownId(99), .report = [](const NgBuilder&) { return FileTable({}); },
       .files = {"DEMO.NG", "DEMO.RPT"}},
      {.name = "not a database: no report",
       .build = [](NgBuilder& b) {
         // The check of the signature respects case: the lower-case letters are enough to refuse
         // the file, though the structures after them are well formed.
         b.Signature("ng");
         b.Menu("M", "Main").Item("Start", Lbl("S1"));
         b.Short("S1").Entry("Go", NoTarget);
       },
       .cut = 0, .exit = 5, .out = kNotDatabase, .report = nullptr, .files = {"DEMO.NG"}},
      {.name = "bad menu in the menu pass: the report stays empty",
       .build = [](NgBuilder& b) {
         // The header announces two menus but only one follows, so the menu pass meets the long
         // structure L1 where it expects the second menu.
         b.MenuCount(2);
         b.Menu("M", "Main").Item("Start", Lbl("L1"));
         b.Long("L1").Line("one");
       },
       .cut = 0, .exit = 9, .out = kBadMenu, .report = [](const NgBuilder&) { return std::string(); },
       .files = {"DEMO.NG", "DEMO.RPT"}},
      {.name = "a menu in the indexed area: only the warnings written before",
       .build = [](NgBuilder& b) {
         // The header announces one menu, so the menu pass ends after M and it is the index pass
         // that runs into M2. By then the warning about LO has been written.
         b.MenuCount(1);
         b.Menu("M", "Main").Item("Start", Lbl("S1"));
         b.Short("S1").Entry("Go", NoTarget);
         b.Long("LO").Parent(Off(5)).Line("orphan");
         b.Menu("M2", "Stray").Item("x", Lbl("S1"));
       },
       .cut = 0, .exit = 9, .out = kBadMenu,
       .report = [](const NgBuilder& b) { return ParentNotFound(b.OffsetOf("LO")); }, .files = {"DEMO.NG", "DEMO.RPT"}},
      {.name = "a negative first target: bad seek, the report stays empty",
       .build = [](NgBuilder& b) {
         // The first item's target is where the index pass seeks to, so a negative offset fails
         // before any structure is indexed.
         b.Menu("M", "Main").Item("Start", Off(-5));
         b.Short("S1").Entry("Go", NoTarget);
       },
       .cut = 0, .exit = 13, .out = kBadSeek, .report = [](const NgBuilder&) { return std::string(); },
       .files = {"DEMO.NG", "DEMO.RPT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NgBuilder b;
    b.Title("Stops");
    // Runs after the title is set and before the database is read, so a case can still change the
    // header, such as its signature or menu count.
    c.build(b);
    const RunResult r = RunDemo(b.Truncated(b.Size() - c.cut));
    EXPECT_EQ(r.exitCode, c.exit);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(Names(r), c.files);
    // The set of files compared above has already shown that the report is absent in this case.
    if (!c.report) continue;
    ASSERT_EQ(r.files.count("DEMO.RPT"), 1u);
    EXPECT_EQ(r.files.at("DEMO.RPT"), c.report(b));
  }
}

// The stop in the source pass comes while file 2 is written; file 1 is complete.
TEST(ReportStops, SourcesBeforeTheStopAreComplete) {
  NgBuilder b;
  b.Menu("M", "Main").Item("Start", Lbl("S1"));
  b.Short("S1").Entry("Go", Lbl("L1"));
  b.Long("L1").Parent(Lbl("S1")).Line("one");
  b.Long("L3").Line("A line long enough to be cut short");
  const RunResult r = RunDemo(b.Truncated(b.Size() - 5));
  EXPECT_EQ(r.exitCode, 8);
  EXPECT_EQ(r.files.at("DEMO001.ASC"), "!Short:Go\r\none\r\n");
  // The file was created and announced, but its only text is the one cut short, so none of it is
  // written.
  EXPECT_EQ(r.files.at("DEMO002.ASC"), "");
  EXPECT_EQ(r.err.substr(r.err.size() - std::string("File : DEMO002.ASC\r\n").size()), "File : DEMO002.ASC\r\n");
}

// ---- more than 999 source files ----

// File 1 is a short structure with an entry to the 999th file and one to a long structure of
// its own; files 2 to 1001 are longs without parent. The 999th file is an ordinary file:
// entries and items lead to it, and an item that leads nowhere shows 999 without titling it.
TEST(ReportBigGuide, MoreThan999SourceFiles) {
  constexpr int kFiles = 1001;
  NgBuilder b;
  b.Reserve(kFiles + 8);
  b.Title("Big");
  b.Menu("M", "Big")
      .Item("Start", Lbl("F1"))
      .Item("Nine", Lbl("F999"))
      .Item("Inner", Lbl("INNER"))
      .Item("Last", Lbl("F1001"));
  b.Short("F1").Entry("To 999", Lbl("F999")).Entry("Inner", Lbl("INNER"));
  b.Long("INNER").Parent(Lbl("F1")).Line("inside file 1");
  // Together with F1 these make 1001 files, and together with INNER 1001 long structures. The two
  // equal counts in the summary are thus reached in different ways.
  for (int i = 2; i <= kFiles; ++i) b.Long("F" + std::to_string(i)).Line("file " + std::to_string(i));
  const std::string db = b.Build();

  RunSetup setup;
  setup.files["HELP.NG"] = db;
  const RunResult r = RunKivra({"HELP.NG"}, setup);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, kDone);
  // The input, the 1001 sources, and the report, link control file and make file.
  EXPECT_EQ(r.files.size(), 1u + kFiles + 3u);
  // An entry that leads to another file is written as a "!File:" line with that file's object
  // name, while the text of an entry within the file follows in place. File numbers have at least
  // three digits and grow to four from 1000 on.
  EXPECT_EQ(r.files.at("HELP001.ASC"), "!Short:To 999\r\n!File:HELP999.NGO\r\n!Short:Inner\r\ninside file 1\r\n");
  EXPECT_EQ(r.files.at("HELP999.ASC"), "file 999\r\n");
  EXPECT_EQ(r.files.at("HELP1000.ASC"), "file 1000\r\n");
  EXPECT_EQ(r.files.at("HELP1001.ASC"), "file 1001\r\n");

  const std::string& report = r.files.at("HELP.RPT");
  const std::string summary =
      SummaryBlock("HELP.NG", "Big", db.size(), {.menus = 1, .shorts = 1, .longs = 1001, .files = 1001});
  EXPECT_NE(report.find(summary + kFileTableHeading), std::string::npos);
  // File n is the long structure Fn, for n from 2 on.
  auto longRow = [&b](unsigned file) {
    const std::int32_t off = b.OffsetOf("F" + std::to_string(file));
    return TableLine({.id = 1, .offset = off, .firstLong = off, .lastLong = off, .number = file});
  };
  const std::string rowsAndTitles = longRow(998) + longRow(999) + longRow(1000) + longRow(1001) +
                                    "\r\n"
                                    "HELP001.ASC: Big: Start\r\n";
  EXPECT_NE(report.find(rowsAndTitles), std::string::npos);
  const std::int32_t inner = b.OffsetOf("INNER");
  const std::string firstRow =
      TableLine({.id = 0, .offset = b.OffsetOf("F1"), .firstLong = inner, .lastLong = inner, .number = 1});
  EXPECT_NE(report.find(kFileTableHeading + firstRow + longRow(2)), std::string::npos);
  // Item "Inner" comes after "Nine" and shows 999 too, so if that number were taken as a file, the
  // later item would win and the title would read "Big: Inner". It must stay "Big: Nine".
  const std::string titleEnd = "HELP998.ASC: \r\n"
                               "HELP999.ASC: Big: Nine\r\n"
                               "HELP1000.ASC: \r\n"
                               "HELP1001.ASC: Big: Last\r\n";
  ASSERT_GE(report.size(), titleEnd.size());
  EXPECT_EQ(report.substr(report.size() - titleEnd.size()), titleEnd);

  const std::string pad(12, ' ');
  // "Nine" and "Inner" give the same object name for different reasons: the first leads to the
  // real file 999, the second to a text inside file 1.
  EXPECT_EQ(r.files.at("HELP.LCF"), "\r\n!Name:      Big\r\n\r\n!Credits:\r\n\r\n!Menu:      Big\r\n" + pad + "Start" +
                                        std::string(36, ' ') + "HELP001.NGO\r\n" + pad + "Nine" +
                                        std::string(37, ' ') + "HELP999.NGO\r\n" + pad + "Inner" +
                                        std::string(36, ' ') + "HELP999.NGO\r\n" + pad + "Last" +
                                        std::string(37, ' ') + "HELP1001.NGO\r\n\r\n");

  const std::vector<std::string> make = SplitLines(r.files.at("HELP.MAK"), "\r\n");
  // Five lines come before the objects and three after them. The objects stand four to a line, so
  // 1001 files need 251 lines: 5 + 251 + 3 = 259, which is 9 + 1001 / 4.
  ASSERT_EQ(make.size(), 9u + kFiles / 4);
  EXPECT_EQ(make[5 + 249], "         HELP997.NGO   HELP998.NGO   HELP999.NGO   HELP1000.NGO  \\");
  EXPECT_EQ(make[5 + 250], "         HELP1001.NGO  ");
  EXPECT_EQ(make[5 + 251], "");
}

}  // namespace
}  // namespace kivra::fixture
