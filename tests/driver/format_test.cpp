// The formatting helpers that put numbers and names into text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "io/format.h"

namespace kivra {
namespace {

// Checks the helpers that turn numbers and names into text, by tables of inputs with the exact
// text wanted. In the decimal and padding helpers a width is a minimum, so a longer value comes
// out whole; the one cut is the 140-character work text of PadRight. The calls share no state, so
// the tests can run in any order.
TEST(Format, HexDigitsAreFixedWidthCapitals) {
  struct Case {
    std::string got;
    std::string want;
  };
  // The braces fix the argument's type, since Hex8 is called with signed and unsigned values. A
  // negative number shows its two's complement bits: -2 gives FFFFFFFE.
  const std::vector<Case> cases = {
      {Hex2(0), "00"},
      {Hex2(9), "09"},
      {Hex2(0x0A), "0A"},
      {Hex2(0xA0), "A0"},
      {Hex2(0x7F), "7F"},
      {Hex2(255), "FF"},
      {Hex4(0), "0000"},
      {Hex4(0x00FF), "00FF"},
      {Hex4(0x1000), "1000"},
      {Hex4(43981), "ABCD"},
      {Hex4(0xFFFF), "FFFF"},
      {Hex8(std::int32_t{0}), "00000000"},
      {Hex8(std::int32_t{378}), "0000017A"},
      {Hex8(std::int32_t{0x0001E240}), "0001E240"},
      {Hex8(std::int32_t{2147483647}), "7FFFFFFF"},
      {Hex8(std::int32_t{-1}), "FFFFFFFF"},
      {Hex8(std::int32_t{-2}), "FFFFFFFE"},
      {Hex8(std::numeric_limits<std::int32_t>::min()), "80000000"},
      {Hex8(std::uint32_t{0xDEADBEEF}), "DEADBEEF"},
      {Hex8(std::uint32_t{0x00C0FFEE}), "00C0FFEE"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  }
}

TEST(Format, Num3IsAtLeastThreeDigits) {
  struct Case {
    std::uint32_t value;
    std::string want;
  };
  // Zeros fill up to three digits and larger values keep all of theirs, up to the ten digits of
  // the largest 32-bit value.
  const std::vector<Case> cases = {
      {0, "000"},       {5, "005"},       {7, "007"},        {42, "042"},         {99, "099"},
      {100, "100"},     {112, "112"},     {999, "999"},      {1000, "1000"},      {1234, "1234"},
      {65535, "65535"}, {65536, "65536"}, {4294967295u, "4294967295"},
  };
  for (const Case& c : cases) EXPECT_EQ(Num3(c.value), c.want) << c.value;
}

TEST(Format, PadRightOnlyAddsBlanks) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string want;
  };
  const std::string fifteen = "ABCDEFGHIJKLMNO";
  // Widths count bytes: \xFE to width 3 gets two blanks, and "Start" to 41 gets 36.
  const std::vector<Case> cases = {
      {"", 12, std::string(12, ' ')},
      {"", 0, ""},
      {fifteen, 12, fifteen},
      {fifteen, 15, fifteen},
      {fifteen, 16, fifteen + " "},
      {"abc", 0, "abc"},
      {"!Name:", 12, "!Name:      "},
      {"Start", 41, "Start" + std::string(36, ' ')},
      {std::string(40, 'x'), 41, std::string(40, 'x') + " "},
      {"a ", 1, "a "},
      {"\xFE", 3, "\xFE  "},
      {"x", 140, "x" + std::string(139, ' ')},
      {std::string(140, 'y'), 140, std::string(140, 'y')},
      // The work text holds 140 characters: a longer text keeps its first 140.
      {std::string(150, 'z'), 0, std::string(140, 'z')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadRight(c.text, c.width), c.want) << '"' << c.text << "\" to " << c.width;
  }
}

TEST(Format, RightAlignedNeverCuts) {
  EXPECT_EQ(RightAligned(3, 8), "       3");
  // Blanks fill here, where Num3 would put zeros.
  EXPECT_EQ(RightAligned(0, 3), "  0");
  EXPECT_EQ(RightAligned(12, 3), " 12");
  EXPECT_EQ(RightAligned(1234, 3), "1234");
  // The sign takes one place of the width, so -1 in three places gets a single blank.
  EXPECT_EQ(RightAligned(-1, 3), " -1");
  // A signed 32-bit argument would turn this value into -1, so the row also guards the range of
  // the parameter.
  EXPECT_EQ(RightAligned(4294967295, 8), "4294967295");
}

}  // namespace
}  // namespace kivra
