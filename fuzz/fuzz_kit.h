// What the fuzz targets share: the trap on a broken invariant, the names in a directory, the
// count of open descriptors, whole-file reads and writes, and the private directory that a
// target's runs happen in (<tmp>/PREFIX-XXXXXX/run, entered at start, its parent holding
// nothing but "run"; what the runs leave there is removed at exit).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fuzzkit {

// The target's name, which the line of a broken invariant begins with (MakePrivateDir sets it).
inline const char* Target = "fuzz";
inline std::string ParentDir;  // holds only the run directory
inline std::string RunDir;

[[noreturn]] inline void Violation(const char* what) {
  std::fprintf(stderr, "%s: invariant broken: %s\n", Target, what);
  __builtin_trap();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Violation(what);
}

// The names in dir but "." and "..", sorted.
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) Violation("a directory of the fuzzer can't be read");
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  (void)::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

inline int OpenDescriptors() { return static_cast<int>(Entries("/proc/self/fd").size()); }

// The bytes of the regular file name (never through a symbolic link); false when it can't be
// read.
inline bool ReadFile(const std::string& name, std::string& bytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      (void)::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  (void)::close(fd);
  return true;
}

// The file name made or emptied, holding bytes; a failure is the violation what.
inline void WriteFile(const std::string& name, std::string_view bytes, const char* what) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Violation(what);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Violation(what);
    done += static_cast<std::size_t>(w);
  }
  if (::close(fd) != 0) Violation(what);
}

inline void RemovePrivateDir() {
  if (RunDir.empty() || ::chdir(ParentDir.c_str()) != 0) return;
  for (const std::string& name : Entries(RunDir)) (void)::unlink((RunDir + "/" + name).c_str());
  (void)::rmdir(RunDir.c_str());
  (void)::chdir("/");
  (void)::rmdir(ParentDir.c_str());
}

// Names the target, makes its private directory under TMPDIR (else /tmp) and enters it.
inline void MakePrivateDir(const char* target, const char* prefix) {
  Target = target;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Violation("the fuzzer's directory can't be made");
  ParentDir = pattern;
  RunDir = ParentDir + "/run";
  if (::mkdir(RunDir.c_str(), 0700) != 0 || ::chdir(RunDir.c_str()) != 0) {
    Violation("the run directory can't be entered");
  }
  (void)std::atexit(RemovePrivateDir);
}

// Standard output pointed at /dev/null, so that the runs' "Done." lines don't flood
// libFuzzer's own; the descriptor of /dev/null, kept open for other uses.
inline int PointStandardOutputAtNull() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) Violation("standard output can't be pointed at /dev/null");
  return null;
}

}  // namespace fuzzkit
