#include "io/spool.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>
#include <utility>

#include "io/threads.h"

namespace kivra {

namespace {

// Files handed over and not yet in place: the pass waits for the disk beyond these.
constexpr std::size_t MostJobs = 64;
// The writers are woken for every few hand-overs, so that the pass does not pay a wake-up for
// each buffer and each file.
constexpr std::size_t PendingMost = 4;

void WriteAll(int fd, const char* data, std::size_t n, const std::string& prefix, const std::string& name) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw IoFailure(errno, "write", prefix + name);
    }
    done += static_cast<std::size_t>(w);
  }
}

// Runs work; a stop it raises is given back in stop. Memory that runs out leaves stop as it
// was, marked as such: its text is made beforehand (Spool::memoryStop_).
template <class Work>
bool Attempt(RunStop& stop, Work&& work) {
  try {
    work();
    return true;
  } catch (RunStop& s) {
    stop = std::move(s);
  } catch (const std::bad_alloc&) {
    stop.What = RunStop::IoFailure;
    stop.Number = 0;
  }
  return false;
}

}  // namespace

Spool::~Spool() { Stop(); }

unsigned Spool::WritersForRun() {
  const unsigned jobs = RunJobs();
  return jobs <= 1 ? 0 : std::min(jobs - 1, MostWriters);
}

void Spool::Start(SpoolPlace place, unsigned writers) {
  Stop();
  Reset();
  place_ = std::move(place);
  // The buffers come back to the free ones on the writers' threads, which allocate nothing.
  free_.reserve(Buffers + 1);
  memoryStop_ = IoFailure(ENOMEM, "allocate", "memory");
  memoryTaken_ = false;
  for (unsigned k = 0; k < writers; ++k) {
    std::thread t;
    if (!StartThread(t, [this] { Work(); })) break;
    threads_.push_back(std::move(t));
  }
  threaded_ = !threads_.empty();
}

void Spool::Reset() {
  jobs_.clear();
  parts_.Parts.clear();
  parts_.Unmade.clear();
  open_ = nullptr;
  nextSeq_ = 0;
  free_.clear();
  made_ = 0;
  pending_ = 0;
  placing_ = false;
  stopping_ = false;
  failed_ = false;
  failedSeq_ = 0;
  failure_ = SpoolFailure{};
  placedMark_ = 0;
}

void Spool::Fail(Job& j, RunStop& stop, std::size_t mark) {
  // The first file in order whose work failed is the failure, whichever failed first.
  if (failed_ && failedSeq_ <= j.Seq) return;
  failed_ = true;
  failedSeq_ = j.Seq;
  // Taken over, not copied: a writer's thread allocates nothing here.
  if (stop.What == RunStop::IoFailure && stop.Number == 0) {
    // Once only: a second file out of memory keeps the failure there is.
    if (!memoryTaken_) std::swap(failure_.Stop, memoryStop_);
    memoryTaken_ = true;
  } else {
    std::swap(failure_.Stop, stop);
  }
  failure_.Tag = j.Tag;
  failure_.Mark = mark;
}

void Spool::Drop(Job& j, std::unique_lock<std::mutex>& lock) {
  if (j.Fd < 0 && j.File.Temp.empty()) return;
  const int fd = j.Fd;
  j.Fd = -1;
  j.Busy = true;
  lock.unlock();
  OutDropFd(j.File, fd);
  lock.lock();
  j.Busy = false;
}

bool Spool::Advance(Job& j, std::unique_lock<std::mutex>& lock) {
  RunStop stop;
  if (!j.Begun) {
    j.Begun = true;
    if (Goes(j.Seq) && j.End != Job::Said::Discarded) {
      j.Busy = true;
      lock.unlock();
      int fd = -1;
      // The name is the caller's, made before the job was handed over and never changed.
      const bool made = Attempt(stop, [&] { fd = OutCreateFdAt(place_.Dir, j.Name, place_.ShownPrefix + j.Name, j.File); });
      lock.lock();
      j.Busy = false;
      if (made) {
        j.Fd = fd;
      } else {
        Fail(j, stop, j.OpenMark);
      }
    }
  }
  while (!j.Chunks.empty()) {
    Chunk c = std::move(j.Chunks.front());
    j.Chunks.pop_front();
    if (j.Fd >= 0 && Goes(j.Seq)) {
      j.Busy = true;
      lock.unlock();
      const bool wrote = Attempt(stop, [&] { WriteChunk(j, c); });
      lock.lock();
      j.Busy = false;
      if (!wrote) {
        Fail(j, stop, c.Mark);
        Drop(j, lock);
      }
    } else {
      // An earlier file failed: this one never takes its name.
      Drop(j, lock);
    }
    c.Parts.clear();
    c.Unmade.clear();
    // Never more than the chunks made: the room was kept at the start.
    free_.push_back(std::move(c));
  }
  // A settle may wait for what was done.
  toFill_.notify_all();
  if (j.End == Job::Said::Open) return false;
  if (j.End == Job::Said::Closed && j.Fd >= 0 && Goes(j.Seq)) {
    const int fd = j.Fd;
    j.Fd = -1;
    j.Busy = true;
    lock.unlock();
    struct stat whole {};
    const bool closed = Attempt(stop, [&] {
      try {
        if (!j.Made.empty()) WriteMade(j, fd);
      } catch (...) {
        OutDropFd(j.File, fd);
        throw;
      }
      whole = OutFinishFd(j.File, fd);
    });
    lock.lock();
    j.Busy = false;
    if (closed) {
      j.Whole = whole;
      j.Written = true;
    } else {
      Fail(j, stop, j.CloseMark);
    }
  } else {
    Drop(j, lock);
  }
  j.Finished = true;
  return true;
}

void Spool::WriteMade(Job& j, int fd) {
  WriteAll(fd, j.Made.data(), j.Made.size(), place_.ShownPrefix, j.Name);
  j.Made.clear();
}

void Spool::WriteChunk(Job& j, Chunk& c) {
  if (c.Parts.empty() && j.Made.empty()) return WriteAll(j.Fd, c.Bytes.data(), c.Used, place_.ShownPrefix, j.Name);
  // The bytes with the parts made between them, written a buffer's worth at a time.
  std::size_t at = 0;
  for (const Part& part : c.Parts) {
    j.Made.append(c.Bytes.data() + at, part.At - at);
    at = part.At;
    place_.Render(c.Unmade.data() + part.From, part.Size, part.Word, j.Made);
    if (j.Made.size() >= BufferBytes) WriteMade(j, j.Fd);
  }
  j.Made.append(c.Bytes.data() + at, c.Used - at);
  if (j.Made.size() >= BufferBytes) WriteMade(j, j.Fd);
}

void Spool::PlaceInOrder(std::unique_lock<std::mutex>& lock) {
  if (placing_) return;
  placing_ = true;
  while (!jobs_.empty() && jobs_.front()->Finished) {
    Job& j = *jobs_.front();
    if (j.Written && Goes(j.Seq)) {
      j.Busy = true;
      lock.unlock();
      RunStop stop;
      const bool placed = Attempt(stop, [&] {
        OutPlaceFinished(j.File);
        if (place_.Placed) place_.Placed(j.Name, j.Whole);
      });
      lock.lock();
      j.Busy = false;
      if (placed) {
        placedMark_ = j.CloseMark;
      } else {
        Fail(j, stop, j.CloseMark);
      }
    } else if (j.Written) {
      Drop(j, lock);
    }
    if (open_ == &j) open_ = nullptr;
    jobs_.pop_front();
    toFill_.notify_all();
  }
  placing_ = false;
}

Spool::Job* Spool::Untaken() {
  for (const std::unique_ptr<Job>& j : jobs_) {
    if (!j->Taken) return j.get();
  }
  return nullptr;
}

bool Spool::SettledNow() const {
  for (const std::unique_ptr<Job>& j : jobs_) {
    // The file still open counts once what it was handed is done.
    if (j.get() == open_ && j->Begun && !j->Busy && j->Chunks.empty()) continue;
    return false;
  }
  return true;
}

void Spool::Work() {
  std::string made;
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    Job* j = nullptr;
    toWrite_.wait(lock, [&] {
      j = Untaken();
      return j != nullptr || stopping_;
    });
    if (j == nullptr) return;
    j->Taken = true;
    // The bytes made of parts gather in this writer's own room, which goes from file to file.
    j->Made.swap(made);
    while (!Advance(*j, lock)) {
      toWrite_.wait(lock, [&] { return !j->Chunks.empty() || j->End != Job::Said::Open; });
    }
    made.swap(j->Made);
    made.clear();
    PlaceInOrder(lock);
  }
}

void Spool::Inline(Job& j) {
  std::unique_lock<std::mutex> lock(lock_);
  if (Advance(j, lock)) PlaceInOrder(lock);
}

void Spool::HandOver(TextOut& out) { static_cast<Spool*>(out.HandTo)->Hand(out); }

void Spool::Create(TextOut& out, std::uint32_t tag, const std::string& name) {
  Job* job = nullptr;
  {
    std::unique_lock<std::mutex> lock(lock_);
    if (failed_) throw failure_.Stop;
    if (threaded_ && jobs_.size() >= MostJobs) {
      pending_ = 0;
      toWrite_.notify_all();
      toFill_.wait(lock, [&] { return jobs_.size() < MostJobs; });
      if (failed_) throw failure_.Stop;
    }
    auto made = std::make_unique<Job>();
    made->Seq = nextSeq_++;
    made->Tag = tag;
    made->Name = name;
    made->OpenMark = MarkNow();
    made->Taken = !threaded_;
    job = made.get();
    jobs_.push_back(std::move(made));
    open_ = job;
  }
  out.Fd = -1;
  out.OwnsFd = false;
  out.IsOpen = true;
  out.Name = place_.ShownPrefix + name;
  out.Used = 0;
  out.Limit = BufferBytes;
  out.Utf8 = place_.Utf8;
  out.Utf8Chars = Cp437Utf8.data();
  out.Hand = HandOver;
  out.HandTo = this;
  out.List = nullptr;
  out.File = OutFile{};
  if (out.Buf.size() < BufferBytes) out.Buf.resize(BufferBytes);
  if (threaded_) return;
  Inline(*job);
  const std::lock_guard<std::mutex> lock(lock_);
  if (failed_) throw failure_.Stop;
}

void Spool::Hand(TextOut& out) {
  std::unique_lock<std::mutex> lock(lock_);
  if (failed_) throw failure_.Stop;
  if (open_ == nullptr) {
    out.Used = 0;
    return;
  }
  if (!threaded_) {
    // Written at once, from the stream's own buffer, which comes back.
    Chunk c;
    c.Used = out.Used;
    c.Mark = MarkNow();
    c.Bytes.swap(out.Buf);
    open_->Chunks.push_back(std::move(c));
    Advance(*open_, lock);
    out.Buf.swap(free_.back().Bytes);
    free_.pop_back();
    out.Used = 0;
    if (failed_) throw failure_.Stop;
    return;
  }
  if (free_.empty() && made_ < Buffers) {
    free_.emplace_back();
    free_.back().Bytes.resize(BufferBytes);
    ++made_;
  }
  if (free_.empty()) {
    // Every buffer waits to be written: the writers must be at it.
    pending_ = 0;
    toWrite_.notify_all();
    toFill_.wait(lock, [&] { return !free_.empty(); });
  }
  Chunk c = std::move(free_.back());
  free_.pop_back();
  c.Used = out.Used;
  c.Mark = MarkNow();
  c.Bytes.swap(out.Buf);
  // The parts go with the bytes they stand between; the chunk's empty room is the next's.
  c.Parts.swap(parts_.Parts);
  c.Unmade.swap(parts_.Unmade);
  out.Used = 0;
  open_->Chunks.push_back(std::move(c));
  if (++pending_ < PendingMost) return;
  pending_ = 0;
  lock.unlock();
  toWrite_.notify_all();
}

void Spool::Defer(TextOut& out, const unsigned char* bytes, std::size_t n, std::uint32_t word) {
  // A chunk takes about a buffer's worth: what the stream holds and the parts together.
  if (out.Used + parts_.Unmade.size() + n > BufferBytes && (out.Used > 0 || !parts_.Parts.empty())) Hand(out);
  parts_.Parts.push_back(Part{out.Used, parts_.Unmade.size(), n, word});
  parts_.Unmade.insert(parts_.Unmade.end(), bytes, bytes + n);
}

void Spool::Close(TextOut& out) {
  if (!out.IsOpen) return;
  if (out.Used > 0 || !parts_.Parts.empty()) Hand(out);
  out.IsOpen = false;
  Job* j = nullptr;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    j = open_;
    if (j == nullptr) return;
    j->End = Job::Said::Closed;
    j->CloseMark = MarkNow();
    open_ = nullptr;
  }
  if (!threaded_) Inline(*j);
}

void Spool::Discard(TextOut& out) {
  if (!out.IsOpen) return;
  out.IsOpen = false;
  out.Used = 0;
  parts_.Parts.clear();
  parts_.Unmade.clear();
  Job* j = nullptr;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    j = open_;
    if (j == nullptr) return;
    j->End = Job::Said::Discarded;
    open_ = nullptr;
  }
  if (!threaded_) {
    Inline(*j);
    return;
  }
  toWrite_.notify_all();
}

bool Spool::TakeBack(TextOut& out, int& fd, OutFile& file) {
  if (!out.IsOpen) return false;
  try {
    if (out.Used > 0 || !parts_.Parts.empty()) Hand(out);
  } catch (const RunStop&) {
    // The spool's own failure, which its settle gives.
  }
  out.IsOpen = false;
  out.Used = 0;
  SpoolFailure failure;
  if (!Settle(failure)) return false;
  Job* j = nullptr;
  bool taken = false;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    // Settled: every file before the open one is in place, and the open one is all written.
    j = open_;
    open_ = nullptr;
    if (j == nullptr) return false;
    if (j->Fd >= 0 && j->Made.empty()) {
      fd = j->Fd;
      j->Fd = -1;
      file = std::move(j->File);
      j->File = OutFile{};
      taken = true;
    }
    // What is left of the job is nothing: it is finished with as a file given up.
    j->End = Job::Said::Discarded;
  }
  if (threaded_) {
    toWrite_.notify_all();
  } else {
    Inline(*j);
  }
  return taken;
}

bool Spool::Settle(SpoolFailure& failure) {
  std::unique_lock<std::mutex> lock(lock_);
  if (threaded_) {
    pending_ = 0;
    toWrite_.notify_all();
    toFill_.wait(lock, [&] { return SettledNow(); });
  }
  if (!failed_) return true;
  failure = failure_;
  return false;
}

std::size_t Spool::PlacedMark() {
  const std::lock_guard<std::mutex> lock(lock_);
  return placedMark_;
}

void Spool::Stop() {
  {
    std::unique_lock<std::mutex> lock(lock_);
    // A file begun and never closed is not whole.
    if (open_ != nullptr) {
      open_->End = Job::Said::Discarded;
      open_ = nullptr;
    }
    stopping_ = true;
    if (!threaded_) {
      for (const std::unique_ptr<Job>& j : jobs_) {
        if (!j->Finished) Advance(*j, lock);
      }
      PlaceInOrder(lock);
    }
  }
  toWrite_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  threaded_ = false;
  // Whatever is left (nothing, once the writers have ended) is not whole.
  std::unique_lock<std::mutex> lock(lock_);
  while (!jobs_.empty()) {
    Drop(*jobs_.front(), lock);
    jobs_.pop_front();
  }
}

}  // namespace kivra
