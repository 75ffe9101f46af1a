// The page pass's files go out on a thread of their own: the pass fills a stream's buffer and
// hands it over, and the thread creates each file (by the rules of OutCreateAt), writes it and
// closes it, in the order the pass began them. So the pass decodes the next page while the
// disk takes the last one. Without the thread (none could be started, or the run may have
// none) each buffer is written as it is handed over. A failure of the thread (a name refused,
// a write that fails) stops the pass at its next hand-over; the file it cut short is not made
// (its name keeps what it held), and none after it is. A spool is its export's: two exports
// share none of it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

struct SiteDir;

class SiteSpool {
 public:
  SiteSpool() = default;
  ~SiteSpool();
  SiteSpool(const SiteSpool&) = delete;
  SiteSpool& operator=(const SiteSpool&) = delete;

  // The thread starts, for the files of the site directory dir.
  void Start(SiteDir& dir);
  // Begins the file name of the site (the page page) as out: what out writes goes to the thread.
  void Create(TextOut& out, std::uint32_t page, const std::string& name);
  // The file is whole: the thread closes it after its last byte.
  void Close(TextOut& out);
  // The file is given up: the thread removes it (when it made it).
  void Discard(TextOut& out);
  // Waits until the thread has done all it was handed. False when it failed: stop is the first
  // failure, page the page of its file; no file of that page or a later one is left.
  bool Settle(RunStop& stop, std::uint32_t& page);
  // Settles and ends the thread; a file begun and not closed is removed. The spool may be
  // started again.
  void Stop();

 private:
  struct Message {
    enum Kind : std::uint8_t { Opens, Holds, Closes, Discards, Settles, Stops };
    Kind What = Holds;
    std::uint32_t Page = 0;
    std::string Name;
    std::vector<char> Bytes;
    std::size_t Used = 0;
  };

  static void HandOver(TextOut& out);
  void Hand(TextOut& out);
  void DropFile();
  void Fail(const RunStop& stop);
  void FailForMemory();
  void WriteAll(const char* data, std::size_t n);
  void Take(Message& m);
  void Work();
  void Push(Message m);

  std::mutex lock_;
  // The thread waits for messages, the pass for a free buffer or a settle done.
  std::condition_variable toWrite_;
  std::condition_variable toFill_;
  // Guarded by lock_.
  std::deque<Message> queue_;
  std::vector<std::vector<char>> free_;
  std::size_t made_ = 0;        // buffers made so far, no more than Buffers
  std::uint64_t settles_ = 0;   // Settle messages handed over
  std::uint64_t settled_ = 0;   // and done
  // Data handed over since the thread was last woken: it is woken for every few, so that the
  // pass does not pay a wake-up for each buffer and each page.
  std::size_t pending_ = 0;
  bool failed_ = false;
  RunStop failure_;
  std::uint32_t failedPage_ = 0;
  // The failure of memory that runs out, made at the start, so that telling it needs none.
  RunStop memoryStop_;
  std::thread writer_;
  // The files are written on the thread; without one (none could be started, or the run has
  // none), on the pass's own, as they are handed over.
  bool threaded_ = false;

  // The site directory the files go into.
  SiteDir* dir_ = nullptr;
  // The thread's file, under its temporary name until it is whole.
  int fd_ = -1;
  OutFile file_;
  std::string fileName_;
  std::uint32_t filePage_ = 0;
};

}  // namespace kivra
