#include "io/console.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "io/stop.h"

namespace kivra {

TextOut ConsoleOut;
ProcessSignals Signals;
ProcessConsole Console;

namespace {

// Progress is held only until a line ends or a moment has passed, so that it still shows
// as the run goes on while a busy pass does not pay a system call per dot or letter.
constexpr std::size_t ConsoleBuffer = 4096;
constexpr long FlushAfterNs = 50L * 1000 * 1000;

void NoteInterrupt(int signal) {
  if (Signals.Seen == 0) Signals.Seen = signal;
}

// A noted signal ends the run here, unless held.
void StopIfNoted() {
  if (Signals.Seen != 0 && !Signals.Held) StopInterrupted(Signals.Seen);
}

long ElapsedNs(const std::timespec& since, const std::timespec& now) {
  return (now.tv_sec - since.tv_sec) * 1000000000L + (now.tv_nsec - since.tv_nsec);
}

// Holds the text, and lets it out when a line ends or a moment has passed.
void ConsolePut(std::string_view text) {
  OutWrite(ConsoleOut, text);
  std::timespec now{};
  (void)::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  if ((!text.empty() && text.back() == '\n') || ElapsedNs(Console.LastFlush, now) >= FlushAfterNs) {
    OutFlush(ConsoleOut);
    Console.LastFlush = now;
  }
}

}  // namespace

void ConsoleRunBegins() {
  Signals.Seen = 0;
  Signals.Held = false;
  Console.Terminal = false;
  ConsoleOut.IsOpen = false;
  ConsoleOut.Used = 0;
  ConsoleOut.Fd = -1;
}

void InstallInterrupt(bool ignore) {
  for (ProcessSignals::Saved& s : Signals.Actions) {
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
  for (ProcessSignals::Saved& s : Signals.Actions) {
    if (s.Installed) (void)::sigaction(s.Signal, &s.Action, nullptr);
    s.Installed = false;
  }
}

void StopIfInterrupted() { StopIfNoted(); }

void IgnoreFileSizeSignal() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  Signals.FileSizeInstalled = ::sigaction(SIGXFSZ, &sa, &Signals.FileSize) == 0;
}

void RestoreFileSizeSignal() {
  if (Signals.FileSizeInstalled) (void)::sigaction(SIGXFSZ, &Signals.FileSize, nullptr);
  Signals.FileSizeInstalled = false;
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
    Console.Terminal = ::isatty(STDERR_FILENO) == 1;
  }
  (void)::clock_gettime(CLOCK_MONOTONIC_COARSE, &Console.LastFlush);
}

bool InterruptPending() { return Signals.Seen != 0; }

int InterruptSignal() { return Signals.Seen; }

void CheckInterrupt() { StopIfNoted(); }

void HoldInterrupt(bool hold) { Signals.Held = hold; }

void CloseConsoleOut() { OutClose(ConsoleOut); }

void ConsoleText(std::string_view text) {
  StopIfNoted();
  // Progress is plain ASCII: on a terminal too it goes out as it stands.
  if (Console.Terminal && !PlainForTerminal(text)) {
    std::string shown;
    AppendForTerminal(shown, text, TextKind::Own);
    return ConsolePut(shown);
  }
  ConsolePut(text);
}

void ConsoleText(TextParts parts) {
  StopIfNoted();
  std::string text;
  AppendParts(text, parts, Console.Terminal);
  ConsolePut(text);
}

void ConsoleLine(TextParts parts) {
  StopIfNoted();
  std::string text;
  AppendParts(text, parts, Console.Terminal);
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
