// The decoder takes plain characters in blocks and finds the NULs and blank runs of 64 bytes
// at once. Wherever a text stands, and wherever its runs, its 0xFF before the NUL and its
// 140th character fall against those blocks, it must decode as the byte-by-byte rule says:
// a run of n blanks for 0xFF n, never more than 139 characters by runs, the character 0xFF
// for 0xFF before the NUL, at most 140 characters, positions outside the buffer read as 0.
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

constexpr auto kEnd = static_cast<std::uint32_t>(StrucBufferSize);

// The rule, one byte at a time.
std::string ByTheRule(const StrucBuf& buf, std::uint32_t pos, std::uint32_t& consumed) {
  const auto at = [&buf](std::uint64_t p) -> unsigned char { return p < StrucBufferSize ? buf[p] : 0; };
  std::string text;
  std::uint64_t p = pos;
  while (at(p) != 0 && text.size() < 140) {
    if (at(p) == 0xFF && at(p + 1) != 0) {
      const std::size_t room = 139 - text.size();
      text.append(at(p + 1) < room ? at(p + 1) : room, ' ');
      p += 2;
    } else {
      text += static_cast<char>(at(p));
      p += 1;
    }
  }
  consumed = static_cast<std::uint32_t>(p - pos);
  return text;
}

// A buffer of 'q' outside the text, so that reading past the ending NUL shows.
StrucBuf& Buffer() {
  static StrucBuf buf;
  std::memset(buf, 'q', sizeof buf);
  return buf;
}

// The texts' plain characters: capitals from A on.
std::string Letters(std::size_t n) { return testkit::Letters(n, 'A'); }

// Coded texts whose runs, 0xFF characters, NULs and 140-character limit fall on every place
// of a 64-byte block: a prefix of every length from 0 to 150 plain characters, then each tail.
std::vector<std::string> Texts() {
  const std::vector<std::string> tails = {
      "",
      std::string("\xFF\x05") + "x",
      std::string("\xFF\x01\xFF\x02") + "yz",
      "\xFF",                              // the character 0xFF right before the NUL
      std::string("\xFF\xFF") + "w",       // 255 blanks: the count is the run byte itself
      std::string("\xFF\x11") + "after",   // a run longer than 16
      std::string("\xFF\x50\xFF\x50") + "v",
      std::string("ab\xFF\x03") + Letters(70),
  };
  std::vector<std::string> texts;
  for (std::size_t k = 0; k <= 150; ++k) {
    for (const std::string& tail : tails) texts.push_back(Letters(k) + tail);
  }
  return texts;
}

void ExpectAsTheRule(const StrucBuf& buf, std::uint32_t pos) {
  std::uint32_t want = 0;
  const std::string expected = ByTheRule(buf, pos, want);
  Text140 text;
  text.Assign(std::string(140, 'z'));
  std::uint32_t consumed = 0;
  DecodeText(buf, pos, text, consumed);
  ASSERT_EQ(std::string(text.View()), expected) << "at " << pos;
  ASSERT_EQ(consumed, want) << "at " << pos;
  // The next text begins right after this one's NUL, however the text ended.
  ASSERT_EQ(NextTextPos(buf, pos, consumed), NextTextPos(buf, pos)) << "at " << pos;
}

TEST(DecodeTextAlignment, EveryPlaceOfRunsAndLimitInABody) {
  for (const std::string& coded : Texts()) {
    StrucBuf& buf = Buffer();
    const std::uint32_t pos = 26 + 3;
    std::memcpy(buf + pos, coded.data(), coded.size());
    buf[pos + coded.size()] = 0;
    ExpectAsTheRule(buf, pos);
  }
}

// Near the end of the buffer the decoder goes byte by byte; texts that start before that
// point and run across it, or run to the end without a NUL, decode the same.
TEST(DecodeTextAlignment, TextsAcrossTheLastBlocksOfTheBuffer) {
  const std::vector<std::string> coded = {
      Letters(200),
      std::string("\xFF\x07") + Letters(60) + "\xFF\x09" + Letters(60) + "\xFF",
      Letters(40) + "\xFF\x30" + Letters(40),
  };
  for (const std::string& c : coded) {
    for (std::uint32_t back = 1; back <= 260; ++back) {
      StrucBuf& buf = Buffer();
      const std::uint32_t pos = kEnd - back;
      const std::size_t n = c.size() < back ? c.size() : back;
      std::memcpy(buf + pos, c.data(), n);
      if (n < back) buf[pos + n] = 0;
      ExpectAsTheRule(buf, pos);
    }
  }
}

// A position at or beyond the buffer's end is an empty text, and the walk goes on from it as
// from any other empty text.
TEST(DecodeTextAlignment, PositionsBeyondTheBuffer) {
  StrucBuf& buf = Buffer();
  for (const std::uint32_t pos : {kEnd, kEnd + 1, kEnd + 5000, 0xFFFFFFFEu, 0xFFFFFFFFu}) ExpectAsTheRule(buf, pos);
}

// Texts made of random plain bytes, runs of random counts, 0xFF characters and NULs, one
// after another as in a long structure's body: each decodes by the rule and the walk from
// text to text lands where the rule lands.
TEST(DecodeTextAlignment, RandomTextsOneAfterAnother) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 40; ++round) {
    StrucBuf& buf = Buffer();
    const std::uint32_t start = 26 + static_cast<std::uint32_t>(next() % 64);
    std::uint32_t end = start;
    for (int t = 0; t < 60; ++t) {
      const std::size_t length = next() % 220;
      for (std::size_t i = 0; i < length; ++i) {
        // Mostly letters; a run byte now and then, and now and then any byte at all.
        const std::uint64_t r = next() % 100;
        unsigned char b = static_cast<unsigned char>('a' + r % 26);
        if (r < 12) {
          b = 0xFF;
        } else if (r < 20) {
          b = static_cast<unsigned char>(next() % 256);
        }
        buf[end++] = b;
      }
      buf[end++] = 0;
    }
    std::uint32_t pos = start;
    for (int t = 0; t < 60 && pos < end; ++t) {
      ExpectAsTheRule(buf, pos);
      pos = NextTextPos(buf, pos);
    }
  }
}

// The lines of a long text as DecodeLines writes them into a source file's buffer: each text
// by the rule and CR LF, text after text, for as many lines as asked, while a text starts
// inside the body and the buffer still has room for the longest; and it leaves the place
// and the count of the first line it did not write.
TEST(DecodeTextAlignment, LinesOfALongText) {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  constexpr std::size_t kLongest = TextCapacity + DecodeSlack;
  for (int round = 0; round < 400; ++round) {
    StrucBuf& buf = Buffer();
    // Texts from a random place: mostly in the body, now and then running to the buffer's end;
    // and long texts of letters that cross into the last blocks of the buffer.
    const bool nearEnd = round % 4 == 3;
    const bool across = round >= 300;
    std::uint32_t start =
        nearEnd ? kEnd - 1 - static_cast<std::uint32_t>(next() % 3000) : 26 + static_cast<std::uint32_t>(next() % 200);
    if (across) start = kEnd - 128 - 160 + static_cast<std::uint32_t>(round - 300) * 2;
    for (std::uint32_t i = start; i < kEnd; ++i) {
      if (across) {
        buf[i] = static_cast<unsigned char>(i - start < 150 ? 'A' + i % 26 : i - start == 150 ? 0 : 'x');
        continue;
      }
      const std::uint64_t r = next() % 100;
      unsigned char b = static_cast<unsigned char>('a' + r % 26);
      if (r < 10) {
        b = 0;
      } else if (r < 22) {
        b = 0xFF;
      } else if (r < 26) {
        b = static_cast<unsigned char>(next() % 256);
      }
      buf[i] = b;
      if (i > start + 6000) break;
    }
    std::uint32_t lines = static_cast<std::uint32_t>(next() % 90);
    const auto end = static_cast<std::uint32_t>(next() % 70000);
    const std::size_t room = next() % 3 == 0 ? next() % 2000 : 100000;

    // By the rule, line by line.
    std::string expected;
    std::uint32_t wantPos = start;
    std::uint32_t wantLines = lines;
    while (wantLines > 0 && wantPos - 26 < end && room - expected.size() >= kLongest) {
      std::uint32_t consumed = 0;
      expected += ByTheRule(buf, wantPos, consumed) + "\r\n";
      wantPos = NextTextPos(buf, wantPos);
      --wantLines;
    }

    std::vector<char> out(room + 64, '#');
    std::uint32_t pos = start;
    const std::uint32_t used = DecodeLines(buf, pos, lines, end, out.data(), room);
    ASSERT_EQ(std::string(out.data(), used), expected) << "round " << round;
    ASSERT_EQ(pos, wantPos) << "round " << round;
    ASSERT_EQ(lines, wantLines) << "round " << round;
    ASSERT_EQ(std::string(out.end() - 64, out.end()), std::string(64, '#')) << "round " << round;
  }
}

// Decoding into a writer's own buffer writes nothing beyond the text's capacity and the
// slack that the decoder is allowed behind it.
TEST(DecodeTextAlignment, NothingWrittenBeyondTheSlack) {
  const std::vector<std::string> coded = {Letters(300), std::string("\xFF\xFF\xFF\xFF") + "x", Letters(139) + "\xFF",
                                          Letters(120) + "\xFF\x40" + Letters(30)};
  for (const std::string& c : coded) {
    StrucBuf& buf = Buffer();
    std::memcpy(buf + 100, c.data(), c.size());
    buf[100 + c.size()] = 0;
    std::vector<char> out(TextCapacity + DecodeSlack + 32, '#');
    std::uint32_t consumed = 0;
    const std::uint32_t len = DecodeTextTo(buf, 100, out.data(), consumed);
    std::uint32_t want = 0;
    EXPECT_EQ(std::string(out.data(), len), ByTheRule(buf, 100, want));
    EXPECT_EQ(std::string(out.end() - 32, out.end()), std::string(32, '#'));
  }
}

}  // namespace
}  // namespace kivra
