// The spool, in-process, with no writer, one and three: files of every size take their names
// in the order they were begun, with their bytes and the parts a writer makes put where they
// were handed over; a file refused stops the pass at a later hand-over, leaves its name and
// every later one as they were, and tells its tag; a file given up or left open is not made.
// No temporary file stays.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/spool.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

class SpoolTest : public testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    dirFd_ = ::open(dir_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd_, 0);
  }
  void TearDown() override {
    spool_.Stop();
    if (dirFd_ >= 0) ::close(dirFd_);
  }
  // Starts the spool with the test's writers; each file placed is noted in placed_.
  void Start(SpoolRender render = nullptr) {
    SpoolPlace place;
    place.Dir = dirFd_;
    place.ShownPrefix = "OUT/";
    place.Placed = [this](const std::string& name, const struct stat&) { placed_.push_back(name); };
    place.Render = render;
    spool_.Start(std::move(place), GetParam());
  }
  std::string File(const std::string& name) const { return ReadFileBytes(dir_.Path() + "/" + name); }
  bool Exists(const std::string& name) const {
    struct stat st {};
    return ::lstat((dir_.Path() + "/" + name).c_str(), &st) == 0;
  }
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.Path().c_str());
    while (const dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
      const std::string name = e->d_name;
      if (name.rfind(".kivra-", 0) == 0) names.push_back(name);
    }
    if (d != nullptr) ::closedir(d);
    return names;
  }

  ScratchDir dir_;
  int dirFd_ = -1;
  Spool spool_;
  std::vector<std::string> placed_;
};

// Bytes that tell where in which file they stand.
std::string BytesOf(std::size_t file, std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  for (std::size_t k = 0; k < size; ++k) bytes.push_back(static_cast<char>('a' + (file * 7 + k * 13) % 26));
  return bytes;
}

TEST_P(SpoolTest, FilesTakeTheirNamesInOrderWithTheirBytes) {
  Start();
  const std::vector<std::size_t> sizes = {0, 1, 100, Spool::BufferBytes - 1, Spool::BufferBytes, Spool::BufferBytes + 1,
                                          5 * Spool::BufferBytes + 17, 3};
  std::vector<std::string> names;
  TextOut out;
  for (std::size_t round = 0; round < 12; ++round) {
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      const std::size_t file = round * sizes.size() + k;
      names.push_back("F" + std::to_string(file) + ".TXT");
      spool_.Create(out, static_cast<std::uint32_t>(file), names.back());
      // In pieces of odd sizes, as a pass writes.
      const std::string bytes = BytesOf(file, sizes[k]);
      for (std::size_t at = 0; at < bytes.size(); at += 777) OutWrite(out, std::string_view(bytes).substr(at, 777));
      spool_.Close(out);
    }
  }
  SpoolFailure failure;
  ASSERT_TRUE(spool_.Settle(failure)) << failure.Stop.Location;
  spool_.Stop();
  EXPECT_EQ(placed_, names);
  for (std::size_t file = 0; file < names.size(); ++file) {
    EXPECT_TRUE(File(names[file]) == BytesOf(file, sizes[file % sizes.size()])) << names[file];
  }
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

TEST_P(SpoolTest, ARefusedFileStopsThePassAndLeavesLaterNamesAsTheyWere) {
  ASSERT_EQ(::mkdirat(dirFd_, "F2.TXT", 0777), 0);  // a directory takes the third name
  WriteFileBytes(dir_.Path() + "/F3.TXT", "earlier\r\n");
  Start();
  TextOut out;
  RunStop stop;
  bool stopped = false;
  std::size_t begun = 0;
  try {
    for (std::size_t file = 0; file < 200; ++file) {
      spool_.Create(out, static_cast<std::uint32_t>(100 + file), "F" + std::to_string(file) + ".TXT");
      ++begun;
      OutWrite(out, BytesOf(file, 3 * Spool::BufferBytes));
      spool_.Close(out);
    }
  } catch (const RunStop& s) {
    stop = s;
    stopped = true;
    spool_.Discard(out);
  }
  SpoolFailure failure;
  EXPECT_FALSE(spool_.Settle(failure));
  spool_.Stop();
  EXPECT_TRUE(stopped) << "the pass was not stopped";
  EXPECT_LT(begun, 200u);
  EXPECT_EQ(failure.Tag, 102u);
  EXPECT_EQ(failure.Stop.What, RunStop::IoFailure);
  EXPECT_NE(failure.Stop.Location.find("OUT/F2.TXT"), std::string::npos) << failure.Stop.Location;
  EXPECT_EQ(stop.Location, failure.Stop.Location);
  EXPECT_EQ(placed_, (std::vector<std::string>{"F0.TXT", "F1.TXT"}));
  EXPECT_EQ(File("F3.TXT"), "earlier\r\n");
  for (std::size_t file = 4; file < 200; ++file) EXPECT_FALSE(Exists("F" + std::to_string(file) + ".TXT")) << file;
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

TEST_P(SpoolTest, AFileGivenUpOrLeftOpenIsNotMade) {
  WriteFileBytes(dir_.Path() + "/B.TXT", "earlier");
  Start();
  TextOut out;
  spool_.Create(out, 0, "A.TXT");
  OutWrite(out, "first");
  spool_.Close(out);
  spool_.Create(out, 1, "B.TXT");
  OutWrite(out, BytesOf(1, 2 * Spool::BufferBytes));
  spool_.Discard(out);
  spool_.Create(out, 2, "C.TXT");
  OutWrite(out, "third");
  spool_.Close(out);
  spool_.Create(out, 3, "D.TXT");
  OutWrite(out, BytesOf(3, Spool::BufferBytes + 5));
  spool_.Stop();
  EXPECT_EQ(placed_, (std::vector<std::string>{"A.TXT", "C.TXT"}));
  EXPECT_EQ(File("A.TXT"), "first");
  EXPECT_EQ(File("B.TXT"), "earlier");
  EXPECT_EQ(File("C.TXT"), "third");
  EXPECT_FALSE(Exists("D.TXT"));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// A stopped pass takes its open file back: it stands under its temporary name with all it was
// handed, the files before it in place, and takes its name when its own stream closes it.
TEST_P(SpoolTest, TheOpenFileComesBackWhole) {
  Start();
  TextOut out;
  spool_.Create(out, 0, "A.TXT");
  OutWrite(out, "first");
  spool_.Close(out);
  spool_.Create(out, 1, "B.TXT");
  const std::string begun = BytesOf(1, 3 * Spool::BufferBytes + 11);
  OutWrite(out, begun);
  int fd = -1;
  OutFile file;
  ASSERT_TRUE(spool_.TakeBack(out, fd, file));
  SpoolFailure failure;
  EXPECT_TRUE(spool_.Settle(failure));
  spool_.Stop();
  EXPECT_EQ(placed_, std::vector<std::string>{"A.TXT"});
  EXPECT_FALSE(Exists("B.TXT"));
  TextOut back;
  OutAdoptFd(back, fd, std::move(file), "OUT/B.TXT", 4096, nullptr, "B.TXT");
  OutWrite(back, "and the rest");
  OutClose(back);
  EXPECT_EQ(File("A.TXT"), "first");
  EXPECT_TRUE(File("B.TXT") == begun + "and the rest");
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// The parts a writer makes: the bytes in capitals, as many times as the word says.
void Capitals(const unsigned char* bytes, std::size_t n, std::uint32_t word, std::string& out) {
  for (std::uint32_t k = 0; k < word; ++k) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(bytes[i] - 'a' + 'A'));
  }
}

TEST_P(SpoolTest, PartsMadeByAWriterStandWhereTheyWereHandedOver) {
  Start(Capitals);
  TextOut out;
  std::string expected;
  spool_.Create(out, 0, "P.TXT");
  for (std::uint32_t k = 0; k < 3000; ++k) {
    const std::string plain = BytesOf(k, k % 50);
    OutWrite(out, plain);
    expected += plain;
    const std::string part = BytesOf(k + 1, k % 70);
    if (spool_.Defers()) {
      spool_.Defer(out, reinterpret_cast<const unsigned char*>(part.data()), part.size(), k % 3);
    } else {
      std::string made;
      Capitals(reinterpret_cast<const unsigned char*>(part.data()), part.size(), k % 3, made);
      OutWrite(out, made);
    }
    Capitals(reinterpret_cast<const unsigned char*>(part.data()), part.size(), k % 3, expected);
  }
  spool_.Close(out);
  SpoolFailure failure;
  ASSERT_TRUE(spool_.Settle(failure)) << failure.Stop.Location;
  spool_.Stop();
  EXPECT_EQ(spool_.Defers(), false) << "a stopped spool defers nothing";
  EXPECT_TRUE(File("P.TXT") == expected);
}

INSTANTIATE_TEST_SUITE_P(Writers, SpoolTest, testing::Values(0u, 1u, 3u),
                         [](const testing::TestParamInfo<unsigned>& p) { return std::to_string(p.param); });

}  // namespace
}  // namespace kivra
