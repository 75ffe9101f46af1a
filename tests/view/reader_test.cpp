// The terminal reader's model and the screen it composes, without a terminal: what each page
// shows, row by row, where the keys lead and back, the searches, the guides of KIVRA_PATH,
// damaged structures (the reader stays where it was, with the full run's message), and the
// texts held against the pages of the export of the same guide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ngdb/menu_pass.h"
#include "test_kit.h"
#include "view/guide_list.h"
#include "view/reader.h"
#include "view/screen.h"

namespace kivra {
namespace {

using namespace testkit;

// The characters of a UTF-8 text.
std::size_t CharCount(const std::string& utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

constexpr std::uint32_t kRows = 12;
constexpr std::uint32_t kCols = 60;

const std::string kBar = "  Topics   Index" + Spaces(29) + "h keys  q quit";

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& utf8, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < utf8.size(); ++at) {
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && chars++ == n) break;
  }
  return utf8.substr(0, at);
}

// The status line: the left part, cut to the room the account of the place leaves at the end
// of the row.
std::string Status(const std::string& left, const std::string& count) {
  const std::size_t room = kCols - count.size() - 2;
  const std::string shown = FirstChars(left, room);
  return shown + Spaces(kCols - CharCount(shown) - count.size() - 1) + count;
}

std::vector<std::string> Screen(std::vector<std::string> body, const std::string& seeAlso, const std::string& status,
                                const std::string& bar = kBar) {
  std::vector<std::string> rows = {bar};
  body.resize(kRows - 3);
  rows.insert(rows.end(), body.begin(), body.end());
  rows.push_back(seeAlso);
  rows.push_back(status);
  return rows;
}

const std::vector<std::string> kS1 = {"Getting started", "Commands", "Notes", "Limits"};

TEST(Reader, OpensOnTheFirstItemOfTheFirstMenu) {
  ReaderOnGuide reader(DemoGuide().Build());
  EXPECT_EQ(Here.Kind, PageKind::Entries);
  EXPECT_EQ(Note, "");
  EXPECT_EQ(ComposedRows(kRows, kCols), Screen(kS1, "", Status(" Demo Guide » Topics » Overview", "entry 1 of 4")));
}

TEST(Reader, EntryTextSeeAlsoAndBackAlongTheWay) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys({KeyEnter});
  EXPECT_EQ(ComposedRows(kRows, kCols),
            Screen({"Welcome.", ""}, " See also: Limits  Copy",
                   Status(" Demo Guide » Topics » Overview » Getting started", "line 1 of 2")));
  PressKeys({KeyTab, KeyEnter});
  // A see-also entry takes the place of the last step of the way.
  EXPECT_EQ(ComposedRows(kRows, kCols), Screen({"Copy    a block."}, " See also: Limits",
                                               Status(" Demo Guide » Topics » Overview » Copy", "line 1 of 1")));
  ASSERT_EQ(History.size(), 2u);
  PressKeys({KeyBack});
  EXPECT_EQ(Here.Kind, PageKind::Text);
  EXPECT_EQ(Here.Chosen, 1u) << "the see-also entry chosen when it was left";
  PressKeys({KeyEscape});
  EXPECT_EQ(ComposedRows(kRows, kCols), Screen(kS1, "", Status(" Demo Guide » Topics » Overview", "entry 1 of 4")));
  PressKeys({KeyBack});
  EXPECT_EQ(Note, "This is where the reading began.");
  // An entry to another short structure shows its entries; one that leads nowhere stays.
  PressKeys({KeyDown, KeyEnter});
  EXPECT_EQ(ComposedRows(kRows, kCols),
            Screen({"Copy"}, "", Status(" Demo Guide » Topics » Overview » Commands", "entry 1 of 1")));
  PressKeys({KeyBack, KeyDown, KeyEnter});
  EXPECT_EQ(Note, "This entry leads nowhere.");
  EXPECT_EQ(Here.Chosen, 2u);
  EXPECT_EQ(History.size(), 0u);
}

TEST(Reader, MenusPullDownAndChoose) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys({KeyMenu});
  const std::vector<std::string> rows = ComposedRows(kRows, kCols);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 5),
            (std::vector<std::string>{"G┌──────────┐ed", "C│ Overview │", "N│ Commands │", "L└──────────┘"}));
  PressKeys({KeyRight});
  EXPECT_EQ(ComposedRows(kRows, kCols)[2], "Commands  │ All entries │");
  PressKeys({KeyEnter});
  EXPECT_EQ(MenuOpen, -1);
  EXPECT_EQ(ComposedRows(kRows, kCols),
            Screen({"Welcome.", ""}, " See also: Limits  Copy", Status(" Demo Guide » Index » All entries", "line 1 of 2")));
  // The first letter of an item chooses it; Esc closes the menu where it stood.
  PressKeys({KeyMenu, 'c'});
  EXPECT_EQ(Here.Kind, PageKind::Entries);
  EXPECT_EQ(Here.Where, (std::vector<std::string>{"Topics", "Commands"}));
  PressKeys({KeyMenu, KeyDown, KeyEscape});
  EXPECT_EQ(MenuOpen, -1);
  EXPECT_EQ(Here.Where, (std::vector<std::string>{"Topics", "Commands"}));
  // A click on a title pulls its menu down, one on an item chooses it.
  ComposedRows(kRows, kCols);
  ScreenClick(0, 12);
  EXPECT_EQ(MenuOpen, 1);
  ComposedRows(kRows, kCols);
  ScreenClick(2, 14);
  EXPECT_EQ(Here.Where, (std::vector<std::string>{"Index", "All entries"}));
}

TEST(Reader, FindInThePageAndAgain) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys({'/'});
  TypeText("LI");
  EXPECT_EQ(ComposedRows(kRows, kCols).back(), " Find in the page: LI");
  EXPECT_EQ(CursorRow, static_cast<int>(kRows - 1));
  EXPECT_EQ(CursorCol, 21);
  PressKeys({KeyEnter});
  EXPECT_EQ(Here.Chosen, 3u);
  EXPECT_EQ(FindLine, 3);
  EXPECT_EQ(Note, "");
  // Found again only where it was, from the top.
  PressKeys({'n'});
  EXPECT_EQ(Here.Chosen, 3u);
  EXPECT_EQ(Note, "Found again from the top.");
  PressKeys({'/'});
  TypeText("zzx");
  PressKeys({KeyBack, 'z', KeyEnter});
  EXPECT_EQ(Note, "Not found: zzz");
  // Esc leaves the prompt, and the page as it was.
  PressKeys({'/', 'x', KeyEscape});
  EXPECT_EQ(Prompt, PromptKind::None);
  EXPECT_EQ(History.size(), 0u);
}

TEST(Reader, SearchOfTheGuideListsTheTextsThatHoldThePattern) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys({'?'});
  TypeText("BLOCK");
  PressKeys({KeyEnter});
  EXPECT_TRUE(GuideSearching() || Here.Kind == PageKind::Matches);
  FinishGuideSearch();
  ASSERT_EQ(Here.Kind, PageKind::Matches);
  std::vector<std::string> rows = ComposedRows(kRows, kCols);
  EXPECT_EQ(rows[1], "Copy  Copy    a block.");
  EXPECT_EQ(rows.back(), Status(" 1 entry holds \"BLOCK\".", "match 1 of 1"));
  PressKeys({KeyEnter});
  EXPECT_EQ(ComposedRows(kRows, kCols),
            Screen({"Copy    a block."}, " See also: Limits", Status(" Demo Guide » Search \"BLOCK\" » Copy", "line 1 of 1")));
  EXPECT_EQ(FindLine, 0);
  EXPECT_EQ(FindColumn, 10u);
  // The match stands out.
  EXPECT_EQ(ScreenCells[kCols + 10].Is, Look::Match);
  EXPECT_EQ(ScreenCells[kCols + 9].Is, Look::Text);
  PressKeys({KeyBack});
  EXPECT_EQ(Here.Kind, PageKind::Matches);
  PressKeys({KeyBack});
  EXPECT_EQ(Here.Kind, PageKind::Entries);
  // A pattern that no text holds: the reader stays.
  PressKeys({'?'});
  TypeText("nowhere at all");
  PressKeys({KeyEnter});
  FinishGuideSearch();
  EXPECT_EQ(Here.Kind, PageKind::Entries);
  EXPECT_EQ(Note, "Not found: nowhere at all");
}

TEST(Reader, EscStopsTheSearchOfTheGuide) {
  // Many texts, each holding the pattern: stopped after the first steps, the matches found so
  // far are listed.
  NgBuilder b;
  b.Title("Many");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  Struc& s = b.Short("S");
  for (int i = 0; i < 200; ++i) s.Entry("E" + std::to_string(i), Lbl("L" + std::to_string(i)));
  for (int i = 0; i < 200; ++i) b.Long("L" + std::to_string(i)).Parent(Lbl("S")).Line("text " + std::to_string(i));
  ReaderOnGuide reader(b.Build());
  PressKeys({'?', 't', 'e', 'x', 't', KeyEnter});
  ASSERT_TRUE(GuideSearching());
  ReaderSearchStep(10);
  PressKeys({'q'});
  EXPECT_FALSE(ReaderDone) << "keys other than Esc wait while the search goes on";
  PressKeys({KeyEscape});
  EXPECT_FALSE(GuideSearching());
  ASSERT_EQ(Here.Kind, PageKind::Matches);
  EXPECT_EQ(Note, "Search stopped: 9 entries hold \"text\" so far.");
  EXPECT_EQ(MatchRow(0), "E0  text 0");
}

// ---- damaged structures: the full run's message, and the reader stays where it was

struct Damage {
  std::string what;
  std::size_t entry;  // the entry of the start page to open
  std::string note;
};

TEST(Reader, DamagedStructureLeavesTheReaderWhereItWas) {
  NgBuilder b;
  b.Title("Damage");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S")
      .Entry("Good", Lbl("L"))
      .Entry("Odd", Lbl("X"))
      .Entry("Inside", Lbl("L", 2))
      .Entry("Past", Off(100000))
      .Entry("Negative", Off(-2))
      .Entry("Zero", Lbl("Z"))
      .Entry("Cut", Lbl("C"));
  b.Long("L").Parent(Lbl("S")).Line("Good text").SeeAlso("Far", Off(200000)).SeeAlso("Odd", Lbl("X"));
  b.RawStruc("X", 3, "body");
  b.Mark("Z").ZeroFill(30);
  b.Long("C").Parent(Lbl("S")).Line("This line is cut short by the end of the file");
  ReaderOnGuide reader(b.Truncated(b.Size() - 5));
  const std::vector<Damage> damages = {
      {.what = "an unknown id", .entry = 1, .note = "Unknown structure ID (3)."},
      {.what = "a target inside a structure",
       .entry = 2,
       .note = "Unknown structure ID (" + std::to_string(b.OffsetOf("X") - b.OffsetOf("L") - 26) + ")."},
      {.what = "a target past the end", .entry = 3, .note = "Unexpected Eof."},
      {.what = "a negative target", .entry = 4, .note = "Runtime error 162 at seek HELP.NG (Invalid argument)."},
      {.what = "zero fill, the end of the data", .entry = 5, .note = "Unknown structure ID (99)."},
      {.what = "a body cut short", .entry = 6, .note = "Unexpected Eof."},
  };
  const std::vector<std::string> before = ComposedRows(kRows, kCols);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    PressKeys({KeyHome});
    for (std::size_t i = 0; i < d.entry; ++i) PressKeys({KeyDown});
    PressKeys({KeyEnter});
    const std::string named = d.note.rfind("Runtime error", 0) == 0 ? d.note : "HELP.NG: " + d.note;
    EXPECT_EQ(StatusNote(), named);
    EXPECT_EQ(Here.Kind, PageKind::Entries);
    EXPECT_EQ(Here.Chosen, d.entry);
    EXPECT_EQ(History.size(), 0u);
    std::vector<std::string> rows = ComposedRows(kRows, kCols);
    EXPECT_EQ(rows.back().substr(0, named.size() + 1), " " + named);
    EXPECT_EQ(BodyOf(rows), BodyOf(before));
    // The next key that does something takes the message away.
    PressKeys({KeyHome});
    EXPECT_EQ(StatusNote(), "");
  }
  // From a text: its see-also entries past the end and to the unknown id.
  PressKeys({KeyHome, KeyEnter});
  ASSERT_EQ(Here.Kind, PageKind::Text);
  PressKeys({KeyEnter});
  EXPECT_EQ(StatusNote(), "HELP.NG: Unexpected Eof.");
  PressKeys({KeyTab, KeyEnter});
  EXPECT_EQ(StatusNote(), "HELP.NG: Unknown structure ID (3).");
  EXPECT_EQ(Here.Kind, PageKind::Text);
  EXPECT_EQ(History.size(), 1u);
  // The search of the guide ends at the unknown id, as the index pass does.
  PressKeys({'?', 'g', 'o', 'o', 'd', KeyEnter});
  FinishGuideSearch();
  EXPECT_EQ(Here.Kind, PageKind::Matches);
  EXPECT_EQ(StatusNote(), "HELP.NG: Unknown structure ID (3).");
  EXPECT_EQ(MatchRow(0), "Good  Good text");
}

struct OpenDamage {
  std::string what;
  std::string db;
  std::string note;
  PageKind kind;  // where the reader stands after it
  bool menus;     // the guide is open, its menus usable
};

TEST(Reader, DamageFoundWhenTheGuideIsOpened) {
  const NgBuilder tiny = kHardeningGuide.Builder();
  NgBuilder odd = kHardeningGuide.Builder();
  NgBuilder noMenu;
  noMenu.MenuCount(1);
  noMenu.Long("L").Line("l");
  NgBuilder firstOdd;
  firstOdd.Menu("M", "Topics").Item("Start", Lbl("X"));
  firstOdd.RawStruc("X", 7, "body");
  const std::vector<OpenDamage> cases = {
      {.what = "not a database", .db = "Hello, world\n" + std::string(400, 'x'),
       .note = "Not a valid NG database file.", .kind = PageKind::Empty, .menus = false},
      {.what = "the header cut short", .db = tiny.Truncated(100),
       .note = "Runtime error 100 at read HELP.NG (Read past end of file).", .kind = PageKind::Empty, .menus = false},
      {.what = "no menu where one is announced", .db = noMenu.Build(), .note = "Bad menu structure.",
       .kind = PageKind::Empty, .menus = false},
      {.what = "the first structure unknown", .db = firstOdd.Build(), .note = "Unknown structure ID (7).",
       .kind = PageKind::Empty, .menus = true},
      {.what = "a sound guide", .db = tiny.Build(), .note = "", .kind = PageKind::Entries, .menus = true},
  };
  for (const OpenDamage& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderOnGuide reader(c.db);
    const std::string named = c.note.empty() || c.note.rfind("Runtime error", 0) == 0 ? c.note : "HELP.NG: " + c.note;
    EXPECT_EQ(StatusNote(), named);
    EXPECT_EQ(Here.Kind, c.kind);
    EXPECT_EQ(!MenuTable.empty(), c.menus);
    const std::vector<std::string> rows = ComposedRows(kRows, kCols);
    EXPECT_EQ(rows.back().substr(0, named.size() + 1), " " + named);
    PressKeys({KeyMenu});
    EXPECT_EQ(MenuOpen >= 0, c.menus);
    PressKeys({KeyEscape, 'q'});
    EXPECT_TRUE(ReaderDone);
  }
}

// A database that another program rewrites or cuts short while the reader reads it: each page
// shows what the file holds when the reader goes to it; the reader never dies of it.
TEST(Reader, DatabaseRewrittenOrCutShortWhileRead) {
  const std::string demo = DemoGuide().Build();
  ReaderOnGuide reader(demo);
  PressKeys({KeyEnter});
  ASSERT_EQ(Here.Kind, PageKind::Text);
  EXPECT_EQ(PageLines[0].Text, "Welcome.");
  // Written again with other words: going back and there again shows them.
  const auto scrambled = [](std::string text) {
    for (char& c : text) c = static_cast<char>(c ^ 0x1A);
    return text;
  };
  std::string changed = demo;
  const std::size_t at = changed.find(scrambled("Welcome."));
  ASSERT_NE(at, std::string::npos);
  changed.replace(at, 8, scrambled("Welcome!"));
  reader.Dir().Put("HELP.NG", changed);
  PressKeys({KeyBack, KeyEnter});
  ASSERT_EQ(Here.Kind, PageKind::Text);
  EXPECT_EQ(PageLines[0].Text, "Welcome!");
  // Cut right after that text: the texts after it are gone, the reader stays.
  std::filesystem::resize_file(reader.Dir().PathOf("HELP.NG"), 671);
  PressKeys({KeyTab, KeyEnter});
  EXPECT_EQ(StatusNote(), "HELP.NG: Unexpected Eof.");
  EXPECT_EQ(Here.Kind, PageKind::Text);
  PressKeys({KeyBack});
  EXPECT_EQ(Here.Kind, PageKind::Entries) << "the short structure is still there";
  PressKeys({'?', 'e', KeyEnter});
  FinishGuideSearch();
  EXPECT_EQ(Here.Kind, PageKind::Matches);
  EXPECT_EQ(Here.Found->size(), 1u);
  EXPECT_EQ(MatchRow(0), "Getting started  Welcome!");
}

// ---- the same text in both readers

// The texts the reader reaches in the guide, each as the screen shows it (150 columns, page by
// page), against the export's page of the same guide: line for line, the same characters.
void ExpectScreensEqualPages(const std::string& db, std::size_t atLeast) {
  RunSetup o;
  o.files["HELP.NG"] = db;
  const RunResult site = RunKivra({"--html", "--quiet", "OUT", "HELP.NG"}, o);
  ASSERT_EQ(site.exitCode, 0) << site.out;
  const auto sections = SectionLines(SiteOf(site, "OUT"));
  ReaderOnGuide reader(db);
  std::map<std::int32_t, std::vector<std::string>> seen;
  constexpr std::uint32_t cols = 150;
  CrawlReader(64, &seen, cols);
  std::size_t compared = 0;
  for (const auto& [offset, rows] : seen) {
    const auto it = sections.find(offset);
    if (it == sections.end()) continue;
    ++compared;
    SCOPED_TRACE("the text at " + H8(offset));
    std::vector<std::string> page;
    for (const std::string& line : it->second) page.push_back(line + Spaces(cols - CharCount(line)));
    EXPECT_EQ(rows, page);
  }
  EXPECT_GE(compared, atLeast);
}

TEST(Reader, ScreenOfATextEqualsItsPageInTheExport) {
  {
    SCOPED_TRACE("the sample");
    ExpectScreensEqualPages(ReadFileBytes(KIVRA_SAMPLE), 6);
  }
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("shaped guide " + std::to_string(seed));
    ExpectScreensEqualPages(MakeShapedGuide(seed, {.files = 6}).bytes, 1);
  }
}

// ---- what reaches the terminal

TEST(Reader, NoByteOfTheGuideReachesTheTerminalAsAControl) {
  NgBuilder b;
  b.Title("Evil\x1b[2J\x07title");
  b.Menu("M", "T\x1b]0;owned\x07").Item("\x9b\x1b[31mItem", Lbl("S"));
  std::string every;
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  b.Short("S").Entry("E\x1b[H\x0d\x0a\x08" "entry", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line(every.substr(0, 120)).Line(every.substr(120)).SeeAlso("S\x1b[0m\x7f", Lbl("L"));
  ReaderOnGuide reader(b.Build(), "a\x1b[2Jb\x7f.ng");
  const auto check = [](const char* where) {
    ComposeScreen(20, 200);
    for (const Cell& cell : ScreenCells) {
      EXPECT_TRUE(cell.Ch >= 0x20 && !(cell.Ch >= 0x7F && cell.Ch < 0xA0)) << where << ": U+" << Hex(cell.Ch, 4);
    }
  };
  check("the entries");
  PressKeys({KeyMenu});
  check("the menu");
  PressKeys({KeyEscape, KeyEnter});
  check("the text");
  EXPECT_EQ(FirstChars(ComposedRows(20, 200)[1], 12), "☺☻♥♦♣♠•◘○◙♂♀");
  // A name from the file system keeps the user's encoding, a control in it shown as "?".
  setenv("KIVRA_PATH", ".", 1);
  PressKeys({'g'});
  EXPECT_EQ(ComposedRows(20, 200)[1], "a?[2Jb?.ng  Evil←[2J•title");
  check("the guides");
  unsetenv("KIVRA_PATH");
}

TEST(Reader, ScreensOfEverySizeHoldTogether) {
  ReaderOnGuide reader(ReadFileBytes(KIVRA_SAMPLE));
  PressKeys({KeyMenu, KeyRight, KeyEnter});
  for (std::uint32_t rows = 0; rows <= 6; ++rows) {
    for (std::uint32_t cols = 0; cols <= 12; ++cols) {
      ComposeScreen(rows, cols);
      EXPECT_EQ(ScreenCells.size(), static_cast<std::size_t>(rows) * cols);
    }
  }
  // A resized screen keeps the place on it: a text's last page stays full.
  ComposeScreen(8, 40);
  PressKeys({KeyEnd});
  EXPECT_EQ(Here.Top, 11u - 5u);
  ComposeScreen(30, 40);
  EXPECT_EQ(Here.Top, 0u);
}

// ---- the guides of KIVRA_PATH

TEST(Reader, GuidesOfTheFoldersOfKivraPath) {
  ScratchDir dir;
  NgBuilder one = kHardeningGuide.Builder();
  one.Title("First");
  NgBuilder two = kHardeningGuide.Builder();
  two.Title("Second");
  NgBuilder three = kHardeningGuide.Builder();
  three.Title("Third");
  std::filesystem::create_directories(dir.PathOf("A"));
  std::filesystem::create_directories(dir.PathOf("B/deep"));
  dir.Put("A/ONE.NG", one.Build());
  dir.Put("A/two.ng", two.Build());
  dir.Put("A/notes.ng", "plain text, no guide\n" + std::string(400, '.'));
  dir.Put("A/README", one.Build());
  dir.Put("B/three.Ng", three.Build());
  dir.Put("top.ng", one.Build());
  std::filesystem::create_symlink("ONE.NG", dir.PathOf("A/same.ng"));
  ResetRun();
  setenv("KIVRA_PATH", "A:B/:A:", 1);
  ReaderStart("");
  const std::vector<std::string> rows = ComposedRows(kRows, kCols);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5),
            (std::vector<std::string>{Spaces(45) + "h keys  q quit", "A/ONE.NG    First", "A/two.ng    Second", "B/three.Ng  Third",
                                      "top.ng      First"}));
  EXPECT_EQ(rows.back(), Status(" Guides", "guide 1 of 4"));
  PressKeys({KeyDown, KeyEnter});
  EXPECT_EQ(OpenGuidePath, "A/two.ng");
  EXPECT_EQ(ComposedRows(kRows, kCols).back(), Status(" Second » Topics » Start", "entry 1 of 1"));
  PressKeys({KeyEnter});
  EXPECT_EQ(PageLines[0].Text, "Hello world");
  PressKeys({'g', KeyDown, KeyDown, KeyEnter});
  EXPECT_EQ(OpenGuidePath, "B/three.Ng");
  // Back along the way, into the guide left before: it is opened again.
  PressKeys({KeyBack, KeyBack});
  EXPECT_EQ(OpenGuidePath, "A/two.ng");
  EXPECT_EQ(PageLines[0].Text, "Hello world");
  PressKeys({KeyBack, KeyBack});
  EXPECT_EQ(Here.Kind, PageKind::Guides);
  EXPECT_EQ(Here.Chosen, 1u);
  // A guide that can't be opened: the reader stays on the list.
  std::filesystem::remove(dir.PathOf("A/ONE.NG"));
  PressKeys({KeyHome, KeyEnter});
  EXPECT_EQ(StatusNote(), "A/ONE.NG: No such file or directory");
  EXPECT_EQ(Here.Kind, PageKind::Guides);
  unsetenv("KIVRA_PATH");
  EXPECT_EQ(GuidePathVariable(), ".");
  setenv("KIVRA_PATH", "nowhere", 1);
  PressKeys({'g'});
  EXPECT_EQ(Note, "No guides in KIVRA_PATH (nowhere)");
  EXPECT_EQ(PageLineCount(), 0u);
  unsetenv("KIVRA_PATH");
  ResetRun();
}

}  // namespace
}  // namespace kivra
