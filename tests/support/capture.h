// CaptureFd: what the process writes on a standard descriptor, caught in-process.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace kivra::testkit {

// Sends a standard descriptor into a file while the object lives; Take() gives back the
// descriptor and returns what was written to it.
class CaptureFd {
 public:
  explicit CaptureFd(int fd) : fd_(fd) {
    std::fflush(nullptr);
    std::string name = (std::filesystem::temp_directory_path() / "kivra-capture-XXXXXX").string();
    file_ = ::mkstemp(name.data());
    if (file_ < 0) throw std::runtime_error("mkstemp failed");
    (void)::unlink(name.c_str());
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

}  // namespace kivra::testkit
