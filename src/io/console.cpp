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

volatile std::sig_atomic_t InterruptSeen = 0;
struct sigaction SavedInterrupt {};
bool InterruptInstalled = false;

// Progress is held only until a line ends or a moment has passed, so that it still shows
// as the run goes on while a busy pass does not pay a system call per dot or letter.
constexpr std::size_t ConsoleBuffer = 4096;
constexpr long FlushAfterNs = 50L * 1000 * 1000;
std::timespec LastFlush{};

void NoteInterrupt(int) { InterruptSeen = 1; }

long ElapsedNs(const std::timespec& since, const std::timespec& now) {
  return (now.tv_sec - since.tv_sec) * 1000000000L + (now.tv_nsec - since.tv_nsec);
}

}  // namespace

void ResetConsole() {
  InterruptSeen = 0;
  ConsoleOut.IsOpen = false;
  ConsoleOut.Used = 0;
  ConsoleOut.Fd = -1;
}

void InstallInterrupt(bool ignore) {
  struct sigaction sa {};
  sa.sa_handler = ignore ? SIG_IGN : NoteInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  InterruptInstalled = ::sigaction(SIGINT, &sa, &SavedInterrupt) == 0;
}

void RestoreInterrupt() {
  if (InterruptInstalled) (void)::sigaction(SIGINT, &SavedInterrupt, nullptr);
  InterruptInstalled = false;
}

void StopIfInterrupted() {
  if (InterruptSeen) StopInterrupted();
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
  }
  (void)::clock_gettime(CLOCK_MONOTONIC_COARSE, &LastFlush);
}

void CloseConsoleOut() { OutClose(ConsoleOut); }

void ConsoleText(std::string_view text) {
  if (InterruptSeen) StopInterrupted();
  OutWrite(ConsoleOut, text);
  std::timespec now{};
  (void)::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  if ((!text.empty() && text.back() == '\n') || ElapsedNs(LastFlush, now) >= FlushAfterNs) {
    OutFlush(ConsoleOut);
    LastFlush = now;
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
