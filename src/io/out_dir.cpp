#include "io/out_dir.h"

#include <cerrno>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/console.h"
#include "io/messages.h"
#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

namespace {

// The directories whose lock the run holds: a descriptor of each, open for the lock's sake,
// and the process that took it. A worker forked from that process holds the lock with it, to
// its own end, even when the process that took it is gone.
struct HeldDir {
  int Fd;
  dev_t Dev;
  ino_t Ino;
  pid_t Owner;
};
std::vector<HeldDir> Held;
std::mutex HeldLock;

// The wait between looks at a lock that another run holds, growing to its most.
constexpr long FirstWaitNs = 1000L * 1000;
constexpr long MostWaitNs = 20L * 1000 * 1000;

// mkdir for one directory of the path; one that is there already must be a directory.
void MakeDir(const std::string& dir, const std::string& shown) {
  if (::mkdir(dir.c_str(), 0777) == 0) return;
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    IoFail(ENOTDIR, "create", shown);
  }
  IoFail(err, "create", shown);
}

// Waits for the lock on fd; false when the file system has none.
bool TakeLock(int fd, const std::string& shown) {
  bool said = false;
  long wait = FirstWaitNs;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (!said) {
      ConsoleLine({{WaitingForRunLead}, {shown, TextKind::Name}});
      said = true;
    }
    CheckInterrupt();
    const timespec pause{0, wait};
    (void)::nanosleep(&pause, nullptr);
    CheckInterrupt();
    if (wait < MostWaitNs) wait *= 2;
  }
}

}  // namespace

int OpenOutputDir(const std::string& path) {
  // The parents first, each made when missing, then the directory itself.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (path[slash - 1] != '/') MakeDir(path.substr(0, slash), path);
  }
  MakeDir(path, path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) IoFail(errno, "create", path);
  try {
    LockOutputDir(fd, path);
  } catch (...) {
    (void)::close(fd);
    throw;
  }
  return fd;
}

void LockOutputDir(int dir, const std::string& shown) {
  // Runs on several threads of one process (two builds at once) share the list of the
  // directories held: a directory is locked once, by the first of them.
  const std::lock_guard<std::mutex> hold(HeldLock);
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) IoFail(errno, "open", shown);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    (void)::close(fd);
    IoFail(err, "open", shown);
  }
  for (const HeldDir& h : Held) {
    if (h.Dev == st.st_dev && h.Ino == st.st_ino) {
      (void)::close(fd);
      return;
    }
  }
  try {
    if (!TakeLock(fd, shown)) {
      (void)::close(fd);
      OutSweepTemporaries(dir);
      return;
    }
    Held.push_back(HeldDir{fd, st.st_dev, st.st_ino, ::getpid()});
  } catch (...) {
    (void)::close(fd);
    throw;
  }
  OutSweepTemporaries(fd);
}

void LockOutputPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  try {
    LockOutputDir(fd, path);
  } catch (...) {
    (void)::close(fd);
    throw;
  }
  (void)::close(fd);
}

void ReleaseOutputDirs() {
  const std::lock_guard<std::mutex> hold(HeldLock);
  const pid_t self = ::getpid();
  std::vector<HeldDir> inherited;
  for (const HeldDir& h : Held) {
    if (h.Owner == self) {
      (void)::close(h.Fd);
    } else {
      inherited.push_back(h);
    }
  }
  Held.swap(inherited);
}

}  // namespace kivra
