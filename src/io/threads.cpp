/*
 * Nothing is cached here: StartThread asks ThreadsAllowed, which asks RunJobs, so the environment,
 * the affinity mask and the file limit are read anew at each start.
 */
#include "io/threads.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

namespace kivra {

namespace {

// The descriptors that the export's threads may hold at once, with those of the run.
constexpr rlim_t FilesForThreads = 64;

}  // namespace

unsigned RunJobs() {
  long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask can be narrower than the cores online; if the call fails, the sysconf count
  // stands.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  if (cores < 1) cores = 1;
  if (const char* jobs = std::getenv("KIVRA_JOBS"); jobs != nullptr && *jobs != '\0') {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(jobs, &end, 10);
    // With 8 cores, "4" gives 4, while "16", "0", "4x" and a number that overflows leave 8.
    if (errno == 0 && *end == '\0' && n >= 1 && n < cores) cores = n;
  }
  return static_cast<unsigned>(cores);
}

bool ThreadsAllowed() {
  if (RunJobs() == 1) return false;
  rlimit files{};
  return ::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY ||
         files.rlim_cur >= FilesForThreads;
}

bool StartThread(std::thread& thread, const std::function<void()>& fn) {
  if (!ThreadsAllowed()) return false;
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigset_t before;
  // A new thread inherits its creator's mask, so the signals are blocked before the start and the
  // old mask comes back after it.
  if (::pthread_sigmask(SIG_BLOCK, &held, &before) != 0) return false;
  bool started = true;
  try {
    thread = std::thread(fn);
  } catch (const std::system_error&) {
    started = false;
  } catch (const std::bad_alloc&) {
    started = false;
  }
  (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

}  // namespace kivra
