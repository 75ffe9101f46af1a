#include "writers/site/spool.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "io/threads.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// A stream's buffer, and how many go round: the pass may be this far ahead of the disk.
constexpr std::size_t BufferBytes = 64u * 1024;
constexpr std::size_t Buffers = 32;
constexpr std::size_t PendingMost = 4;

}  // namespace

SiteSpool::~SiteSpool() { Stop(); }

// The file being written is given up: its name keeps what it held.
void SiteSpool::DropFile() {
  if (fd_ >= 0) OutDropFd(file_, fd_);
  fd_ = -1;
}

void SiteSpool::Fail(const RunStop& stop) {
  DropFile();
  const std::lock_guard<std::mutex> lock(lock_);
  if (!failed_) {
    failure_ = stop;
    failed_ = true;
    failedPage_ = filePage_;
  }
}

// Memory ran out: the failure made at the start is the spool's, without a byte more.
void SiteSpool::FailForMemory() {
  DropFile();
  const std::lock_guard<std::mutex> lock(lock_);
  if (!failed_) {
    failed_ = true;
    failure_ = std::move(memoryStop_);
    failedPage_ = filePage_;
  }
}

void SiteSpool::WriteAll(const char* data, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd_, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw IoFailure(errno, "write", ShownSiteName(*dir_, fileName_));
    }
    done += static_cast<std::size_t>(w);
  }
}

// One message, on the thread.
void SiteSpool::Take(Message& m) {
  bool failed = false;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    failed = failed_;
  }
  try {
    switch (m.What) {
      case Message::Opens:
        filePage_ = m.Page;
        fileName_ = m.Name;
        if (!failed) fd_ = OutCreateFdAt(dir_->Fd, fileName_, ShownSiteName(*dir_, fileName_), file_);
        break;
      case Message::Holds:
        if (!failed && fd_ >= 0) WriteAll(m.Bytes.data(), m.Used);
        break;
      case Message::Closes:
        if (fd_ >= 0) {
          const int fd = fd_;
          fd_ = -1;
          // The page as it took its name is what the site's list records.
          NoteSiteFile(*dir_, fileName_, OutCommitFd(file_, fd));
        }
        break;
      case Message::Discards:
        DropFile();
        break;
      case Message::Settles:
      case Message::Stops:
        break;
    }
  } catch (const RunStop& stop) {
    try {
      Fail(stop);
    } catch (const std::bad_alloc&) {
      FailForMemory();
    }
  } catch (const std::bad_alloc&) {
    FailForMemory();
  }
}

void SiteSpool::Work() {
  for (;;) {
    Message m;
    {
      std::unique_lock<std::mutex> lock(lock_);
      toWrite_.wait(lock, [this] { return !queue_.empty(); });
      m = std::move(queue_.front());
      queue_.pop_front();
    }
    if (m.What == Message::Stops) {
      // A file begun and never closed is not whole.
      DropFile();
      return;
    }
    Take(m);
    {
      const std::lock_guard<std::mutex> lock(lock_);
      if (m.What == Message::Holds) {
        // A buffer that can't be kept goes; another is made in its place.
        try {
          free_.push_back(std::move(m.Bytes));
        } catch (const std::bad_alloc&) {
          --made_;
        }
      }
      if (m.What == Message::Settles) ++settled_;
    }
    if (m.What == Message::Holds || m.What == Message::Settles) toFill_.notify_one();
  }
}

// A message for the thread. Opening and closing a file wait for the data that follows them;
// the others wake the thread.
void SiteSpool::Push(Message m) {
  if (!threaded_) {
    Take(m);
    return;
  }
  const bool wake = m.What != Message::Opens && m.What != Message::Closes;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    queue_.push_back(std::move(m));
    if (wake) pending_ = 0;
  }
  if (wake) toWrite_.notify_one();
}

void SiteSpool::HandOver(TextOut& out) { static_cast<SiteSpool*>(out.HandTo)->Hand(out); }

// The stream's held text goes to the thread, its buffer swapped for a free one. A failure of
// the thread stops the pass here.
void SiteSpool::Hand(TextOut& out) {
  std::unique_lock<std::mutex> lock(lock_);
  if (failed_) throw failure_;
  if (!threaded_) {
    lock.unlock();
    Message m;
    m.What = Message::Holds;
    m.Used = out.Used;
    m.Bytes.swap(out.Buf);
    Take(m);
    m.Bytes.swap(out.Buf);
    out.Used = 0;
    lock.lock();
    if (failed_) throw failure_;
    return;
  }
  if (free_.empty() && made_ < Buffers) {
    free_.emplace_back(BufferBytes);
    ++made_;
  }
  if (free_.empty()) {
    // Every buffer waits to be written: the thread must be at it.
    pending_ = 0;
    toWrite_.notify_one();
    toFill_.wait(lock, [this] { return !free_.empty(); });
  }
  Message m;
  m.What = Message::Holds;
  m.Used = out.Used;
  m.Bytes = std::move(free_.back());
  free_.pop_back();
  if (m.Bytes.size() < BufferBytes) m.Bytes.resize(BufferBytes);
  m.Bytes.swap(out.Buf);
  out.Used = 0;
  queue_.push_back(std::move(m));
  if (++pending_ < PendingMost) return;
  pending_ = 0;
  lock.unlock();
  toWrite_.notify_one();
}

void SiteSpool::Start(SiteDir& dir) {
  Stop();
  dir_ = &dir;
  queue_.clear();
  free_.clear();
  // The buffers are made as the pass needs them: a small site needs a few.
  made_ = 0;
  settles_ = 0;
  settled_ = 0;
  pending_ = 0;
  failed_ = false;
  failure_ = RunStop{};
  failedPage_ = 0;
  fd_ = -1;
  fileName_.clear();
  filePage_ = 0;
  memoryStop_ = IoFailure(ENOMEM, "allocate", "memory");
  threaded_ = StartThread(writer_, [this] { Work(); });
}

void SiteSpool::Create(TextOut& out, std::uint32_t page, const std::string& name) {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    if (failed_) throw failure_;
  }
  Message m;
  m.What = Message::Opens;
  m.Page = page;
  m.Name = name;
  Push(std::move(m));
  out.Fd = -1;
  out.OwnsFd = false;
  out.IsOpen = true;
  out.Name = ShownSiteName(*dir_, name);
  out.Used = 0;
  out.Limit = BufferBytes;
  out.Utf8 = false;
  out.Hand = HandOver;
  out.HandTo = this;
  out.List = nullptr;
  if (out.Buf.size() < BufferBytes) out.Buf.resize(BufferBytes);
}

void SiteSpool::Close(TextOut& out) {
  if (!out.IsOpen) return;
  if (out.Used > 0) Hand(out);
  out.IsOpen = false;
  Message m;
  m.What = Message::Closes;
  Push(std::move(m));
}

void SiteSpool::Discard(TextOut& out) {
  if (!out.IsOpen) return;
  out.IsOpen = false;
  out.Used = 0;
  Message m;
  m.What = Message::Discards;
  Push(std::move(m));
}

bool SiteSpool::Settle(RunStop& stop, std::uint32_t& page) {
  if (!threaded_) {
    const std::lock_guard<std::mutex> lock(lock_);
    if (!failed_) return true;
    stop = failure_;
    page = failedPage_;
    return false;
  }
  std::unique_lock<std::mutex> lock(lock_);
  const std::uint64_t mine = ++settles_;
  Message m;
  m.What = Message::Settles;
  queue_.push_back(std::move(m));
  toWrite_.notify_one();
  toFill_.wait(lock, [this, mine] { return settled_ >= mine; });
  if (!failed_) return true;
  stop = failure_;
  page = failedPage_;
  return false;
}

void SiteSpool::Stop() {
  if (!threaded_) {
    DropFile();
    return;
  }
  Message m;
  m.What = Message::Stops;
  Push(std::move(m));
  writer_.join();
  threaded_ = false;
}

}  // namespace kivra
