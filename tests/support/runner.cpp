/*
 * Runs a program in a child process inside a run directory and gives back what it printed, how it
 * ended and which regular files it left. RunKivra places the input files, builds arguments,
 * environment and descriptors, then forks; the child sets itself up and starts the program, or
 * sends the step that failed through a close-on-exec pipe. The parent reads that pipe first, then
 * drains the captured streams under a deadline, reaps the child and last of all reads the
 * directory. System failures travel in errno until SysError turns them into exceptions, so cleanup
 * in between has to preserve it.
 */
#include "runner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace kivra::fixture {

namespace {

// The reason comes from errno as it stands at the call, which is why callers that close
// descriptors first save errno and put it back.
std::runtime_error SysError(const std::string& what) {
  return std::runtime_error("runner: " + what + ": " + std::strerror(errno));
}

// Setting fd to -1 makes a second call harmless. Without it, closeAll could close a number that
// has since been given to another open file.
void CloseFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Moves fd above the standard streams, so that dup2 onto 0..2 always yields
// a fresh descriptor without close-on-exec.
int Lift(int fd) {
  // A failed open (-1) passes through unchanged, so callers can wrap the call and test the result
  // afterwards.
  if (fd < 0 || fd > 2) {
    return fd;
  }
  // F_DUPFD_CLOEXEC picks the lowest free number from 3 up. A descriptor left at 1 would make
  // dup2(1, 1) a no-op that keeps close-on-exec, and the program would start without that stream.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

std::string MakeRunDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp && *tmp) ? tmp : "/tmp";
  pattern += "/kivra-run-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, terminated copy; pattern keeps
  // its X's for the error message.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    throw SysError("cannot make a run directory under " + pattern);
  }
  return std::string(buf.data());
}

// Removes path and everything below it; gives directories back the rights
// needed for that first. Best effort: used from a destructor.
void RemoveTree(const std::string& path) {
  // lstat does not follow links: a symlink to a directory is unlinked below like a file, and the
  // tree it points to stays untouched.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  ::chmod(path.c_str(), S_IRWXU);
  if (DIR* d = ::opendir(path.c_str())) {
    // The names are gathered and the stream closed before descending, so entries are not removed
    // during the reading and nested levels do not each hold a descriptor open.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.emplace_back(e->d_name);
      }
    }
    ::closedir(d);
    for (const auto& n : names) {
      RemoveTree(path + "/" + n);
    }
  }
  ::rmdir(path.c_str());
}

// Owns a run directory made by RunKivra and removes it on return and on exceptions alike. An empty
// path means the directory belongs to the caller and stays.
struct DirGuard {
  std::string path;
  ~DirGuard() {
    if (!path.empty()) {
      RemoveTree(path);
    }
  }
};

// On failure returns false with errno telling why; bytes may then hold a part of the file.
// O_NOFOLLOW makes a path whose last part is a symlink fail.
bool ReadAll(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return false;
  }
  bytes.clear();
  struct stat st {};
  // The size serves to reserve memory and nothing else; the loop reads until read returns 0, so a
  // file that reports size 0 or grows meanwhile is still read to its end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return false;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Collects the regular files below dir; rel is the path relative to the run
// directory ("" for the run directory itself).
void CollectFiles(const std::string& dir, const std::string& rel,
                  std::map<std::string, std::string>& files) {
  // A directory that cannot be opened gets the owner's rights and one more try; if that fails too,
  // its files are silently left out of the result.
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    ::chmod(dir.c_str(), S_IRWXU);
    d = ::opendir(dir.c_str());
    if (!d) {
      return;
    }
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
  }
  ::closedir(d);
  for (const auto& n : names) {
    const std::string path = dir + "/" + n;
    const std::string name = rel.empty() ? n : rel + "/" + n;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      continue;
    }
    // Listing a directory takes the read right, but lstat on its entries takes the search right as
    // well, so both are granted before descending. Entries that are neither directories nor
    // regular files are skipped; opening a FIFO here could block for want of a writer.
    if (S_ISDIR(st.st_mode)) {
      ::chmod(path.c_str(), st.st_mode | S_IRWXU);
      CollectFiles(path, name, files);
    } else if (S_ISREG(st.st_mode)) {
      std::string bytes;
      if (!ReadAll(path, bytes)) {
        ::chmod(path.c_str(), st.st_mode | S_IRUSR);
        if (!ReadAll(path, bytes)) {
          continue;
        }
      }
      files.emplace(name, std::move(bytes));
    }
  }
}

// Makes each directory that name passes through, outermost first: "a/b/c.txt" makes a, then a/b,
// and "c.txt" makes none. EEXIST is accepted because several files may share a directory.
void MakeParents(const std::string& dir, const std::string& name) {
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string sub = dir + "/" + name.substr(0, slash);
    if (::mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST) {
      throw SysError("cannot make " + sub);
    }
  }
}

// The child changes to the run directory before it starts the program, so a relative path has to
// be fixed against this process's directory first.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') {
    return path;
  }
  std::vector<char> buf(4096);
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) {
      throw SysError("getcwd");
    }
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data()) + "/" + path;
}

// The cast cuts toward zero, so less than one millisecond left gives 0, which callers treat as the
// deadline having passed.
long long MsUntil(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                               std::chrono::steady_clock::now())
      .count();
}

// When a signal interrupts it, nanosleep stores the time remaining in ts, and the next turn sleeps
// just that. 1500 ms becomes 1 s and 500000000 ns.
void SleepMs(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// What the child reports through the error pipe when it cannot start.
struct ChildFailure {
  // Index into kSteps.
  int step;
  int error;
};

// The order is tied to the numbers passed to ChildFail: 0 for setrlimit, 1 for chdir, up to 5 for
// exec and 6 for the user. New steps go at the end, with kStepCount raised to match.
const char* const kSteps[] = {"set the file size limit", "enter the run directory",
                              "open /dev/null",          "open the standard output path",
                              "set up the standard streams", "start the program",
                              "change the user"};
constexpr int kStepCount = 7;

// errno is copied before write can change it. _exit skips the exit handlers and stdio buffers
// inherited from the parent, which would otherwise run or be flushed twice.
[[noreturn]] void ChildFail(int pipeFd, int step) {
  const ChildFailure f{step, errno};
  (void)!::write(pipeFd, &f, sizeof f);
  ::_exit(127);
}

}  // namespace

// A non-empty environment variable wins over the path compiled in; with neither the result is
// empty, and RunKivra throws unless the setup names a binary.
std::string KivraBinary() {
  if (const char* env = std::getenv("KIVRA_BINARY"); env && *env) {
    return env;
  }
#ifdef KIVRA_BINARY
  return KIVRA_BINARY;
#else
  return {};
#endif
}

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    throw SysError("cannot read " + path);
  }
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw SysError("cannot create " + path);
  }
  // write may take fewer bytes than asked, so done counts what has gone out and the next call
  // carries on from there.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      throw SysError("cannot write " + path);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write no earlier than close, so its result counts as well.
  if (::close(fd) != 0) {
    throw SysError("cannot write " + path);
  }
}

RunResult RunKivra(const std::vector<std::string>& args, const RunSetup& options) {
  const std::string given = options.binary.empty() ? KivraBinary() : options.binary;
  if (given.empty()) {
    throw std::runtime_error("runner: no binary to run (set KIVRA_BINARY)");
  }
  // A name without a slash, such as "sh", is left as it is for the PATH search; making it absolute
  // would turn it into a file of the current directory.
  const bool searchPath = given.find('/') == std::string::npos;
  const std::string binary = searchPath ? given : Absolute(given);

  RunResult result;
  DirGuard guard{options.dir.empty() ? MakeRunDir() : std::string()};
  const std::string& dir = options.dir.empty() ? guard.path : options.dir;
  result.dir = dir;

  for (const auto& [name, bytes] : options.files) {
    MakeParents(dir, name);
    WriteFileBytes(dir + "/" + name, bytes);
  }
  if (options.prepare) {
    options.prepare(dir);
  }

  // Everything the child needs is made before the fork.
  std::string argv0 = options.argv0;
  if (argv0.empty()) {
    const std::size_t slash = given.rfind('/');
    argv0 = slash == std::string::npos ? given : given.substr(slash + 1);
  }
  // Pointers into the strings are taken once the vector is complete, because growing it could move
  // the strings and leave argv dangling. envStrings and envp follow the same order.
  std::vector<std::string> argStore;
  argStore.reserve(args.size() + 1);
  argStore.push_back(argv0);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  // The child's environment: this process's, with the variables of the setup over it. The
  // language of the pages is the setup's alone, so that the expected pages hold whatever the
  // tester's own environment says.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (options.env.count(name) == 0 && name != "KIVRA_LANG") envStrings.push_back(entry);
  }
  for (const auto& [name, value] : options.env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string outPath = options.stdoutPath.value_or(std::string());
  // Soft and hard limit are set alike, so a program without privileges cannot raise its limit
  // again.
  rlimit limit{};
  if (options.fileSizeLimit) {
    limit.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);
    limit.rlim_max = static_cast<rlim_t>(*options.fileSizeLimit);
  }

  // -1 marks an end that is not open, so closeAll can run at any point, even with some of the
  // pipes never made.
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int failPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {outPipe, errPipe, failPipe}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  // Close-on-exec covers both ends, so the program inherits none of them but the copies dup2 puts
  // on 1 and 2.
  auto makePipe = [&](int (&p)[2]) {
    if (::pipe2(p, O_CLOEXEC) != 0) {
      const int saved = errno;
      closeAll();
      errno = saved;
      throw SysError("pipe");
    }
    p[0] = Lift(p[0]);
    p[1] = Lift(p[1]);
  };
  // A pseudo-terminal in the place of a pipe: p[0] the master, p[1] the terminal.
  auto makeTerminal = [&](int (&p)[2]) {
    auto fail = [&](const char* what) {
      const int saved = errno;
      closeAll();
      errno = saved;
      throw SysError(what);
    };
    p[0] = Lift(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (p[0] < 0 || ::grantpt(p[0]) != 0 || ::unlockpt(p[0]) != 0) {
      fail("posix_openpt");
    }
    const char* name = ::ptsname(p[0]);
    p[1] = name == nullptr ? -1 : Lift(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (p[1] < 0) {
      fail("open the pseudo-terminal");
    }
    // Raw mode is set before the fork, so even the child's first byte passes unchanged.
    termios raw{};
    if (::tcgetattr(p[1], &raw) != 0) {
      fail("tcgetattr");
    }
    ::cfmakeraw(&raw);
    if (::tcsetattr(p[1], TCSANOW, &raw) != 0) {
      fail("tcsetattr");
    }
  };
  // A redirected or closed stream leaves its pair at -1, and the drain loop below then passes over
  // it.
  if (!options.stdoutPath) {
    if (options.stdoutTerminal) {
      makeTerminal(outPipe);
    } else {
      makePipe(outPipe);
    }
  }
  if (!options.closeStderr) {
    if (options.stderrTerminal) {
      makeTerminal(errPipe);
    } else {
      makePipe(errPipe);
    }
  }
  makePipe(failPipe);

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int saved = errno;
    closeAll();
    errno = saved;
    throw SysError("fork");
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    const int fail = failPipe[1];
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Signals ignored in the parent would stay ignored across exec, so each is put back to its
    // default; the calls for SIGKILL and SIGSTOP fail, which does no harm.
    for (int sig = 1; sig < NSIG; ++sig) {
      ::signal(sig, SIG_DFL);
    }
    if (options.fileSizeLimit) {
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ChildFail(fail, 0);
      }
    }
    if (::chdir(dir.c_str()) != 0) {
      ChildFail(fail, 1);
    }
    const int in = Lift(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (in < 0) {
      ChildFail(fail, 2);
    }
    int out = outPipe[1];
    // Opened after chdir, so a relative path lands in the run directory, and before the change of
    // user, so it is opened with this process's rights.
    if (options.stdoutPath) {
      out = Lift(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      if (out < 0) {
        ChildFail(fail, 3);
      }
    }
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) {
      ChildFail(fail, 4);
    }
    if (options.closeStderr) {
      ::close(2);
    } else if (::dup2(errPipe[1], 2) < 0) {
      ChildFail(fail, 4);
    }
    if (options.userId) {
      const auto id = static_cast<uid_t>(*options.userId);
      // Groups go first and the user last: after setuid the process no longer has the right to
      // change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(id)) != 0 || ::setuid(id) != 0) {
        ChildFail(fail, 6);
      }
    }
    // execvpe searches the PATH of this process, not one set in options.env; that one reaches the
    // program's environment alone.
    if (searchPath) {
      ::execvpe(binary.c_str(), argv.data(), envp.data());
    } else {
      ::execve(binary.c_str(), argv.data(), envp.data());
    }
    ChildFail(fail, 5);
  }

  // Parent.
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  // The parent's copies of the write ends have to go, or the reads below would never see the end
  // of the streams.
  CloseFd(failPipe[1]);
  ChildFailure failure{-1, 0};
  ssize_t got = 0;
  // Blocks until the child either reports a failure or starts the program; exec closes the last
  // write end and read returns 0. The timeout therefore counts from the program's start.
  do {
    got = ::read(failPipe[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  CloseFd(failPipe[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    closeAll();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int step = failure.step >= 0 && failure.step < kStepCount ? failure.step : 5;
    throw std::runtime_error(std::string("runner: cannot ") + kSteps[step] + " for " + binary +
                             ": " + std::strerror(failure.error));
  }

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool killed = false;
  // Kills at most once, and records the timeout with it.
  auto killChild = [&] {
    if (!killed) {
      ::kill(pid, SIGKILL);
      killed = true;
      result.timedOut = true;
    }
  };

  // Drain both streams together until both reach their end.
  char buf[65536];
  std::chrono::steady_clock::time_point giveUp{};
  while (outPipe[0] >= 0 || errPipe[0] >= 0) {
    pollfd fds[2];
    nfds_t n = 0;
    if (outPipe[0] >= 0) {
      fds[n++] = {outPipe[0], POLLIN, 0};
    }
    if (errPipe[0] >= 0) {
      fds[n++] = {errPipe[0], POLLIN, 0};
    }
    // Before the kill the wait runs to the deadline; after it, to giveUp, two seconds later, which
    // leaves time to collect output still in the pipes.
    long long wait = killed ? MsUntil(giveUp) : MsUntil(deadline);
    if (wait <= 0) {
      if (killed) {
        break;  // something else holds the pipes open
      }
      killChild();
      giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      continue;
    }
    // Waits are cut to 1000 ms, which also keeps a long timeout within poll's int; the loop then
    // works out the time left afresh.
    const int ready = ::poll(fds, n, static_cast<int>(std::min<long long>(wait, 1000)));
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int saved = errno;
      killChild();
      closeAll();
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      errno = saved;
      throw SysError("poll");
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      }
      // If the first turn has closed standard output, outPipe[0] is -1 and matches no polled
      // descriptor, so the second turn still goes to standard error.
      int& fd = fds[i].fd == outPipe[0] ? outPipe[0] : errPipe[0];
      std::string& sink = fds[i].fd == outPipe[0] ? result.out : result.err;
      // Errors count as the end too: on Linux, reading a pseudo-terminal's master fails with EIO
      // once the last holder of its terminal has closed it.
      if (r <= 0) {
        CloseFd(fd);
      } else {
        sink.append(buf, static_cast<std::size_t>(r));
      }
    }
  }
  closeAll();

  int status = 0;
  for (;;) {
    // The streams can end, or not be captured at all, while the child runs on. It is polled every
    // millisecond so that the deadline still holds; once killed, it can be waited for without a
    // limit.
    const pid_t w = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (w == pid) {
      break;
    }
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw SysError("waitpid");
    }
    if (MsUntil(deadline) <= 0) {
      killChild();
    } else {
      SleepMs(1);
    }
  }
  // Just one of the two is set: a child ended by SIGKILL has signal 9 and keeps exitCode -1.
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }

  // Has to follow the reaping, when the child can write no more, and come before guard removes the
  // directory. In a caller's directory the result also includes files from earlier runs.
  CollectFiles(dir, "", result.files);
  return result;
}

}  // namespace kivra::fixture
