// The source files of a build coded ahead of their turn, on threads of their own: while file k
// takes its place in the database, the files after it are read, parsed and coded, a few at a
// time and within a budget of bytes. Without threads (KIVRA_JOBS=1, or none can start) each file
// is coded when its turn comes. Either way the files come in their order, coded the same.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "assembler/file_coder.h"

namespace kivra {

class FilesAhead {
 public:
  FilesAhead(const SourceFiles& files, TextEncoding encoding);
  // The threads stop after the file each is coding.
  ~FilesAhead();
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // Source file k coded, for k from 1 up, each once and in order; the file taken before is
  // done with.
  CodedFile& Take(std::uint32_t k);

 private:
  CodedFile& SlotOf(std::uint32_t k) { return *slots_[(k - 1) % slots_.size()]; }
  // Whether a thread may take up the next file now (or is to stop); under lock_.
  bool MayTakeUp() const;
  void Work();

  const SourceFiles& files_;
  const TextEncoding encoding_;
  std::vector<std::unique_ptr<CodedFile>> slots_;
  std::vector<std::uint32_t> ready_;  // per slot: the file coded into it, 0 while none
  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable coded_;  // a file is coded
  std::condition_variable freed_;  // a slot is free, or the threads are to stop
  std::uint32_t next_ = 1;         // the next file to code
  std::uint32_t done_ = 0;         // the files done with, 1 to done_
  std::uint64_t ahead_ = 0;        // the bytes of the files taken up and not done with
  std::uint32_t waiting_ = 0;      // the file that the writing thread waits for, 0 for none
  bool stop_ = false;
};

}  // namespace kivra
