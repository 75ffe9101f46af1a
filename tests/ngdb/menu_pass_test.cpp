// The menu pass: over small databases opened in-process (the header read, then the menus),
// what the guide's menus hold, where the pass stops and how it fails; then whole runs for the
// link control file of many menus and for what the report keeps when the pass fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ngbuilder.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "ngdb/struc_reader.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace std::string_literals;
using namespace testkit;

// A table value that marks a row whose pass comes back normally. It has to equal the status
// CatchRunEnd reports when nothing ended the run, and it must stay apart from the real statuses
// used here: 8, 9 and 12.
constexpr int kReturns = -1;

struct ItemExpect {
  std::string text;
  // Signed, because a menu item may hold -1 as its target, and the pass is expected to hand that
  // on unchanged.
  std::int32_t target;
};
struct MenuExpect {
  std::string title;
  std::vector<ItemExpect> items;
};

// What the pass leaves (menus to id) is checked only when it returns; a row that stops the
// run leaves it out.
struct MenuCase {
  const char* name;
  // A plain function pointer, so a row's lambda cannot capture anything. The database is built
  // when the test reaches the row, not when the table is set up.
  NgBuilder (*db)();
  int status;                          // kReturns, or the status the run ends with
  std::string out = "";                // standard output
  // An empty list is itself a checked result for a row that returns: the guide must then hold no
  // menu at all.
  std::vector<MenuExpect> menus = {};  // the records filled
  std::string posLabel = "";           // where the position stands afterwards; empty: the end
  std::uint16_t id = 0;                // CurrentStrucId afterwards
};

// A menu structure with its layout written out: count word n, the body as given.
NgBuilder RawMenu(std::uint16_t n, std::string body) {
  NgBuilder b;
  // The header must announce one menu, so that the pass takes the next structure as a menu and
  // tests its count word against the body.
  b.MenuCount(1);
  // A body holds n-1 targets of 4 bytes, then n records of 8 bytes, then the texts, so the title
  // starts at 4(n-1) + 8n = 12n-4. For n = 3 that is byte 32: a body of 32 bytes has no title, and
  // one of 33 has just room for its NUL. With n = 65535 the title would start at 786,416, far
  // beyond the 40 bytes given.
  b.Menu("M").Count(n).RawBody(std::move(body));
  // A structure after the menu gives the rows a label to check: a pass that returns must have
  // stopped exactly at S.
  b.Short("S").Entry("e", fixture::NoTarget);
  return b;
}

// Twelve menus; the first has nine items, the others one each. Targets are raw offsets.
NgBuilder TwelveMenus() {
  NgBuilder b;
  for (int m = 0; m < 12; ++m) {
    fixture::Struc& menu = b.Menu("M" + std::to_string(m), "Menu " + std::to_string(m + 1));
    const int items = m == 0 ? 9 : 1;
    for (int i = 0; i < items; ++i) {
      // Each target is different, so an item stored under the wrong menu or in the wrong place
      // shows up. Menu 1's ninth item gets 0x1000 + 8 = 0x1008, and menu 12's single item gets
      // 0xC000.
      menu.Item("Item " + std::to_string(m + 1) + "." + std::to_string(i + 1), Off(0x1000 * (m + 1) + i));
    }
  }
  b.Short("S").Entry("e", fixture::NoTarget);
  return b;
}

// The expected counterpart of TwelveMenus. Both use the same counts, texts and target formula, so
// a change to one needs the same change in the other.
std::vector<MenuExpect> TwelveMenusTable() {
  std::vector<MenuExpect> t;
  for (int m = 0; m < 12; ++m) {
    MenuExpect e{"Menu " + std::to_string(m + 1), {}};
    const int items = m == 0 ? 9 : 1;
    for (int i = 0; i < items; ++i) {
      e.items.push_back({"Item " + std::to_string(m + 1) + "." + std::to_string(i + 1), 0x1000 * (m + 1) + i});
    }
    t.push_back(e);
  }
  return t;
}

const std::vector<MenuCase> kMenus = {
    {.name = "two menus, then a short structure that the pass does not read",
     .db = [] {
       // No MenuCount call here: the expected result relies on the builder announcing the two
       // menus it was given. The rows that call MenuCount set a number of their own.
       NgBuilder b;
       b.Menu("M1", "First").Item("One", Off(0x1000)).Item("Two", Off(0x2000));
       b.Menu("M2", "Second").Item("Three", Off(-1));
       b.Short("S").Entry("e", fixture::NoTarget);
       return b;
     },
     .status = kReturns, .menus = {{"First", {{"One", 0x1000}, {"Two", 0x2000}}}, {"Second", {{"Three", -1}}}},
     .posLabel = "S", .id = MenuId},
    {.name = "menu count 1 and a second menu: not read",
     .db = [] {
       // The announced count ends the pass, not the kind of structure that follows: M2 is a sound
       // menu, yet the position must rest at its start.
       NgBuilder b;
       b.MenuCount(1);
       b.Menu("M1", "First").Item("One", Off(0x1000));
       b.Menu("M2", "Second").Item("Two", Off(0x2000));
       return b;
     },
     .status = kReturns, .menus = {{"First", {{"One", 0x1000}}}}, .posLabel = "M2", .id = MenuId},
    {.name = "menu count 2, one menu and then a long structure",
     .db = [] {
       NgBuilder b;
       b.MenuCount(2);
       b.Menu("M1", "First").Item("One", Off(0x1000));
       b.Long("L").Line("x");
       return b;
     },
     .status = 9, .out = kBadMenu},
    {.name = "menu count 0, a short structure first: empty table",
     .db = [] {
       // With no menu announced the pass still reads one structure, so the position ends at After,
       // behind S, and the cursor holds ShortId. A long structure is accepted in the same way,
       // while a menu there ends the run with 9 and an unknown id with 12.
       NgBuilder b;
       b.Short("S").Entry("e", fixture::NoTarget);
       b.Mark("After");
       b.Long("L").Line("x");
       return b;
     },
     .status = kReturns, .menus = {}, .posLabel = "After", .id = ShortId},
    {.name = "menu count 0, a long structure first: empty table",
     .db = [] {
       NgBuilder b;
       b.Long("L").Line("x");
       b.Mark("After");
       b.Short("S").Entry("e", fixture::NoTarget);
       return b;
     },
     .status = kReturns, .menus = {}, .posLabel = "After", .id = LongId},
    {.name = "menu count 0, 0x1A fill",
     .db = [] {
       // The fill descrambles to zeros, which the structure reader returns as EndOfData. With menu
       // count 0 the pass reports it like an unknown id, and the message shows the value 99.
       NgBuilder b;
       b.ZeroFill(26);
       return b;
     },
     .status = 12, .out = UnknownId(99)},
    {.name = "menu count 0, an unknown id first",
     .db = [] {
       NgBuilder b;
       b.RawStruc("X", 7, "xyz");
       return b;
     },
     .status = 12, .out = UnknownId(7)},
    {.name = "menu count 0, a menu first",
     .db = [] {
       NgBuilder b;
       b.MenuCount(0);
       b.Menu("M1", "First").Item("One", Off(0x1000));
       b.Short("S").Entry("e", fixture::NoTarget);
       return b;
     },
     .status = 9, .out = kBadMenu},
    {.name = "an unknown id amid the menus",
     .db = [] {
       // Once menus are announced, anything else in their place gives status 9, even an unknown id
       // that would give 12 under menu count 0.
       NgBuilder b;
       b.MenuCount(3);
       b.Menu("M1", "First").Item("One", Off(0x1000));
       b.RawStruc("X", 7, "xyz");
       b.Menu("M2", "Second").Item("Two", Off(0x2000));
       return b;
     },
     .status = 9, .out = kBadMenu},
    {.name = "menu count 1, an unknown id first",
     .db = [] {
       NgBuilder b;
       b.MenuCount(1);
       b.RawStruc("X", 3, "xyz");
       return b;
     },
     .status = 9, .out = kBadMenu},
    {.name = "0x1A fill before the last menu",
     .db = [] {
       NgBuilder b;
       b.MenuCount(2);
       b.Menu("M1", "First").Item("One", Off(0x1000));
       b.ZeroFill(26);
       return b;
     },
     .status = 9, .out = kBadMenu},
    {.name = "end of the file before the last menu",
     .db = [] {
       // A read at the end of the file leaves the cursor as it was, so its id is still that of M1.
       // Judging by the id alone would take M1 for the second menu; the pass has to notice that
       // nothing new was read.
       NgBuilder b;
       b.MenuCount(2);
       b.Menu("M1", "First").Item("One", Off(0x1000));
       return b;
     },
     .status = 9, .out = kBadMenu},
    {.name = "menu count 1, the file ends after the header",
     .db = [] {
       NgBuilder b;
       b.MenuCount(1);
       return b;
     },
     .status = 9, .out = kBadMenu},
    {.name = "menu body 3 bytes short",
     .db = [] {
       NgBuilder b;
       b.Menu("M1", "First").Item("Start", Off(0x1000));
       // The body: a target, two records, "Second" and "Other" with their NULs: 33 bytes.
       b.Menu("M2", "Second").Item("Other", Off(0x2000)).BodyLength(36);
       return b;
     },
     .status = 8, .out = kUnexpectedEof},

    // The count word against the body.
    {.name = "count word 0", .db = [] { return RawMenu(0, std::string(40, '\0')); }, .status = 9, .out = kBadMenu},
    {.name = "count word 65535 in a small body", .db = [] { return RawMenu(65535, std::string(40, '\0')); },
     .status = 9, .out = kBadMenu},
    {.name = "body of 12n-4 bytes: no room for the title", .db = [] { return RawMenu(3, std::string(32, '\0')); },
     .status = 9, .out = kBadMenu},
    {.name = "body of 12n-3 bytes: the title's NUL fits",
     .db = [] {
       // Two targets, two records whose text offset is 32, an unused third record, and the title's
       // NUL at byte 32. Both items share that NUL, so the title and the two item texts all come
       // out empty.
       return RawMenu(3, Le32(0x111) + Le32(0x222) + Le16(32) + std::string(6, '\0') + Le16(32) +
                             std::string(6, '\0') + std::string(8, '\0') + "\0"s);
     },
     .status = kReturns, .menus = {{"", {{"", 0x111}, {"", 0x222}}}}, .posLabel = "S", .id = MenuId},
    {.name = "count word 1: a title at 8 and no items",
     .db = [] {
       NgBuilder b;
       b.Menu("M", "Solo");
       b.Short("S").Entry("e", fixture::NoTarget);
       return b;
     },
     .status = kReturns, .menus = {{"Solo", {}}}, .posLabel = "S", .id = MenuId},

    // Texts.
    {.name = "titles and item texts keep their first 40 characters",
     .db = [] {
       // The 40 characters are counted after blank runs are expanded: the second item is an x and
       // 60 blanks, of which 39 remain, and the y is lost.
       NgBuilder b;
       b.Menu("M", Letters(45, 'A')).Item(Letters(50, 'a'), Off(1)).Item("x" + fixture::Blanks(60) + "y", Off(2));
       b.Short("S").Entry("e", fixture::NoTarget);
       return b;
     },
     .status = kReturns, .menus = {{Letters(40, 'A'), {{Letters(40, 'a'), 1}, {"x" + std::string(39, ' '), 2}}}},
     .posLabel = "S", .id = MenuId},
    {.name = "coded texts: blank runs in the title and items",
     .db = [] {
       // Unlike the header's title, menu texts are coded. The 0xFF at the very end has no count
       // after it and is kept as a plain character.
       NgBuilder b;
       b.Menu("M", "T" + fixture::Blanks(3) + "op\xFF").Item(fixture::Blanks(2) + "In", Off(5));
       b.Short("S").Entry("e", fixture::NoTarget);
       return b;
     },
     .status = kReturns, .menus = {{"T   op\xFF", {{"  In", 5}}}}, .posLabel = "S", .id = MenuId},
    {.name = "count word 4: the title at 44, the fourth record and spare bytes ignored",
     .db = [] {
       // Three targets fill bytes 0 to 11 and the records start at 12, 20, 28 and 36. The patches
       // overwrite the last six bytes of the first two records and the whole fourth record, none
       // of which may affect the result.
       NgBuilder b;
       b.Menu("M", "Fourth")
           .Item("One", Off(0x10))
           .Item("Two", Off(0x20))
           .Item("Three", Off(0x30))
           .Patch(14, "\xAA\xBB\xCC\xDD\xEE\xFF"s)
           .Patch(22, "\x99\x98\x97\x96\x95\x94"s)
           .Patch(36, "\x01\x02\x03\x04\x05\x06\x07\x08"s);
       b.Short("S").Entry("e", fixture::NoTarget);
       return b;
     },
     .status = kReturns, .menus = {{"Fourth", {{"One", 0x10}, {"Two", 0x20}, {"Three", 0x30}}}}, .posLabel = "S",
     .id = MenuId},
    {.name = "twelve menus, one of nine items", .db = [] { return TwelveMenus(); }, .status = kReturns,
     .menus = TwelveMenusTable(), .posLabel = "S", .id = MenuId},
    {.name = "last menu body short by two at the end of the file: used",
     .db = [] {
       // The reader accepts a body short by one or two bytes and puts a NUL after the last byte
       // read. Here 31 of 33 bytes are present, so the text at offset 27 (4 + 16 + 7) ends as
       // "Star".
       NgBuilder b;
       b.MenuCount(2);
       b.Menu("M1", "First").Item("One", Off(0x1000));
       // Announces 33 bytes: a target, two records, "Second" and "Start" with their NULs; the
       // file ends two bytes earlier, inside the item text.
       b.Menu("M2", "Second")
           .Item("Start", Off(0x2000))
           .RawBody(Le32(0x2000) + Le16(27) + std::string(14, '\0') + "Second\0Star"s)
           .BodyLength(33);
       return b;
     },
     .status = kReturns, .menus = {{"First", {{"One", 0x1000}}}, {"Second", {{"Star", 0x2000}}}}, .posLabel = "",
     .id = MenuId},
};

TEST(MenuPass, Outcomes) {
  for (const MenuCase& c : kMenus) {
    SCOPED_TRACE(c.name);
    const NgBuilder b = c.db();
    const std::string db = b.Build();
    OpenDatabase open(db);
    Guide& g = open.Opened();
    // The header has to be read first, since it supplies the menu count that the pass works from.
    // Both calls run inside the catcher, so a stop in either one becomes a status and its output.
    const Outcome o = CatchRunEnd(
        [&] {
          ReadGuideHeader(g);
          ReadMenus(g);
        },
        &open.Run());
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    // A stopped run may leave the menus half filled, so its status and output are the whole check.
    if (c.status != kReturns) continue;
    EXPECT_EQ(g.Cursor.Last().Id, c.id);
    EXPECT_EQ(DatabasePos(g.File), c.posLabel.empty() ? static_cast<std::int64_t>(db.size()) : b.OffsetOf(c.posLabel));
    // Fatal, because the loop below indexes g.Menus by the expected count. The same holds for the
    // two item checks further down.
    ASSERT_EQ(g.Menus.size(), c.menus.size());
    for (std::size_t m = 0; m < c.menus.size(); ++m) {
      SCOPED_TRACE(m);
      const MenuRecord& got = g.Menus[m];
      const MenuExpect& want = c.menus[m];
      EXPECT_EQ(got.Title.View(), want.title);
      ASSERT_EQ(got.ItemCount, want.items.size());
      // The item storage may be larger than the number of items in use, so ItemCount carries the
      // exact check and the size only has to cover it.
      ASSERT_GE(got.Items.size(), want.items.size());
      for (std::size_t i = 0; i < want.items.size(); ++i) {
        EXPECT_EQ(got.Items[i].Text.View(), want.items[i].text) << "item " << i;
        EXPECT_EQ(got.Items[i].Target, want.items[i].target) << "item " << i;
      }
    }
  }
}

// ---- whole runs ----

fixture::RunResult RunGuide(const std::string& db) {
  // The output files take their base name from the database: HELP.NG leads to HELP.LCF and
  // HELP.RPT, the names the tests below look up.
  fixture::RunSetup setup;
  setup.files["HELP.NG"] = db;
  return fixture::RunKivra({"HELP.NG"}, setup);
}

// Every menu and every item reaches the link control file, past ten menus and eight items.
TEST(MenuPassRun, TwelveMenusAndNineItemsInTheLinkFile) {
  NgBuilder b;
  for (int m = 0; m < 12; ++m) {
    fixture::Struc& menu = b.Menu("M" + std::to_string(m), "Menu " + std::to_string(m + 1));
    for (int i = 0; i < (m == 0 ? 9 : 1); ++i) {
      // The labels belong to structures added after the menus. Items alternate between the two, so
      // a link file that repeated one target throughout would not match.
      menu.Item("Item " + std::to_string(m + 1) + "." + std::to_string(i + 1), Lbl(i % 2 == 0 ? "S1" : "S2"));
    }
  }
  b.Short("S1").Entry("One", fixture::NoTarget);
  b.Short("S2").Entry("Two", fixture::NoTarget);
  const fixture::RunResult r = RunGuide(b.Build());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // A guide without credits has just one blank line under !Credits:, whereas a single credit makes
  // all five lines appear, the empty ones included.
  std::string lcf = "\r\n!Name:      \r\n\r\n!Credits:\r\n\r\n";
  for (int m = 0; m < 12; ++m) {
    lcf += "!Menu:      Menu " + std::to_string(m + 1) + "\r\n";
    for (int i = 0; i < (m == 0 ? 9 : 1); ++i) {
      const std::string text = "Item " + std::to_string(m + 1) + "." + std::to_string(i + 1);
      // Text and padding together take 41 columns, which leaves one blank after a text of the full
      // 40 characters. "Item 1.1" has 8 characters and gets 33 blanks; "Item 12.1" has 9 and gets
      // 32.
      lcf += std::string(12, ' ') + text + std::string(41 - text.size(), ' ') + (i % 2 == 0 ? "HELP001" : "HELP002") +
             ".NGO\r\n";
    }
    lcf += "\r\n";
  }
  EXPECT_EQ(r.files.at("HELP.LCF"), lcf);
}

// The structure after the last menu is never read by the menu pass: a damaged one there goes
// unnoticed when the first item leads past it.
TEST(MenuPassRun, StructureAfterTheLastMenuIsNotRead) {
  NgBuilder b;
  b.Menu("M1", "First").Item("One", Lbl("S"));
  b.Menu("M2", "Second").Item("Two", Lbl("S"));
  // Two menus are announced, so the pass stops right before X. Under menu count 0 a structure with
  // this id in first place would end the run with status 12.
  b.RawStruc("X", 7, "xyz");
  b.Short("S").Entry("Hello", fixture::NoTarget);
  const fixture::RunResult r = RunGuide(b.Build());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
}

// Codes 8 and 12 in the menu pass put the file table, with no rows yet, into the report;
// code 9 leaves the report as it was: empty.
TEST(MenuPassRun, WhatTheReportKeeps) {
  struct Case {
    const char* name;
    NgBuilder (*db)();
    int status;
    std::string out;
    std::string report;
  };
  const Case cases[] = {
      {.name = "0x1A fill with menu count 0",
       .db = [] {
         NgBuilder b;
         b.ZeroFill(26);
         return b;
       },
       .status = 12, .out = UnknownId(99), .report = FileTable({})},
      {.name = "an unknown id with menu count 0",
       .db = [] {
         NgBuilder b;
         // An id above 255 shows that the message prints the whole 16-bit word, in decimal.
         b.RawStruc("X", 300, "xyz");
         return b;
       },
       .status = 12, .out = UnknownId(300), .report = FileTable({})},
      {.name = "a menu body cut short",
       .db = [] {
         NgBuilder b;
         // The real body has 30 bytes: a target, two records, "First" and "One" with their NULs.
         // Announcing 100 leaves it 70 short, far past the two missing bytes the reader accepts.
         b.Menu("M", "First").Item("One", Off(0x1000)).BodyLength(100);
         return b;
       },
       .status = 8, .out = kUnexpectedEof, .report = FileTable({})},
      {.name = "a long structure where a menu should be",
       .db = [] {
         NgBuilder b;
         b.MenuCount(2);
         b.Menu("M", "First").Item("One", Lbl("L"));
         b.Long("L").Line("x");
         return b;
       },
       .status = 9, .out = kBadMenu, .report = ""},
      {.name = "a count word 0",
       .db = [] {
         NgBuilder b;
         // Count replaces the count word the builder would work out itself; the rest of the menu
         // stays well formed, so the count word alone causes the status 9.
         b.Menu("M", "First").Item("One", Lbl("L")).Count(0);
         b.Long("L").Line("x");
         return b;
       },
       .status = 9, .out = kBadMenu, .report = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::RunResult r = RunGuide(c.db().Build());
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    // The lookup fails if no report was written, so the rows with an empty text also show that the
    // file exists.
    EXPECT_EQ(r.files.at("HELP.RPT"), c.report);
    // The result lists the database given to the run as well, so two files mean that no link
    // control file or text file was left behind.
    EXPECT_EQ(r.files.size(), 2u) << "only the database and the report";
  }
}

}  // namespace
}  // namespace kivra
