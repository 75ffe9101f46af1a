// ScratchDir: a fresh temporary directory that the process works in while the object lives.
// When the object ends, the working directory comes back and the temporary one goes, with
// everything in it. For in-process tests of code that opens or creates files.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "expected_texts.h"
#include "runner.h"

namespace kivra::testkit {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivra-scratch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's absolute path, and that of a name in it.
  const std::string& Path() const { return dir_; }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  // Writes a file into the directory.
  void Put(const std::string& name, const std::string& bytes) const { fixture::WriteFileBytes(PathOf(name), bytes); }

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

}  // namespace kivra::testkit
