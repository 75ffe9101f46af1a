// Shared pieces of the database reader tests: a database file opened in-process as the run's
// database, standard output caught while a procedure ends the run, and the fixed texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "driver/run_end.h"
#include "driver/startup.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "runner.h"

namespace kivra::ngdbtest {

inline const std::string kAborted = "Aborted.\r\n";
inline const std::string kUnexpectedEof = "Unexpected Eof.\r\nAborted.\r\n";
inline const std::string kBadMenu = "Bad menu structure.\r\nAborted.\r\n";
inline const std::string kNotDatabase = "Not a valid NG database file.\r\nAborted.\r\n";
inline std::string UnknownId(unsigned id) {
  return "Unknown structure ID (" + std::to_string(id) + ").\r\n" + kAborted;
}

// The file table as a run that stopped before the index pass leaves it in the report.
inline const std::string kEmptyFileTable =
    "\r\n"
    "Numbers in hex, except target file #\r\n"
    "\r\n"
    "ID    FileOffs  1stptr    Lastptr   Tgt  Parent\r\n"
    "\r\n";

inline std::string HexDigits(std::uint32_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
  return s;
}

// A fresh run state with bytes as its open database, written to a temporary directory.
class OpenDatabase {
 public:
  explicit OpenDatabase(const std::string& bytes) {
    char tmpl[] = "/tmp/kivra-ngdb-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    path_ = dir_ + "/GUIDE.NG";
    fixture::WriteFileBytes(path_, bytes);
    ResetRun();
    if (!DatabaseOpen(path_)) throw std::runtime_error("the test database does not open");
  }
  ~OpenDatabase() {
    ResetRun();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  OpenDatabase(const OpenDatabase&) = delete;
  OpenDatabase& operator=(const OpenDatabase&) = delete;

 private:
  std::string dir_;
  std::string path_;
};

// What a procedure did: the status it ended the run with (-1: it returned) and what it wrote
// on standard output meanwhile.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs fn with standard output sent to a temporary file.
inline Outcome CatchRunEnd(const std::function<void()>& fn) {
  std::fflush(stdout);
  char tmpl[] = "/tmp/kivra-ngdb-out-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  Outcome o;
  {
    // Standard output comes back however fn ends.
    struct Redirect {
      int saved;
      explicit Redirect(int to) : saved(::dup(STDOUT_FILENO)) { (void)::dup2(to, STDOUT_FILENO); }
      ~Redirect() {
        std::fflush(stdout);
        (void)::dup2(saved, STDOUT_FILENO);
        (void)::close(saved);
      }
    } redirect(fd);
    try {
      fn();
    } catch (const RunStop& stop) {
      o.status = FinishStopped(stop);
    }
  }
  (void)::close(fd);
  o.out = fixture::ReadFileBytes(tmpl);
  (void)::unlink(tmpl);
  return o;
}

}  // namespace kivra::ngdbtest
