#include "ngdb/text_decoder.h"

#include <bit>
#include <cstdint>
#include <array>
#include <cstring>
#include <utility>

#include "io/code_page.h"
#include "io/simd.h"

namespace kivra {

namespace {

// The decoder looks at 64 coded bytes at once and needs 64 more readable behind them, for
// the blocks it copies.
using decoder_detail::Window;
constexpr std::uint32_t WindowSlack = 64;

// The stops of the window at buffer position p, with the last bit always set: a window takes
// 63 bytes, and the 64th is looked at again as the first of the next.
[[gnu::always_inline]] inline std::uint64_t WindowStops(const unsigned char* buf, std::uint32_t p) {
  return NulOrRunMask64(buf + p) | std::uint64_t{1} << (Window - 1);
}

// The byte at pos of the first size bytes of buf: NUL beyond them.
inline std::uint8_t ByteIn(const unsigned char* buf, std::uint32_t size, std::uint64_t pos) {
  return pos < size ? buf[pos] : 0;
}

// The rest of a text from buffer position p, one byte at a time, where chars holds len
// characters of it already: the decoder's way near the end of the buffer, where a position
// outside it reads as NUL. Returns the position where the text stopped.
std::uint32_t DecodeBytes(const unsigned char* buf, std::uint32_t size, std::uint32_t p, char* chars,
                          std::uint32_t& len) {
  for (;;) {
    const std::uint8_t c = ByteIn(buf, size, p);
    if (c == 0 || len == TextCapacity) return p;
    const std::uint8_t n = ByteIn(buf, size, static_cast<std::uint64_t>(p) + 1);
    if (c == BlankRunByte && n != 0) {
      const std::uint32_t take = BlankRunTake(n, len);
      std::memset(chars + len, ' ', take);
      len += take;
      p += 2;
    } else {
      chars[len++] = static_cast<char>(c);
      p += 1;
    }
  }
}

// The 0xFF at a stop of a window, followed by the byte n: right before the ending NUL it is
// the character itself, otherwise a run of n blanks. Appends to chars at len and gives the
// number of coded bytes taken.
[[gnu::always_inline]] inline std::uint32_t TakeRunByte(std::uint8_t n, char* chars, std::uint32_t& len) {
  static constexpr char Blanks16[] = "                ";
  if (n == 0) {
    chars[len++] = static_cast<char>(BlankRunByte);
    return 1;
  }
  const std::uint32_t take = BlankRunTake(n, len);
  std::memcpy(chars + len, Blanks16, 16);
  if (take > 16) std::memset(chars + len, ' ', take);
  len += take;
  return 2;
}

// DecodeTextTo itself, made part of every loop that calls it.
[[gnu::always_inline]] inline std::uint32_t DecodeInto(const unsigned char* buf, std::uint32_t size, std::uint32_t pos,
                                                       char* chars, std::uint32_t& consumed) {
  static_assert(DecodeSlack >= Window);
  std::uint32_t len = 0;
  std::uint32_t p = pos;
  // Well inside the buffer the text goes by windows: the stops of 64 bytes are found at
  // once, and the plain characters between them are copied as one block of 64, which may
  // run into the slack behind the text.
  while (size >= Window + WindowSlack && p <= size - Window - WindowSlack) {
    const std::uint64_t stops = WindowStops(buf, p);
    std::uint32_t at = 0;
    while (at < Window - 1) {
      const auto plain = static_cast<std::uint32_t>(std::countr_zero(stops >> at));
      std::memcpy(chars + len, buf + p + at, Window);
      if (plain >= TextCapacity - len) {
        // The text is full.
        consumed = p + at + static_cast<std::uint32_t>(TextCapacity) - len - pos;
        return static_cast<std::uint32_t>(TextCapacity);
      }
      len += plain;
      at += plain;
      if (at == Window - 1) break;
      if (buf[p + at] == 0) {
        consumed = p + at - pos;
        return len;
      }
      at += TakeRunByte(buf[p + at + 1], chars, len);
    }
    p += at;
  }
  consumed = DecodeBytes(buf, size, p, chars, len) - pos;
  return len;
}

}  // namespace

void DecodeText(const StrucBuf& buf, std::uint32_t pos, Text140& text, std::uint32_t& consumed) {
  char chars[TextCapacity + DecodeSlack];
  const std::uint32_t len = DecodeTextTo(buf, pos, chars, consumed);
  std::memcpy(text.Chars, chars, TextCapacity);
  text.Len = static_cast<std::uint16_t>(len);
}

std::uint32_t DecodeTextTo(const StrucBuf& buf, std::uint32_t pos, char* chars, std::uint32_t& consumed) {
  return DecodeInto(buf, static_cast<std::uint32_t>(StrucBufferSize), pos, chars, consumed);
}

std::uint32_t DecodeTextIn(const unsigned char* buf, std::uint32_t size, std::uint32_t pos, char* chars,
                           std::uint32_t& consumed) {
  return DecodeInto(buf, size, pos, chars, consumed);
}

LineCursor FirstLine(const StrucBuf& buf, std::uint32_t bodyLength) {
  return LineCursor{BufferPos(0), WordAt(buf, CountField), bodyLength};
}

namespace {

// The UTF-8 form: plain ASCII (0x20 to 0x7E) as it is, every other character through the
// table of the code page CodePages[Slot], each line ended by LF.
template <std::size_t Slot>
struct Utf8Lf {
  static constexpr std::size_t LineRoom = Utf8LineRoom;
  static std::uint64_t Stops64(const unsigned char* p) {
#if KIVRA_SSE2
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const __m128i printable = _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F));  // 0x20..0x7F: signed
      const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)), printable);
      mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(plain))) << k;
    }
    return ~mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(p[i] < 0x20 || p[i] >= 0x7F) << i;
    return mask;
#endif
  }
  // The bytes that stop a block of plain characters, but the NUL and the blank-run byte.
  static constexpr bool Mapped(unsigned char c) { return (c != 0 && c < 0x20) || (c >= 0x7F && c != BlankRunByte); }
  static std::size_t Put(char* o, unsigned char c) {
    const Utf8Char& u = CodePages[Slot].Utf8[c];
    std::memcpy(o, u.Bytes, 3);
    return u.Len;
  }
  static std::size_t PutText(char* o, const char* s, std::size_t n) {
    char* p = o;
    for (std::size_t i = 0; i < n; ++i) p += Put(p, static_cast<unsigned char>(s[i]));
    return static_cast<std::size_t>(p - o);
  }
  static std::size_t EndLine(char* o) {
    *o = '\n';
    return 1;
  }
};

template <std::size_t Slot>
std::uint32_t DecodeLinesUtf8Of(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room) {
  return DecodeLinesTo<Utf8Lf<Slot>>(buf, cur, out, room);
}

template <std::size_t... Slots>
constexpr std::array<LinesDecoderFn, CodePageCount> Utf8Decoders(std::index_sequence<Slots...>) {
  return {DecodeLinesUtf8Of<Slots>...};
}

// The UTF-8 decoder of each code page, in the order of CodePages.
constexpr std::array<LinesDecoderFn, CodePageCount> Utf8DecodersOf = Utf8Decoders(std::make_index_sequence<CodePageCount>());

template <class Sink>
std::uint32_t DecodeLinesParts(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end,
                               char* out, std::size_t room) {
  LineCursor cur{pos, lines, end};
  const std::uint32_t used = DecodeLinesTo<Sink>(buf, cur, out, room);
  pos = cur.Pos;
  lines = cur.Lines;
  return used;
}

}  // namespace

std::uint32_t DecodeLines(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room) {
  return DecodeLinesTo<BytesCrLf>(buf, cur, out, room);
}

std::uint32_t DecodeLinesUtf8(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room) {
  return DecodeLinesTo<Utf8Lf<0>>(buf, cur, out, room);
}

LinesDecoderFn Utf8LinesDecoder(const CodePage& cp) { return Utf8DecodersOf[cp.Slot]; }

std::uint32_t DecodeLines(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end, char* out,
                          std::size_t room) {
  return DecodeLinesParts<BytesCrLf>(buf, pos, lines, end, out, room);
}

std::uint32_t DecodeLinesNul(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end, char* out,
                             std::size_t room) {
  return DecodeLinesParts<BytesNul>(buf, pos, lines, end, out, room);
}

std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos) {
  return NextTextPosIn(buf, static_cast<std::uint32_t>(StrucBufferSize), pos);
}

std::uint32_t NextTextPosIn(const unsigned char* buf, std::uint32_t size, std::uint32_t pos) {
  if (pos >= size) return pos == UINT32_MAX ? pos : pos + 1;
  const void* nul = std::memchr(buf + pos, 0, size - pos);
  if (nul == nullptr) return size + 1;
  return static_cast<std::uint32_t>(static_cast<const unsigned char*>(nul) - buf) + 1;
}

}  // namespace kivra
