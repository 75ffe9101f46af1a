// Runs a command and measures it: wall time from the fork to the end of the child, and the
// peak resident memory of the child or, when it started processes of its own, of the largest
// of them (getrusage through wait4, and of the children).
//
// Usage: bench_timed RESULT COMMAND [ARGS...]
// The child keeps the standard streams of bench_timed. RESULT receives one line:
//   wall_ns maxrss_kb exit_status
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_timed RESULT COMMAND [ARGS...]\n");
    return 2;
  }
  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  // The peak of the largest process of the run: the child's own, or one of the processes it
  // started and waited for.
  rusage tree{};
  if (getrusage(RUSAGE_CHILDREN, &tree) == 0 && tree.ru_maxrss > usage.ru_maxrss) usage.ru_maxrss = tree.ru_maxrss;
  const long long ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  // The processor time of the run, every thread and waited-for process of it (the children of
  // this tool, the run among them): what it asks of the machine's cores, which a run that works
  // on several threads takes in less wall time.
  const long long cpu = (static_cast<long long>(tree.ru_utime.tv_sec) + tree.ru_stime.tv_sec) * 1000000000LL +
                        (static_cast<long long>(tree.ru_utime.tv_usec) + tree.ru_stime.tv_usec) * 1000LL;
  std::fprintf(out, "%lld %ld %d %lld\n", ns, usage.ru_maxrss, code, cpu);
  return std::fclose(out) == 0 ? 0 : 2;
}
