// Long texts go from the decoder straight into the source file's buffer while the longest
// line would still fit there, and through a line of their own when the buffer is nearly
// full. A source file that fills that buffer many times over, with lines (and see-also
// texts) of every length from 0 to 140 characters standing at its end, must come out byte
// for byte either way.
#include <gtest/gtest.h>

#include <string>

#include "ngbuilder.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra::fixture {
namespace {

using testkit::Letters;

struct Line {
  std::string coded;
  std::string text;
};

// Line i of a long text: mostly a run of 1 to 139 blanks and a letter (three coded bytes
// for up to 140 characters, so that a small body makes a large file), now and then plain
// letters of any length up to 140, or letters around a run.
Line LineNumber(std::size_t i) {
  if (i % 8 == 0) {
    const std::size_t n = (i / 8 * 7) % 141;
    return {Letters(n), Letters(n)};
  }
  if (i % 8 == 3) {
    const std::size_t blanks = 1 + i % 60;
    const std::size_t tail = (i * 11) % 60;
    return {"ab\xFF" + std::string(1, static_cast<char>(blanks)) + Letters(tail),
            "ab" + std::string(blanks, ' ') + Letters(tail)};
  }
  const std::size_t blanks = 1 + (i * 13) % 139;
  return {"\xFF" + std::string(1, static_cast<char>(blanks)) + "y", std::string(blanks, ' ') + "y"};
}

TEST(LongTextOutput, LinesOfEveryLengthAcrossTheBufferEnd) {
  constexpr int kParts = 8;
  constexpr std::size_t kLines = 3000;
  NgBuilder b;
  b.Menu("M", "Topics").Item("All", Lbl("S"));
  Struc& s = b.Short("S");
  std::string expected;
  for (int k = 0; k < kParts; ++k) {
    const std::string label = "L" + std::to_string(k);
    s.Entry("Part " + std::to_string(k), Lbl(label));
    expected += "!Short:Part " + std::to_string(k) + "\r\n";
    Struc& l = b.Long(label).Parent(Lbl("S"));
    // Each part starts elsewhere in the sequence, so that other lines meet the buffer's end.
    for (std::size_t i = 0; i < kLines; ++i) {
      const Line line = LineNumber(i + static_cast<std::size_t>(k) * 977);
      l.Line(line.coded);
      expected += line.text + "\r\n";
    }
  }
  ASSERT_GT(expected.size(), 20u * 65536u);

  RunSetup o;
  o.files["HELP.NG"] = b.Build();
  const RunResult r = RunKivra({"HELP.NG"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_EQ(r.files.count("HELP001.ASC"), 1u);
  const std::string& got = r.files.at("HELP001.ASC");
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// See-also texts go the same way, between their quotes: see-also lines that fill the buffer
// several times over, with texts of every length from 0 to 140 at its end, come out whole.
TEST(LongTextOutput, SeeAlsoTextsAcrossTheBufferEnd) {
  constexpr int kParts = 12;
  constexpr std::size_t kEntries = 500;
  NgBuilder b;
  b.Menu("M", "Topics").Item("All", Lbl("S"));
  Struc& s = b.Short("S");
  std::string expected;
  for (int k = 0; k < kParts; ++k) {
    const std::string label = "L" + std::to_string(k);
    s.Entry("Part " + std::to_string(k), Lbl(label));
    expected += "!Short:Part " + std::to_string(k) + "\r\n" + "Text " + std::to_string(k) + "\r\n!Seealso:";
    Struc& l = b.Long(label).Parent(Lbl("S")).Line("Text " + std::to_string(k));
    for (std::size_t i = 0; i < kEntries; ++i) {
      const std::string text = Letters((i * 7 + static_cast<std::size_t>(k) * 31) % 141);
      // Every target lies in this source file (the first part's text or this one), so no item
      // has a file prefix.
      l.SeeAlso(text, Lbl(i % 3 == 0 ? "L0" : label));
      expected += "\"" + text + "\"  ";
    }
    expected += "\r\n";
  }
  ASSERT_GT(expected.size(), 6u * 65536u);

  RunSetup o;
  o.files["HELP.NG"] = b.Build();
  const RunResult r = RunKivra({"HELP.NG"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_EQ(r.files.count("HELP001.ASC"), 1u);
  const std::string& got = r.files.at("HELP001.ASC");
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

}  // namespace
}  // namespace kivra::fixture
