#include "view/terminal.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "io/console.h"
#include "view/reader.h"
#include "view/screen.h"

// The wide-character functions, and no macros that would stand for names of the code.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace kivra {

namespace {

// How long getch waits before the loop looks at the signals again, and how long a slice of the
// search of the guide goes on before the screen shows its progress.
constexpr int KeyWaitMs = 200;
constexpr long SearchSliceNs = 40L * 1000 * 1000;
constexpr std::uint32_t SearchStrucs = 64;

// Process-wide, as signals are: SIGTERM or SIGHUP noted while a terminal session has the
// terminal, for its loop to give the terminal back before the signal ends the process.
volatile std::sig_atomic_t EndSignal = 0;
void NoteEndSignal(int sig) { EndSignal = sig; }

long NowNs() {
  std::timespec t{};
  (void)::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

bool NoColour() {
  const char* no = std::getenv("NO_COLOR");
  return no != nullptr && no[0] != '\0';
}

// The terminal while the reader has it: the screen, the character type, the actions of SIGTERM
// and SIGHUP. All of it is the process's (ncurses keeps one current screen, stdscr, in the
// process), so one session at a time has the terminal; the reader's own state is its Reader.
// The destructor gives all of it back.
class TerminalSession {
 public:
  bool Begin() {
    // The screen is drawn in UTF-8, whatever locale the run was given.
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    savedLocale_ = locale != nullptr ? locale : "C";
    if (std::setlocale(LC_CTYPE, "") == nullptr || std::strcmp(::nl_langinfo(CODESET), "UTF-8") != 0) {
      (void)std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    localeSet_ = true;
    struct sigaction sa {};
    sa.sa_handler = NoteEndSignal;
    sigemptyset(&sa.sa_mask);
    termSaved_ = ::sigaction(SIGTERM, &sa, &savedTerm_) == 0;
    hupSaved_ = ::sigaction(SIGHUP, &sa, &savedHup_) == 0;
    screen_ = ::newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) return false;
    (void)::set_term(screen_);
    // A terminal that can't place the cursor can't show the screen.
    if (!HasCapability("cup")) return false;
    alternate_ = HasCapability("smcup");
    (void)::cbreak();
    (void)::noecho();
    (void)::nonl();
    (void)::keypad(stdscr, TRUE);
    (void)::set_escdelay(25);
    // Home and End as the terminals that a TERM of another kind may stand for send them.
    for (const char* home : {"\033[1~", "\033[7~", "\033[H", "\033OH"}) (void)::define_key(home, KEY_HOME);
    for (const char* end : {"\033[4~", "\033[8~", "\033[F", "\033OF"}) (void)::define_key(end, KEY_END);
    (void)::curs_set(0);
    (void)::wtimeout(stdscr, KeyWaitMs);
    (void)::mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    (void)::mouseinterval(0);
    SetLooks();
    return true;
  }

  // Gives the terminal back; called again (by the destructor) it does nothing.
  void End() {
    if (screen_ != nullptr) {
      // Without an alternate screen the reader's screen would stay, and the shell's prompt
      // would be written over its status line: it goes, and the cursor waits on the last line.
      if (!alternate_) {
        (void)::wattr_set(stdscr, A_NORMAL, 0, nullptr);
        (void)::werase(stdscr);
        (void)::wmove(stdscr, ::getmaxy(stdscr) - 1, 0);
        (void)::wrefresh(stdscr);
      }
      (void)::curs_set(1);
      (void)::endwin();
      (void)std::fflush(stdout);
      (void)::delscreen(screen_);
      screen_ = nullptr;
    }
    if (termSaved_) (void)::sigaction(SIGTERM, &savedTerm_, nullptr);
    if (hupSaved_) (void)::sigaction(SIGHUP, &savedHup_, nullptr);
    termSaved_ = hupSaved_ = false;
    if (localeSet_) (void)std::setlocale(LC_CTYPE, savedLocale_.c_str());
    localeSet_ = false;
  }

  ~TerminalSession() { End(); }

  // The attributes of each look, with colours or without.
  attr_t Attr(Look look) const { return attrs_[static_cast<int>(look)]; }
  short Pair(Look look) const { return pairs_[static_cast<int>(look)]; }

 private:
  void SetLooks() {
    const bool colour = !NoColour() && ::has_colors();
    if (colour) {
      (void)::start_color();
      (void)::use_default_colors();
    }
    struct Choice {
      Look Is;
      short Fg, Bg;
      attr_t Colour, Plain;
    };
    const Choice choices[] = {
        {Look::Text, -1, -1, A_NORMAL, A_NORMAL},
        {Look::Nowhere, COLOR_BLUE, -1, A_BOLD, A_DIM},
        {Look::Chosen, COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_REVERSE},
        {Look::Match, COLOR_BLACK, COLOR_YELLOW, A_NORMAL, A_BOLD | A_UNDERLINE},
        {Look::Bar, COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_REVERSE},
        {Look::BarChosen, COLOR_WHITE, COLOR_BLUE, A_BOLD, A_BOLD},
        {Look::Frame, COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_REVERSE},
        {Look::FrameChosen, COLOR_WHITE, COLOR_BLUE, A_BOLD, A_BOLD},
        {Look::SeeAlso, COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_REVERSE},
        {Look::Link, COLOR_BLUE, COLOR_WHITE, A_UNDERLINE, A_REVERSE | A_UNDERLINE},
        {Look::LinkChosen, COLOR_WHITE, COLOR_BLUE, A_BOLD, A_BOLD},
        {Look::Status, COLOR_WHITE, COLOR_BLUE, A_NORMAL, A_REVERSE},
    };
    static_assert(sizeof choices / sizeof choices[0] == LookCount);
    for (const Choice& c : choices) {
      const int k = static_cast<int>(c.Is);
      if (colour && k > 0 && k < COLOR_PAIRS) {
        (void)::init_pair(static_cast<short>(k), c.Fg, c.Bg);
        pairs_[k] = static_cast<short>(k);
        attrs_[k] = c.Colour;
      } else {
        pairs_[k] = 0;
        attrs_[k] = c.Plain;
      }
    }
  }

  static bool HasCapability(const char* name) {
    const char* cap = ::tigetstr(const_cast<char*>(name));
    return cap != nullptr && cap != reinterpret_cast<char*>(-1) && cap[0] != '\0';
  }

  SCREEN* screen_ = nullptr;
  bool alternate_ = false;
  std::string savedLocale_;
  bool localeSet_ = false;
  struct sigaction savedTerm_ {};
  struct sigaction savedHup_ {};
  bool termSaved_ = false;
  bool hupSaved_ = false;
  attr_t attrs_[LookCount] = {};
  short pairs_[LookCount] = {};
};

// Draws the reader's screen, composed anew: each row in runs of one look.
void Draw(const TerminalSession& session, Reader& reader) {
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  ComposeScreen(reader, static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(cols));
  const ReaderScreen& screen = reader.Screen;
  std::vector<wchar_t> run;
  for (std::uint32_t r = 0; r < screen.Rows; ++r) {
    std::uint32_t c = 0;
    while (c < screen.Cols) {
      const Look look = screen.Cells[static_cast<std::size_t>(r) * screen.Cols + c].Is;
      const std::uint32_t from = c;
      run.clear();
      while (c < screen.Cols && screen.Cells[static_cast<std::size_t>(r) * screen.Cols + c].Is == look) {
        run.push_back(static_cast<wchar_t>(screen.Cells[static_cast<std::size_t>(r) * screen.Cols + c].Ch));
        ++c;
      }
      (void)::wattr_set(stdscr, session.Attr(look), session.Pair(look), nullptr);
      // The last cell of the screen can be written, but the cursor can't go past it: the
      // call says so, and the cell is there all the same.
      (void)::mvwaddnwstr(stdscr, static_cast<int>(r), static_cast<int>(from), run.data(), static_cast<int>(run.size()));
    }
  }
  (void)::wattr_set(stdscr, A_NORMAL, 0, nullptr);
  // The cursor shows the selection, to a screen reader or a magnifier that follows it.
  if (screen.CursorRow >= 0) {
    (void)::curs_set(1);
    (void)::wmove(stdscr, screen.CursorRow, screen.CursorCol);
  } else {
    (void)::curs_set(0);
  }
  (void)::wnoutrefresh(stdscr);
  (void)::doupdate();
}

// A key as ncurses gave it (ok: a character; otherwise a key code), for the reader.
void HandleKey(Reader& reader, int got, wint_t key) {
  if (got == KEY_CODE_YES) {
    switch (key) {
      case KEY_UP: return ReaderKey(reader, KeyUp);
      case KEY_DOWN: return ReaderKey(reader, KeyDown);
      case KEY_LEFT: return ReaderKey(reader, KeyLeft);
      case KEY_RIGHT: return ReaderKey(reader, KeyRight);
      case KEY_PPAGE: return ReaderKey(reader, KeyPageUp);
      case KEY_NPAGE: return ReaderKey(reader, KeyPageDown);
      case KEY_HOME: return ReaderKey(reader, KeyHome);
      case KEY_END: return ReaderKey(reader, KeyEnd);
      case KEY_BTAB: return ReaderKey(reader, KeyBackTab);
      case KEY_ENTER: return ReaderKey(reader, KeyEnter);
      case KEY_BACKSPACE: return ReaderKey(reader, KeyBack);
      case KEY_SLEFT: return ReaderKey(reader, KeyColumnLeft);
      case KEY_SRIGHT: return ReaderKey(reader, KeyColumnRight);
      case KEY_RESIZE: return;  // the next drawing takes the new size
      case KEY_MOUSE: {
        MEVENT ev{};
        if (::getmouse(&ev) != OK) return;
        if (ev.bstate & BUTTON4_PRESSED) return ReaderKey(reader, KeyWheelUp);
        if (ev.bstate & BUTTON5_PRESSED) return ReaderKey(reader, KeyWheelDown);
        if ((ev.bstate & BUTTON1_PRESSED) && ev.y >= 0 && ev.x >= 0) {
          ScreenClick(reader, static_cast<std::uint32_t>(ev.y), static_cast<std::uint32_t>(ev.x));
        }
        return;
      }
      default:
        if (key == static_cast<wint_t>(KEY_F(10))) return ReaderKey(reader, KeyMenu);
        if (key == static_cast<wint_t>(KEY_F(1))) return ReaderKey(reader, KeyHelp);
        return;
    }
  }
  switch (key) {
    case L'\r':
    case L'\n': return ReaderKey(reader, KeyEnter);
    case L'\t': return ReaderKey(reader, KeyTab);
    case 27: return ReaderKey(reader, KeyEscape);
    case 127:
    case 8: return ReaderKey(reader, KeyBack);
    default:
      if (key >= 0x20) ReaderKey(reader, static_cast<char32_t>(key));
      return;
  }
}

// A signal that ends the process: the terminal is given back first, then the signal does
// what it does by default.
void CheckSignals(TerminalSession& session) {
  StopIfInterrupted();
  const int sig = EndSignal;
  if (sig == 0) return;
  session.End();
  (void)std::signal(sig, SIG_DFL);
  (void)std::raise(sig);
}

// Steps the search of the guide for a moment, then looks for Esc (and a new size) without
// waiting.
void SearchSlice(TerminalSession& session, Reader& reader) {
  const long until = NowNs() + SearchSliceNs;
  while (NowNs() < until && ReaderSearchStep(reader, SearchStrucs)) CheckSignals(session);
  (void)::wtimeout(stdscr, 0);
  wint_t key = 0;
  int got = 0;
  while (ReaderSearching(reader) && (got = ::wget_wch(stdscr, &key)) != ERR) {
    if (got == OK && key == 27) ReaderKey(reader, KeyEscape);
    if (got == KEY_CODE_YES && key == KEY_MOUSE) {
      MEVENT ev{};
      (void)::getmouse(&ev);
    }
  }
  (void)::wtimeout(stdscr, KeyWaitMs);
}

}  // namespace

bool RunTerminal(const std::string& path, Guide opened) {
  EndSignal = 0;
  TerminalSession session;
  if (!session.Begin()) return false;
  Reader reader;
  ReaderStart(reader, path, std::move(opened));
  for (;;) {
    CheckSignals(session);
    if (reader.Done) break;
    Draw(session, reader);
    if (ReaderSearching(reader)) {
      SearchSlice(session, reader);
      continue;
    }
    wint_t key = 0;
    const int got = ::wget_wch(stdscr, &key);
    if (got == ERR) continue;
    HandleKey(reader, got, key);
  }
  session.End();
  return true;
}

}  // namespace kivra
