#include "driver/workers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <new>
#include <sys/resource.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "driver/startup.h"
#include "io/console.h"
#include "io/messages.h"
#include "io/stop.h"
#include "io/threads.h"

namespace kivra {

namespace {

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Descriptors that the parent keeps for itself besides one for each running worker: the
// shelf's files, its folder, the console.
constexpr long ParentFiles = 12;

// How long a worker that the system can't start is tried again when none runs.
constexpr int StartRetries = 100;
constexpr long StartRetryNs = 20L * 1000 * 1000;

struct Worker {
  std::size_t K = 0;
  pid_t Pid = -1;
  int Fd = -1;      // the read end of its standard output
  std::string Out;  // what it wrote there so far
};

// The signals that end a run (SIGINT, SIGTERM, SIGHUP) are held back while the workers run,
// so that they are noticed at one place: the wait.
class InterruptHeld {
 public:
  InterruptHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : EndSignals) sigaddset(&held, signal);
    (void)::sigprocmask(SIG_BLOCK, &held, &before_);
    waiting_ = before_;
    for (const int signal : EndSignals) sigdelset(&waiting_, signal);
  }
  ~InterruptHeld() { (void)::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  InterruptHeld(const InterruptHeld&) = delete;
  InterruptHeld& operator=(const InterruptHeld&) = delete;

  // The mask while waiting: SIGINT let through.
  const sigset_t& Waiting() const { return waiting_; }
  const sigset_t& Before() const { return before_; }

 private:
  sigset_t before_;
  sigset_t waiting_;
};

// Writes all of text on fd; errors are the reader's to notice.
void WriteAllQuietly(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<std::size_t>(w);
  }
}

// The process of database k: standard output is the pipe, the run state fresh, the interrupt
// noted from here on (one that came since the fork is delivered now). What it wrote is
// followed by a NUL and its record.
[[noreturn]] void RunWorker(std::size_t k, int pipeOut, const std::vector<Worker>& others, const InterruptHeld& held,
                            const WorkerRun& run, [[maybe_unused]] pid_t parent) {
  for (const Worker& w : others) (void)::close(w.Fd);
  if (::dup2(pipeOut, STDOUT_FILENO) < 0) ::_exit(162);
  (void)::close(pipeOut);
  int status = 162;
  std::string record;
  try {
    // The databases of the run stay protected as the run protected them all, once, before the
    // fork: a worker protects nothing again that grows with their number.
    ResetRun(true);
    ConsoleRunBegins();
    InstallInterrupt(false);
#if defined(__linux__)
    // A parent that is killed (SIGKILL) leaves no worker writing on: each ends as SIGTERM ends
    // a run. One that is gone already, before this asked, is the same.
    (void)::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) (void)::raise(SIGTERM);
#endif
    (void)::sigprocmask(SIG_SETMASK, &held.Before(), nullptr);
    status = run(k, record);
    WriteAllQuietly(STDOUT_FILENO, std::string(1, '\0') + record);
  } catch (const std::bad_alloc&) {
    status = 203;
  } catch (...) {
    status = 162;
  }
  EndLikeSignal(status);
  ::_exit(status & 0xFF);
}

// Starts the process of database k into w; 0, or the error of the pipe or the fork that failed
// (a stop of the run only when no worker runs: with fewer, the run goes on).
int Start(std::size_t k, const std::vector<Worker>& running, const InterruptHeld& held, const WorkerRun& run,
          Worker& w) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    (void)::close(fds[0]);
    (void)::close(fds[1]);
    return err;
  }
  if (pid == 0) {
    (void)::close(fds[0]);
    RunWorker(k, fds[1], running, held, run, parent);
  }
  (void)::close(fds[1]);
  w.K = k;
  w.Pid = pid;
  w.Fd = fds[0];
  return 0;
}

// A worker that can't be started when none runs: a pipe beyond the limit on open files is
// that failure; a process the system can't make is a shortage of memory.
[[noreturn]] void FailStart(int err) {
  if (err == EMFILE || err == ENFILE) IoFail(err, "create", "pipe");
  IoFail(ENOMEM, "create", "process");
}

// The end of a worker whose output has ended: its status, and what it wrote split.
WorkerEnd Reap(Worker& w) {
  (void)::close(w.Fd);
  w.Fd = -1;
  int raw = 0;
  while (::waitpid(w.Pid, &raw, 0) < 0 && errno == EINTR) {
  }
  WorkerEnd end;
  const std::size_t nul = w.Out.find('\0');
  const std::string out = w.Out.substr(0, nul);
  if (nul != std::string::npos) end.Record = w.Out.substr(nul + 1);
  end.Line = out.substr(0, out.find("\r\n"));
  if (WIFSIGNALED(raw)) {
    // SIGTERM and SIGHUP end a run as the interrupt does, and then the process by that signal.
    const int signal = WTERMSIG(raw);
    end.Status = 128 + signal;
    end.Line = signal == SIGTERM || signal == SIGHUP ? InterruptedLine(signal) : SignalEndLine(signal);
  } else {
    end.Status = WEXITSTATUS(raw);
  }
  end.Interrupted = end.Status == InterruptStatus && end.Line.empty();
  // A process that ended without a word (its memory gave out before it could say why) is
  // named by its status.
  if (end.Status != 0 && !end.Interrupted && end.Line.empty()) end.Line = SilentEndLine(end.Status);
  return end;
}

void PassInterrupt(const std::vector<Worker>& running, int signal) {
  for (const Worker& w : running) (void)::kill(w.Pid, signal);
}

// Reads from the workers until one ends; returns its place in running, or running.size()
// when the wait was interrupted first.
std::size_t WaitForOne(std::vector<Worker>& running, const InterruptHeld& held) {
  std::vector<pollfd> fds(running.size());
  for (std::size_t i = 0; i < running.size(); ++i) fds[i] = pollfd{running[i].Fd, POLLIN, 0};
  for (;;) {
    if (::ppoll(fds.data(), fds.size(), nullptr, &held.Waiting()) < 0) {
      if (errno == EINTR) return running.size();
      IoFail(errno, "wait", "processes");
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t r = ::read(running[i].Fd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r > 0) {
        running[i].Out.append(buf, static_cast<std::size_t>(r));
        continue;
      }
      return i;
    }
  }
}

}  // namespace

int RunWorkers(std::size_t count, unsigned workers, const WorkerRun& run, const WorkerEnded& ended) {
  const InterruptHeld held;
  std::vector<Worker> running;
  std::size_t next = 0;
  int stopping = 0;
  try {
    for (;;) {
      if (stopping == 0 && InterruptPending()) {
        stopping = InterruptSignal();
        // The rest of the run's ends are taken in; the caller ends the run with the signal.
        HoldInterrupt(true);
        PassInterrupt(running, stopping);
      }
      while (stopping == 0 && next < count && running.size() < workers) {
        Worker w;
        int err = Start(next, running, held, run, w);
        // With none running, a process the system can't make for now (other processes of the
        // user end meanwhile) is tried again for a while before the run gives up.
        for (int retry = 0; err == EAGAIN && running.empty() && retry < StartRetries && !InterruptPending(); ++retry) {
          const timespec pause{0, StartRetryNs};
          (void)::nanosleep(&pause, nullptr);
          err = Start(next, running, held, run, w);
        }
        if (err != 0) {
          // As many as the system lets run: the others wait for one of them to end.
          if (running.empty()) FailStart(err);
          workers = static_cast<unsigned>(running.size());
          break;
        }
        ++next;
        running.push_back(w);
      }
      if (running.empty()) break;
      const std::size_t i = WaitForOne(running, held);
      if (i == running.size()) continue;
      Worker w = running[i];
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      const WorkerEnd end = Reap(w);
      ended(w.K, end);
    }
  } catch (...) {
    // Whatever stops this run, no process is left behind: each is asked to stop at its
    // next page, and waited for.
    PassInterrupt(running, SIGINT);
    for (Worker& w : running) {
      char buf[4096];
      for (;;) {
        const ssize_t r = ::read(w.Fd, buf, sizeof buf);
        if (r > 0 || (r < 0 && errno == EINTR)) continue;
        break;
      }
      (void)Reap(w);
    }
    throw;
  }
  return stopping;
}

namespace {

// The descriptors this process has open now.
long OpenDescriptors() {
  long open = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') ++open;
    }
    (void)::closedir(d);
    return open - 1;  // the listing's own
  }
  for (int fd = 0; fd < 256; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) ++open;
  }
  return open;
}

}  // namespace

unsigned WorkerCount(std::size_t count) {
  long cores = static_cast<long>(RunJobs());
  // Each running worker holds a descriptor here, and counts as a process of the user.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const long room = static_cast<long>(files.rlim_cur) - OpenDescriptors() - ParentFiles;
    cores = std::min(cores, std::max(room, 1L));
  }
  rlimit processes{};
  if (::getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY) {
    cores = std::min(cores, std::max(static_cast<long>(processes.rlim_cur) - 1, 1L));
  }
  if (static_cast<std::size_t>(cores) > count) cores = static_cast<long>(count);
  return static_cast<unsigned>(cores < 1 ? 1 : cores);
}

}  // namespace kivra
