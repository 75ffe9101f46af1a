/*
 * Drives programs inside tmux panes and reads back what they show. TmuxPane starts a server on a
 * socket of its own and sends its commands through Run, a new tmux process each time, so the
 * server holds the state between calls. ViewerInTmux fills a directory, starts a shell script
 * there that runs the reader and leaves notes in files, and owns the pane. WaitEnd polls for
 * .status, the note put in place last, before it reads the others.
 */
#include "tmux_pane.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "runner.h"

namespace kivra::testkit {

namespace {

// Single quotes keep the shell from reading anything in s; a quote in s closes them, adds an
// escaped quote and opens them again: it's becomes 'it'\''s'. The reader's arguments pass through
// twice, alone and then within the whole script.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Empty rows within the text stay, so an index is the row's number on the screen; the newline at
// the end adds no further row.
std::vector<std::string> SplitRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// Streams to the end instead of asking for the size, which /proc reports as 0. When the file does
// not open, bytes keeps its old value.
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// The fields stand in the order of kPlainPaneFlags, so the two must change together; the 1 there
// is cursor_flag, a visible cursor.
const std::string kFlagsFormat =
    "#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_any_flag} #{mouse_button_flag} "
    "#{mouse_standard_flag} #{mouse_sgr_flag}";

}  // namespace

const char kPlainPaneFlags[] = "0 1 0 0 0 0 0 0";
const char kShellPrompt[] = "shell-prompt>";

// An exception from the attempt to run tmux counts as not available, just as a nonzero exit does.
bool TmuxPane::Available() {
  try {
    fixture::RunSetup o;
    o.binary = "tmux";
    return fixture::RunKivra({"-V"}, o).exitCode == 0;
  } catch (const std::exception&) {
    return false;
  }
}

TmuxPane::TmuxPane(const std::string& dir, const std::string& script, int cols, int rows) {
  // The server's socket in a directory of its own, which goes with it: nothing is left in the
  // shared directory of tmux.
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the real name over the X's in place, so
  // pattern holds it afterwards.
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kivra-tmux-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  socketDir_ = pattern;
  socket_ = socketDir_ + "/socket";
  // The first command on a new socket starts the server; /dev/null as its configuration keeps the
  // user's settings out. The session is detached (-d), so it has no terminal to take a size from
  // and gets one by -x and -y.
  Run({"-f", "/dev/null", "new-session", "-d", "-s", "v", "-x", std::to_string(cols), "-y", std::to_string(rows),
       "-c", dir, "sh -c " + Quoted(script)});
  // Keeps the pane, with its last screen, after the script's process has ended.
  Run({"set-option", "-t", "v", "remain-on-exit", "on"});
}

// kill-server needs the socket, so it comes before the directory goes. No exception may leave a
// destructor, hence the catch and the error_code.
TmuxPane::~TmuxPane() {
  try {
    Run({"kill-server"});
  } catch (const std::exception&) {
  }
  std::error_code ec;
  std::filesystem::remove_all(socketDir_, ec);
}

std::string TmuxPane::Run(const std::vector<std::string>& args) const {
  fixture::RunSetup o;
  o.binary = "tmux";
  // -S is an option of tmux itself and has to stand before the command's name.
  std::vector<std::string> all = {"-S", socket_};
  all.insert(all.end(), args.begin(), args.end());
  return fixture::RunKivra(all, o).out;
}

void TmuxPane::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys", "-t", "v"};
  args.insert(args.end(), keys.begin(), keys.end());
  Run(args);
}

// With -l the word Enter is typed as five letters; through Keys it would be the key.
void TmuxPane::Type(const std::string& text) const { Run({"send-keys", "-t", "v", "-l", text}); }

std::vector<std::string> TmuxPane::Screen(bool escapes) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "v"};
  if (escapes) args.push_back("-e");
  return SplitRows(Run(args));
}

// The screen is tested before the clock, so ok is asked at least once, even with ms 0.
bool TmuxPane::WaitFor(const std::function<bool(const std::vector<std::string>&)>& ok, int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (ok(Screen())) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    Pause();
  }
}

// The text has to stand within one row; one that wraps onto the next is not found.
bool TmuxPane::WaitForText(const std::string& text, int ms) const {
  return WaitFor([&text](const std::vector<std::string>& screen) { return RowWith(screen, text) >= 0; }, ms);
}

// The session has one window with one pane, so the window's size sets the pane's.
void TmuxPane::Resize(int cols, int rows) const {
  Run({"resize-window", "-t", "v", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::string TmuxPane::Format(const std::string& format) const {
  std::string out = Run({"display-message", "-p", "-t", "v", format});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// For "4 12" the first atoi stops at the space and gives row 4, the second starts behind it and
// gives column 12. Output without a space gives {-1, -1}.
std::pair<int, int> TmuxPane::Cursor() const {
  const std::string at = Format("#{cursor_y} #{cursor_x}");
  const std::size_t space = at.find(' ');
  if (space == std::string::npos) return {-1, -1};
  return {std::atoi(at.c_str()), std::atoi(at.c_str() + space + 1)};
}

ViewerInTmux::ViewerInTmux(const Files& files, const std::vector<std::string>& args, int cols, int rows,
                           const std::vector<std::string>& env,
                           const std::function<void(const std::string& dir)>& prepare) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kivra-view-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = std::filesystem::path(dir_) / name;
    // A name may hold subdirectories, which must exist before the file is written.
    std::filesystem::create_directories(path.parent_path());
    fixture::WriteFileBytes(path.string(), bytes);
  }
  // Runs before the pane starts, so the reader finds whatever prepare has set up.
  if (prepare) prepare(dir_);
  std::string command = "env TERM=xterm-256color LANG=C.UTF-8";
  // env applies its settings in order, so an entry here can replace TERM or LANG above.
  for (const std::string& e : env) command += " " + Quoted(e);
  command += " " + Quoted(fixture::KivraBinary()) + " --view";
  for (const std::string& a : args) command += " " + Quoted(a);
  // The shell ignores the interrupt, so that only the reader sees a Ctrl-C; the notes go to
  // names the reader never writes, and .status comes last.
  const std::string script = "trap '' INT; stty -a > .stty.before; " + command +
                             "; echo $? > .status.new; stty -a > .stty.after; printf '%s' " + Quoted(kShellPrompt) +
                             "; mv .status.new .status; exec sleep 3600";
  // In the script, $? is read straight after the reader, before stty replaces it. The rename makes
  // .status appear with its content complete, so polling can't catch it half written. The final
  // sleep keeps the pane's process running while WaitEnd asks for modes and screen.
  pane_ = new TmuxPane(dir_, script, cols, rows);
}

// The pane goes first, so its server is told to stop before the directory it works in is removed.
ViewerInTmux::~ViewerInTmux() {
  delete pane_;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// The reader is the first child listed for the pane's process; env replaces itself with the reader
// and so keeps the process id. An empty list makes atoi return 0.
int ViewerInTmux::ReaderPid() const {
  const std::string shell = pane_->Format("#{pane_pid}");
  std::string children;
  if (shell.empty() || !ReadWhole("/proc/" + shell + "/task/" + shell + "/children", children)) return 0;
  return std::atoi(children.c_str());
}

// On a timeout the defaults go back: Ended false, Status -1. A status note of "139" would mean
// signal 11 (128 + 11).
ViewerEnd ViewerInTmux::WaitEnd(int ms) const {
  ViewerEnd end;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::string status;
  while (!ReadWhole(dir_ + "/.status", status)) {
    if (std::chrono::steady_clock::now() > until) return end;
    Pause();
  }
  end.Ended = true;
  end.Status = std::atoi(status.c_str());
  ReadWhole(dir_ + "/.stty.before", end.SttyBefore);
  ReadWhole(dir_ + "/.stty.after", end.SttyAfter);
  end.Flags = pane_->Format(kFlagsFormat);
  // The script prints the prompt before it renames .status, but tmux may draw it later, so this
  // waits again, with a fresh ms.
  if (pane_->WaitForText(kShellPrompt, ms)) end.Screen = pane_->Screen();
  return end;
}

Files ViewerInTmux::DirFiles(bool namesOnly) const {
  Files files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
    const std::string name = std::filesystem::relative(e.path(), dir_).string();
    // rfind from position 0 is a prefix test, so .status.new is left out too. Directories get no
    // entry of their own.
    if (name.rfind(".stty", 0) == 0 || name.rfind(".status", 0) == 0 || e.is_directory()) continue;
    std::string bytes;
    if (e.is_regular_file() && namesOnly) files[name] = "";
    else if (e.is_regular_file() && ReadWhole(e.path().string(), bytes)) files[name] = bytes;
    else files[name] = "(not a regular file)";
  }
  return files;
}

// The topmost match wins.
int RowWith(const std::vector<std::string>& screen, const std::string& text) {
  for (std::size_t r = 0; r < screen.size(); ++r) {
    if (screen[r].find(text) != std::string::npos) return static_cast<int>(r);
  }
  return -1;
}

}  // namespace kivra::testkit
