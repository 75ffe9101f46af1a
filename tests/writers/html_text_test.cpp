// Text for the HTML pages: the code page 437 table against the system's own converter, the
// fixed graphic characters, the escapes, the caller's buffer, names shown as text and names
// in an href.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "runner.h"
#include "ngdb/struc_buffer.h"
#include "ngdb/text_decoder.h"
#include "writers/site/html_text.h"

namespace kivra {
namespace {

using namespace std::string_literals;

std::string Html(const std::string& text) {
  std::string out;
  AppendHtmlText(out, text);
  return out;
}

std::string Byte(unsigned b) { return std::string(1, static_cast<char>(b)); }

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (!s.empty()) s += ' ';
    s += digits[c >> 4];
    s += digits[c & 0x0F];
  }
  return s;
}

// Splits UTF-8 text into its characters by their lead bytes.
std::vector<std::string> Utf8Chars(const std::string& text) {
  std::vector<std::string> chars;
  for (const char ch : text) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80 || chars.empty()) chars.emplace_back();
    chars.back() += ch;
  }
  return chars;
}

TEST(HtmlText, UpperHalfIsWhatTheSystemConverterGives) {
  std::string upper;
  for (unsigned b = 0x80; b <= 0xFE; ++b) upper += Byte(b);
  fixture::RunSetup o;
  o.binary = "iconv";
  o.files["UPPER"] = upper;
  const fixture::RunResult r = fixture::RunKivra({"-f", "CP437", "-t", "UTF-8", "UPPER"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> expected = Utf8Chars(r.out);
  ASSERT_EQ(expected.size(), upper.size()) << r.out;
  for (unsigned b = 0x80; b <= 0xFE; ++b) {
    const std::string& want = expected[b - 0x80];
    EXPECT_EQ(Hex(Html(Byte(b))), Hex(want)) << "byte " << Hex(Byte(b)) << " " << want;
  }
}

TEST(HtmlText, ControlBytesShowTheGraphicCharacters) {
  const char* const graphics[] = {
      "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",
      "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
  };
  static_assert(std::size(graphics) == 0x1F);
  for (unsigned b = 0x01; b <= 0x1F; ++b) {
    EXPECT_EQ(Html(Byte(b)), graphics[b - 1]) << "byte " << Hex(Byte(b));
  }
  EXPECT_EQ(Html("\x7F"), "⌂");
  EXPECT_EQ(Html("\x7F"), "\xE2\x8C\x82");
}

TEST(HtmlText, AsciiStaysAndTheEdgesOfTheTable) {
  for (unsigned b = 0x20; b <= 0x7E; ++b) {
    if (b == '&' || b == '<' || b == '>' || b == '"') continue;
    EXPECT_EQ(Html(Byte(b)), Byte(b)) << "byte " << Hex(Byte(b));
  }
  EXPECT_EQ(Html("\xFF"), "\xC2\xA0");  // a no-break space
  EXPECT_EQ(Html("\0"s), " ");
}

TEST(HtmlText, Escapes) {
  struct Case {
    std::string text;
    std::string html;
  };
  const Case cases[] = {
      {.text = "&", .html = "&amp;"},
      {.text = "<", .html = "&lt;"},
      {.text = ">", .html = "&gt;"},
      {.text = "\"", .html = "&quot;"},
      {.text = "'", .html = "'"},
      {.text = "a < b && c > \"d\"", .html = "a &lt; b &amp;&amp; c &gt; &quot;d&quot;"},
      {.text = "&amp;", .html = "&amp;amp;"},
      {.text = "\xDA\xC4\xBF <x> \x10", .html = "┌─┐ &lt;x&gt; ►"},
      {.text = "", .html = ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Html(c.text), c.html) << c.text;
}

// A text of every byte, several times over and longer than any piece the appending goes by.
TEST(HtmlText, LongTextInOneCallIsEachByteInTurn) {
  std::string all;
  std::string each;
  for (unsigned i = 0; i < 5 * 256 + 3; ++i) {
    const unsigned b = (i * 7) % 256;
    all += Byte(b);
    each += Html(Byte(b));
  }
  EXPECT_EQ(Html(all), each);
  std::vector<char> buf(HtmlBytesPerChar * all.size());
  EXPECT_EQ(std::string(buf.data(), HtmlTextTo(buf.data(), all.data(), all.size())), each);
}

TEST(HtmlText, AppendKeepsWhatIsThere) {
  std::string out = "<p>";
  AppendHtmlText(out, "1 < 2");
  AppendHtmlText(out, "");
  AppendHtmlText(out, "\xB3");
  EXPECT_EQ(out, "<p>1 &lt; 2│");
}

// HtmlTextTo stays inside 6 bytes per input byte, also when every byte takes all six, and
// returns the length it wrote.
TEST(HtmlText, CallersBufferHoldsTheWorstCase) {
  struct Case {
    const char* name;
    std::string text;
    std::string html;
  };
  const Case cases[] = {
      {.name = "empty", .text = "", .html = ""},
      {.name = "one quote", .text = "\"", .html = "&quot;"},
      {.name = "quotes", .text = "\"\"\"", .html = "&quot;&quot;&quot;"},
      {.name = "one letter", .text = "a", .html = "a"},
      {.name = "letters", .text = "abcdefghij", .html = "abcdefghij"},
      {.name = "box", .text = "\xC9\xCD\xBB", .html = "╔═╗"},
      {.name = "letter then quote", .text = "a\"", .html = "a&quot;"},
  };
  constexpr char Guard = '\x5A';
  for (const Case& c : cases) {
    const std::size_t room = HtmlBytesPerChar * c.text.size();
    std::vector<char> buf(room + 16, Guard);
    const std::size_t len = HtmlTextTo(buf.data(), c.text.data(), c.text.size());
    EXPECT_EQ(std::string(buf.data(), len), c.html) << c.name;
    for (std::size_t i = room; i < buf.size(); ++i) {
      EXPECT_EQ(buf[i], Guard) << c.name << ": byte " << i << " past the room was written";
    }
  }
}

// Plain ASCII goes by blocks of 16: texts of many lengths, with a byte that
// the table must take (an escape, a control byte, a high byte) at every place, give what the
// bytes give one by one,
// within the room, and so does a NUL in the lines form, which becomes a line end.
TEST(HtmlText, BlocksOfPlainTextAndTheBytesBetween) {
  constexpr char Guard = '\x5A';
  const std::string specials = std::string("\"&<>\x7F\x01\x1F\x80\xFF\xC4") + '\0';
  for (std::size_t n = 1; n <= 160; n += n < 48 ? 1 : 7) {
    for (std::size_t at = 0; at <= n; ++at) {
      for (const char special : specials) {
        std::string text(n, 'x');
        for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
        if (at < n) text[at] = special;
        // A second one at the very end, where the table's last entry is cut to the room.
        if (at + 1 < n && special != '\0') text[n - 1] = special;
        std::string each;
        std::string lines;
        for (const char c : text) {
          each += Html(std::string(1, c));
          lines += c == '\0' ? std::string("\n") : Html(std::string(1, c));
        }
        const std::size_t room = HtmlBytesPerChar * n;
        std::vector<char> buf(room + 16, Guard);
        std::size_t len = HtmlTextTo(buf.data(), text.data(), n);
        ASSERT_EQ(std::string(buf.data(), len), each) << n << " " << at << " " << int(special);
        for (std::size_t i = room; i < buf.size(); ++i) ASSERT_EQ(buf[i], Guard) << n << " " << at;
        std::fill(buf.begin(), buf.end(), Guard);
        len = HtmlLinesTo(buf.data(), text.data(), n);
        ASSERT_EQ(std::string(buf.data(), len), lines) << n << " " << at << " " << int(special);
        for (std::size_t i = room; i < buf.size(); ++i) ASSERT_EQ(buf[i], Guard) << n << " " << at;
      }
    }
  }
}

// Texts of every mix, from a fixed seed: runs of plain text, of bytes the table takes, and of
// both, at every alignment, each as the bytes give it one by one.
TEST(HtmlText, MixedTextsAsEachByteGivesThem) {
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  const auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::size_t n = next() % 300 + 1;
    const unsigned specials = static_cast<unsigned>(next() % 101);  // percent of bytes for the table
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += next() % 100 < specials ? static_cast<char>(next() % 256) : static_cast<char>('a' + next() % 26);
    }
    std::string each;
    std::string lines;
    for (const char c : text) {
      each += Html(std::string(1, c));
      lines += c == '\0' ? std::string("\n") : Html(std::string(1, c));
    }
    std::vector<char> buf(HtmlBytesPerChar * n);
    ASSERT_EQ(std::string(buf.data(), HtmlTextTo(buf.data(), text.data(), n)), each) << round;
    ASSERT_EQ(std::string(buf.data(), HtmlLinesTo(buf.data(), text.data(), n)), lines) << round;
  }
}

// The lines of a long text decoded and made HTML in one pass give what decoding them first
// (each ended by a NUL) and then making them HTML gives: the same bytes, and the same place
// and count of lines left, for coded texts of every mix, near the end of the buffer too, and
// for every room the caller leaves.
TEST(HtmlText, LinesInOnePassAsInTwo) {
  static StrucBuf buf;
  std::uint64_t seed = 0x2545F4914F6CDD1Dull;
  const auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  std::vector<char> one(1 << 20);
  std::vector<char> piece(1 << 20);
  std::vector<char> two(6 << 20);
  for (int round = 0; round < 400; ++round) {
    // Coded bytes: letters and blanks mostly, with NULs, blank runs (0xFF n), 0xFF before a
    // NUL, high bytes, control bytes and & < > ".
    const unsigned mix = static_cast<unsigned>(next() % 40);
    for (std::size_t i = 0; i < StrucBufferSize; ++i) {
      const unsigned r = static_cast<unsigned>(next() % 100);
      unsigned char c = static_cast<unsigned char>('a' + next() % 26);
      if (r < 2) c = 0;
      else if (r < 4) c = 0xFF;
      else if (r < 4 + mix) c = static_cast<unsigned char>(next() % 256);
      else if (r < 10 + mix) c = ' ';
      buf[i] = c;
    }
    const bool nearEnd = round % 4 == 0;
    std::uint32_t pos = static_cast<std::uint32_t>(
        nearEnd ? StrucBufferSize - 1 - next() % 600 : StrucHeaderSize + next() % (StrucBufferSize - StrucHeaderSize - 600));
    std::uint32_t lines = static_cast<std::uint32_t>(next() % 300 + 1);
    // A body length: where lines stop beginning.
    const auto end = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(65535, next() % 2 ? 65535 : pos - StrucHeaderSize + next() % 4000));
    const std::size_t room = next() % 3 ? one.size() : HtmlLineRoom + next() % 5000;

    std::uint32_t pos1 = pos;
    std::uint32_t lines1 = lines;
    const std::uint32_t n1 = HtmlDecodeLines(buf, pos1, lines1, end, one.data(), room);
    // The same lines in two steps: as many as the one pass wrote.
    std::uint32_t pos2 = pos;
    std::uint32_t lines2 = lines - lines1;
    std::string html;
    while (lines2 > 0) {
      const std::uint32_t got = DecodeLinesNul(buf, pos2, lines2, end, piece.data(), piece.size());
      html.append(two.data(), HtmlLinesTo(two.data(), piece.data(), got));
      if (got == 0) break;
    }
    const std::string got(one.data(), n1);
    std::size_t d = 0;
    while (d < got.size() && d < html.size() && got[d] == html[d]) ++d;
    ASSERT_EQ(got, html) << "round " << round << " first difference at " << d << " of " << got.size() << "/"
                         << html.size() << ": one pass " << testing::PrintToString(got.substr(d > 20 ? d - 20 : 0, 60))
                         << " two " << testing::PrintToString(html.substr(d > 20 ? d - 20 : 0, 60)) << " pos " << pos
                         << " lines " << lines << " end " << end;
    ASSERT_EQ(pos1, pos2) << "round " << round;
    ASSERT_LE(n1, room);
  }
}

TEST(HtmlText, NamesShownAsText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string html;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {.name = "ascii", .bytes = "HELP001.html", .html = "HELP001.html"},
      {.name = "two-byte", .bytes = "h\xC3\xA9lp", .html = "h\xC3\xA9lp"},
      {.name = "three-byte", .bytes = "\xE2\x94\x80", .html = "\xE2\x94\x80"},
      {.name = "four-byte", .bytes = "\xF0\x9F\x98\x80!", .html = "\xF0\x9F\x98\x80!"},
      {.name = "highest", .bytes = "\xF4\x8F\xBF\xBF", .html = "\xF4\x8F\xBF\xBF"},
      {.name = "cut off at the end", .bytes = "ab\xE2\x94", .html = "ab" + fffd + fffd},
      {.name = "cut off before ascii", .bytes = "\xE2\x94" "A", .html = fffd + fffd + "A"},
      {.name = "lone high byte", .bytes = "H\xFFLP", .html = "H" + fffd + "LP"},
      {.name = "lone continuation", .bytes = "\x80", .html = fffd},
      {.name = "overlong", .bytes = "\xC0\xAF", .html = fffd + fffd},
      {.name = "overlong three", .bytes = "\xE0\x80\xAF", .html = fffd + fffd + fffd},
      {.name = "surrogate", .bytes = "\xED\xA0\x80", .html = fffd + fffd + fffd},
      {.name = "above the last", .bytes = "\xF4\x90\x80\x80", .html = fffd + fffd + fffd + fffd},
      {.name = "escapes", .bytes = "a&b<c>\"d'", .html = "a&amp;b&lt;c&gt;&quot;d'"},
      {.name = "latin-1 e acute", .bytes = "\xE9t\xE9", .html = fffd + "t" + fffd},
  };
  for (const Case& c : cases) {
    std::string out = "[";
    AppendHtmlName(out, c.bytes);
    EXPECT_EQ(Hex(out), Hex("[" + c.html)) << c.name;
  }
}

TEST(HtmlText, NamesInAnHref) {
  struct Case {
    std::string bytes;
    std::string url;
  };
  const Case cases[] = {
      {.bytes = "HELP001.html", .url = "HELP001.html"},
      {.bytes = "A#B_001.html", .url = "A%23B_001.html"},
      {.bytes = "az-AZ_09.~", .url = "az-AZ_09.~"},
      {.bytes = "a b%c?d&e\"f", .url = "a%20b%25c%3Fd%26e%22f"},
      {.bytes = "x/y\\z:w", .url = "x%2Fy%5Cz%3Aw"},
      {.bytes = "h\xC3\xA9lp", .url = "h%C3%A9lp"},
      {.bytes = "\xFF\x7F\x01", .url = "%FF%7F%01"},
      {.bytes = "\0"s, .url = "%00"},
      {.bytes = "", .url = ""},
  };
  for (const Case& c : cases) {
    std::string out = "./";
    AppendUrlPath(out, c.bytes);
    EXPECT_EQ(out, "./" + c.url) << Hex(c.bytes);
  }
}

}  // namespace
}  // namespace kivra
