// The text decoder: coded texts (runs of blanks packed as 0xFF n) out of a structure buffer
// into plain text of at most 140 characters. It never reads outside the buffer: a position
// beyond it reads as NUL.
//
// The lines of a long text go through one decoder, DecodeLinesTo, whatever a writer makes of
// them: a sink says what each decoded character becomes (the byte itself, or its HTML, or its
// UTF-8) and how a line ends. Well inside the buffer the decoder goes by windows of 64 coded
// bytes: the bytes at which plain characters stop are found at once, and the plain characters
// between them are copied as one block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/simd.h"
#include "io/text.h"
#include "io/code_page.h"
#include "ngdb/struc_buffer.h"

namespace kivra {

// Decodes the coded text at buffer position pos into text (at most 140 characters);
// consumed receives the number of coded bytes taken, the ending NUL not counted.
void DecodeText(const StrucBuf& buf, std::uint32_t pos, Text140& text, std::uint32_t& consumed);
// The same into chars, a writer's own buffer, which has room for TextCapacity + DecodeSlack
// characters; returns the number of characters. What stands behind them is of no use.
constexpr std::size_t DecodeSlack = 64;
std::uint32_t DecodeTextTo(const StrucBuf& buf, std::uint32_t pos, char* chars, std::uint32_t& consumed);
// The same in the first size bytes of a structure's buffer (a copy of them): a position at or
// beyond size reads as NUL.
std::uint32_t DecodeTextIn(const unsigned char* buf, std::uint32_t size, std::uint32_t pos, char* chars,
                           std::uint32_t& consumed);
// The buffer position right after the NUL that ends the text at pos: where the next of
// several texts stored one after another begins, also after a text cut at 140 characters.
std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos);
// The same in the first size bytes of a buffer.
std::uint32_t NextTextPosIn(const unsigned char* buf, std::uint32_t size, std::uint32_t pos);
// The same for a text that DecodeText has just decoded, taking consumed bytes: that text's
// NUL, when it stands right there, needs no second look at the bytes.
inline std::uint32_t NextTextPosIn(const unsigned char* buf, std::uint32_t size, std::uint32_t pos,
                                   std::uint32_t consumed) {
  const std::uint64_t end = static_cast<std::uint64_t>(pos) + consumed;
  return end < size && buf[end] == 0 ? static_cast<std::uint32_t>(end + 1) : NextTextPosIn(buf, size, pos);
}
inline std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos, std::uint32_t consumed) {
  return NextTextPosIn(buf, StrucBufferSize, pos, consumed);
}

// A run of n blanks where a text holds len characters: how many it adds. A run of blanks
// never fills the last place of a text.
constexpr std::uint32_t BlankRunTake(std::uint32_t n, std::uint32_t len) {
  const auto room = static_cast<std::uint32_t>(TextCapacity - 1 - len);
  return n < room ? n : room;
}

// Bit i set when byte i of the 64 at p is a NUL or the blank-run byte 0xFF: the bytes at which
// plain characters stop, for a sink that writes every other byte as it is.
[[gnu::always_inline]] inline std::uint64_t NulOrRunMask64(const unsigned char* p) {
  static_assert(BlankRunByte == 0xFF);
  std::uint64_t mask = 0;
#if KIVRA_SSE2
  const auto block = [p](int k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i nul = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    const __m128i run = _mm_cmpeq_epi8(v, _mm_set1_epi8(-1));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(nul, run)))) << k;
  };
  mask = block(0) | block(16) | block(32) | block(48);
#else
  // Eight bytes at a time: a byte's top bit marks it, and the multiply gathers the marks.
  constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t Highs = 0x8080808080808080ull;
  for (std::uint32_t k = 0; k < 64; k += 8) {
    std::uint64_t w = 0;
    for (std::uint32_t i = 8; i-- > 0;) w = w << 8 | p[k + i];
    const std::uint64_t nul = ~(((w & Low7) + Low7) | w) & Highs;
    const std::uint64_t run = ~(((~w & Low7) + Low7) | ~w) & Highs;
    mask |= (((nul | run) >> 7) * 0x0102040810204080ull) >> 56 << k;
  }
#endif
  return mask;
}

// The sinks of the bytes as they are: each line ended by CR LF (a source file's), or by a NUL
// (for a writer that makes something of the lines afterwards).
// A sink has:
//   LineRoom         the most bytes a line may take in the output, blocks copied ahead included
//   Stops64(p)       bit i set when byte i of the 64 at p is not written as it is: the NUL,
//                    the blank-run byte and every byte the sink writes otherwise
//   Mapped(c)        c (not a NUL) is a byte the sink writes otherwise
//   Put(o, c)        writes the form of the character c at o, gives its length (it may write
//                    up to 8 bytes there)
//   PutText(o, s, n) the forms of n decoded characters; EndLine(o) a line end: both give lengths
struct BytesCrLf {
  static constexpr std::size_t LineRoom = TextCapacity + DecodeSlack;
  static std::uint64_t Stops64(const unsigned char* p) { return NulOrRunMask64(p); }
  static constexpr bool Mapped(unsigned char) { return false; }
  static std::size_t Put(char* o, unsigned char c) {
    *o = static_cast<char>(c);
    return 1;
  }
  static std::size_t PutText(char* o, const char* s, std::size_t n) {
    std::memcpy(o, s, n);
    return n;
  }
  static std::size_t EndLine(char* o) {
    o[0] = '\r';
    o[1] = '\n';
    return 2;
  }
};
struct BytesNul : BytesCrLf {
  static std::size_t EndLine(char* o) {
    o[0] = '\0';
    return 1;
  }
};

// Where the next line of a long text begins, and how many the text has left: from body
// position 0, the count word's lines while each begins inside the body.
struct LineCursor {
  std::uint32_t Pos = 0;    // buffer position of the next line
  std::uint32_t Lines = 0;  // lines the count word still announces
  std::uint32_t End = 0;    // the body length: a line that begins at or past it is not written
};
// The lines of the long structure in buf, whose body is bodyLength bytes long.
LineCursor FirstLine(const StrucBuf& buf, std::uint32_t bodyLength);
inline bool MoreLines(const LineCursor& c) { return c.Lines > 0 && c.Pos - StrucHeaderSize < c.End; }

namespace decoder_detail {

constexpr std::uint32_t Window = 64;
// Lines begin no further into the buffer than this for the windows: each needs 64 readable
// bytes behind it too.
constexpr std::uint32_t FastLimit(std::uint32_t size) { return size >= 2 * Window ? size - 2 * Window : 0; }
// A line taken in one copy needs the bytes of three windows from its start.
constexpr std::uint32_t WholeLineLimit(std::uint32_t size) { return size >= 3 * Window ? size - 3 * Window : 0; }
// Bytes copied for a line taken in one copy: its characters and what stands behind them.
constexpr std::size_t WholeLineCopy = 144;
static_assert(WholeLineCopy >= TextCapacity && WholeLineCopy <= 3 * Window);

}  // namespace decoder_detail

// The lines at the cursor of the structure in the first size bytes of buf (the structure's
// buffer, or a copy of its first bytes: a position at or beyond size reads as NUL), each
// decoded and written through Sink into out, while the text has lines left that begin inside
// its body and out's room still holds the longest (Sink::LineRoom). The cursor is left at the
// first line not written; returns the number of bytes written.
//
// The common line, plain characters up to its NUL, is taken in one block copy; the others go
// by windows of 64 coded bytes, several short lines sharing one.
template <class Sink>
std::uint32_t DecodeLinesIn(const unsigned char* buf, std::uint32_t size, LineCursor& cur, char* out,
                            std::size_t room) {
  using decoder_detail::Window;
  static_assert(Sink::LineRoom >= decoder_detail::WholeLineCopy + 8);
  static constexpr char Blanks16[] = "                ";
  const std::uint32_t fastLimit = decoder_detail::FastLimit(size);
  const std::uint32_t wholeLimit = decoder_detail::WholeLineLimit(size);
  std::size_t used = 0;
  std::uint32_t start = cur.Pos;  // where the line being written begins
  const auto more = [&]() { return cur.Lines > 0 && start - StrucHeaderSize < cur.End && room - used >= Sink::LineRoom; };
  // A line decoded as DecodeTextTo takes it, then written: near the end of the buffer.
  const auto wholeLine = [&]() {
    char chars[TextCapacity + DecodeSlack];
    std::uint32_t consumed = 0;
    const std::uint32_t n = DecodeTextIn(buf, size, start, chars, consumed);
    used += Sink::PutText(out + used, chars, n);
    used += Sink::EndLine(out + used);
    start = NextTextPosIn(buf, size, start, consumed);
    --cur.Lines;
  };
  // The line at start when its characters up to its NUL (or its first 140) are plain: in one
  // copy. False, with nothing written, when a character before stops the block.
  const auto plainLine = [&]() {
    const std::uint64_t a = Sink::Stops64(buf + start);
    const std::uint64_t b = Sink::Stops64(buf + start + Window);
    const std::uint64_t c = Sink::Stops64(buf + start + 2 * Window);
    std::uint32_t k = 0;
    if (a != 0) {
      k = static_cast<std::uint32_t>(std::countr_zero(a));
    } else if (b != 0) {
      k = Window + static_cast<std::uint32_t>(std::countr_zero(b));
    } else if (c != 0) {
      k = 2 * Window + static_cast<std::uint32_t>(std::countr_zero(c));
    } else {
      k = 3 * Window;
    }
    if (k < TextCapacity && buf[start + k] != 0) return false;
    std::memcpy(out + used, buf + start, decoder_detail::WholeLineCopy);
    if (k >= TextCapacity) {
      // A line of 140 plain characters and more: the next begins after its NUL, further on.
      used += TextCapacity;
      used += Sink::EndLine(out + used);
      start = NextTextPosIn(buf, size, start);
    } else {
      used += k;
      used += Sink::EndLine(out + used);
      start += k + 1;
    }
    --cur.Lines;
    return true;
  };
  while (more()) {
    if (start > fastLimit) {
      wholeLine();
      continue;
    }
    // The lines stream through the windows: a line that ends inside a window leaves the rest
    // of its stops to the next line, so short lines share the search for them.
    std::uint32_t p = start;
    std::uint32_t at = 0;
    std::uint64_t stops = Sink::Stops64(buf + p) | std::uint64_t{1} << (Window - 1);
    std::uint32_t len = 0;  // characters of the line so far
    std::size_t o = used;   // where its output goes on
    for (;;) {
      if (at >= Window - 1) {
        // A window takes 63 bytes, and the 64th is looked at again as the first of the next.
        p += at;
        at = 0;
        if (p > fastLimit) {
          wholeLine();
          break;
        }
        stops = Sink::Stops64(buf + p) | std::uint64_t{1} << (Window - 1);
      }
      const auto plain = static_cast<std::uint32_t>(std::countr_zero(stops >> at));
      if (len == 0 && at + plain == Window - 1 && p + at <= wholeLimit) {
        // A line that runs on past the window with no stop: the common line of the long texts,
        // taken whole when it is plain up to its end.
        start = p + at;
        used = o;
        if (plainLine()) break;
      }
      std::memcpy(out + o, buf + p + at, Window);
      if (plain >= TextCapacity - len) {
        // The line is full; the next begins after its NUL, further on.
        o += TextCapacity - len;
        o += Sink::EndLine(out + o);
        used = o;
        start = NextTextPosIn(buf, size, start);
        --cur.Lines;
        break;
      }
      len += plain;
      o += plain;
      at += plain;
      if (at == Window - 1) continue;
      const unsigned char c = buf[p + at];
      if (c == 0) {
        o += Sink::EndLine(out + o);
        used = o;
        start = p + at + 1;
        --cur.Lines;
        if (!more()) break;
        len = 0;
        at += 1;
        continue;
      }
      if (c == BlankRunByte && buf[p + at + 1] != 0) {
        const std::uint32_t take = BlankRunTake(buf[p + at + 1], len);
        std::memcpy(out + o, Blanks16, 16);
        if (take > 16) std::memset(out + o, ' ', take);
        o += take;
        len += take;
        at += 2;
        continue;
      }
      // A character the sink writes otherwise (the blank-run byte right before the NUL among
      // them), and the ones right after it, as in a line drawn with box characters.
      unsigned char t = c;
      do {
        o += Sink::Put(out + o, t);
        len += 1;
        at += 1;
        t = buf[p + at];
      } while (at < Window - 1 && len < TextCapacity && Sink::Mapped(t));
    }
  }
  cur.Pos = start;
  return static_cast<std::uint32_t>(used);
}

// The same in a structure's whole buffer.
template <class Sink>
std::uint32_t DecodeLinesTo(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room) {
  return DecodeLinesIn<Sink>(buf, static_cast<std::uint32_t>(StrucBufferSize), cur, out, room);
}

// The lines of a long text as a source file holds them, each followed by CR LF: DecodeLinesTo
// with the bytes as they are.
std::uint32_t DecodeLines(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room);
// The same in the UTF-8 form: every character through the code page 437 table (a control byte
// as its graphic character), each line followed by LF.
constexpr std::size_t Utf8LineRoom = 3 * TextCapacity + 128;
std::uint32_t DecodeLinesUtf8(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room);
// A decoder of lines, such as those above.
using LinesDecoderFn = std::uint32_t (*)(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room);
// DecodeLinesUtf8 with the table of the code page cp (437's is DecodeLinesUtf8 itself).
LinesDecoderFn Utf8LinesDecoder(const CodePage& cp);
// The same with the cursor given as its parts (pos, lines, and the body length end).
std::uint32_t DecodeLines(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end, char* out,
                          std::size_t room);
// The same with each line ended by a NUL instead, which no decoded text holds.
std::uint32_t DecodeLinesNul(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end,
                             char* out, std::size_t room);

}  // namespace kivra
