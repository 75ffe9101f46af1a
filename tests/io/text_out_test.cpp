// The output streams as values, in-process: a stream that goes while it is open (a writer's
// local that a stop unwound) gives its file up and leaves the table of open streams, so that
// the end of the run neither puts a half-written file in place nor reaches a stream that is
// gone; and a run's place (OutPlace) makes its files in its own directory, in its form, shows
// their names after its prefix, and closes the directory when it goes.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "io/stop.h"
#include "io/text_out.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// Runs fn; the location of the stop it throws, or "" when it throws none.
template <typename Fn>
std::string StopLocation(Fn&& fn) {
  try {
    fn();
  } catch (const RunStop& stop) {
    return stop.Location;
  }
  return {};
}

// A stream that goes unclosed, at each point of its life: the name keeps what it held (or stays
// missing), no temporary file stays, and the streams still open are those of the run alone.
TEST(TextOut, AStreamThatGoesWhileOpenGivesUpItsFile) {
  struct Case {
    const char* what;
    bool earlier;      // the name holds a file before the stream is made
    bool writeMore;    // more than the buffer holds was written (some of it is in the file)
  };
  const Case cases[] = {
      {.what = "a new name, the text held", .earlier = false, .writeMore = false},
      {.what = "a new name, part of the text written", .earlier = false, .writeMore = true},
      {.what = "an earlier file, the text held", .earlier = true, .writeMore = false},
      {.what = "an earlier file, part of the text written", .earlier = true, .writeMore = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.earlier) dir.Put("HELP.LCF", "earlier\r\n");
    TextOut kept;
    const OutPlace here;
    OutCreate(kept, here, "KEPT.TXT", 64);
    OutWrite(kept, "kept");
    {
      TextOut gone;
      OutCreate(gone, here, "HELP.LCF", 16);
      OutWrite(gone, c.writeMore ? std::string(100, 'x') : std::string("held"));
    }
    // The end of a stopped run closes what is still open into its name: only the stream that
    // still exists.
    CloseOpenOuts();
    Files expected{{"KEPT.TXT", "kept"}};
    if (c.earlier) expected["HELP.LCF"] = "earlier\r\n";
    EXPECT_EQ(dir.Contents(), expected);
  }
}

// The place of a run: the current directory and bytes as they are, or a folder of the run's
// own in UTF-8 whose names failures show after its prefix; the folder closes with the place.
TEST(TextOut, APlaceMakesItsFilesInItsFolderAndForm) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir("out", 0777), 0);
  ASSERT_EQ(::mkdir("out/TAKEN", 0777), 0);
  int fd = -1;
  {
    OutPlace place;
    place.Dir = ::open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(place.Dir, 0);
    fd = place.Dir;
    place.ShownPrefix = "out/";
    place.Utf8 = true;
    TextOut out;
    OutCreate(out, place, "A.TXT", 64);
    OutLine(out, "\xC4\xB3");
    OutClose(out);
    const OutPlace here;
    OutCreate(out, here, "B.TXT", 64);
    OutLine(out, "\xC4\xB3");
    OutClose(out);
    // A directory under the name is refused, and the failure names it as the place shows it.
    TextOut taken;
    EXPECT_EQ(StopLocation([&] { OutCreate(taken, place, "TAKEN", 64); }), "create out/TAKEN (Is a directory)");
  }
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(fixture::ReadFileBytes(dir.PathOf("out/A.TXT")), "\xE2\x94\x80\xE2\x94\x82\n");
  EXPECT_EQ(fixture::ReadFileBytes(dir.PathOf("B.TXT")), "\xC4\xB3\r\n");
}

}  // namespace
}  // namespace kivra
