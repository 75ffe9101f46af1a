// Shared pieces of the driver tests: a tiny guide with the bytes that a run of it writes,
// the fixed texts of the program, and helpers for in-process runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ngbuilder.h"
#include "runner.h"

namespace kivra::drivertest {

using Files = std::map<std::string, std::string>;

// ---- the program's fixed texts, written out from the description ----

inline const std::string kUsage = "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n";

inline const std::string kHelp =
    "KIVRA 1.0 \xFE Disassemble NG database files\r\n"
    "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n"
    "  /?  This text\r\n"
    "  /R  Report only (.RPT)\r\n"
    "  /Poffset  Partial disassembly at _hex_ file offset.\r\n"
    "      Run a report first to get the offset.\r\n"
    "      Don't use this on menu or short-to-short strucs.\r\n"
    "  /Q  Suppress screen output (Note: disables Ctrl-C)\r\n"
    "\r\n";

inline const std::string kDone = "Done.\r\n";
inline const std::string kAborted = "Aborted.\r\n";
inline const std::string kInputError = "Error on input.\r\nAborted.\r\n";
inline const std::string kNotDatabase = "Not a valid NG database file.\r\nAborted.\r\n";

inline std::string Warning(const std::string& base) {
  return "* WARNING *\r\n"
         "Current directory has files matching " +
         base +
         "*.*\r\n"
         "Press Break (Ctrl-C) NOW to avoid overwriting files.\r\n"
         "\r\n";
}

// 400 bytes of plain text: long enough for a header, but not an NG database.
inline std::string TextFile() {
  std::string s;
  while (s.size() < 400) s += "This is a plain text file, not a guide.\r\n";
  return s.substr(0, 400);
}

// ---- the tiny guide ----
//
// One menu "Topics" with the item "Start" leading to a short structure with the single
// entry "Hello", which leads to a long structure (parent: the short) with the line
// "Hello world". No zero fill: the data ends at the end of the file.
//
//   378  menu   26 + 33 (count 2: one target, two records, "Topics", "Start")
//   437  short  26 + 12 (one entry of 6 bytes, "Hello")
//   475  long   26 + 12 ("Hello world")
//   513  end of file
constexpr std::int32_t kTinyShort = 437;  // 000001B5
constexpr std::int32_t kTinyLong = 475;   // 000001DB
constexpr std::size_t kTinySize = 513;    // 00000201

inline fixture::NgBuilder TinyBuilder() {
  using namespace fixture;
  NgBuilder b;
  b.Title("Tiny Guide").Credit(0, "By nobody");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("Hello", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("Hello world");
  return b;
}

inline std::string TinyGuide() {
  const fixture::NgBuilder b = TinyBuilder();
  const std::string db = b.Build();
  if (db.size() != kTinySize || b.OffsetOf("S") != kTinyShort || b.OffsetOf("L") != kTinyLong) {
    throw std::logic_error("the tiny guide is not laid out as the tests expect");
  }
  return db;
}

// The summary block for the tiny guide under the given database name.
inline std::string TinySummary(const std::string& databaseName) {
  return databaseName +
         "\r\n"
         "Tiny Guide\r\n"
         "\r\n"
         "File size: 00000201  (513d)\r\n"
         "       1 menus\r\n"
         "       1 short strucs\r\n"
         "       1 long strucs\r\n"
         " -->   1 files.\r\n"
         "\r\n";
}

inline std::string TinyFileTable() {
  return "\r\n"
         "Numbers in hex, except target file #\r\n"
         "\r\n"
         "ID    FileOffs  1stptr    Lastptr   Tgt  Parent\r\n"
         "0000  000001B5  000001DB  000001DB  001  FFFFFFFF\r\n"
         "\r\n";
}

inline std::string TinyReport(const std::string& databaseName, const std::string& base) {
  return TinySummary(databaseName) + TinyFileTable() + base + "001.ASC: Topics: Start\r\n";
}

inline std::string TinySource() { return "!Short:Hello\r\nHello world\r\n"; }

inline std::string TinyLinkFile(const std::string& base) {
  return "\r\n"
         "!Name:      Tiny Guide\r\n"
         "\r\n"
         "!Credits:\r\n"
         "By nobody\r\n"
         "\r\n"
         "\r\n"
         "\r\n"
         "\r\n"
         "\r\n"
         "!Menu:      Topics\r\n" +
         std::string(12, ' ') + "Start" + std::string(36, ' ') + base + "001.NGO\r\n" + "\r\n";
}

inline std::string TinyMakeFile(const std::string& base) {
  return "# Type:  MAKE -f" + base +
         ".MAK\r\n"
         "\r\n"
         ".ASC.NGO:\r\n" +
         std::string(12, ' ') +
         "NGC $<\r\n"
         "\r\n"
         "OBJECTS= " +
         base +
         "001.NGO   \r\n"
         "\r\n"
         "NEWNG.NG:   $(OBJECTS)\r\n" +
         std::string(9, ' ') + "NGML " + base + ".LCF\r\n";
}

// Console text of a full run of the tiny guide (without any warning).
inline std::string TinyConsole(const std::string& databaseName, const std::string& base) {
  return "Indexing\r\n\r\n" + TinySummary(databaseName) + "File : " + base +
         "001.ASC\r\n"
         "sl\r\n"
         "Writing report file\r\n"
         "Writing link and make files\r\n";
}

inline std::string TinyReportOnlyConsole(const std::string& databaseName, const std::string& base) {
  return "Report only\r\nIndexing\r\n\r\n" + TinySummary(databaseName) + "File : " + base +
         "001.ASC\r\n"
         "sl\r\n"
         "Writing report file\r\n";
}

// The files a full run of the tiny guide adds to the current directory.
inline Files TinyOutputs(const std::string& databaseName, const std::string& base) {
  return {{base + ".RPT", TinyReport(databaseName, base)},
          {base + "001.ASC", TinySource()},
          {base + ".LCF", TinyLinkFile(base)},
          {base + ".MAK", TinyMakeFile(base)}};
}

inline Files Merge(Files a, const Files& b) {
  for (const auto& [name, bytes] : b) a[name] = bytes;
  return a;
}

// ASCII capitals, as a DOS user types names.
inline std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// ---- runs of the binary ----

// Every part of what a run shows and leaves, compared byte for byte.
inline void ExpectRun(const fixture::RunResult& r, int status, const std::string& out, const std::string& err,
                      const Files& files) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.Exited()) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, status);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.files, files);
}

inline fixture::RunSetup WithFiles(Files files) {
  fixture::RunSetup o;
  o.files = std::move(files);
  return o;
}

// ---- in-process helpers ----

// A fresh directory that the process works in while the object lives.
class ScopedWorkDir {
 public:
  ScopedWorkDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string((tmp && *tmp) ? tmp : "/tmp") + "/kivra-drv-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = buf.data();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScopedWorkDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  const std::string& Path() const { return dir_; }

  void Put(const std::string& name, const std::string& bytes) const { fixture::WriteFileBytes(dir_ + "/" + name, bytes); }

  // Every regular file of the directory (not recursive).
  Files Contents() const {
    Files files;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (e.is_regular_file()) files[e.path().filename().string()] = fixture::ReadFileBytes(e.path().string());
    }
    return files;
  }

 private:
  std::string dir_;
  std::filesystem::path old_;
};

// Sends a standard descriptor into a file while the object lives; Take() gives back the
// descriptor and returns what was written to it.
class CaptureFd {
 public:
  explicit CaptureFd(int fd) : fd_(fd) {
    std::fflush(nullptr);
    char name[] = "/tmp/kivra-capture-XXXXXX";
    file_ = ::mkstemp(name);
    if (file_ < 0) throw std::runtime_error("mkstemp failed");
    (void)::unlink(name);
    saved_ = ::dup(fd_);
    (void)::dup2(file_, fd_);
  }
  ~CaptureFd() { (void)Take(); }
  CaptureFd(const CaptureFd&) = delete;
  CaptureFd& operator=(const CaptureFd&) = delete;

  std::string Take() {
    if (saved_ < 0) return text_;
    std::fflush(nullptr);
    (void)::dup2(saved_, fd_);
    (void)::close(saved_);
    saved_ = -1;
    const off_t size = ::lseek(file_, 0, SEEK_END);
    text_.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    const ssize_t got = size > 0 ? ::pread(file_, text_.data(), text_.size(), 0) : 0;
    text_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    (void)::close(file_);
    return text_;
  }

 private:
  int fd_;
  int file_ = -1;
  int saved_ = -1;
  std::string text_;
};

}  // namespace kivra::drivertest
