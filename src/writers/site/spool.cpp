#include "writers/site/spool.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "io/threads.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// A stream's buffer, and how many go round: the pass may be this far ahead of the disk.
constexpr std::size_t BufferBytes = 64u * 1024;
constexpr std::size_t Buffers = 32;

struct Message {
  enum Kind : std::uint8_t { Open, Data, Close, Discard, Settle, Stop };
  Kind What = Data;
  std::uint32_t Page = 0;
  std::string Name;
  std::vector<char> Bytes;
  std::size_t Used = 0;
};

std::mutex Lock;
// The thread waits for messages, the pass for a free buffer or a settle done.
std::condition_variable ToWrite;
std::condition_variable ToFill;
// Guarded by Lock.
std::deque<Message> Queue;
std::vector<std::vector<char>> Free;
std::size_t Made = 0;  // buffers made so far, no more than Buffers
std::uint64_t Settles = 0;   // Settle messages handed over
std::uint64_t Settled = 0;   // and done
// Data handed over since the thread was last woken: it is woken for every few, so that the
// pass does not pay a wake-up for each buffer and each page.
std::size_t Pending = 0;
constexpr std::size_t PendingMost = 4;
bool Failed = false;
RunStop Failure;
std::uint32_t FailedPage = 0;
std::thread Writer;
// The files are written on the thread; without one (none could be started, or the run has
// none), on the pass's own, as they are handed over.
bool Threaded = false;

// The site directory the files go into.
SiteDir* Dir = nullptr;
// The thread's file, under its temporary name until it is whole.
int Fd = -1;
OutFile File;
std::string FileName;
std::uint32_t FilePage = 0;

// The file being written is given up: its name keeps what it held.
void DropFile() {
  if (Fd >= 0) OutDropFd(File, Fd);
  Fd = -1;
}

void Fail(const RunStop& stop) {
  DropFile();
  const std::lock_guard<std::mutex> lock(Lock);
  if (!Failed) {
    Failed = true;
    Failure = stop;
    FailedPage = FilePage;
  }
}

void WriteAll(const char* data, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(Fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw IoFailure(errno, "write", ShownSiteName(*Dir, FileName));
    }
    done += static_cast<std::size_t>(w);
  }
}

// One message, on the thread.
void Take(Message& m) {
  bool failed = false;
  {
    const std::lock_guard<std::mutex> lock(Lock);
    failed = Failed;
  }
  try {
    switch (m.What) {
      case Message::Open:
        FileName = m.Name;
        FilePage = m.Page;
        if (!failed) Fd = OutCreateFdAt(Dir->Fd, FileName, ShownSiteName(*Dir, FileName), File);
        break;
      case Message::Data:
        if (!failed && Fd >= 0) WriteAll(m.Bytes.data(), m.Used);
        break;
      case Message::Close:
        if (Fd >= 0) {
          const int fd = Fd;
          Fd = -1;
          // The page as it took its name is what the site's list records.
          NoteSiteFile(*Dir, FileName, OutCommitFd(File, fd));
        }
        break;
      case Message::Discard:
        DropFile();
        break;
      case Message::Settle:
      case Message::Stop:
        break;
    }
  } catch (const RunStop& stop) {
    Fail(stop);
  } catch (const std::bad_alloc&) {
    Fail(IoFailure(ENOMEM, "allocate", "memory"));
  }
}

void Work() {
  for (;;) {
    Message m;
    {
      std::unique_lock<std::mutex> lock(Lock);
      ToWrite.wait(lock, [] { return !Queue.empty(); });
      m = std::move(Queue.front());
      Queue.pop_front();
    }
    if (m.What == Message::Stop) {
      // A file begun and never closed is not whole.
      DropFile();
      return;
    }
    Take(m);
    {
      const std::lock_guard<std::mutex> lock(Lock);
      if (m.What == Message::Data) {
        m.Bytes.resize(BufferBytes);
        Free.push_back(std::move(m.Bytes));
      }
      if (m.What == Message::Settle) ++Settled;
    }
    if (m.What == Message::Data || m.What == Message::Settle) ToFill.notify_one();
  }
}

// A message for the thread. Opening and closing a file wait for the data that follows them;
// the others wake the thread.
void Push(Message m) {
  if (!Threaded) {
    Take(m);
    return;
  }
  const bool wake = m.What != Message::Open && m.What != Message::Close;
  {
    const std::lock_guard<std::mutex> lock(Lock);
    Queue.push_back(std::move(m));
    if (wake) Pending = 0;
  }
  if (wake) ToWrite.notify_one();
}

// The stream's held text goes to the thread, its buffer swapped for a free one. A failure of
// the thread stops the pass here.
void Hand(TextOut& out) {
  std::unique_lock<std::mutex> lock(Lock);
  if (Failed) throw Failure;
  if (!Threaded) {
    lock.unlock();
    Message m;
    m.What = Message::Data;
    m.Used = out.Used;
    m.Bytes.swap(out.Buf);
    Take(m);
    m.Bytes.swap(out.Buf);
    out.Used = 0;
    lock.lock();
    if (Failed) throw Failure;
    return;
  }
  if (Free.empty() && Made < Buffers) {
    Free.emplace_back(BufferBytes);
    ++Made;
  }
  if (Free.empty()) {
    // Every buffer waits to be written: the thread must be at it.
    Pending = 0;
    ToWrite.notify_one();
    ToFill.wait(lock, [] { return !Free.empty(); });
  }
  Message m;
  m.What = Message::Data;
  m.Used = out.Used;
  m.Bytes = std::move(Free.back());
  Free.pop_back();
  m.Bytes.swap(out.Buf);
  out.Used = 0;
  Queue.push_back(std::move(m));
  if (++Pending < PendingMost) return;
  Pending = 0;
  lock.unlock();
  ToWrite.notify_one();
}

}  // namespace

void StartSpool(SiteDir& dir) {
  Dir = &dir;
  // The buffers are made as the pass needs them: a small site needs a few.
  Made = 0;
  Threaded = StartThread(Writer, Work);
}

void SpoolCreate(TextOut& out, std::uint32_t page, const std::string& name) {
  {
    const std::lock_guard<std::mutex> lock(Lock);
    if (Failed) throw Failure;
  }
  Message m;
  m.What = Message::Open;
  m.Page = page;
  m.Name = name;
  Push(std::move(m));
  out.Fd = -1;
  out.OwnsFd = false;
  out.IsOpen = true;
  out.Name = ShownSiteName(*Dir, name);
  out.Used = 0;
  out.Limit = BufferBytes;
  out.Utf8 = false;
  out.Hand = Hand;
  out.List = nullptr;
  if (out.Buf.size() < BufferBytes) out.Buf.resize(BufferBytes);
}

void SpoolClose(TextOut& out) {
  if (!out.IsOpen) return;
  if (out.Used > 0) Hand(out);
  out.IsOpen = false;
  Message m;
  m.What = Message::Close;
  Push(std::move(m));
}

void SpoolDiscard(TextOut& out) {
  if (!out.IsOpen) return;
  out.IsOpen = false;
  out.Used = 0;
  Message m;
  m.What = Message::Discard;
  Push(std::move(m));
}

bool SpoolSettle(RunStop& stop, std::uint32_t& page) {
  if (!Threaded) {
    const std::lock_guard<std::mutex> lock(Lock);
    if (!Failed) return true;
    stop = Failure;
    page = FailedPage;
    return false;
  }
  std::uint64_t mine = 0;
  {
    std::unique_lock<std::mutex> lock(Lock);
    mine = ++Settles;
    Message m;
    m.What = Message::Settle;
    Queue.push_back(std::move(m));
    ToWrite.notify_one();
    ToFill.wait(lock, [mine] { return Settled >= mine; });
    if (!Failed) return true;
    stop = Failure;
    page = FailedPage;
  }
  return false;
}

void StopSpool() {
  if (!Threaded) {
    DropFile();
    return;
  }
  Message m;
  m.What = Message::Stop;
  Push(std::move(m));
  Writer.join();
  Threaded = false;
}

void ResetSpool() {
  StopSpool();
  Queue.clear();
  Free.clear();
  Made = 0;
  Settles = 0;
  Settled = 0;
  Pending = 0;
  Failed = false;
  Failure = RunStop{};
  FailedPage = 0;
  Fd = -1;
  FileName.clear();
  FilePage = 0;
}

}  // namespace kivra
