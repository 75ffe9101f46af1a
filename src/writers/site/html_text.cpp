#include "writers/site/html_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "io/code_page.h"
#include "io/simd.h"
#include "ngdb/layout.h"
#include "ngdb/text_decoder.h"

namespace kivra {

namespace {


// One byte of text as the pages write it: its UTF-8 bytes, or its escape, and their count.
// Eight bytes in all, so that the loop can copy an entry whole.
struct HtmlChar {
  char Bytes[7];
  std::uint8_t Len;
};
static_assert(sizeof(HtmlChar) == 8);

constexpr HtmlChar HtmlOfByte(const CodePage& cp, std::uint8_t b) {
  HtmlChar h{};
  for (std::size_t i = 0; i < cp.Utf8[b].Len; ++i) h.Bytes[i] = cp.Utf8[b].Bytes[i];
  h.Len = cp.Utf8[b].Len;
  return h;
}

constexpr HtmlChar EscapeChar(std::string_view escape) {
  HtmlChar h{};
  for (std::size_t i = 0; i < escape.size(); ++i) h.Bytes[i] = escape[i];
  h.Len = static_cast<std::uint8_t>(escape.size());
  return h;
}

// The escape of an ASCII byte that HTML gives a meaning to, or empty.
constexpr std::string_view HtmlEscape(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
  }
}

using HtmlTable = std::array<HtmlChar, 256>;

constexpr HtmlTable MakeHtmlChars(const CodePage& cp) {
  HtmlTable table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    const std::string_view escape = HtmlEscape(static_cast<unsigned char>(b));
    table[b] = escape.empty() ? HtmlOfByte(cp, static_cast<std::uint8_t>(b)) : EscapeChar(escape);
  }
  return table;
}

// The table of each code page, in the order of CodePages.
constexpr std::array<HtmlTable, CodePageCount> HtmlCharsOf = [] {
  std::array<HtmlTable, CodePageCount> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = MakeHtmlChars(CodePages[i]);
  return t;
}();

constexpr const HtmlTable& HtmlChars = HtmlCharsOf[0];

static_assert(HtmlChars['"'].Len == HtmlBytesPerChar);
static_assert(HtmlChars[0xC4].Len == 3 && HtmlChars[0xC4].Bytes[0] == '\xE2' &&
              HtmlChars[0xC4].Bytes[1] == '\x94' && HtmlChars[0xC4].Bytes[2] == '\x80');
static_assert(HtmlChars[0xFF].Len == 2 && HtmlChars[0xFF].Bytes[0] == '\xC2' &&
              HtmlChars[0xFF].Bytes[1] == '\xA0');

constexpr bool LongestIsQuot() {
  for (const HtmlTable& t : HtmlCharsOf) {
    for (const HtmlChar& h : t) {
      if (h.Len == 0 || h.Len > HtmlBytesPerChar) return false;
    }
  }
  return true;
}
static_assert(LongestIsQuot());

// The length of the valid UTF-8 sequence that begins s[0..n), or 0 when none does: no overlong
// forms, no surrogates, nothing above U+10FFFF, nothing cut off.
std::size_t Utf8SequenceAt(const unsigned char* s, std::size_t n) {
  const unsigned char c = s[0];
  if (c < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80;  // the range of the second byte
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len || s[1] < lo || s[1] > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  }
  return len;
}

constexpr std::string_view ReplacementChar = "\xEF\xBF\xBD";

bool UrlSafe(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

namespace {

// Plain ASCII, which stands for itself: 0x20 to 0x7E but & < > ". Bit i of the result is set
// when byte i of the 16 at p is one of them.
#if KIVRA_SSE2
[[gnu::always_inline]] inline unsigned PlainMask16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i printable = _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F));  // 0x20..0x7F: signed
  __m128i special = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, printable)));
}
#endif

constexpr std::array<bool, 256> MakePlainBytes() {
  std::array<bool, 256> plain{};
  for (std::size_t c = 0x20; c < 0x7F; ++c) plain[c] = c != '&' && c != '<' && c != '>' && c != '"';
  return plain;
}
constexpr std::array<bool, 256> PlainBytes = MakePlainBytes();

// The bytes of a decoded text that the table takes and that are no stop of their own: all but
// the plain ones, the NUL and the blank-run byte.
constexpr std::array<bool, 256> MakeTableBytes() {
  std::array<bool, 256> table{};
  for (std::size_t c = 1; c < 0xFF; ++c) table[c] = !PlainBytes[c];
  return table;
}
constexpr std::array<bool, 256> TableBytes = MakeTableBytes();

#if KIVRA_SSE2
// Bit i set when byte i of the 64 at p is no plain ASCII standing for itself.
[[gnu::always_inline]] inline std::uint64_t HtmlStops64(const unsigned char* p) {
  const auto* c = reinterpret_cast<const char*>(p);
  const std::uint64_t plain = static_cast<std::uint64_t>(PlainMask16(c)) |
                              static_cast<std::uint64_t>(PlainMask16(c + 16)) << 16 |
                              static_cast<std::uint64_t>(PlainMask16(c + 32)) << 32 |
                              static_cast<std::uint64_t>(PlainMask16(c + 48)) << 48;
  return ~plain;
}
#endif

// HtmlTextTo, and with Lines each NUL, which no decoded text holds, written as a line end.
template <bool Lines>
[[gnu::always_inline]] inline std::size_t HtmlTo(char* dst, const char* src, std::size_t n, const HtmlTable& chars) {
  if (n == 0) return 0;
  char* p = dst;
  std::size_t i = 0;
  // Before byte i at most 6 * i bytes are written, so at least 6 * (n - i) are free: room for a
  // block of 16 at every byte at least 3 before the end, and for a whole entry at every byte but
  // the last, which copies only the bytes an entry can hold.
#if KIVRA_SSE2
  while (i + 16 <= n) {
    const unsigned plain = PlainMask16(src + i);
    std::memcpy(p, src + i, 16);
    if (plain == 0xFFFF) {
      p += 16;
      i += 16;
      continue;
    }
    const auto run = static_cast<std::size_t>(__builtin_ctz(~plain));
    p += run;
    i += run;
    // The bytes up to the next plain one, each through the table; the last byte of all is
    // left to the end.
    if (i + 1 >= n) break;
    do {
      const auto c = static_cast<unsigned char>(src[i]);
      if (Lines && c == 0) {
        *p++ = '\n';
      } else {
        std::memcpy(p, &chars[c], sizeof(HtmlChar));
        p += chars[c].Len;
      }
      ++i;
    } while (i + 1 < n && !PlainBytes[static_cast<unsigned char>(src[i])]);
  }
#endif
  for (; i + 1 < n; ++i) {
    const auto c = static_cast<unsigned char>(src[i]);
    if (Lines && c == 0) {
      *p++ = '\n';
      continue;
    }
    std::memcpy(p, &chars[c], sizeof(HtmlChar));
    p += chars[c].Len;
  }
  if (i < n) {
    const auto c = static_cast<unsigned char>(src[n - 1]);
    if (Lines && c == 0) {
      *p++ = '\n';
    } else {
      std::memcpy(p, chars[c].Bytes, HtmlBytesPerChar);
      p += chars[c].Len;
    }
  }
  return static_cast<std::size_t>(p - dst);
}

}  // namespace

std::size_t HtmlTextTo(char* dst, const char* src, std::size_t n) { return HtmlTo<false>(dst, src, n, HtmlChars); }

std::size_t HtmlTextTo(char* dst, const char* src, std::size_t n, const CodePage& cp) {
  return HtmlTo<false>(dst, src, n, HtmlCharsOf[cp.Slot]);
}

std::size_t HtmlLinesTo(char* dst, const char* src, std::size_t n) { return HtmlTo<true>(dst, src, n, HtmlChars); }

namespace {

// The decoder's sink of a page's lines: plain ASCII as it is, every other character through
// the table of the code page CodePages[Slot], each line ended by a line end.
template <std::size_t Slot>
struct HtmlSink {
  static constexpr std::size_t LineRoom = HtmlLineRoom;
  static std::uint64_t Stops64(const unsigned char* p) {
#if KIVRA_SSE2
    return HtmlStops64(p);
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(!PlainBytes[p[i]]) << i;
    return mask;
#endif
  }
  static bool Mapped(unsigned char c) { return TableBytes[c]; }
  static std::size_t Put(char* o, unsigned char c) {
    const HtmlChar& h = HtmlCharsOf[Slot][c];
    std::memcpy(o, &h, sizeof(HtmlChar));
    return h.Len;
  }
  static std::size_t PutText(char* o, const char* s, std::size_t n) { return HtmlTo<false>(o, s, n, HtmlCharsOf[Slot]); }
  static std::size_t EndLine(char* o) {
    *o = '\n';
    return 1;
  }
};

template <std::size_t Slot>
std::uint32_t HtmlDecodeLinesOf(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room) {
  return DecodeLinesTo<HtmlSink<Slot>>(buf, cur, out, room);
}

template <std::size_t... Slots>
constexpr std::array<LinesDecoderFn, CodePageCount> HtmlDecoders(std::index_sequence<Slots...>) {
  return {HtmlDecodeLinesOf<Slots>...};
}

}  // namespace

std::uint32_t HtmlDecodeLines(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room) {
  return HtmlDecodeLinesOf<0>(buf, cur, out, room);
}

LinesDecoderFn HtmlLinesDecoder(const CodePage& cp) {
  static constexpr std::array<LinesDecoderFn, CodePageCount> Decoders = HtmlDecoders(std::make_index_sequence<CodePageCount>());
  return Decoders[cp.Slot];
}

std::uint32_t HtmlDecodeLines(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end,
                              char* out, std::size_t room) {
  LineCursor cur{pos, lines, end};
  const std::uint32_t used = HtmlDecodeLines(buf, cur, out, room);
  pos = cur.Pos;
  lines = cur.Lines;
  return used;
}

void AppendHtmlText(std::string& out, std::string_view text) { AppendHtmlText(out, text, CodePage437); }

void AppendHtmlText(std::string& out, std::string_view text, const CodePage& cp) {
  // Through a buffer on the stack, a piece at a time: growing out by the worst case and
  // cutting it back would fill six bytes per byte with zeros first.
  constexpr std::size_t Piece = 256;
  char buf[HtmlBytesPerChar * Piece];
  for (std::size_t at = 0; at < text.size(); at += Piece) {
    const std::size_t n = text.size() - at < Piece ? text.size() - at : Piece;
    out.append(buf, HtmlTextTo(buf, text.data() + at, n, cp));
  }
}

void AppendHtmlName(std::string& out, std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t len = Utf8SequenceAt(s + i, n - i);
    if (len == 0) {
      out += ReplacementChar;
      ++i;
    } else if (len == 1 && !HtmlEscape(s[i]).empty()) {
      out += HtmlEscape(s[i]);
      ++i;
    } else {
      out.append(bytes.data() + i, len);
      i += len;
    }
  }
}

void AppendUrlPath(std::string& out, std::string_view bytes) {
  constexpr char Hex[] = "0123456789ABCDEF";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (UrlSafe(c)) {
      out += ch;
    } else {
      out += '%';
      out += Hex[c >> 4];
      out += Hex[c & 0x0F];
    }
  }
}

}  // namespace kivra
