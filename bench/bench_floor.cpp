// The floor of a run: the least work that any program doing kivra's job must do. It reads the
// database once, from its first byte to its last, and writes the bytes that a full run wrote,
// file by file under the same names, each with one write into a file created anew.
//
// Usage: bench_floor DATABASE REFERENCE_DIR OUTPUT_DIR [--renamed]
//
// With --renamed each file goes whole or not at all, as kivra writes it: under a temporary name
// beside its own, its name looked at before and after, then renamed over it; so the two floors
// side by side give the cost of the renames alone.
//
// The reference files (the output of a full run) are loaded into memory before the clock
// starts, so the floor pays for nothing but the database read and the writes. The clock runs
// inside the process and so leaves out the start of a process, which the measured runs pay:
// ratios to this floor err on the side of the program measured. Standard output receives the
// time of the work in nanoseconds.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "bench_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(2);
}

std::string Slurp(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open", path);
  std::string data;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) Fail("read", path);
    if (n == 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return data;
}

void WriteAll(int fd, const char* p, std::size_t n, const std::string& name) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      Fail("write", name);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool renamed = argc == 5 && std::strcmp(argv[4], "--renamed") == 0;
  if (argc != 4 && !renamed) {
    std::fprintf(stderr, "usage: bench_floor DATABASE REFERENCE_DIR OUTPUT_DIR [--renamed]\n");
    return 2;
  }
  char resolved[PATH_MAX];
  if (realpath(argv[1], resolved) == nullptr) Fail("find", argv[1]);
  const std::string db = resolved;
  const std::string ref = argv[2];

  std::vector<std::pair<std::string, std::string>> files;
  DIR* dir = opendir(ref.c_str());
  if (dir == nullptr) Fail("open", ref);
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    struct stat st {};
    if (name[0] == '.' || stat((ref + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.emplace_back(name, Slurp(ref + "/" + name));
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  if (chdir(argv[3]) != 0) Fail("chdir", argv[3]);
  static char buffer[1 << 20];

  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const int in = open(db.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("open", db);
  unsigned long long total = 0;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0) Fail("read", db);
    if (n == 0) break;
    total += static_cast<unsigned long long>(n);
  }
  close(in);
  const std::string temp = ".floor-" + std::to_string(getpid()) + ".tmp";
  for (const auto& [name, data] : files) {
    struct stat st {};
    if (renamed) (void)fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    const std::string& made = renamed ? temp : name;
    const int fd = renamed ? open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)
                           : open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail("create", made);
    WriteAll(fd, data.data(), data.size(), made);
    if (renamed && fstat(fd, &st) != 0) Fail("stat", made);
    if (close(fd) != 0) Fail("close", made);
    if (renamed) {
      (void)fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      if (rename(made.c_str(), name.c_str()) != 0) Fail("rename", name);
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);

  const long long ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  std::printf("%lld %llu\n", ns, total);
  return 0;
}
