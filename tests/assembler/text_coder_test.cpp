// The coding of texts with blank runs, against the text decoder: every text of up to 140
// characters without a NUL, and with 0xFF only as its last, decodes to itself, whatever its
// blanks and wherever they stand (a run never fills the last place; the 140th character may
// still be a blank); the coded size is what the coder writes; and a coded text never grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ngdb/struc_buffer.h"
#include "ngdb/text_decoder.h"
#include "seeded_random.h"
#include "test_kit.h"
#include "assembler/text_coder.h"

namespace kivra {
namespace {

using namespace std::string_literals;
using testkit::Letters;
using testkit::Spaces;

// The text coded by both coders, checked to be the same bytes and of the counted size.
std::string Coded(const std::string& text) {
  unsigned char out[TextCapacity + 64];
  std::memset(out, 'q', sizeof out);
  // The texts of a source file have the coder's slack behind them.
  std::string padded = text + std::string(CoderSlack, 'p');
  const std::size_t n = CodeText(std::string_view(padded.data(), text.size()), out);
  EXPECT_EQ(n, CodedSize(std::string_view(padded.data(), text.size()))) << text;
  unsigned char apart[TextCapacity + 64];
  EXPECT_EQ(CodeTextApart(text, apart), n) << text;
  EXPECT_EQ(CodedSizeApart(text), n) << text;
  EXPECT_EQ(std::memcmp(out, apart, n), 0) << text;
  EXPECT_LE(n, text.size() + 1) << "a coded text grew";
  return std::string(reinterpret_cast<const char*>(out), n);
}

// What the decoder makes of the coded text, and whether it took every byte before the NUL.
std::string Decoded(const std::string& coded, bool& whole) {
  static StrucBuf buf;
  std::memset(buf, 'q', sizeof buf);
  std::memcpy(buf + StrucHeaderSize, coded.data(), coded.size());
  Text140 text;
  std::uint32_t consumed = 0;
  DecodeText(buf, static_cast<std::uint32_t>(StrucHeaderSize), text, consumed);
  whole = consumed + 1 == coded.size();
  return std::string(text.View());
}

void ExpectCodedAndBack(const std::string& text) {
  const std::string coded = Coded(text);
  ASSERT_FALSE(coded.empty());
  EXPECT_EQ(coded.back(), '\0');
  bool whole = false;
  EXPECT_EQ(Decoded(coded, whole), text);
  EXPECT_TRUE(whole) << "the decoder did not take the whole text";
}

TEST(TextCoder, CodedBytes) {
  struct Case {
    const char* what;
    std::string text;
    std::string coded;  // with its NUL
  };
  const Case cases[] = {
      {.what = "plain", .text = "Open a file", .coded = "Open a file\0"s},
      {.what = "empty", .text = "", .coded = "\0"s},
      {.what = "two blanks stay plain", .text = "a  b", .coded = "a  b\0"s},
      {.what = "three blanks are a run", .text = "a   b", .coded = "a\xFF\x03" "b\0"s},
      {.what = "a run at the start and the end", .text = "    x     ", .coded = "\xFF\x04x\xFF\x05\0"s},
      {.what = "0xFF at the end", .text = "end\xFF", .coded = "end\xFF\0"s},
      {.what = "blanks then 0xFF", .text = "    \xFF", .coded = "\xFF\x04\xFF\0"s},
      {.what = "high and control bytes", .text = "\x01\x1A\xC4\xB3\r\n", .coded = "\x01\x1A\xC4\xB3\r\n\0"s},
      {.what = "139 blanks are one run", .text = Spaces(139),
       .coded = "\xFF\x8B\0"s},
      {.what = "140 blanks: the last is plain", .text = Spaces(140), .coded = "\xFF\x8B \0"s},
      {.what = "a run up to the 140th place leaves it plain", .text = Letters(130) + Spaces(10),
       .coded = Letters(130) + "\xFF\x09 \0"s},
      {.what = "a letter and 139 blanks: 138 in the run, the last plain", .text = Letters(1) + Spaces(139),
       .coded = "a\xFF\x8A \0"s},
      {.what = "a run that ends at 139", .text = Letters(120) + Spaces(19), .coded = Letters(120) + "\xFF\x13\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Coded(c.text), c.coded);
    ExpectCodedAndBack(c.text);
  }
}

// Blanks at every place, in rows of every length, in texts of every length up to 140.
TEST(TextCoder, EveryRowOfBlanks) {
  for (std::size_t len = 0; len <= TextCapacity; ++len) {
    for (std::size_t at = 0; at < len; ++at) {
      for (std::size_t row = 1; at + row <= len; row += row < 8 ? 1 : 7) {
        std::string text = Letters(len);
        text.replace(at, row, Spaces(row));
        ExpectCodedAndBack(text);
        if (HasFailure()) return;
      }
    }
  }
}

// Random texts of blanks, letters, high and control bytes, now and then an 0xFF at the end.
TEST(TextCoder, RandomTexts) {
  fixture::Random r{20};
  for (int k = 0; k < 20000; ++k) {
    const std::size_t len = r.Range(0, TextCapacity);
    std::string text;
    while (text.size() < len) {
      const std::size_t what = r.Range(0, 9);
      if (what < 4) {
        text.append(r.Range(1, len - text.size()), ' ');
      } else if (what < 8) {
        text += static_cast<char>('a' + r.Range(0, 25));
      } else {
        text += static_cast<char>(r.Range(1, 0xFE));
      }
    }
    if (!text.empty() && r.Percent(10)) text.back() = '\xFF';
    ExpectCodedAndBack(text);
    if (HasFailure()) return;
  }
}

TEST(TextCoder, FaultsOfTexts) {
  EXPECT_EQ(FaultOfText(Letters(140)), TextFault::None);
  EXPECT_EQ(FaultOfText(Letters(141)), TextFault::TooLong);
  EXPECT_EQ(FaultOfText("a\0b"s), TextFault::Nul);
  EXPECT_EQ(FaultOfText("a\xFF" "b"), TextFault::RunByteInside);
  EXPECT_EQ(FaultOfText("\xFF\xFF"), TextFault::RunByteInside);
  EXPECT_EQ(FaultOfText("ab\xFF"), TextFault::None);
  EXPECT_EQ(FaultOfText(""), TextFault::None);
  // A file known to hold neither byte needs no look for them.
  EXPECT_EQ(FaultOfText("a\0b"s, false, false), TextFault::None);
  EXPECT_EQ(FaultOfText("a\0b"s, true, false), TextFault::Nul);
  EXPECT_EQ(FaultOfText(Letters(141), false, false), TextFault::TooLong);
}

}  // namespace
}  // namespace kivra
