// A terminal never takes what a run writes as a control: a guide whose texts hold escape
// sequences, bells, carriage returns, backspaces and high bytes is shown as characters (the
// code page 437 glyphs), names keep their bytes with a "?" for each control, and the system's
// own high bytes are glyphs too. Into a pipe or a file every byte stays as it is. Checked on
// pseudo-terminals byte for byte, and in a real terminal (tmux) by what its screen shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "test_kit.h"

namespace kivra::hardening {
namespace {

using namespace testkit;

// Texts that act on a terminal when written as they stand: a window title, a cleared screen,
// red from here on, a bell, a carriage return, a backspace, and box drawing in code page 437.
const std::string kTitle = "\x1B]0;PWNED\x07\x1B[2J\x1B[31mRed\r\b\xC9\xCD\xBB";
// The same as a terminal is to show it: every byte a code page 437 character.
const std::string kTitleShown = "←]0;PWNED•←[2J←[31mRed♪◘╔═╗";

// Every text of the guide holds controls: the title, the credits, the menu's title and item,
// the entry, the long text's line and its see-also entry.
fixture::NgBuilder HostileGuide() {
  using namespace fixture;
  NgBuilder b;
  b.Title(kTitle);
  b.Credit(0, "\x1B]2;PWNED\x07\x1B[H\x1B[2J");
  b.Credit(1, "\x1B[31m\x07\x07\xB0\xB1\xB2");
  b.Menu("M", "\x1B[2J\x1B[31m").Item("\x1B]0;PWNED\x07", Lbl("S"));
  b.Short("S").Entry("\x1B[31mRed\x07\r\b", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("\x1B[2J\x1B[31m\x07\r\b\xC4\xC4").SeeAlso("\x1B]0;PWNED\x07", Lbl("S"));
  return b;
}

const std::string kGuide = HostileGuide().Build();

Counts GuideCounts() { return {.menus = 1, .shorts = 1, .longs = 1, .files = 1}; }

// The console of a full run of the guide, with the title and the names as given.
std::string GuideConsole(const std::string& name, const std::string& title, const std::string& base) {
  return "Indexing\r\n\r\n" + SummaryBlock(name, title, kGuide.size(), GuideCounts()) + "File : " + base +
         "001.ASC\r\nsl\r\nWriting report file\r\nWriting link and make files\r\n";
}

// The help text as a terminal shows it: its 0xFE is the square of code page 437.
std::string HelpShown(const std::string& help) {
  std::string shown = help;
  shown.replace(shown.find('\xFE'), 1, "■");
  return shown;
}

// ---------------------------------------------------------------- pseudo-terminals

// Each stream on a terminal or on a pipe, byte for byte; the files are those of a run into
// pipes, whatever the streams are.
TEST(Terminal, TextsShownAsCharacters) {
  struct Case {
    const char* what;
    std::string db;  // the database's name in the run directory
    std::vector<std::string> args;
    bool errTerminal = false;
    bool outTerminal = false;
    int status = 0;
    std::string out = {};
    std::string err = {};
  };
  const std::vector<Case> cases = {
      {.what = "into pipes: the bytes as they are", .db = "GUIDE.NG", .args = {"GUIDE.NG"}, .out = kDone,
       .err = GuideConsole("GUIDE.NG", kTitle, "GUID")},
      {.what = "the console on a terminal", .db = "GUIDE.NG", .args = {"GUIDE.NG"}, .errTerminal = true, .out = kDone,
       .err = GuideConsole("GUIDE.NG", kTitleShown, "GUID")},
      {.what = "both on terminals", .db = "GUIDE.NG", .args = {"GUIDE.NG"}, .errTerminal = true, .outTerminal = true,
       .out = kDone, .err = GuideConsole("GUIDE.NG", kTitleShown, "GUID")},
      {.what = "only standard output on a terminal", .db = "GUIDE.NG", .args = {"GUIDE.NG"}, .outTerminal = true,
       .out = kDone, .err = GuideConsole("GUIDE.NG", kTitle, "GUID")},
      // A name keeps its own bytes (UTF-8 stays UTF-8), each control shown as "?".
      {.what = "a name with an escape sequence", .db = "\x1B[2J.ng", .args = {"\x1B[2J.ng"}, .errTerminal = true,
       .out = kDone, .err = GuideConsole("?[2J.NG", kTitleShown, "__2J")},
      {.what = "the same into a pipe", .db = "\x1B[2J.ng", .args = {"\x1B[2J.ng"}, .out = kDone,
       .err = GuideConsole("\x1B[2J.NG", kTitle, "__2J")},
      {.what = "a name with a delete, which an output name keeps", .db = "z\x7F.ng", .args = {"z\x7F.ng"},
       .errTerminal = true, .out = kDone, .err = GuideConsole("Z?.NG", kTitleShown, "Z?__")},
      {.what = "a name in UTF-8", .db = "ñandú.ng", .args = {"ñandú.ng"}, .errTerminal = true, .out = kDone,
       .err = GuideConsole("ñANDú.NG", kTitleShown, "__AN")},
      {.what = "the export's console", .db = "GUIDE.NG", .args = {"--html", "site", "GUIDE.NG"}, .errTerminal = true,
       .out = kDone,
       .err = "Indexing\r\n\r\n" + SummaryBlock("GUIDE.NG", kTitleShown, kGuide.size(), GuideCounts()) +
              "Page : GUID001.html\r\nWriting index pages\r\n"},
      {.what = "the console of the UTF-8 sources", .db = "GUIDE.NG", .args = {"--sources", "src", "GUIDE.NG"},
       .errTerminal = true, .out = kDone, .err = GuideConsole("GUIDE.NG", kTitleShown, "GUID")},
      {.what = "the help text", .db = "GUIDE.NG", .args = {"/?"}, .outTerminal = true, .out = HelpShown(kHelp)},
      {.what = "the help text with the Unix forms", .db = "GUIDE.NG", .args = {"--help"}, .outTerminal = true,
       .out = HelpShown(kLongHelp)},
      {.what = "the help text into a pipe", .db = "GUIDE.NG", .args = {"-h"}, .out = kLongHelp},
      {.what = "a database that can't be opened", .db = "GUIDE.NG", .args = {"\x1B]0;PWNED\x07.NG", "/Q"},
       .errTerminal = true, .outTerminal = true, .status = 4, .out = kInputError,
       .err = NotFound("?]0;PWNED?.NG")},
      {.what = "the same into pipes", .db = "GUIDE.NG", .args = {"\x1B]0;PWNED\x07.NG", "/Q"}, .status = 4,
       .out = kInputError, .err = NotFound("\x1B]0;PWNED\x07.NG")},
      {.what = "a runtime error naming a directory", .db = "GUIDE.NG",
       .args = {"--html", "--quiet", "\x1B[31m/site", "GUIDE.NG"}, .outTerminal = true, .status = 3,
       .out = "Runtime error 003 at create ?[31m/site (Not a directory).\r\n"},
      {.what = "the same into a pipe", .db = "GUIDE.NG", .args = {"--html", "--quiet", "\x1B[31m/site", "GUIDE.NG"},
       .status = 3, .out = "Runtime error 003 at create \x1B[31m/site (Not a directory).\r\n"},
      // Each guide of several in its line, named as typed; one worker, so in their order.
      {.what = "the lines of several guides", .db = "GUIDE.NG",
       .args = {"--html", "--quiet", "OUT", "GUIDE.NG", "\x1B[2J.ng"}, .errTerminal = true, .outTerminal = true,
       .status = 4, .out = "GUIDE.NG: Done.\r\n?[2J.ng: Error on input.\r\n", .err = NotFound("?[2J.ng")},
      {.what = "the same into pipes", .db = "GUIDE.NG", .args = {"--html", "--quiet", "OUT", "GUIDE.NG", "\x1B[2J.ng"},
       .status = 4, .out = "GUIDE.NG: Done.\r\n\x1B[2J.ng: Error on input.\r\n", .err = NotFound("\x1B[2J.ng")},
  };
  // What a run into pipes leaves, for each database name and mode.
  std::map<std::vector<std::string>, Files> piped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files[c.db] = kGuide;
    o.files["\x1B[31m"] = "a file where the site's parent would be";
    o.stdoutTerminal = c.outTerminal;
    o.stderrTerminal = c.errTerminal;
    o.env["KIVRA_JOBS"] = "1";
    const RunResult r = RunKivra(c.args, o);
    ExpectRun(r, c.status, c.out, c.err, r.files);
    const auto [it, fresh] = piped.emplace(c.args, WithListNames(r.files));
    if (!fresh) {
      EXPECT_EQ(WithListNames(r.files), it->second) << "the files differ from those of the same run into pipes";
    }
  }
}

// ---------------------------------------------------------------- a real terminal

// A tmux server of the test's own, on a socket in the test's directory; the server goes with
// the object, and the socket with the directory.
class Tmux {
 public:
  explicit Tmux(const std::string& dir) : socket_(dir + "/tmux.sock") {}
  ~Tmux() { (void)Run({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // tmux (in UTF-8, without a configuration file) with args on the test's socket.
  RunResult Run(const std::vector<std::string>& args) const {
    RunSetup o;
    o.binary = "tmux";
    o.timeout = std::chrono::seconds(20);
    std::vector<std::string> all = {"-u", "-f", "/dev/null", "-S", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return RunKivra(all, o);
  }

  std::string Out(const std::vector<std::string>& args) const { return Run(args).out; }

  // Polls the screen of the window until it holds text; gives the screen.
  std::string WaitFor(const std::string& window, const std::string& text) const {
    std::string screen;
    for (int i = 0; i < 400; ++i) {
      screen = Out({"capture-pane", "-p", "-t", window});
      if (screen.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return screen;
  }

 private:
  std::string socket_;
};

// What a terminal shows after a run of the guide in its window: the screen's text, the same
// with its colours as escapes, and the window's title before and after the run.
struct Shown {
  std::string screen;
  std::string colours;
  std::string titleBefore;
  std::string titleAfter;
};

// Runs command in a fresh window of a 120x40 terminal; the window prints a mark, waits for
// a key, runs the command, then prints "END".
Shown ShowInTerminal(const Tmux& tmux, const std::string& window, const std::string& dir, const std::string& command) {
  const std::string script = "printf 'MARK\\n'; read go; " + command + "; echo END; exec sleep 60";
  tmux.Run({"new-session", "-d", "-s", window, "-x", "120", "-y", "40", "-c", dir, "sh", "-c", script});
  Shown s;
  tmux.WaitFor(window, "MARK");
  s.titleBefore = tmux.Out({"display-message", "-p", "-t", window, "#{pane_title}"});
  tmux.Run({"send-keys", "-t", window, "Enter"});
  s.screen = tmux.WaitFor(window, "END");
  s.colours = tmux.Out({"capture-pane", "-p", "-e", "-t", window});
  s.titleAfter = tmux.Out({"display-message", "-p", "-t", window, "#{pane_title}"});
  return s;
}

TEST(Terminal, RealTerminalKeepsItsTitleScreenAndColours) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  ScratchDir dir;
  dir.Put("GUIDE.NG", kGuide);
  ASSERT_EQ(::mkdir(dir.PathOf("other").c_str(), 0755), 0);
  fixture::WriteFileBytes(dir.PathOf("other/GUIDE.NG"), kGuide);
  const std::string kivra = KivraBinary();
  Tmux tmux(dir.Path());

  const Shown run = ShowInTerminal(tmux, "run", dir.Path(), "'" + kivra + "' GUIDE.NG");
  SCOPED_TRACE(run.screen);
  // The mark stands on the first line still: nothing was cleared.
  EXPECT_EQ(run.screen.substr(0, 5), "MARK\n");
  EXPECT_NE(run.screen.find("\n" + kTitleShown + "\n"), std::string::npos);
  EXPECT_NE(run.screen.find("\nDone.\n"), std::string::npos);
  EXPECT_EQ(run.titleAfter, run.titleBefore);
  EXPECT_EQ(run.titleAfter.find("PWNED"), std::string::npos);
  // No colour was set: the screen with its attributes is the plain screen.
  EXPECT_EQ(run.colours.find("\x1B[31m"), std::string::npos) << run.colours;

  // The same run with the console into a pipe, shown by cat as it stands: the title's bytes
  // then act on the terminal, which shows what the test above would catch.
  const Shown raw = ShowInTerminal(tmux, "raw", dir.PathOf("other"), "'" + kivra + "' GUIDE.NG 2>&1 | cat");
  EXPECT_NE(raw.screen.substr(0, 5), "MARK\n") << raw.screen;
  EXPECT_EQ(raw.titleAfter, "PWNED\n");
  EXPECT_NE(raw.colours.find("\x1B[31m"), std::string::npos) << raw.colours;
}

}  // namespace
}  // namespace kivra::hardening
