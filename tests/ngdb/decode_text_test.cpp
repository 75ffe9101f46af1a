// The text decoder and the buffer accessors: blank runs, the 140-character limit with its
// 139 for runs, and the buffer's end, beyond which every byte reads as zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace std::string_literals;
using testkit::Letters;
using testkit::Spaces;

constexpr auto kEnd = static_cast<std::uint32_t>(StrucBufferSize);
// Where the in-body cases put their coded text: body position 7.
constexpr std::uint32_t kAt = 26 + 7;

std::string Decoded(const Text140& t) { return std::string(t.View()); }

// A buffer full of 'q', so that a decoder that reads past the ending NUL shows it.
StrucBuf& GuardedBuffer() {
  static StrucBuf buf;
  std::memset(buf, 'q', sizeof buf);
  return buf;
}

// The decoder's result for coded at pos, starting from a text that already holds something.
std::string Decode(const StrucBuf& buf, std::uint32_t pos, std::uint32_t& consumed) {
  Text140 text;
  text.Assign(std::string(99, 'z'));
  consumed = 12345;
  DecodeText(buf, pos, text, consumed);
  return Decoded(text);
}

struct DecodeCase {
  const char* name;
  std::string coded;  // without its ending NUL
  std::string text;
  std::uint32_t consumed;
};

const std::vector<DecodeCase> kTexts = {
    {.name = "blank run then a letter", .coded = "\xFF\x05"s "A", .text = "     A", .consumed = 3},
    {.name = "three blanks", .coded = "\xFF\x03"s "X", .text = "   X", .consumed = 3},
    {.name = "run of one blank", .coded = "a\xFF\x01"s "b", .text = "a b", .consumed = 4},
    {.name = "0xFF before the NUL is the character 0xFF", .coded = "A\xFF", .text = "A\xFF", .consumed = 2},
    {.name = "0xFF alone", .coded = "\xFF", .text = "\xFF", .consumed = 1},
    {.name = "empty text", .coded = "", .text = "", .consumed = 0},
    {.name = "high bytes stand for themselves", .coded = "\x80\xB3\xFE\x1A", .text = "\x80\xB3\xFE\x1A", .consumed = 4},
    {.name = "150 plain characters keep their first 140", .coded = Letters(150), .text = Letters(140), .consumed = 140},
    {.name = "a run that meets 130 characters stops at 139", .coded = Letters(130) + "\xFF\x14" + "AB",
     .text = Letters(130) + Spaces(9) + "A", .consumed = 133},
    {.name = "a run that meets 139 characters adds nothing", .coded = Letters(139) + "\xFF\x05" + "Z",
     .text = Letters(139) + "Z", .consumed = 142},
    {.name = "a run at 139 characters with nothing after", .coded = Letters(139) + "\xFF\x05", .text = Letters(139),
     .consumed = 141},
    {.name = "at 140 characters the run is not taken", .coded = Letters(140) + "\xFF\x05", .text = Letters(140),
     .consumed = 140},
    {.name = "a run of one fits at 138", .coded = Letters(138) + "\xFF\x05" + "YZ", .text = Letters(138) + " Y",
     .consumed = 141},
    {.name = "255 blanks are cut to 139", .coded = "\xFF\xFF"s "B", .text = Spaces(139) + "B", .consumed = 3},
    {.name = "two runs share the limit", .coded = "\xFF\x80\xFF\x80"s "C", .text = Spaces(139) + "C", .consumed = 5},
};

TEST(DecodeText, CodedTextsInABody) {
  for (const DecodeCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    StrucBuf& buf = GuardedBuffer();
    std::memcpy(buf + kAt, c.coded.data(), c.coded.size());
    buf[kAt + c.coded.size()] = 0;
    std::uint32_t consumed = 0;
    EXPECT_EQ(Decode(buf, kAt, consumed), c.text);
    EXPECT_EQ(consumed, c.consumed);
  }
}

// A coded text with no NUL before the buffer's end ends there: what stands up to the end is
// the text, and nothing outside the buffer is read.
TEST(DecodeText, TextThatRunsToTheBufferEnd) {
  const std::vector<DecodeCase> cases = {
      {.name = "plain characters", .coded = "XYZ", .text = "XYZ", .consumed = 3},
      {.name = "0xFF as the last byte is the character", .coded = "ab\xFF", .text = "ab\xFF", .consumed = 3},
      {.name = "a run in the last two bytes", .coded = "\xFF\x05", .text = Spaces(5), .consumed = 2},
      {.name = "a long text still keeps 140", .coded = Letters(200), .text = Letters(140), .consumed = 140},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    StrucBuf& buf = GuardedBuffer();
    const auto pos = static_cast<std::uint32_t>(kEnd - c.coded.size());
    std::memcpy(buf + pos, c.coded.data(), c.coded.size());
    std::uint32_t consumed = 0;
    EXPECT_EQ(Decode(buf, pos, consumed), c.text);
    EXPECT_EQ(consumed, c.consumed);
  }
}

TEST(DecodeText, PositionBeyondTheBufferIsEmpty) {
  StrucBuf& buf = GuardedBuffer();
  for (const std::uint32_t pos : {kEnd, kEnd + 1, kEnd + 100000, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pos);
    std::uint32_t consumed = 0;
    EXPECT_EQ(Decode(buf, pos, consumed), "");
    EXPECT_EQ(consumed, 0u);
  }
}

// Texts stored one after another: the next begins after the NUL that ends the previous one,
// also when that text is longer than 140 characters.
TEST(NextTextPos, GoesOnAfterTheEndingNul) {
  StrucBuf& buf = GuardedBuffer();
  std::memcpy(buf + kAt, "ab\0", 3);
  EXPECT_EQ(NextTextPos(buf, kAt), kAt + 3);
  buf[kAt] = 0;
  EXPECT_EQ(NextTextPos(buf, kAt), kAt + 1);
  const std::string longText = Letters(200);
  std::memcpy(buf + kAt, longText.data(), longText.size());
  buf[kAt + 200] = 0;
  EXPECT_EQ(NextTextPos(buf, kAt), kAt + 201);
}

TEST(NextTextPos, AtAndBeyondTheBufferEnd) {
  StrucBuf& buf = GuardedBuffer();
  // No NUL up to the end: the zero that the end reads as ends the text.
  EXPECT_EQ(NextTextPos(buf, kAt), kEnd + 1);
  EXPECT_EQ(NextTextPos(buf, kEnd - 1), kEnd + 1);
  buf[kEnd - 1] = 0;
  EXPECT_EQ(NextTextPos(buf, kEnd - 1), kEnd);
  EXPECT_EQ(NextTextPos(buf, kEnd), kEnd + 1);
  EXPECT_EQ(NextTextPos(buf, kEnd + 5), kEnd + 6);
}

TEST(WordAtLongAt, LittleEndianInsideTheBuffer) {
  StrucBuf& buf = GuardedBuffer();
  std::memcpy(buf + 100, "\x34\x12\x78\x56\xFE\xFF\xFF\xFF", 8);
  EXPECT_EQ(WordAt(buf, 100), 0x1234);
  EXPECT_EQ(WordAt(buf, 101), 0x7812);
  EXPECT_EQ(LongAt(buf, 100), 0x56781234);
  EXPECT_EQ(LongAt(buf, 104), -2);
  buf[0] = 0x01;
  buf[1] = 0x80;
  EXPECT_EQ(WordAt(buf, 0), 0x8001);
}

TEST(WordAtLongAt, AtAndBeyondTheBufferEndReadZero) {
  StrucBuf& buf = GuardedBuffer();
  std::memset(buf, 0xAB, sizeof buf);
  struct Case {
    std::uint32_t pos;
    std::uint16_t word;
    std::uint32_t along;
  };
  const Case cases[] = {
      {kEnd - 4, 0xABAB, 0xABABABABu}, {kEnd - 3, 0xABAB, 0x00ABABABu}, {kEnd - 2, 0xABAB, 0x0000ABABu},
      {kEnd - 1, 0x00AB, 0x000000ABu}, {kEnd, 0, 0},                     {kEnd + 1, 0, 0},
      {kEnd + 70000, 0, 0},            {0xFFFFFFFCu, 0, 0},              {0xFFFFFFFDu, 0, 0},
      {0xFFFFFFFEu, 0, 0},             {0xFFFFFFFFu, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(WordAt(buf, c.pos), c.word);
    EXPECT_EQ(static_cast<std::uint32_t>(LongAt(buf, c.pos)), c.along);
  }
}

}  // namespace
}  // namespace kivra
