#include "assembler/files_ahead.h"

#include <algorithm>

#include "io/threads.h"

namespace kivra {

namespace {

// The thread that writes the database does about a third of a build's work: three threads
// coding ahead keep it busy.
constexpr unsigned MostThreads = 3;
// The bytes of source files read ahead of the one whose turn it is, at most (but one file,
// whatever its size).
constexpr std::uint64_t AheadBudget = 32u << 20;

// The threads that code ahead: one core of the run's (RunJobs: KIVRA_JOBS counts it too) is the
// writing thread's.
unsigned CodingThreads() { return std::min(RunJobs() - 1, MostThreads); }

}  // namespace

FilesAhead::FilesAhead(const SourceFiles& files, TextEncoding encoding) : files_(files), encoding_(encoding) {
  const unsigned threads = files.Count() > 1 ? CodingThreads() : 0;
  // Each thread has a file to code while the writing thread takes one, and one more waits.
  const std::size_t slots = threads == 0 ? 1 : 2 * static_cast<std::size_t>(threads) + 1;
  for (std::size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<CodedFile>());
  ready_.assign(slots, 0);
  for (unsigned i = 0; i < threads; ++i) {
    std::thread t;
    if (!StartThread(t, [this] { Work(); })) break;
    threads_.push_back(std::move(t));
  }
}

FilesAhead::~FilesAhead() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  freed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool FilesAhead::MayTakeUp() const {
  if (stop_ || next_ > files_.Count()) return true;
  // File k goes into the slot of file k - slots, once that one is done with; and a file is read
  // ahead only within the budget, unless it is the next to take its turn.
  if (next_ > done_ + slots_.size()) return false;
  return next_ == done_ + 1 || ahead_ + files_.Sizes[next_ - 1] <= AheadBudget;
}

void FilesAhead::Work() {
  for (;;) {
    std::uint32_t k = 0;
    bool more = false;
    {
      std::unique_lock<std::mutex> hold(lock_);
      freed_.wait(hold, [&] { return MayTakeUp(); });
      if (stop_ || next_ > files_.Count()) return;
      k = next_++;
      ahead_ += files_.Sizes[k - 1];
      more = next_ <= files_.Count() && MayTakeUp();
    }
    // Another thread may take up the next file at once.
    if (more) freed_.notify_one();
    CodeSourceFile(SlotOf(k), k, files_, encoding_);
    bool waiting = false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ready_[(k - 1) % slots_.size()] = k;
      waiting = waiting_ == k;
    }
    if (waiting) coded_.notify_one();
  }
}

CodedFile& FilesAhead::Take(std::uint32_t k) {
  if (threads_.empty()) {
    CodedFile& f = *slots_.front();
    CodeSourceFile(f, k, files_, encoding_);
    return f;
  }
  std::unique_lock<std::mutex> hold(lock_);
  if (done_ < k - 1) {
    for (std::uint32_t d = done_ + 1; d < k; ++d) ahead_ -= files_.Sizes[d - 1];
    done_ = k - 1;
    // A slot is free: a thread takes up the next file (and wakes another if more may be).
    freed_.notify_one();
  }
  if (ready_[(k - 1) % slots_.size()] != k) {
    waiting_ = k;
    coded_.wait(hold, [&] { return ready_[(k - 1) % slots_.size()] == k; });
    waiting_ = 0;
  }
  return SlotOf(k);
}

}  // namespace kivra
