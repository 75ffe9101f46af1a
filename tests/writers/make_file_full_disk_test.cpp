// The make file on a full disk. Through the binary the report, which comes first and is
// always larger, outgrows any file-size limit before the make file can; in-process the
// limit is set right before the make file is written.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

#include "driver/run_end.h"
#include "driver/startup.h"
#include "index/guide_index.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "test_kit.h"
#include "writers/sources/make_file.h"

namespace kivra {
namespace {

// A file-size limit for this process while the object lives; SIGXFSZ is ignored meanwhile,
// so a write beyond the limit fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = SIG_DFL;
};

TEST(MakeFileWriter, FullDiskStopsTheRunNamingTheMakeFile) {
  testkit::ScratchDir scratch;
  ResetRun();
  BaseName = "HELP";
  const std::uint32_t files = 5;
  RunStop stop;
  bool stopped = false;
  {
    const FileSizeLimit limit(50);
    try {
      WriteMakeFile(OutPlace{}, files);
    } catch (const RunStop& s) {
      stop = s;
      stopped = true;
    }
  }
  DiscardOpenOuts();
  ResetRun();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stop.What, RunStop::IoFailure);
  EXPECT_EQ(stop.Number, 101);
  EXPECT_EQ(stop.Location, "write HELP.MAK (File too large)");
  // The make file that did not fit is not made: no cut file, and no temporary one.
  EXPECT_EQ(scratch.Contents(), testkit::Files{});
}

}  // namespace
}  // namespace kivra
