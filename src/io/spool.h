// A spool: whole files written on threads of their own. A pass fills a stream's buffer and
// hands it over whole; the spool's writers create each file (by the rules of OutCreateAt:
// under a temporary name, never following a name, never the protected file), write it and
// close it, and the files take their names one after another in the order the pass began
// them. So the pass makes the next file while the disk takes the last ones. Without writers
// (none could be started, or the run works on one core) each buffer is written as it is
// handed over, on the pass's own thread, and the bytes are the same.
//
// A failure (a name refused, a write that fails, a rename) is the spool's: the file it cut is
// not made (its name keeps what it held), no file begun after it takes its name, and the pass
// is stopped at its next hand-over with the failure of the first file that failed, in the
// order of the files. A spool is a value: two of them share nothing but the directory they
// may write to.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

// What a writer makes of a part of a file that the pass handed over unmade (Spool::Defer): the
// part's bytes and word, into out, where the file's bytes go on (on the writer's thread). It
// reads nothing but what it is given.
using SpoolRender = void (*)(const unsigned char* bytes, std::size_t n, std::uint32_t word, std::string& out);

// Where a spool's files go and how they are told.
struct SpoolPlace {
  int Dir = AT_FDCWD;       // the directory of the files, open while the spool runs (not owned)
  std::string ShownPrefix;  // what failures show before a file's name
  bool Utf8 = false;        // the form of the streams (TextOut::Utf8)
  // Told of each file once it has taken its name, as it stood then (on a writer's thread).
  std::function<void(const std::string& name, const struct stat& st)> Placed;
  // What the writers make of the parts handed over unmade; none: no part is.
  SpoolRender Render = nullptr;
};

// The first failure, in the order of the files: its stop, the tag of its file, and the
// caller's mark at the moment the failed work was handed over (see MarkWith).
struct SpoolFailure {
  RunStop Stop;
  std::uint32_t Tag = 0;
  std::size_t Mark = 0;
};

class Spool {
 public:
  // A stream's buffer, and how many go round: the pass may be this far ahead of the disk.
  static constexpr std::size_t BufferBytes = 64u * 1024;
  static constexpr std::size_t Buffers = 32;
  // The most writers a spool starts: the files' names are taken one at a time anyway.
  static constexpr unsigned MostWriters = 3;

  Spool() = default;
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Starts the spool with up to writers threads (0: none); fewer when the run may not start
  // as many, none when it may start none.
  void Start(SpoolPlace place, unsigned writers);
  // The writers the run has for a spool: one fewer than its cores, at most MostWriters.
  static unsigned WritersForRun();
  // The threads that write (0 when the files are written as they are handed over).
  unsigned Writers() const { return static_cast<unsigned>(threads_.size()); }
  // The caller counts what it does beside the files (held lines, say): the spool notes the
  // count at each hand-over, so that a failure tells how far the caller had come when the
  // failed work was handed over, and PlacedMark how far every file placed so far goes.
  void MarkWith(const std::size_t* counter) { counter_ = counter; }

  // Begins the file name as out: what out writes goes to the spool. tag names the file in a
  // failure. An earlier failure stops the pass here.
  void Create(TextOut& out, std::uint32_t tag, const std::string& name);
  // True when the spool has writers and a Render: a part of a file may be handed over unmade.
  bool Defers() const { return threaded_ && place_.Render != nullptr; }
  // The part of out's file that the place's Render makes of bytes (n of them, copied here) and
  // word goes next, after what out holds: a writer makes it. Only while Defers().
  void Defer(TextOut& out, const unsigned char* bytes, std::size_t n, std::uint32_t word);
  // The file is whole: it is closed after its last byte and takes its name in its turn.
  void Close(TextOut& out);
  // The file is given up: it is removed (when it was made); its name keeps what it held.
  void Discard(TextOut& out);
  // The open file comes back to the caller, under its temporary name, once everything handed
  // over is written (the files before it in their places): fd and file are its, to write on
  // and to put in place as OutCommitFd does, so that a stopped pass can leave it for the
  // run's end to close with its other open files. False when the spool failed (Settle tells
  // how) or the file was never made; out is no longer the spool's either way.
  bool TakeBack(TextOut& out, int& fd, OutFile& file);
  // Waits until everything handed over is done (a file still open keeps what it was not
  // handed). False when the spool failed: failure is the first failure, in the files' order;
  // no file of that one or a later one takes its name.
  bool Settle(SpoolFailure& failure);
  // The caller's mark at the close of the last file that took its name, every one before it
  // having taken its own (0 before any).
  std::size_t PlacedMark();
  // Settles and ends the writers; a file begun and not closed is removed. The spool may be
  // started again.
  void Stop();

 private:
  // A part handed over unmade: it goes at At of its chunk's bytes, made of Size bytes of the
  // chunk's Unmade from From.
  struct Part {
    std::size_t At = 0;
    std::size_t From = 0;
    std::size_t Size = 0;
    std::uint32_t Word = 0;
  };
  struct Chunk {
    std::vector<char> Bytes;
    std::size_t Used = 0;
    std::size_t Mark = 0;
    std::vector<Part> Parts;
    std::vector<unsigned char> Unmade;
  };
  struct Job {
    std::uint64_t Seq = 0;
    std::uint32_t Tag = 0;
    std::string Name;
    std::size_t OpenMark = 0;
    std::size_t CloseMark = 0;
    std::deque<Chunk> Chunks;
    enum class Said : std::uint8_t { Open, Closed, Discarded } End = Said::Open;
    std::string Made;       // bytes made of parts, on their way to the file
    bool Taken = false;     // a writer has it (or the caller, without writers)
    bool Begun = false;     // its creation was tried
    bool Finished = false;  // nothing more is done to it but its placing
    bool Written = false;   // whole and closed under its temporary name: it waits for its turn
    bool Busy = false;      // its file is being worked on, outside the lock
    OutFile File;
    int Fd = -1;
    struct stat Whole {};
  };

  static void HandOver(TextOut& out);
  void Hand(TextOut& out);
  std::size_t MarkNow() const { return counter_ != nullptr ? *counter_ : 0; }
  // A file of seq may still be written: no earlier file failed.
  bool Goes(std::uint64_t seq) const { return !failed_ || seq < failedSeq_; }
  void Fail(Job& j, RunStop& stop, std::size_t mark);
  void Drop(Job& j, std::unique_lock<std::mutex>& lock);
  // Does what job j has now; true once it is finished with. Unlocks around the file's work.
  bool Advance(Job& j, std::unique_lock<std::mutex>& lock);
  // Puts the finished files in place, in their order, while no other thread does.
  void PlaceInOrder(std::unique_lock<std::mutex>& lock);
  // The job that a writer takes next, or none.
  Job* Untaken();
  bool SettledNow() const;
  void Work();
  // Runs the file work of a call without writers.
  void Inline(Job& j);
  // Writes the chunk's bytes, with its parts made, into j's file (outside the lock).
  void WriteChunk(Job& j, Chunk& c);
  // Writes what j has made and not yet written into fd.
  void WriteMade(Job& j, int fd);
  void Reset();

  SpoolPlace place_;
  const std::size_t* counter_ = nullptr;
  std::mutex lock_;
  // The writers wait for work, the caller for a free buffer or a settle.
  std::condition_variable toWrite_;
  std::condition_variable toFill_;
  std::vector<std::thread> threads_;
  bool threaded_ = false;
  // Guarded by lock_.
  std::deque<std::unique_ptr<Job>> jobs_;  // in their order; the first not yet placed in front
  Job* open_ = nullptr;                    // the caller's file being written
  std::uint64_t nextSeq_ = 0;
  std::vector<Chunk> free_;  // chunks whose storage goes round
  Chunk parts_;              // the parts of the open file not yet handed over
  std::size_t made_ = 0;      // buffers made so far, no more than Buffers
  std::size_t pending_ = 0;   // hand-overs since the writers were last woken
  bool placing_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::uint64_t failedSeq_ = 0;
  SpoolFailure failure_;
  RunStop memoryStop_;  // the failure of memory that runs out, made at the start
  bool memoryTaken_ = false;
  std::size_t placedMark_ = 0;
};

}  // namespace kivra
