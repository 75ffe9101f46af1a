// The code pages: every table shows 20..7E and 80..FF as the C library's converter of that
// code page does (iconv, asked at run time), but for the three bytes code page 857 leaves
// without a character; the control bytes show code page 437's glyphs, or the symbols of their
// control characters where the code page holds the glyph as a character of its own; every
// byte comes back from its character, and a character no byte shows is not in the code page.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "io/code_page.h"

namespace kivra {

// A code page as a test's parameter shows.
void PrintTo(const CodePage& cp, std::ostream* os) { *os << "code page " << cp.Number; }

namespace {

// The bytes above 7F that a code page leaves without a character, which the table shows as
// code page 437 does.
struct Undefined {
  std::uint16_t number;
  std::vector<std::uint8_t> bytes;
};
const std::vector<Undefined> kUndefined = {{857, {0xD5, 0xE7, 0xF2}}};

std::set<std::uint8_t> UndefinedIn(std::uint16_t number) {
  for (const Undefined& u : kUndefined) {
    if (u.number == number) return {u.bytes.begin(), u.bytes.end()};
  }
  return {};
}

// The converter's character for one byte; none when it has none. The converter is open.
std::optional<char32_t> ConverterChar(iconv_t cd, std::uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  (void)iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || sizeof out - outLeft != 4) return std::nullopt;
  std::uint32_t c = 0;
  for (int k = 3; k >= 0; --k) c = c << 8 | out[k];
  return static_cast<char32_t>(c);
}

class CodePageTable : public testing::TestWithParam<CodePage> {};

TEST_P(CodePageTable, ShowsWhatTheConverterShows) {
  const CodePage cp = GetParam();
  const std::string name = "IBM" + std::to_string(cp.Number);
  const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the C library has no converter " << name << " (iconv -l)";
  const std::set<std::uint8_t> undefined = UndefinedIn(cp.Number);
  for (unsigned b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    SCOPED_TRACE(testing::Message() << name << " byte " << std::hex << b);
    const std::optional<char32_t> c = ConverterChar(cd, static_cast<std::uint8_t>(b));
    if (undefined.count(static_cast<std::uint8_t>(b)) != 0) {
      EXPECT_FALSE(c.has_value());
      EXPECT_EQ(cp.Chars[b], Cp437[b]);
    } else {
      ASSERT_TRUE(c.has_value());
      EXPECT_EQ(static_cast<char32_t>(cp.Chars[b]), *c);
    }
  }
  iconv_close(cd);
}

TEST_P(CodePageTable, ControlBytesAsGlyphs) {
  const CodePage cp = GetParam();
  EXPECT_EQ(cp.Chars[0], u' ');
  for (unsigned b = 1; b < 0x80; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    SCOPED_TRACE(testing::Message() << cp.Number << " byte " << std::hex << b);
    bool upperHasGlyph = false;
    for (unsigned h = 0x80; h < 0x100; ++h) upperHasGlyph = upperHasGlyph || cp.Chars[h] == Cp437[b];
    EXPECT_EQ(cp.Chars[b], upperHasGlyph ? static_cast<char16_t>(0x2400 + b) : Cp437[b]);
  }
}

TEST_P(CodePageTable, EveryByteComesBackFromItsCharacter) {
  const CodePage cp = GetParam();
  for (unsigned b = 1; b < 0x100; ++b) {
    SCOPED_TRACE(testing::Message() << cp.Number << " byte " << std::hex << b);
    EXPECT_EQ(ByteOf(cp, cp.Chars[b]), std::optional<std::uint8_t>(static_cast<std::uint8_t>(b)));
    const Utf8Char& u = cp.Utf8[b];
    EXPECT_EQ(std::string(u.Bytes, u.Len), [&] {
      std::string s;
      AppendUtf8(s, std::string(1, static_cast<char>(b)), cp);
      return s;
    }());
  }
  EXPECT_EQ(ByteOf(cp, U' '), std::optional<std::uint8_t>(0x20));
  // Characters no byte of any code page shows.
  for (const char32_t c : {char32_t{0}, char32_t{0x0D}, char32_t{0x2026}, char32_t{0xFFFD}, char32_t{0x1F600}, char32_t{0x10020}}) {
    EXPECT_EQ(ByteOf(cp, c), std::nullopt) << std::hex << static_cast<unsigned>(c);
  }
}

INSTANTIATE_TEST_SUITE_P(All, CodePageTable, testing::ValuesIn(CodePages),
                         [](const testing::TestParamInfo<CodePage>& p) { return "Cp" + std::to_string(p.param.Number); });

TEST(CodePages, FoundByNumber) {
  EXPECT_EQ(std::vector<std::uint16_t>(CodePageNumbers.begin(), CodePageNumbers.end()),
            (std::vector<std::uint16_t>{437, 850, 852, 857, 860, 861, 863, 865, 866}));
  for (std::size_t i = 0; i < CodePages.size(); ++i) {
    const std::optional<CodePage> cp = FindCodePage(CodePageNumbers[i]);
    ASSERT_TRUE(cp.has_value());
    EXPECT_EQ(cp->Number, CodePageNumbers[i]);
    EXPECT_EQ(cp->Slot, i);
  }
  for (const unsigned n : {0u, 1u, 436u, 438u, 855u, 862u, 864u, 869u, 1252u, 65536u + 437u}) EXPECT_FALSE(FindCodePage(n)) << n;
  EXPECT_EQ(FindCodePage(437)->Chars.data(), Cp437);
}

// What a byte means depends on the code page; the same character comes back to a different
// byte, or to none.
TEST(CodePages, OneTextInEach) {
  struct Case {
    std::uint16_t number;
    std::string bytes;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {437, "\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xCD\xBB", "Åα¿óÑΓ ╔═╗"},
      {866, "\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xCD\xBB", "Привет ╔═╗"},
      {852, "\x9F\x65\x73\x6B\xEC \xD8", "český ě"},
      {857, "\x98stanbul \xA7 \x8D", "İstanbul ğ ı"},
      {850, "\x14\xF4\x15\xF5\xFF", "␔¶␕§\u00A0"},
      {863, "\x14\x86\x15\x8F", "␔¶␕§"},
      {865, "S\x9Brensen \x9D", "Sørensen Ø"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const CodePage cp = *FindCodePage(c.number);
    std::string shown;
    AppendUtf8(shown, c.bytes, cp);
    EXPECT_EQ(shown, c.utf8);
  }
  EXPECT_EQ(ByteOf(*FindCodePage(866), U'я'), std::optional<std::uint8_t>(0xEF));
  EXPECT_EQ(ByteOf(CodePage437, U'я'), std::nullopt);
  EXPECT_EQ(ByteOf(*FindCodePage(850), U'¶'), std::optional<std::uint8_t>(0xF4));
  EXPECT_EQ(ByteOf(*FindCodePage(850), 0x2414), std::optional<std::uint8_t>(0x14));
  EXPECT_EQ(ByteOf(CodePage437, U'¶'), std::optional<std::uint8_t>(0x14));
  EXPECT_EQ(ByteOf(CodePage437, 0x2414), std::nullopt);
  EXPECT_EQ(ByteOf(*FindCodePage(857), U'╒'), std::optional<std::uint8_t>(0xD5));
  EXPECT_EQ(ByteOf(*FindCodePage(857), U'€'), std::nullopt);
  // Code page 437's own procedures answer as before.
  EXPECT_EQ(Cp437Byte(U'╔'), 0xC9);
  EXPECT_EQ(Cp437Byte(U' '), 0x20);
  EXPECT_EQ(Cp437Byte(U'я'), -1);
  EXPECT_EQ(Cp437Byte(0), -1);
  std::string s;
  AppendCp437Utf8(s, std::string("\0\x01\x7F\xFF", 4));
  EXPECT_EQ(s, " ☺⌂\u00A0");
}

}  // namespace
}  // namespace kivra
