// The terminal reader in a real terminal: tmux runs `kivra --view` on the demo guide, the
// sample and shaped guides; send-keys drives it and capture-pane reads the screen. After every
// way out the terminal is as it was: the same stty settings, the alternate screen left, the
// cursor shown, keypad and mouse modes off, the screen clean for the shell's prompt; and
// nothing was written anywhere.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "ngdb/menu_pass.h"
#include "test_kit.h"
#include "view/reader.h"

namespace kivra {
namespace {

using namespace testkit;

#define REQUIRE_TMUX()                                               \
  do {                                                               \
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed"; \
  } while (0)

std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The reader ended with status, the terminal as it was, the shell's prompt alone on the screen
// (nothing of the reader's screen left, the prompt's row clean), and the directory as it was
// placed (with namesOnly, the names alone are compared). The shell may say a line of its own
// before the prompt (that a signal ended the reader). Gives the prompt's row.
int ExpectCleanEnd(const ViewerInTmux& v, int status, const Files& placed, bool namesOnly = false,
                   const std::string& shellSays = "") {
  const ViewerEnd end = v.WaitEnd();
  EXPECT_TRUE(end.Ended) << "the reader did not end";
  if (!end.Ended) return -1;
  EXPECT_EQ(end.Status, status);
  EXPECT_FALSE(end.SttyBefore.empty());
  EXPECT_EQ(end.SttyAfter, end.SttyBefore);
  EXPECT_EQ(end.Flags, kPlainPaneFlags);
  const int prompt = RowWith(end.Screen, kShellPrompt);
  EXPECT_NE(prompt, -1) << "the shell's prompt never came";
  for (int r = 0; r < static_cast<int>(end.Screen.size()); ++r) {
    const std::string want = r == prompt ? kShellPrompt : r + 1 == prompt ? shellSays : "";
    EXPECT_EQ(Trimmed(end.Screen[static_cast<std::size_t>(r)]), want) << "row " << r;
  }
  EXPECT_EQ(v.DirFiles(namesOnly), placed);
  return prompt;
}

// Waits for text on the screen, and says what the screen held when it never came.
void WaitFor(const ViewerInTmux& v, const std::string& text) {
  if (v.Pane().WaitForText(text)) return;
  std::string screen;
  for (const std::string& row : v.Pane().Screen()) screen += row + "\n";
  FAIL() << "never on the screen: " << text << "\n" << screen;
}

TEST(TerminalReader, MenusEntriesSeeAlsoAndBackTwice) {
  REQUIRE_TMUX();
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  ViewerInTmux v(placed, {"DEMO.NG"});
  WaitFor(v, "Demo Guide » Topics » Overview");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "Getting started");
  v.Pane().Keys({"F10"});
  WaitFor(v, "│ Overview │");
  v.Pane().Keys({"Right"});
  WaitFor(v, "│ All entries │");
  v.Pane().Keys({"Left"});
  WaitFor(v, "│ Commands │");
  v.Pane().Keys({"Down", "Enter"});
  WaitFor(v, "Demo Guide » Topics » Commands");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "Copy");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "See also: Limits");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "Copy    a block.");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "Topics » Commands » Limits");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "At most ten menus.");
  v.Pane().Keys({"BSpace"});
  WaitFor(v, "Topics » Commands » Copy");
  v.Pane().Keys({"Escape"});
  WaitFor(v, "entry 1 of 1");
  EXPECT_NE(RowWith(v.Pane().Screen(), "Demo Guide » Topics » Commands"), -1);
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

// The search of the guide under a terminal: "CAFÉ" typed in UTF-8 finds the text that holds
// "café", as the site's search does.
TEST(TerminalReader, SearchOfTheGuideFoldsCaseAndAccents) {
  REQUIRE_TMUX();
  NgBuilder b;
  b.Title("Folds");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("Drinks", Lbl("A")).Entry("Other", Lbl("B"));
  b.Long("A").Parent(Lbl("S")).Line("a caf\x82 au lait");
  b.Long("B").Parent(Lbl("S")).Line("tea");
  const Files placed = {{"FOLDS.NG", b.Build()}};
  ViewerInTmux v(placed, {"FOLDS.NG"});
  WaitFor(v, "Folds » Topics » Start");
  v.Pane().Keys({"?"});
  v.Pane().Type("CAF\xC3\x89");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "1 entry holds \"CAF\xC3\x89\".");
  EXPECT_NE(RowWith(v.Pane().Screen(), "Drinks  a caf\xC3\xA9 au lait"), -1);
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

// A text of 100 lines on screens of 24 and 15 rows: the arrows, the pages, Home and End, and
// a window made smaller and larger again.
TEST(TerminalReader, ScrollingAndResizing) {
  REQUIRE_TMUX();
  NgBuilder b;
  b.Title("Long");
  b.Menu("M", "Texts").Item("Hundred", Lbl("L"));
  Struc& text = b.Long("L");
  char line[32];
  for (int i = 1; i <= 100; ++i) {
    std::snprintf(line, sizeof line, "Line %03d", i);
    text.Line(line);
  }
  const Files placed = {{"LONG.NG", b.Build()}};
  ViewerInTmux v(placed, {"LONG.NG"}, 80, 24);
  WaitFor(v, "line 1 of 100");
  v.Pane().Keys({"Down"});
  WaitFor(v, "line 2 of 100");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "Line 002");
  v.Pane().Keys({"NPage"});
  WaitFor(v, "line 23 of 100");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "Line 023");
  v.Pane().Keys({"End"});
  WaitFor(v, "line 80 of 100");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[21]), "Line 100");
  v.Pane().Keys({"PPage"});
  WaitFor(v, "line 59 of 100");
  v.Pane().Keys({"Home"});
  WaitFor(v, "line 1 of 100");
  v.Pane().Resize(60, 15);
  WaitFor(v, "Long » Texts » Hundred");
  std::vector<std::string> screen = v.Pane().Screen();
  ASSERT_EQ(screen.size(), 15u);
  EXPECT_NE(screen[14].find("line 1 of 100"), std::string::npos);
  EXPECT_EQ(Trimmed(screen[12]), "Line 012");
  v.Pane().Keys({"End"});
  WaitFor(v, "line 89 of 100");
  // Larger again: the last page stays full.
  v.Pane().Resize(80, 24);
  WaitFor(v, "line 80 of 100");
  screen = v.Pane().Screen();
  EXPECT_EQ(Trimmed(screen[1]), "Line 080");
  EXPECT_EQ(Trimmed(screen[21]), "Line 100");
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

// The mouse, as a terminal reports it (SGR mouse sequences, 1-based columns and rows): the
// wheel scrolls, a click on a menu title pulls it down, one on an item, an entry or a see-also
// reference opens it.
std::string MouseAt(int button, int col, int row, bool release = false) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) +
         (release ? "m" : "M");
}

TEST(TerminalReader, MouseWheelAndClicks) {
  REQUIRE_TMUX();
  const Files placed = {{"SAMPLE.NG", ReadFileBytes(KIVRA_SAMPLE)}};
  ViewerInTmux v(placed, {"SAMPLE.NG"}, 100, 30);
  WaitFor(v, "entry 1 of 3");
  v.Pane().Type(MouseAt(65, 5, 5));
  WaitFor(v, "entry 3 of 3");
  v.Pane().Type(MouseAt(64, 5, 5));
  WaitFor(v, "entry 1 of 3");
  // "Index" stands at columns 10 to 16 of the menu bar.
  v.Pane().Type(MouseAt(0, 12, 0) + MouseAt(0, 12, 0, true));
  WaitFor(v, "│ Cursor keys │");
  v.Pane().Type(MouseAt(0, 14, 2) + MouseAt(0, 14, 2, true));
  WaitFor(v, "Sample Guide » Index » Cursor keys");
  // The see-also bar: "See also: Cut, paste  Find", Find at columns 23 to 26.
  v.Pane().Type(MouseAt(0, 24, 28) + MouseAt(0, 24, 28, true));
  WaitFor(v, "Sample Guide » Index » Find");
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

TEST(TerminalReader, FindInThePageAndSearchTheGuide) {
  REQUIRE_TMUX();
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  ViewerInTmux v(placed, {"DEMO.NG"});
  WaitFor(v, "entry 1 of 4");
  v.Pane().Keys({"/"});
  WaitFor(v, "Find in the page:");
  v.Pane().Type("limits");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "entry 4 of 4");
  v.Pane().Keys({"n"});
  WaitFor(v, "Found again from the top.");
  v.Pane().Keys({"?"});
  WaitFor(v, "Search the guide:");
  v.Pane().Type("block");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "1 entry holds \"block\".");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "Copy  Copy    a block.");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "Demo Guide » Search \"block\" » Copy");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "Copy    a block.");
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

// The texts that the keys reach, each on the screen as the export's page holds it: line for
// line, the same characters (capture-pane cuts the blanks that end a row, so the page's lines
// are cut the same way). The model, given the same keys, says which text each one is.
struct Reach {
  std::vector<std::string> keys;  // from the start page
};

void ExpectTextsAsExported(const std::string& db, const std::vector<Reach>& reaches, std::size_t atLeast) {
  RunSetup o;
  o.files["HELP.NG"] = db;
  const RunResult site = RunKivra({"--html", "--quiet", "OUT", "HELP.NG"}, o);
  ASSERT_EQ(site.exitCode, 0) << site.out;
  const auto sections = SectionLines(SiteOf(site, "OUT"));
  const Files placed = {{"HELP.NG", db}};
  constexpr int cols = 150;
  constexpr int rows = 50;
  ViewerInTmux v(placed, {"HELP.NG"}, cols, rows);
  WaitFor(v, "h keys  q quit");
  std::size_t compared = 0;
  for (const Reach& reach : reaches) {
    std::int32_t offset = NoOffset;
    std::size_t lines = 0;
    {
      // The same keys in the model.
      ReaderOnGuide model(db);
      for (const std::string& k : reach.keys) {
        static const std::map<std::string, char32_t> names = {
            {"F10", KeyMenu}, {"Down", KeyDown}, {"Right", KeyRight}, {"Enter", KeyEnter}, {"Home", KeyHome}};
        ReaderKey(model, names.at(k));
      }
      if (model.Here.Kind != PageKind::Text || !sections.count(model.Here.Offset) || model.PageLines.size() > rows - 3u) continue;
      offset = model.Here.Offset;
      lines = model.PageLines.size();
    }
    SCOPED_TRACE("the text at " + H8(offset));
    v.Pane().Keys({"Escape", "Escape", "Escape"});
    WaitFor(v, "This is where the reading began.");
    for (const std::string& k : reach.keys) v.Pane().Keys({k});
    WaitFor(v, "line 1 of " + std::to_string(lines));
    const std::vector<std::string> screen = v.Pane().Screen();
    const std::vector<std::string>& page = sections.at(offset);
    for (std::size_t i = 0; i + 3 < rows; ++i) {
      const std::string want = i < page.size() ? Trimmed(page[i]) : "";
      EXPECT_EQ(screen[1 + i], want) << "row " << 1 + i;
    }
    ++compared;
  }
  EXPECT_GE(compared, atLeast);
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

TEST(TerminalReader, TextsOfTheSampleAsTheExportShowsThem) {
  REQUIRE_TMUX();
  std::vector<Reach> reaches;
  // Each menu item of Topics, each entry of its page; the item of Index.
  for (int item = 0; item < 3; ++item) {
    for (int entry = 0; entry < 4; ++entry) {
      Reach r;
      r.keys.push_back("F10");
      for (int d = 0; d < item; ++d) r.keys.push_back("Down");
      r.keys.push_back("Enter");
      for (int d = 0; d < entry; ++d) r.keys.push_back("Down");
      r.keys.push_back("Enter");
      reaches.push_back(r);
    }
  }
  reaches.push_back({{"F10", "Right", "Enter"}});
  ExpectTextsAsExported(ReadFileBytes(KIVRA_SAMPLE), reaches, 8);
}

TEST(TerminalReader, TextsOfShapedGuidesAsTheExportShowsThem) {
  REQUIRE_TMUX();
  for (const std::uint64_t seed : {3u, 11u, 29u}) {
    SCOPED_TRACE("shaped guide " + std::to_string(seed));
    const std::string db = MakeShapedGuide(seed, {.files = 4}).bytes;
    // The entries of the first page, each from the first; or the first page itself, a text.
    bool list = false;
    {
      ReaderOnGuide model(db);
      list = model.Here.Kind == PageKind::Entries;
    }
    std::vector<Reach> reaches;
    for (int entry = 0; list && entry < 6; ++entry) {
      Reach r;
      r.keys.push_back("Home");
      for (int d = 0; d < entry; ++d) r.keys.push_back("Down");
      r.keys.push_back("Enter");
      reaches.push_back(r);
    }
    if (!list) reaches.push_back({});
    ExpectTextsAsExported(db, reaches, 1);
  }
}

// A guide of about 190 MB: a search of it that finds nothing goes on long enough to be seen.
std::string WriteBigGuide(const std::string& path) {
  NgBuilder b;
  b.Title("Big");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("First", Lbl("L"));
  Struc& text = b.Long("L").Parent(Lbl("S"));
  for (int i = 0; i < 480; ++i) text.Line("The quick brown fox jumps over the lazy dog, line after line of it, " + std::to_string(i));
  const std::string db = b.Build();
  const std::string one = db.substr(static_cast<std::size_t>(b.OffsetOf("L")));
  std::ofstream out(path, std::ios::binary);
  out << db;
  for (int k = 0; k < 5800; ++k) out << one;
  out.close();
  if (!out) throw std::runtime_error("the big guide can't be written");
  return "BIG.NG";
}

void PrepareBig(const std::string& dir) { WriteBigGuide(dir + "/BIG.NG"); }

// Starts the search of the big guide for a pattern it does not hold, and waits until the
// screen says that it goes on.
void StartLongSearch(const ViewerInTmux& v) {
  WaitFor(v, "Big » Topics » Start");
  v.Pane().Keys({"?"});
  WaitFor(v, "Search the guide:");
  v.Pane().Type("nowhere");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "Searching the guide:");
}

TEST(TerminalReader, InterruptInTheMiddleOfASearch) {
  REQUIRE_TMUX();
  ViewerInTmux v({}, {"BIG.NG"}, 100, 30, {}, PrepareBig);
  StartLongSearch(v);
  v.Pane().Keys({"C-c"});
  ExpectCleanEnd(v, 255, {{"BIG.NG", ""}}, true);
}

TEST(TerminalReader, EscStopsTheSearch) {
  REQUIRE_TMUX();
  ViewerInTmux v({}, {"BIG.NG"}, 100, 30, {}, PrepareBig);
  StartLongSearch(v);
  v.Pane().Keys({"Escape"});
  WaitFor(v, "Search stopped.");
  EXPECT_NE(RowWith(v.Pane().Screen(), "entry 1 of 1"), -1) << "the reader stays where it was";
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, {{"BIG.NG", ""}}, true);
}

// SIGTERM and SIGHUP end the reader by that signal, after it gave the terminal back.
TEST(TerminalReader, TerminatedOrHungUp) {
  REQUIRE_TMUX();
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
    ViewerInTmux v(placed, {"DEMO.NG"});
    WaitFor(v, "entry 1 of 4");
    v.Pane().Keys({"F10"});
    WaitFor(v, "│ Overview │");
    const int pid = v.ReaderPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    ExpectCleanEnd(v, 128 + sig, placed, false, sig == SIGTERM ? "Terminated" : "Hangup");
  }
}

// Colours, unless NO_COLOR says none (set and not empty): then reverse video and bold alone.
TEST(TerminalReader, NoColorGivesAScreenWithoutColours) {
  REQUIRE_TMUX();
  const auto colours = [](const std::vector<std::string>& screen) {
    std::size_t n = 0;
    for (const std::string& row : screen) {
      for (std::size_t at = row.find("\x1b["); at != std::string::npos; at = row.find("\x1b[", at + 1)) {
        const std::size_t end = row.find('m', at);
        std::string params = row.substr(at + 2, end - at - 2) + ";";
        for (std::size_t p = 0; p < params.size();) {
          const std::size_t semi = params.find(';', p);
          const int code = std::atoi(params.substr(p, semi - p).c_str());
          // A colour, but the terminal's own (39, 49), which a reset names.
          if (((code >= 30 && code <= 49) || (code >= 90 && code <= 107)) && code != 39 && code != 49) ++n;
          p = semi + 1;
        }
      }
    }
    return n;
  };
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  struct Setting {
    std::vector<std::string> env;
    bool noColour;
  };
  for (const Setting& setting : {Setting{{}, false}, Setting{{"NO_COLOR="}, false}, Setting{{"NO_COLOR=1"}, true},
                                 Setting{{"NO_COLOR=no"}, true}}) {
    const bool noColour = setting.noColour;
    SCOPED_TRACE(setting.env.empty() ? "NO_COLOR unset" : setting.env[0]);
    ViewerInTmux v(placed, {"DEMO.NG"}, 100, 30, setting.env);
    WaitFor(v, "entry 1 of 4");
    const std::vector<std::string> screen = v.Pane().Screen(true);
    if (noColour) {
      EXPECT_EQ(colours(screen), 0u);
      EXPECT_NE(screen[0].find("\x1b[7m"), std::string::npos) << "the menu bar in reverse video";
    } else {
      EXPECT_GT(colours(screen), 0u);
    }
    v.Pane().Keys({"q"});
    ExpectCleanEnd(v, 0, placed);
  }
}

// On a terminal with an alternate screen and on one without (vt100, which keeps the reader's
// screen after it): the settings as they were, and the shell's prompt on a clean screen, on
// the last row where the reader's screen stood.
TEST(TerminalReader, EveryTerminalTypeLeftCleanForTheShell) {
  REQUIRE_TMUX();
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  struct Type {
    std::string term;
    bool alternate;
  };
  for (const Type& t : {Type{"vt100", false}, Type{"screen", true}, Type{"xterm-256color", true}}) {
    SCOPED_TRACE(t.term);
    constexpr int rows = 24;
    ViewerInTmux v(placed, {"DEMO.NG"}, 80, rows, {"TERM=" + t.term});
    WaitFor(v, "Demo Guide » Topics » Overview");
    EXPECT_EQ(v.Pane().Format("#{alternate_on}"), t.alternate ? "1" : "0");
    // m: a vt100 has no F10.
    v.Pane().Keys({"m"});
    WaitFor(v, "│ Commands │");
    v.Pane().Keys({"Down", "Enter"});
    WaitFor(v, "Demo Guide » Topics » Commands");
    v.Pane().Keys({"q"});
    const int prompt = ExpectCleanEnd(v, 0, placed);
    EXPECT_EQ(prompt, t.alternate ? 0 : rows - 1);
  }
}

// Waits until the cursor stands at row, col, and says where it stood when it never came.
void WaitForCursor(const ViewerInTmux& v, int row, int col) {
  for (int tries = 0; tries < 750; ++tries) {
    if (v.Pane().Cursor() == std::make_pair(row, col)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto [r, c] = v.Pane().Cursor();
  FAIL() << "the cursor stands at " << r << ", " << c << ", not " << row << ", " << col;
}

// The cursor on the selection, where a screen reader that follows it keeps the place: the
// chosen entry, menu item or see-also reference, at its start; Up goes round a menu, Shift-Tab
// round the menus and the references.
TEST(TerminalReader, CursorOnTheSelection) {
  REQUIRE_TMUX();
  const Files placed = {{"ROUND.NG", RoundGuide()}};
  ViewerInTmux v(placed, {"ROUND.NG"}, 100, 30);
  WaitFor(v, "entry 1 of 3");
  WaitForCursor(v, 1, 0);
  v.Pane().Keys({"Down", "Down"});
  WaitFor(v, "entry 3 of 3");
  WaitForCursor(v, 3, 0);
  v.Pane().Keys({"F10"});
  WaitFor(v, "│ One    │");
  WaitForCursor(v, 2, 3);
  v.Pane().Keys({"Up"});
  WaitForCursor(v, 4, 3);
  v.Pane().Keys({"BTab"});
  WaitFor(v, "│ Last   │");
  WaitForCursor(v, 2, 20);
  v.Pane().Keys({"Escape", "Home", "Enter"});
  WaitFor(v, "See also: First  Second  Third");
  WaitForCursor(v, 28, 11);
  v.Pane().Keys({"BTab"});
  WaitForCursor(v, 28, 26);
  v.Pane().Keys({"BTab"});
  WaitForCursor(v, 28, 18);
  v.Pane().Keys({"Tab"});
  WaitForCursor(v, 28, 26);
  v.Pane().Keys({"Enter"});
  WaitFor(v, "Round » Topics » One » Third");
  v.Pane().Keys({"/"});
  WaitFor(v, "Find in the page:");
  v.Pane().Type("ab");
  WaitForCursor(v, 29, 21);
  v.Pane().Keys({"Escape", "q"});
  ExpectCleanEnd(v, 0, placed);
}

// h shows the page of keys, with the keys the status line's hint leaves out; Esc goes back.
TEST(TerminalReader, PageOfKeys) {
  REQUIRE_TMUX();
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  ViewerInTmux v(placed, {"DEMO.NG"}, 100, 40);
  WaitFor(v, "entry 1 of 4");
  v.Pane().Keys({"h"});
  WaitFor(v, "Keys of the reader");
  for (const KeyUse& use : ReaderKeys()) {
    const std::vector<std::string> screen = v.Pane().Screen();
    bool found = false;
    for (const std::string& row : screen) found = found || (row.find(use.Names) == 2 && row.find(use.What) != std::string::npos);
    EXPECT_TRUE(found) << use.Names << "  " << use.What;
  }
  v.Pane().Keys({"Escape"});
  WaitFor(v, "entry 1 of 4");
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

// A terminal that can't place the cursor, or none known: the reader says a terminal is needed.
TEST(TerminalReader, DumbOrUnknownTerminal) {
  REQUIRE_TMUX();
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  for (const std::string term : {"TERM=dumb", "TERM=", "TERM=no-such-terminal-here"}) {
    SCOPED_TRACE(term);
    ViewerInTmux v(placed, {"DEMO.NG"}, 100, 30, {term});
    const ViewerEnd end = v.WaitEnd();
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.Status, 2);
    EXPECT_EQ(end.SttyAfter, end.SttyBefore);
    EXPECT_EQ(Trimmed(v.Pane().Screen()[0]), "A terminal is needed.");
  }
}

// Without a database: the guides of KIVRA_PATH; g comes back to them.
TEST(TerminalReader, GuidesOfKivraPath) {
  REQUIRE_TMUX();
  NgBuilder one = kHardeningGuide.Builder();
  one.Title("First guide");
  NgBuilder two = kHardeningGuide.Builder();
  two.Title("Second guide");
  const Files placed = {{"a/ONE.NG", one.Build()}, {"b/two.ng", two.Build()}, {"b/text.ng", "no guide"}};
  ViewerInTmux v(placed, {}, 100, 30, {"KIVRA_PATH=a:b"});
  WaitFor(v, "guide 1 of 2");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[1]), "a/ONE.NG  First guide");
  EXPECT_EQ(Trimmed(v.Pane().Screen()[2]), "b/two.ng  Second guide");
  v.Pane().Keys({"Down", "Enter"});
  WaitFor(v, "Second guide » Topics » Start");
  v.Pane().Keys({"g"});
  WaitFor(v, "guide 1 of 2");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "First guide » Topics » Start");
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

// Names planted where a full run writes its files (a link to a file elsewhere, a dangling link,
// a FIFO): the reader writes nothing, so nothing is written through them, and nothing appears
// outside the directory.
TEST(TerminalReader, NothingWrittenThroughPlantedNames) {
  REQUIRE_TMUX();
  ScratchDir outside;
  outside.Put("victim", "keep me");
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  ViewerInTmux v(placed, {"DEMO.NG"}, 100, 30, {}, [&outside](const std::string& dir) {
    std::filesystem::create_symlink(outside.PathOf("victim"), dir + "/DEMO.RPT");
    std::filesystem::create_symlink(outside.PathOf("made"), dir + "/DEMO001.ASC");
    ASSERT_EQ(::mkfifo((dir + "/DEMO.LCF").c_str(), 0644), 0);
  });
  WaitFor(v, "entry 1 of 4");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "See also: Limits  Copy");
  v.Pane().Keys({"?"});
  WaitFor(v, "Search the guide:");
  v.Pane().Type("a");
  v.Pane().Keys({"Enter"});
  WaitFor(v, "hold \"a\"");
  v.Pane().Keys({"q"});
  const ViewerEnd end = v.WaitEnd();
  ASSERT_TRUE(end.Ended);
  EXPECT_EQ(end.Status, 0);
  EXPECT_EQ(outside.Contents(), (Files{{"victim", "keep me"}}));
  EXPECT_EQ(ReadFileBytes(v.Dir() + "/DEMO.NG"), placed.at("DEMO.NG"));
  EXPECT_TRUE(std::filesystem::is_symlink(v.Dir() + "/DEMO.RPT"));
  EXPECT_TRUE(std::filesystem::is_fifo(v.Dir() + "/DEMO.LCF"));
}

// The database can't be opened (missing, a directory, a FIFO): the run ends before the screen,
// as every mode does, and a FIFO does not hold it. A name typed in another case is found.
TEST(TerminalReader, DatabaseNotOpenedOrFoundWithoutRegardToCase) {
  REQUIRE_TMUX();
  const auto prepare = [](const std::string& dir) {
    std::filesystem::create_directory(dir + "/DIR.NG");
    ASSERT_EQ(::mkfifo((dir + "/FIFO.NG").c_str(), 0644), 0);
  };
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"MISSING.NG", "No such file or directory"}, {"DIR.NG", "Is a directory"}, {"FIFO.NG", "Not a regular file"}};
  for (const auto& [name, reason] : refusals) {
    SCOPED_TRACE(name);
    ViewerInTmux v({}, {name}, 100, 30, {}, prepare);
    const ViewerEnd end = v.WaitEnd();
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.Status, 4);
    EXPECT_EQ(end.SttyAfter, end.SttyBefore);
    const std::vector<std::string> screen = v.Pane().Screen();
    const int named = RowWith(screen, "kivra: " + name + ": " + reason);
    EXPECT_NE(named, -1);
    EXPECT_EQ(RowWith(screen, "Error on input."), named + 1);
    EXPECT_EQ(RowWith(screen, "Aborted."), named + 2);
  }
  const Files placed = {{"HELP.NG", DemoGuide().Build()}};
  ViewerInTmux v(placed, {"help.ng"});
  WaitFor(v, "Demo Guide » Topics » Overview");
  v.Pane().Keys({"q"});
  ExpectCleanEnd(v, 0, placed);
}

}  // namespace
}  // namespace kivra
