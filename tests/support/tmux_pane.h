// A program in a real terminal: a tmux pane on a server of the test's own (its own socket, in a
// directory of its own; both go at the end), driven with send-keys and read with capture-pane.
//
//   TmuxPane pane(dir, "exec top", 100, 30);
//   pane.Keys({"q"});
//   pane.WaitForText("load average");
//
// ViewerInTmux runs `kivra --view` so in a directory of its own, in a shell that notes the
// terminal's settings (stty -a) before and after it and its exit status, then writes its
// prompt (kShellPrompt) where the cursor was left.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"

namespace kivra::testkit {

class TmuxPane {
 public:
  // Whether tmux can be run here.
  static bool Available();
  // Starts the shell script in a new pane of cols x rows, in dir.
  TmuxPane(const std::string& dir, const std::string& script, int cols, int rows);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Keys by tmux's names (Enter, Escape, BSpace, Up, NPage, F10, C-c, ...) or plain text.
  void Keys(const std::vector<std::string>& keys) const;
  // Text typed as it stands (send-keys -l).
  void Type(const std::string& text) const;
  // The screen, a row each (capture-pane -p; with escapes, -e keeps the colours and looks).
  std::vector<std::string> Screen(bool escapes = false) const;
  // Polls the screen until ok holds for it, at most ms milliseconds; false when it never did.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& ok, int ms = 15000) const;
  // Polls until a row holds text.
  bool WaitForText(const std::string& text, int ms = 15000) const;
  void Resize(int cols, int rows) const;
  // A format of the pane (display-message -p), such as "#{alternate_on}".
  std::string Format(const std::string& format) const;
  // Where the cursor stands: its row and column, from 0.
  std::pair<int, int> Cursor() const;

 private:
  std::string Run(const std::vector<std::string>& args) const;
  std::string socketDir_;
  std::string socket_;
};

// The prompt that the shell around the reader writes after it.
extern const char kShellPrompt[];

// What the shell around the reader noted when it ended.
struct ViewerEnd {
  bool Ended = false;      // the shell wrote its notes in time
  int Status = -1;         // the reader's exit status as the shell saw it (128 + n: signal n)
  std::string SttyBefore;  // stty -a before the reader started
  std::string SttyAfter;   // and after it ended
  std::string Flags;       // the pane's modes after it ended: alternate screen, cursor, keypad, mouse
  std::vector<std::string> Screen;  // the screen once the shell's prompt is on it (empty: it never came)
};

// The modes of a pane that no program has changed, as ViewerEnd::Flags shows them.
extern const char kPlainPaneFlags[];

class ViewerInTmux {
 public:
  // files go into a fresh directory (then prepare, when given, is called with its path), the
  // reader runs there as `kivra --view` + args, with the environment settings env
  // (NAME=value) after TERM=xterm-256color and LANG=C.UTF-8.
  ViewerInTmux(const Files& files, const std::vector<std::string>& args, int cols = 100, int rows = 30,
               const std::vector<std::string>& env = {},
               const std::function<void(const std::string& dir)>& prepare = {});
  ~ViewerInTmux();
  ViewerInTmux(const ViewerInTmux&) = delete;
  ViewerInTmux& operator=(const ViewerInTmux&) = delete;

  const TmuxPane& Pane() const { return *pane_; }
  const std::string& Dir() const { return dir_; }
  // The reader's process id (0 when it is not running).
  int ReaderPid() const;
  // Waits until the reader has ended and the shell noted it.
  ViewerEnd WaitEnd(int ms = 15000) const;
  // The files of the directory after the run, but the shell's notes; with names only, their
  // bytes are left empty.
  Files DirFiles(bool namesOnly = false) const;

 private:
  std::string dir_;
  TmuxPane* pane_ = nullptr;
};

// The row of a screen that holds text, or -1.
int RowWith(const std::vector<std::string>& screen, const std::string& text);

}  // namespace kivra::testkit
