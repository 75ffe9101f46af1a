#include "io/console.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "io/stop.h"

namespace kivra {

TextOut ConsoleOut;

namespace {

// The first of SIGINT, SIGTERM and SIGHUP noted; 0 when none.
volatile std::sig_atomic_t InterruptSeen = 0;
// The signal does not end the run at the console while held.
bool InterruptHeld = false;
// The actions that the run's signals had before it.
struct Saved {
  int Signal;
  struct sigaction Action;
  bool Installed;
};
Saved SavedActions[] = {{SIGINT, {}, false}, {SIGTERM, {}, false}, {SIGHUP, {}, false}};
struct sigaction SavedFileSize {};
bool FileSizeInstalled = false;

// Standard error is a terminal: decided when the console is opened.
bool ConsoleTerminal = false;

// Progress is held only until a line ends or a moment has passed, so that it still shows
// as the run goes on while a busy pass does not pay a system call per dot or letter.
constexpr std::size_t ConsoleBuffer = 4096;
constexpr long FlushAfterNs = 50L * 1000 * 1000;
std::timespec LastFlush{};

void NoteInterrupt(int signal) {
  if (InterruptSeen == 0) InterruptSeen = signal;
}

// A noted signal ends the run here, unless held.
void StopIfNoted() {
  if (InterruptSeen != 0 && !InterruptHeld) StopInterrupted(InterruptSeen);
}

long ElapsedNs(const std::timespec& since, const std::timespec& now) {
  return (now.tv_sec - since.tv_sec) * 1000000000L + (now.tv_nsec - since.tv_nsec);
}

// Holds the text, and lets it out when a line ends or a moment has passed.
void ConsolePut(std::string_view text) {
  OutWrite(ConsoleOut, text);
  std::timespec now{};
  (void)::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  if ((!text.empty() && text.back() == '\n') || ElapsedNs(LastFlush, now) >= FlushAfterNs) {
    OutFlush(ConsoleOut);
    LastFlush = now;
  }
}

}  // namespace

void ResetConsole() {
  InterruptSeen = 0;
  InterruptHeld = false;
  ConsoleTerminal = false;
  ConsoleOut.IsOpen = false;
  ConsoleOut.Used = 0;
  ConsoleOut.Fd = -1;
}

void InstallInterrupt(bool ignore) {
  for (Saved& s : SavedActions) {
    struct sigaction before {};
    s.Installed = false;
    if (::sigaction(s.Signal, nullptr, &before) != 0) continue;
    // SIGTERM or SIGHUP ignored from the start (nohup) stays ignored.
    if (s.Signal != SIGINT && before.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = s.Signal == SIGINT && ignore ? SIG_IGN : NoteInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    s.Installed = ::sigaction(s.Signal, &sa, &s.Action) == 0;
  }
}

void RestoreInterrupt() {
  for (Saved& s : SavedActions) {
    if (s.Installed) (void)::sigaction(s.Signal, &s.Action, nullptr);
    s.Installed = false;
  }
}

void StopIfInterrupted() { StopIfNoted(); }

void IgnoreFileSizeSignal() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  FileSizeInstalled = ::sigaction(SIGXFSZ, &sa, &SavedFileSize) == 0;
}

void RestoreFileSizeSignal() {
  if (FileSizeInstalled) (void)::sigaction(SIGXFSZ, &SavedFileSize, nullptr);
  FileSizeInstalled = false;
}

void OpenConsoleOut(bool quiet) {
  if (quiet) {
    OutOpenNull(ConsoleOut, "NUL", ConsoleBuffer);
  } else {
    // A closed standard error is held by a read-only descriptor (see main), which can't be
    // written either.
    const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
    if (flags < 0) IoFail(errno, "open", "standard error");
    if ((flags & O_ACCMODE) == O_RDONLY) IoFail(EBADF, "open", "standard error");
    OutAttach(ConsoleOut, STDERR_FILENO, "standard error", ConsoleBuffer);
    ConsoleTerminal = ::isatty(STDERR_FILENO) == 1;
  }
  (void)::clock_gettime(CLOCK_MONOTONIC_COARSE, &LastFlush);
}

bool InterruptPending() { return InterruptSeen != 0; }

int InterruptSignal() { return InterruptSeen; }

void CheckInterrupt() { StopIfNoted(); }

void HoldInterrupt(bool hold) { InterruptHeld = hold; }

void CloseConsoleOut() { OutClose(ConsoleOut); }

void ConsoleText(std::string_view text) {
  StopIfNoted();
  // Progress is plain ASCII: on a terminal too it goes out as it stands.
  if (ConsoleTerminal && !PlainForTerminal(text)) {
    std::string shown;
    AppendForTerminal(shown, text, TextKind::Own);
    return ConsolePut(shown);
  }
  ConsolePut(text);
}

void ConsoleText(TextParts parts) {
  StopIfNoted();
  std::string text;
  AppendParts(text, parts, ConsoleTerminal);
  ConsolePut(text);
}

void ConsoleLine(TextParts parts) {
  StopIfNoted();
  std::string text;
  AppendParts(text, parts, ConsoleTerminal);
  text += "\r\n";
  ConsolePut(text);
}

void StandardErrorLine(TextParts parts) {
  std::string line;
  AppendParts(line, parts, ::isatty(STDERR_FILENO) == 1);
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t w = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<std::size_t>(w);
  }
}

void ConsoleLine(std::string_view text) {
  if (text.empty()) {
    ConsoleText("\r\n");
    return;
  }
  std::string line(text);
  line += "\r\n";
  ConsoleText(line);
}

}  // namespace kivra
