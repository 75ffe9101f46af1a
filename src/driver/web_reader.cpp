/*
 * Finds the installed folder of the browser reader and copies its files into a directory that the
 * caller has open. Sources are opened and checked first, so a missing one stops the copy before an
 * output is created. The copying then goes file by file through one TextOut, whose buffer the
 * reads fill directly.
 */
#include "driver/web_reader.h"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/format.h"
#include "io/stop.h"
#include "io/text_out.h"

#ifndef KIVRA_WEB_DIR
#define KIVRA_WEB_DIR "/usr/local/share/kivra/web"
#endif

namespace kivra {

namespace {

// The reader's files; the page comes last, so a directory with it holds all it loads.
constexpr std::array<const char*, 10> WebReaderFiles = {
    "kivra.wasm", "kivra.js",  "kivra-wasm.js", "kivra-guide.js", "kivra.mjs",
    "package.json", "kivra.css", "reader.css",    "reader.js",      "index.html"};

constexpr std::size_t CopyBuffer = 64 * 1024;

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string WebReaderFolder() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    // The program's path is absolute: /PREFIX/bin/kivra gives /PREFIX/share/kivra/web.
    const std::string path(exe, static_cast<std::size_t>(n));
    // For /usr/local/bin/kivra, bin is 14 and prefix 10, which leaves /usr/local. With the only
    // slash at 0, bin - 1 would wrap round and rfind would find that same slash again, hence the
    // test.
    const std::size_t bin = path.rfind('/');
    const std::size_t prefix = bin == std::string::npos || bin == 0 ? std::string::npos : path.rfind('/', bin - 1);
    if (prefix != std::string::npos) {
      const std::string beside = path.substr(0, prefix) + "/share/kivra/web";
      if (IsDirectory(beside)) return beside;
    }
  }
  return KIVRA_WEB_DIR;
}

void WriteWebReader(const std::string& folder, int dir, const std::string& shown) {
  // Every file is opened, and protected, before the first is written.
  std::array<int, WebReaderFiles.size()> from{};
  // Zero is a valid descriptor, so unopened places hold -1; otherwise closeAll after an early
  // failure would close standard input.
  from.fill(-1);
  const auto closeAll = [&from] {
    for (int& fd : from) {
      if (fd >= 0) (void)::close(fd);
      fd = -1;
    }
  };
  try {
    for (std::size_t k = 0; k < WebReaderFiles.size(); ++k) {
      const std::string path = PathJoined(folder, WebReaderFiles[k]);
      from[k] = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (from[k] < 0) IoFail(errno, "open", path);
      struct stat st {};
      if (::fstat(from[k], &st) != 0) IoFail(errno, "open", path);
      // Opening a directory for reading succeeds, so the kind is tested here; whatever isn't a
      // regular file is reported as EISDIR.
      if (!S_ISREG(st.st_mode)) IoFail(EISDIR, "open", path);
      OutProtect(st, "the browser reader's file");
    }
    TextOut out;
    for (std::size_t k = 0; k < WebReaderFiles.size(); ++k) {
      const std::string name = WebReaderFiles[k];
      OutCreateAt(out, dir, name, PathJoined(shown, name), CopyBuffer);
      for (;;) {
        // A read into no room returns 0, which would pass for the end of the file and cut the copy
        // short.
        if (OutFree(out) == 0) OutFlush(out);
        const ssize_t got = ::read(from[k], OutTail(out), OutFree(out));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) IoFail(errno, "read", PathJoined(folder, name));
        if (got == 0) break;
        OutCommit(out, static_cast<std::size_t>(got));
      }
      OutClose(out);
    }
  } catch (...) {
    closeAll();
    throw;
  }
  closeAll();
}

}  // namespace kivra
