// The terminal reader's model and the screen it composes, without a terminal: what each page
// shows, row by row, where the keys lead and back, the searches, the guides of KIVRA_PATH,
// damaged structures (the reader stays where it was, with the full run's message), and the
// texts held against the pages of the export of the same guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ngdb/database_file.h"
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
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
  EXPECT_EQ(reader.Note, "");
  EXPECT_EQ(ComposedRows(reader, kRows, kCols), Screen(kS1, "", Status(" Demo Guide » Topics » Overview", "entry 1 of 4")));
}

TEST(Reader, EntryTextSeeAlsoAndBackAlongTheWay) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(ComposedRows(reader, kRows, kCols),
            Screen({"Welcome.", ""}, " See also: Limits  Copy",
                   Status(" Demo Guide » Topics » Overview » Getting started", "line 1 of 2")));
  PressKeys(reader, {KeyTab, KeyEnter});
  // A see-also entry takes the place of the last step of the way.
  EXPECT_EQ(ComposedRows(reader, kRows, kCols), Screen({"Copy    a block."}, " See also: Limits",
                                               Status(" Demo Guide » Topics » Overview » Copy", "line 1 of 1")));
  ASSERT_EQ(reader.History.size(), 2u);
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Text);
  EXPECT_EQ(reader.Here.Chosen, 1u) << "the see-also entry chosen when it was left";
  PressKeys(reader, {KeyEscape});
  EXPECT_EQ(ComposedRows(reader, kRows, kCols), Screen(kS1, "", Status(" Demo Guide » Topics » Overview", "entry 1 of 4")));
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Note, "This is where the reading began.");
  // An entry to another short structure shows its entries; one that leads nowhere stays.
  PressKeys(reader, {KeyDown, KeyEnter});
  EXPECT_EQ(ComposedRows(reader, kRows, kCols),
            Screen({"Copy"}, "", Status(" Demo Guide » Topics » Overview » Commands", "entry 1 of 1")));
  PressKeys(reader, {KeyBack, KeyDown, KeyEnter});
  EXPECT_EQ(reader.Note, "This entry leads nowhere.");
  EXPECT_EQ(reader.Here.Chosen, 2u);
  EXPECT_EQ(reader.History.size(), 0u);
}

TEST(Reader, MenusPullDownAndChoose) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys(reader, {KeyMenu});
  const std::vector<std::string> rows = ComposedRows(reader, kRows, kCols);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 5),
            (std::vector<std::string>{"G┌──────────┐ed", "C│ Overview │", "N│ Commands │", "L└──────────┘"}));
  PressKeys(reader, {KeyRight});
  EXPECT_EQ(ComposedRows(reader, kRows, kCols)[2], "Commands  │ All entries │");
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(reader.MenuOpen, -1);
  EXPECT_EQ(ComposedRows(reader, kRows, kCols),
            Screen({"Welcome.", ""}, " See also: Limits  Copy", Status(" Demo Guide » Index » All entries", "line 1 of 2")));
  // The first letter of an item chooses it; Esc closes the menu where it stood.
  PressKeys(reader, {KeyMenu, 'c'});
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
  EXPECT_EQ(reader.Here.Where, (std::vector<std::string>{"Topics", "Commands"}));
  PressKeys(reader, {KeyMenu, KeyDown, KeyEscape});
  EXPECT_EQ(reader.MenuOpen, -1);
  EXPECT_EQ(reader.Here.Where, (std::vector<std::string>{"Topics", "Commands"}));
  // A click on a title pulls its menu down, one on an item chooses it.
  ComposedRows(reader, kRows, kCols);
  ScreenClick(reader, 0, 12);
  EXPECT_EQ(reader.MenuOpen, 1);
  ComposedRows(reader, kRows, kCols);
  ScreenClick(reader, 2, 14);
  EXPECT_EQ(reader.Here.Where, (std::vector<std::string>{"Index", "All entries"}));
}

TEST(Reader, FindInThePageAndAgain) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys(reader, {'/'});
  TypeText(reader, "LI");
  EXPECT_EQ(ComposedRows(reader, kRows, kCols).back(), " Find in the page: LI");
  EXPECT_EQ(reader.Screen.CursorRow, static_cast<int>(kRows - 1));
  EXPECT_EQ(reader.Screen.CursorCol, 21);
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(reader.Here.Chosen, 3u);
  EXPECT_EQ(reader.FindLine, 3);
  EXPECT_EQ(reader.Note, "");
  // Found again only where it was, from the top.
  PressKeys(reader, {'n'});
  EXPECT_EQ(reader.Here.Chosen, 3u);
  EXPECT_EQ(reader.Note, "Found again from the top.");
  PressKeys(reader, {'/'});
  TypeText(reader, "zzx");
  PressKeys(reader, {KeyBack, 'z', KeyEnter});
  EXPECT_EQ(reader.Note, "Not found: zzz");
  // Esc leaves the prompt, and the page as it was.
  PressKeys(reader, {'/', 'x', KeyEscape});
  EXPECT_EQ(reader.Prompt, PromptKind::None);
  EXPECT_EQ(reader.History.size(), 0u);
}

TEST(Reader, SearchOfTheGuideListsTheTextsThatHoldThePattern) {
  ReaderOnGuide reader(DemoGuide().Build());
  PressKeys(reader, {'?'});
  TypeText(reader, "BLOCK");
  PressKeys(reader, {KeyEnter});
  EXPECT_TRUE(ReaderSearching(reader) || reader.Here.Kind == PageKind::Matches);
  FinishGuideSearch(reader);
  ASSERT_EQ(reader.Here.Kind, PageKind::Matches);
  std::vector<std::string> rows = ComposedRows(reader, kRows, kCols);
  EXPECT_EQ(rows[1], "Copy  Copy    a block.");
  EXPECT_EQ(rows.back(), Status(" 1 entry holds \"BLOCK\".", "match 1 of 1"));
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(ComposedRows(reader, kRows, kCols),
            Screen({"Copy    a block."}, " See also: Limits", Status(" Demo Guide » Search \"BLOCK\" » Copy", "line 1 of 1")));
  EXPECT_EQ(reader.FindLine, 0);
  EXPECT_EQ(reader.FindColumn, 10u);
  // The match stands out.
  EXPECT_EQ(reader.Screen.Cells[kCols + 10].Is, Look::Match);
  EXPECT_EQ(reader.Screen.Cells[kCols + 9].Is, Look::Text);
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Matches);
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
  // A pattern that no text holds: the reader stays.
  PressKeys(reader, {'?'});
  TypeText(reader, "nowhere at all");
  PressKeys(reader, {KeyEnter});
  FinishGuideSearch(reader);
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
  EXPECT_EQ(reader.Note, "Not found: nowhere at all");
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
  PressKeys(reader, {'?', 't', 'e', 'x', 't', KeyEnter});
  ASSERT_TRUE(ReaderSearching(reader));
  ReaderSearchStep(reader, 10);
  PressKeys(reader, {'q'});
  EXPECT_FALSE(reader.Done) << "keys other than Esc wait while the search goes on";
  PressKeys(reader, {KeyEscape});
  EXPECT_FALSE(ReaderSearching(reader));
  ASSERT_EQ(reader.Here.Kind, PageKind::Matches);
  EXPECT_EQ(reader.Note, "Search stopped: 9 entries hold \"text\" so far.");
  EXPECT_EQ(MatchRow(reader, 0), "E0  text 0");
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
  const std::vector<std::string> before = ComposedRows(reader, kRows, kCols);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    PressKeys(reader, {KeyHome});
    for (std::size_t i = 0; i < d.entry; ++i) PressKeys(reader, {KeyDown});
    PressKeys(reader, {KeyEnter});
    const std::string named = d.note.rfind("Runtime error", 0) == 0 ? d.note : "HELP.NG: " + d.note;
    EXPECT_EQ(StatusNote(reader), named);
    EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
    EXPECT_EQ(reader.Here.Chosen, d.entry);
    EXPECT_EQ(reader.History.size(), 0u);
    std::vector<std::string> rows = ComposedRows(reader, kRows, kCols);
    EXPECT_EQ(rows.back().substr(0, named.size() + 1), " " + named);
    EXPECT_EQ(BodyOf(rows), BodyOf(before));
    // The next key that does something takes the message away.
    PressKeys(reader, {KeyHome});
    EXPECT_EQ(StatusNote(reader), "");
  }
  // From a text: its see-also entries past the end and to the unknown id.
  PressKeys(reader, {KeyHome, KeyEnter});
  ASSERT_EQ(reader.Here.Kind, PageKind::Text);
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(StatusNote(reader), "HELP.NG: Unexpected Eof.");
  PressKeys(reader, {KeyTab, KeyEnter});
  EXPECT_EQ(StatusNote(reader), "HELP.NG: Unknown structure ID (3).");
  EXPECT_EQ(reader.Here.Kind, PageKind::Text);
  EXPECT_EQ(reader.History.size(), 1u);
  // The search of the guide ends at the unknown id, as the index pass does.
  PressKeys(reader, {'?', 'g', 'o', 'o', 'd', KeyEnter});
  FinishGuideSearch(reader);
  EXPECT_EQ(reader.Here.Kind, PageKind::Matches);
  EXPECT_EQ(StatusNote(reader), "HELP.NG: Unknown structure ID (3).");
  EXPECT_EQ(MatchRow(reader, 0), "Good  Good text");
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
    EXPECT_EQ(StatusNote(reader), named);
    EXPECT_EQ(reader.Here.Kind, c.kind);
    EXPECT_EQ(!reader.Opened.Menus.empty(), c.menus);
    const std::vector<std::string> rows = ComposedRows(reader, kRows, kCols);
    EXPECT_EQ(rows.back().substr(0, named.size() + 1), " " + named);
    PressKeys(reader, {KeyMenu});
    EXPECT_EQ(reader.MenuOpen >= 0, c.menus);
    PressKeys(reader, {KeyEscape, 'q'});
    EXPECT_TRUE(reader.Done);
  }
}

// The ways a reader meets a damage: the first item of the guide leads to it, or an entry, a
// see-also reference, an item of the second menu, the search of the guide. Each shows the full
// run's message after the guide's name, and keeps it through keys that do nothing (a message
// of their own shows for one key) until an action succeeds.
NgBuilder WaysToADamage(bool firstItemDamaged) {
  NgBuilder b;
  b.Title("Ways");
  b.Menu("M", "Topics").Item("Start", Lbl(firstItemDamaged ? "X" : "S"));
  b.Menu("N", "More").Item("Odd", Lbl("X"));
  b.Short("S").Entry("Good", Lbl("L")).Entry("Odd", Lbl("X"));
  b.Long("L").Parent(Lbl("S")).Line("Good text").SeeAlso("Odd", Lbl("X"));
  b.RawStruc("X", 7, "body");
  return b;
}

struct Way {
  std::string what;
  bool firstItemDamaged = false;
  std::vector<char32_t> keys;
  PageKind kind;  // where the reader stands then
};

TEST(Reader, DamageMessageNamesTheGuideAndStaysUntilAnActionSucceeds) {
  const std::string note = "SAMPLE.NG: Unknown structure ID (7).";
  const std::vector<Way> ways = {
      {.what = "on opening", .firstItemDamaged = true, .keys = {}, .kind = PageKind::Empty},
      {.what = "on Enter", .keys = {KeyDown, KeyEnter}, .kind = PageKind::Entries},
      {.what = "on a see-also reference", .keys = {KeyEnter, KeyEnter}, .kind = PageKind::Text},
      {.what = "on an item of a menu", .keys = {KeyMenu, KeyRight, KeyEnter}, .kind = PageKind::Entries},
      {.what = "on ?", .keys = {'?', 'g', 'o', 'o', 'd', KeyEnter}, .kind = PageKind::Matches},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    ReaderOnGuide reader(WaysToADamage(w.firstItemDamaged).Build(), "SAMPLE.NG");
    PressKeys(reader, w.keys);
    FinishGuideSearch(reader);
    EXPECT_EQ(reader.Here.Kind, w.kind);
    EXPECT_EQ(StatusNote(reader), note);
    EXPECT_EQ((ComposedRows(reader, kRows, kCols).back() + " ").rfind(" " + note + " ", 0), 0u);
    const std::vector<std::string> shown = ComposedRows(reader, kRows, kCols);
    // Keys that do nothing keep it; one with a message of its own shows that for a key.
    PressKeys(reader, {'x', KeyLeft});
    EXPECT_EQ(ComposedRows(reader, kRows, kCols), shown);
    if (reader.FindPattern.empty()) {
      PressKeys(reader, {'n'});
      EXPECT_EQ(StatusNote(reader), "No search yet: / searches the page.");
      PressKeys(reader, {'x'});
      EXPECT_EQ(ComposedRows(reader, kRows, kCols), shown);
    }
    // An action that succeeds takes it away, also when the reader comes back.
    PressKeys(reader, {'h'});
    EXPECT_EQ(reader.Here.Kind, PageKind::Keys);
    EXPECT_EQ(StatusNote(reader), "");
    PressKeys(reader, {KeyBack});
    EXPECT_EQ(reader.Here.Kind, w.kind);
    EXPECT_EQ(StatusNote(reader), "");
  }
  // The same damage met again shows its message again; a click is an action as a key is.
  ReaderOnGuide reader(WaysToADamage(false).Build(), "SAMPLE.NG");
  PressKeys(reader, {KeyDown, KeyEnter, KeyEnter});
  EXPECT_EQ(StatusNote(reader), note);
  ComposedRows(reader, kRows, kCols);
  ScreenClick(reader, 1, 0);  // "Good"
  EXPECT_EQ(reader.Here.Kind, PageKind::Text);
  EXPECT_EQ(StatusNote(reader), "");
}

// A failed read leaves the way as it was: Back goes to the page before the one the read left
// from; a page that can't be read again on the way back stays in the history.
TEST(Reader, BackAfterAFailedRead) {
  const NgBuilder b = WaysToADamage(false);
  ReaderOnGuide reader(b.Build());
  PressKeys(reader, {KeyEnter});
  ASSERT_EQ(reader.Here.Kind, PageKind::Text);
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(StatusNote(reader), "HELP.NG: Unknown structure ID (7).");
  EXPECT_EQ(reader.History.size(), 1u);
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
  EXPECT_EQ(reader.Here.Offset, b.OffsetOf("S"));
  EXPECT_EQ(StatusNote(reader), "");
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(StatusNote(reader), "This is where the reading began.");
  // The short rewritten with an unknown id: Back from the text stays, and works once it is back.
  PressKeys(reader, {KeyEnter});
  std::string odd = b.Build();
  odd[static_cast<std::size_t>(b.OffsetOf("S"))] ^= 0x05;
  reader.Dir().Put("HELP.NG", odd);
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Text);
  EXPECT_EQ(reader.History.size(), 1u);
  EXPECT_EQ(StatusNote(reader), "HELP.NG: Unknown structure ID (5).");
  reader.Dir().Put("HELP.NG", b.Build());
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
  EXPECT_EQ(reader.History.size(), 0u);
}

// Up and Down go round the items of a menu, Left, Right, Tab and Shift-Tab round the menus;
// Tab and Shift-Tab go round the see-also references of a text, Left and Right stop at the ends.
TEST(Reader, MenusAndReferencesGoRound) {
  ReaderOnGuide reader(RoundGuide());
  struct Step {
    char32_t key;
    int menu;
    std::uint32_t item;
  };
  PressKeys(reader, {KeyMenu});
  for (const Step& step : {Step{KeyUp, 0, 2}, Step{KeyUp, 0, 1}, Step{KeyDown, 0, 2}, Step{KeyDown, 0, 0},
                           Step{KeyEnd, 0, 2}, Step{KeyHome, 0, 0}, Step{KeyBackTab, 2, 0}, Step{KeyBackTab, 1, 0},
                           Step{KeyTab, 2, 0}, Step{KeyTab, 0, 0}, Step{KeyLeft, 2, 0}, Step{KeyRight, 0, 0},
                           Step{KeyRight, 1, 0}, Step{KeyUp, 1, 0}, Step{KeyDown, 1, 0}}) {
    SCOPED_TRACE("key " + std::to_string(static_cast<std::uint32_t>(step.key)));
    PressKeys(reader, {step.key});
    EXPECT_EQ(reader.MenuOpen, step.menu);
    EXPECT_EQ(reader.MenuChosen, step.item);
  }
  PressKeys(reader, {KeyEscape, KeyEnter});
  ASSERT_EQ(reader.SeeAlsoLinks.size(), 3u);
  struct Link {
    char32_t key;
    std::uint32_t chosen;
  };
  for (const Link& step : {Link{KeyBackTab, 2}, Link{KeyBackTab, 1}, Link{KeyTab, 2}, Link{KeyTab, 0},
                           Link{KeyLeft, 0}, Link{KeyRight, 1}, Link{KeyRight, 2}, Link{KeyRight, 2},
                           Link{KeyLeft, 1}}) {
    SCOPED_TRACE("key " + std::to_string(static_cast<std::uint32_t>(step.key)));
    PressKeys(reader, {step.key});
    EXPECT_EQ(reader.Here.Chosen, step.chosen);
  }
}

// The search of the guide notes the first line of a text that holds the pattern, also where it
// stands below the first line of a piece of the text (the walk reads a long text in pieces of
// whole lines), and the matches page and the text it opens show that line.
TEST(Reader, SearchFindsTheLineThatHoldsThePattern) {
  NgBuilder b;
  b.Title("Lines");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("Short text", Lbl("A")).Entry("Long text", Lbl("B"));
  b.Long("A").Parent(Lbl("S")).Line("first").Line("second").Line("third").Line("the Needle here").Line("needle again");
  Struc& big = b.Long("B").Parent(Lbl("S"));
  std::vector<std::string> bigLines;
  for (int i = 0; i < 400; ++i) {
    std::string line = "line " + std::to_string(i) + " " + std::string(90, static_cast<char>('a' + i % 26));
    if (i == 250 || i == 300) line += " needle";
    bigLines.push_back(line);
    big.Line(line);
  }
  ReaderOnGuide reader(b.Build());
  PressKeys(reader, {'?'});
  TypeText(reader, "NEEDLE");
  PressKeys(reader, {KeyEnter});
  FinishGuideSearch(reader);
  ASSERT_EQ(reader.Here.Kind, PageKind::Matches);
  ASSERT_EQ(reader.Here.Found->size(), 2u);
  EXPECT_EQ((*reader.Here.Found)[0].Line, 3u);
  EXPECT_EQ((*reader.Here.Found)[1].Line, 250u);
  EXPECT_EQ(MatchRow(reader, 0), "Short text  the Needle here");
  EXPECT_EQ(MatchRow(reader, 1), "Long text  " + bigLines[250]);
  for (const std::uint32_t match : {0u, 1u}) {
    SCOPED_TRACE("match " + std::to_string(match));
    reader.Here.Chosen = match;
    PressKeys(reader, {KeyEnter});
    ASSERT_EQ(reader.Here.Kind, PageKind::Text);
    const std::uint32_t line = match == 0 ? 3 : 250;
    EXPECT_EQ(reader.FindLine, line);
    EXPECT_GE(line, reader.Here.Top);
    EXPECT_LT(line, reader.Here.Top + reader.BodyRows);
    PressKeys(reader, {KeyBack});
  }
}

// Names of the file system, listed from KIVRA_PATH and named in messages, keep the user's
// encoding; a control in them (C0, DEL, C1 written in UTF-8, a byte that is no UTF-8) shows as
// "?", a character of two columns too.
// The hardening guide under another title; with a damaged menu, when badMenu.
std::string TitledGuide(const std::string& title, bool badMenu = false) {
  NgBuilder b = kHardeningGuide.Builder();
  b.Title(title);
  if (badMenu) b.Part("M").Count(0);
  return b.Build();
}

TEST(Reader, ControlsInNamesFromKivraPathShowAsQuestionMarks) {
  ScratchDir dir;
  const std::string folder = "d\x1b[2J";
  std::filesystem::create_directories(dir.PathOf(folder));
  struct Name {
    std::string file;
    std::string shown;
  };
  const std::vector<Name> names = {
      {"a\x07" "bell.ng", "a?bell.ng"},          {"b\x1b]0;owned\x07.ng", "b?]0;owned?.ng"},
      {"c\r\n.ng", "c??.ng"},                     {"d\x7f.ng", "d?.ng"},
      {"e\xc2\x9b" "31m.ng", "e?31m.ng"},         {"f\x9b" "31m.ng", "f?31m.ng"},
      {"g\xe6\x97\xa5.ng", "g?.ng"},              {"h\xc3\xa9t\xc3\xa9.ng", "h\xc3\xa9t\xc3\xa9.ng"},
  };
  for (const Name& n : names) dir.Put(folder + "/" + n.file, TitledGuide("Good"));
  dir.Put(folder + "/z\x1b[31m.ng", TitledGuide("Bad", true));
  ResetRun();
  setenv("KIVRA_PATH", folder.c_str(), 1);
  Reader reader;
  ReaderStart(reader, "");
  constexpr std::uint32_t rows = 14;
  const std::vector<std::string> screen = ComposedRows(reader, rows, 60);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].shown);
    EXPECT_EQ(screen[1 + i], "d?[2J/" + names[i].shown + Spaces(16 - CharCount(names[i].shown)) + "Good");
  }
  EXPECT_EQ(screen[1 + names.size()], "d?[2J/z?[31m.ng" + Spaces(7) + "Bad");
  const auto noControls = [&reader] {
    for (const Cell& cell : reader.Screen.Cells) EXPECT_TRUE(cell.Ch >= 0x20 && !(cell.Ch >= 0x7F && cell.Ch < 0xA0)) << Hex(cell.Ch, 4);
  };
  noControls();
  // The guide that can't be opened: its name in the message, as the list shows it.
  PressKeys(reader, {KeyEnd, KeyEnter});
  EXPECT_EQ(ComposedRows(reader, rows, 60).back().substr(0, 40), " d?[2J/z?[31m.ng: Bad menu structure.   ");
  noControls();
  unsetenv("KIVRA_PATH");
  ResetRun();
}

// The page of keys (h, F1) lists every key the reader knows, where it acts: each key that
// changes what the reader shows somewhere is on the page, and each key on the page changes it
// there. The places are set up so that every key can act: a list, a text scrolled and shifted
// with a reference chosen in the middle, a menu on an item in the middle, a prompt with text,
// a search going on.
struct KeyPlaceSetUp {
  std::string what;
  KeyPlace place;
  std::vector<char32_t> keys;  // from the start page
  bool search = false;         // then a search of the guide is going on
};

TEST(Reader, PageOfKeysListsWhatEveryKeyDoes) {
  const std::string db = RoundGuide();
  ScratchDir guides;
  guides.Put("A.NG", db);
  setenv("KIVRA_PATH", guides.Path().c_str(), 1);
  const std::vector<KeyPlaceSetUp> setUps = {
      {.what = "a list", .place = KeyPlace::Page, .keys = {KeyDown}},
      {.what = "a text", .place = KeyPlace::Page, .keys = {KeyDown, KeyEnter, KeyPageDown, KeyTab, '>'}},
      {.what = "a menu", .place = KeyPlace::Menu, .keys = {KeyMenu, KeyDown}},
      {.what = "a prompt", .place = KeyPlace::Prompt, .keys = {'/', 'a', 'b'}},
      {.what = "a search", .place = KeyPlace::Search, .keys = {'?', 'z', 'z', KeyEnter}, .search = true},
  };
  std::vector<char32_t> keys;
  for (char32_t k = KeyUp; k <= KeyColumnRight; ++k) keys.push_back(k);
  for (char32_t c = 1; c < 0x80; ++c) keys.push_back(c);
  for (const char32_t c : {U'\u00e9', U'\u2500', U'\u65e5'}) keys.push_back(c);
  const auto typed = [](char32_t k) { return k >= 0x20 && k != 0x7F && k < 0x110000; };
  std::map<KeyPlace, std::set<char32_t>> acting;
  ReaderOnGuide reader(db);
  for (const KeyPlaceSetUp& setUp : setUps) {
    for (const char32_t k : keys) {
      reader.Restart();
      PressKeys(reader, setUp.keys);
      ASSERT_EQ(ReaderSearching(reader), setUp.search) << setUp.what;
      if (setUp.place == KeyPlace::Menu || setUp.place == KeyPlace::Prompt) {
        ASSERT_TRUE(setUp.place == KeyPlace::Menu ? reader.MenuOpen >= 0 : reader.Prompt != PromptKind::None) << setUp.what;
        // Characters are typed into a prompt and choose an item of a menu: the page says so
        // of them all at once.
        if (typed(k)) continue;
      }
      const std::vector<std::string> before = ComposedRows(reader, kRows, kCols);
      const int cursor = reader.Screen.CursorRow * 1000 + reader.Screen.CursorCol;
      ReaderKey(reader, k);
      if (ComposedRows(reader, kRows, kCols) != before || reader.Screen.CursorRow * 1000 + reader.Screen.CursorCol != cursor || reader.Done) {
        acting[setUp.place].insert(k);
      }
    }
  }
  unsetenv("KIVRA_PATH");
  std::map<KeyPlace, std::set<char32_t>> listed;
  std::set<KeyPlace> typedListed;
  for (const KeyUse& use : ReaderKeys()) {
    if (use.Keys.size() == 0) typedListed.insert(use.Where);
    for (const char32_t k : use.Keys) EXPECT_TRUE(listed[use.Where].insert(k).second) << "listed twice: " << static_cast<std::uint32_t>(k);
  }
  for (const KeyPlace place : {KeyPlace::Page, KeyPlace::Menu, KeyPlace::Prompt, KeyPlace::Search}) {
    SCOPED_TRACE("place " + std::to_string(static_cast<int>(place)));
    EXPECT_EQ(acting[place], listed[place]);
  }
  EXPECT_EQ(typedListed, (std::set<KeyPlace>{KeyPlace::Menu, KeyPlace::Prompt}));
  // The page holds each, under the heading of its place; Back leaves it.
  reader.Restart();
  PressKeys(reader, {KeyHelp});
  ASSERT_EQ(reader.Here.Kind, PageKind::Keys);
  std::vector<std::string> page;
  for (const PageLine& line : reader.PageLines) page.push_back(line.Text);
  std::size_t at = 0;
  for (const KeyUse& use : ReaderKeys()) {
    const std::string want = std::string("  ") + use.Names;
    while (at < page.size() && !(page[at].rfind(want + " ", 0) == 0 && page[at].ends_with(use.What))) ++at;
    EXPECT_LT(at, page.size()) << "not on the page: " << use.Names << " " << use.What;
  }
  for (const std::string& line : page) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(ComposedRows(reader, kRows, kCols).back(), Status(" Keys of the reader", "line 1 of " + std::to_string(page.size())));
  PressKeys(reader, {'h'});
  EXPECT_EQ(reader.History.size(), 1u) << "h on the page of keys stays there";
  PressKeys(reader, {KeyEscape});
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries);
}

// The cursor stands on the selection, at its start: the chosen line of a list, the chosen item
// of a menu, the chosen see-also reference; a text without references has it on its top line,
// a prompt after what is typed.
struct CursorCase {
  std::string what;
  std::vector<char32_t> keys;
  int row;
  int col;
};

TEST(Reader, CursorStandsOnTheSelection) {
  const std::vector<CursorCase> cases = {
      {.what = "the first entry", .keys = {}, .row = 1, .col = 0},
      {.what = "the fourth entry", .keys = {KeyDown, KeyDown, KeyDown}, .row = 4, .col = 0},
      {.what = "a text's first reference", .keys = {KeyEnter}, .row = 10, .col = 11},
      {.what = "its second", .keys = {KeyEnter, KeyTab}, .row = 10, .col = 19},
      {.what = "a text without references", .keys = {KeyEnd, KeyEnter}, .row = 1, .col = 0},
      {.what = "a menu's first item", .keys = {KeyMenu}, .row = 2, .col = 3},
      {.what = "its second", .keys = {KeyMenu, KeyDown}, .row = 3, .col = 3},
      {.what = "the second menu's item", .keys = {KeyMenu, KeyRight}, .row = 2, .col = 12},
      {.what = "the page of keys", .keys = {'h'}, .row = 1, .col = 0},
      {.what = "a prompt", .keys = {'/', 'a', 'b'}, .row = 11, .col = 21},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderOnGuide reader(DemoGuide().Build());
    PressKeys(reader, c.keys);
    ComposedRows(reader, kRows, kCols);
    EXPECT_EQ(reader.Screen.CursorRow, c.row);
    EXPECT_EQ(reader.Screen.CursorCol, c.col);
  }
  // A list scrolled: the chosen line's row on the screen.
  NgBuilder b;
  b.Title("Many");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  Struc& s = b.Short("S");
  for (int i = 0; i < 30; ++i) s.Entry("Entry " + std::to_string(i), NoTarget);
  ReaderOnGuide reader(b.Build());
  PressKeys(reader, {KeyEnd, KeyUp});
  ComposedRows(reader, kRows, kCols);
  EXPECT_EQ(reader.Here.Top, 21u);
  EXPECT_EQ(reader.Screen.CursorRow, 1 + 28 - 21);
  EXPECT_EQ(reader.Screen.CursorCol, 0);
  // The guide could not be read: the hint of the empty page.
  ReaderOnGuide empty("Hello, world\n" + std::string(400, 'x'));
  ComposedRows(empty, kRows, kCols);
  EXPECT_EQ(empty.Screen.CursorRow, 1);
  EXPECT_EQ(empty.Screen.CursorCol, 1);
}

// A database that another program rewrites or cuts short while the reader reads it: each page
// shows what the file holds when the reader goes to it; the reader never dies of it.
TEST(Reader, DatabaseRewrittenOrCutShortWhileRead) {
  const std::string demo = DemoGuide().Build();
  ReaderOnGuide reader(demo);
  PressKeys(reader, {KeyEnter});
  ASSERT_EQ(reader.Here.Kind, PageKind::Text);
  EXPECT_EQ(reader.PageLines[0].Text, "Welcome.");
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
  PressKeys(reader, {KeyBack, KeyEnter});
  ASSERT_EQ(reader.Here.Kind, PageKind::Text);
  EXPECT_EQ(reader.PageLines[0].Text, "Welcome!");
  // Cut right after that text: the texts after it are gone, the reader stays.
  std::filesystem::resize_file(reader.Dir().PathOf("HELP.NG"), 671);
  PressKeys(reader, {KeyTab, KeyEnter});
  EXPECT_EQ(StatusNote(reader), "HELP.NG: Unexpected Eof.");
  EXPECT_EQ(reader.Here.Kind, PageKind::Text);
  PressKeys(reader, {KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Entries) << "the short structure is still there";
  PressKeys(reader, {'?', 'e', KeyEnter});
  FinishGuideSearch(reader);
  EXPECT_EQ(reader.Here.Kind, PageKind::Matches);
  EXPECT_EQ(reader.Here.Found->size(), 1u);
  EXPECT_EQ(MatchRow(reader, 0), "Getting started  Welcome!");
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
  CrawlReader(reader, 64, &seen, cols);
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
  const auto check = [&reader](const char* where) {
    ComposeScreen(reader, 20, 200);
    for (const Cell& cell : reader.Screen.Cells) {
      EXPECT_TRUE(cell.Ch >= 0x20 && !(cell.Ch >= 0x7F && cell.Ch < 0xA0)) << where << ": U+" << Hex(cell.Ch, 4);
    }
  };
  check("the entries");
  PressKeys(reader, {KeyMenu});
  check("the menu");
  PressKeys(reader, {KeyEscape, KeyEnter});
  check("the text");
  EXPECT_EQ(FirstChars(ComposedRows(reader, 20, 200)[1], 12), "☺☻♥♦♣♠•◘○◙♂♀");
  // A name from the file system keeps the user's encoding, a control in it shown as "?".
  setenv("KIVRA_PATH", ".", 1);
  PressKeys(reader, {'g'});
  EXPECT_EQ(ComposedRows(reader, 20, 200)[1], "a?[2Jb?.ng  Evil←[2J•title");
  check("the guides");
  unsetenv("KIVRA_PATH");
}

TEST(Reader, ScreensOfEverySizeHoldTogether) {
  ReaderOnGuide reader(ReadFileBytes(KIVRA_SAMPLE));
  PressKeys(reader, {KeyMenu, KeyRight, KeyEnter});
  for (std::uint32_t rows = 0; rows <= 6; ++rows) {
    for (std::uint32_t cols = 0; cols <= 12; ++cols) {
      ComposeScreen(reader, rows, cols);
      EXPECT_EQ(reader.Screen.Cells.size(), static_cast<std::size_t>(rows) * cols);
    }
  }
  // A resized screen keeps the place on it: a text's last page stays full.
  ComposeScreen(reader, 8, 40);
  PressKeys(reader, {KeyEnd});
  EXPECT_EQ(reader.Here.Top, 11u - 5u);
  ComposeScreen(reader, 30, 40);
  EXPECT_EQ(reader.Here.Top, 0u);
}

// ---- two readers in one process

// Two readers in one process never see each other: each on a guide of its own, given keys in
// turn, with the searches of their guides going on at once, a step of each in turn, shows the
// screens (and the cursor) it shows alone. One opens the other's guide from the list of
// KIVRA_PATH and searches it while the other searches it too, then meets damages in its own.
// Then the two on two threads at once, and one going on after the other is gone.
TEST(Reader, TwoReadersInOneProcessShowWhatEachShowsAlone) {
  ScratchDir dir;
  dir.Put("SAMPLE.NG", WaysToADamage(false).Build());
  NgBuilder many;
  many.Title("Many");
  many.Menu("M", "Topics").Item("Start", Lbl("S"));
  Struc& s = many.Short("S");
  for (int i = 0; i < 60; ++i) s.Entry("E" + std::to_string(i), Lbl("L" + std::to_string(i)));
  for (int i = 0; i < 60; ++i) {
    many.Long("L" + std::to_string(i))
        .Parent(Lbl("S"))
        .Line("text " + std::to_string(i))
        .SeeAlso("Next", Lbl("L" + std::to_string((i + 1) % 60)));
  }
  dir.Put("MANY.NG", many.Build());
  setenv("KIVRA_PATH", ".", 1);
  struct Course {
    std::string guide;
    std::vector<char32_t> keys;
  };
  const std::vector<Course> courses = {
      {.guide = "SAMPLE.NG",
       .keys = {'g', KeyEnter, '?', '1', KeyEnter, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', KeyEnter, KeyBack, KeyBack,
                KeyBack, KeyDown, KeyEnter, KeyDown, KeyEnter, 'x', KeyUp, KeyEnter, KeyEnter, 'h', KeyBack, '?', 'g',
                'o', 'o', 'd', KeyEnter, 'x', KeyEnter, KeyBack, KeyMenu, KeyRight, KeyEnter, '/', 'o', 'd', KeyEnter,
                'q'}},
      {.guide = "MANY.NG",
       .keys = {'?', 't', 'e', 'x', 't', KeyEnter, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', KeyEnd, KeyEnter,
                KeyEnter, KeyBack, KeyBack, '/', '5', '9', KeyEnter, 'n', KeyPageUp, KeyEnter, KeyEnter, KeyEnter, 'g',
                KeyEnter, KeyMenu, KeyEnter, '?', 'n', 'o', 'n', 'e', KeyEnter, 'x', 'x', 'x', 'x', 'x', KeyEscape}},
  };
  // A key, then a few structures of the search of the guide when one goes on; the screen after
  // them, with the cursor.
  const auto step = [](Reader& reader, char32_t key) {
    ReaderKey(reader, key);
    if (ReaderSearching(reader)) ReaderSearchStep(reader, 8);
    std::vector<std::string> shown = ComposedRows(reader, kRows, kCols);
    shown.push_back(std::to_string(reader.Screen.CursorRow) + "," + std::to_string(reader.Screen.CursorCol));
    return shown;
  };
  const auto start = [](Reader& reader, const std::string& name) {
    Guide guide;
    ASSERT_TRUE(DatabaseOpen(guide.File, name));
    ReaderStart(reader, name, std::move(guide));
  };
  std::vector<std::vector<std::vector<std::string>>> alone(courses.size());
  for (std::size_t c = 0; c < courses.size(); ++c) {
    Reader reader;
    start(reader, courses[c].guide);
    for (const char32_t k : courses[c].keys) alone[c].push_back(step(reader, k));
  }
  // They show side by side what is to be kept apart: the searches of both guides going on at
  // once for several steps, a guide opened from the list, damages.
  const auto searching = [](const std::vector<std::string>& shown) {
    return shown[kRows - 1].rfind(" Searching the guide: ", 0) == 0;
  };
  std::size_t both = 0;
  for (std::size_t i = 0; i < alone[0].size() && i < alone[1].size(); ++i) {
    if (searching(alone[0][i]) && searching(alone[1][i])) ++both;
  }
  EXPECT_GE(both, 4u);
  EXPECT_NE(std::find_if(alone[0].begin(), alone[0].end(),
                         [](const std::vector<std::string>& shown) {
                           return shown[kRows - 1].find("SAMPLE.NG: Unknown structure ID (7).") != std::string::npos;
                         }),
            alone[0].end());
  std::vector<Reader> readers(courses.size());
  for (std::size_t c = 0; c < courses.size(); ++c) start(readers[c], courses[c].guide);
  for (std::size_t i = 0; i < std::max(courses[0].keys.size(), courses[1].keys.size()); ++i) {
    for (std::size_t c = 0; c < courses.size(); ++c) {
      if (i >= courses[c].keys.size()) continue;
      SCOPED_TRACE(courses[c].guide + ", key " + std::to_string(i));
      EXPECT_EQ(step(readers[c], courses[c].keys[i]), alone[c][i]);
    }
  }
  EXPECT_TRUE(readers[0].Done);
  // The same on two threads at once: each reader's screens as alone, whatever the other does
  // meanwhile, and the second goes on alone once the first is gone with its guide.
  std::vector<std::vector<std::vector<std::string>>> apart(courses.size());
  {
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < courses.size(); ++c) {
      threads.emplace_back([&, c] {
        Reader reader;
        start(reader, courses[c].guide);
        for (const char32_t k : courses[c].keys) apart[c].push_back(step(reader, k));
      });
    }
    for (std::thread& t : threads) t.join();
  }
  for (std::size_t c = 0; c < courses.size(); ++c) EXPECT_EQ(apart[c], alone[c]) << courses[c].guide << " on a thread";
  {
    auto first = std::make_unique<Reader>();
    Reader second;
    start(*first, courses[0].guide);
    start(second, courses[1].guide);
    std::size_t i = 0;
    for (; i < 8; ++i) {
      (void)step(*first, courses[0].keys[i]);
      EXPECT_EQ(step(second, courses[1].keys[i]), alone[1][i]) << "key " << i;
    }
    first.reset();
    for (; i < courses[1].keys.size(); ++i) EXPECT_EQ(step(second, courses[1].keys[i]), alone[1][i]) << "key " << i;
  }
  unsetenv("KIVRA_PATH");
}

// ---- the guides of KIVRA_PATH

TEST(Reader, GuidesOfTheFoldersOfKivraPath) {
  ScratchDir dir;
  const std::string one = TitledGuide("First");
  std::filesystem::create_directories(dir.PathOf("A"));
  std::filesystem::create_directories(dir.PathOf("B/deep"));
  dir.Put("A/ONE.NG", one);
  dir.Put("A/two.ng", TitledGuide("Second"));
  dir.Put("A/notes.ng", "plain text, no guide\n" + std::string(400, '.'));
  dir.Put("A/README", one);
  dir.Put("B/three.Ng", TitledGuide("Third"));
  dir.Put("top.ng", one);
  std::filesystem::create_symlink("ONE.NG", dir.PathOf("A/same.ng"));
  ResetRun();
  setenv("KIVRA_PATH", "A:B/:A:", 1);
  Reader reader;
  ReaderStart(reader, "");
  const std::vector<std::string> rows = ComposedRows(reader, kRows, kCols);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5),
            (std::vector<std::string>{Spaces(45) + "h keys  q quit", "A/ONE.NG    First", "A/two.ng    Second", "B/three.Ng  Third",
                                      "top.ng      First"}));
  EXPECT_EQ(rows.back(), Status(" Guides", "guide 1 of 4"));
  PressKeys(reader, {KeyDown, KeyEnter});
  EXPECT_EQ(reader.OpenGuidePath, "A/two.ng");
  EXPECT_EQ(ComposedRows(reader, kRows, kCols).back(), Status(" Second » Topics » Start", "entry 1 of 1"));
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(reader.PageLines[0].Text, "Hello world");
  PressKeys(reader, {'g', KeyDown, KeyDown, KeyEnter});
  EXPECT_EQ(reader.OpenGuidePath, "B/three.Ng");
  // Back along the way, into the guide left before: it is opened again.
  PressKeys(reader, {KeyBack, KeyBack});
  EXPECT_EQ(reader.OpenGuidePath, "A/two.ng");
  EXPECT_EQ(reader.PageLines[0].Text, "Hello world");
  PressKeys(reader, {KeyBack, KeyBack});
  EXPECT_EQ(reader.Here.Kind, PageKind::Guides);
  EXPECT_EQ(reader.Here.Chosen, 1u);
  // A guide that can't be opened: the reader stays on the list.
  std::filesystem::remove(dir.PathOf("A/ONE.NG"));
  PressKeys(reader, {KeyHome, KeyEnter});
  EXPECT_EQ(StatusNote(reader), "A/ONE.NG: No such file or directory");
  EXPECT_EQ(reader.Here.Kind, PageKind::Guides);
  unsetenv("KIVRA_PATH");
  EXPECT_EQ(GuidePathVariable(), ".");
  setenv("KIVRA_PATH", "nowhere", 1);
  PressKeys(reader, {'g'});
  EXPECT_EQ(reader.Note, "No guides in KIVRA_PATH (nowhere)");
  EXPECT_EQ(PageLineCount(reader), 0u);
  unsetenv("KIVRA_PATH");
  ResetRun();
}

}  // namespace
// The search of the guide (?) and of the page (/) fold as the site's search does: case and
// accents away, so that "CAFÉ" finds "café" and "Cafe", and "uber" finds "Über"; the match
// stands out over the letters of the text it covers.
TEST(Reader, SearchesFoldCaseAndAccentsAsTheSiteDoes) {
  NgBuilder b;
  b.Title("Folds");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("Drinks", Lbl("A")).Entry("Words", Lbl("B")).Entry("Other", Lbl("C"));
  b.Long("A").Parent(Lbl("S")).Line("first").Line("a caf\x82 au lait");  // café
  b.Long("B").Parent(Lbl("S")).Line("\x9A" "ber alles, Cafe noir");     // Über
  b.Long("C").Parent(Lbl("S")).Line("cafeteria ca f\x82");
  ReaderOnGuide reader(b.Build());
  PressKeys(reader, {'?', 'C', 'A', 'F', U'\u00C9', ' ', KeyEnter});
  FinishGuideSearch(reader);
  ASSERT_EQ(reader.Here.Kind, PageKind::Matches);
  ASSERT_EQ(reader.Here.Found->size(), 2u);
  EXPECT_EQ((*reader.Here.Found)[0].Line, 1u);
  EXPECT_EQ(MatchRow(reader, 1), "Words  \x9A" "ber alles, Cafe noir");
  // The text of café, its four letters and the blank after them marked.
  reader.Here.Chosen = 0;
  PressKeys(reader, {KeyEnter});
  ASSERT_EQ(reader.Here.Kind, PageKind::Text);
  EXPECT_EQ(reader.FindLine, 1);
  EXPECT_EQ(reader.FindColumn, 2u);
  ComposedRows(reader, kRows, kCols);
  for (std::uint32_t c = 0; c < 8; ++c) {
    EXPECT_EQ(reader.Screen.Cells[2 * kCols + c].Is, c >= 2 && c < 7 ? Look::Match : Look::Text) << c;
  }
  PressKeys(reader, {KeyBack, KeyBack, KeyBack});
  // The page's search: "uber" finds Über, in the text of Words.
  PressKeys(reader, {KeyDown, KeyEnter});
  ASSERT_EQ(reader.Here.Kind, PageKind::Text);
  PressKeys(reader, {'/'});
  TypeText(reader, "UBER");
  PressKeys(reader, {KeyEnter});
  EXPECT_EQ(reader.FindLine, 0);
  EXPECT_EQ(reader.FindColumn, 0u);
  EXPECT_EQ(reader.Note, "");
}

}  // namespace kivra

