#include "ngdb/text_decoder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivra {

namespace {

// The decoder looks at 64 coded bytes at once and needs 64 more readable behind them, for
// the blocks it copies.
constexpr std::uint32_t Window = 64;
constexpr std::uint32_t WindowSlack = 64;

// Bit i set when byte i of the 64 at p is a NUL or the blank-run byte 0xFF: the bytes at
// which plain characters stop.
[[gnu::always_inline]] inline std::uint64_t StopMask64(const unsigned char* p) {
  static_assert(BlankRunByte == 0xFF);
  std::uint64_t mask = 0;
#if defined(__SSE2__)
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
  for (std::uint32_t k = 0; k < Window; k += 8) {
    std::uint64_t w = 0;
    for (std::uint32_t i = 8; i-- > 0;) w = w << 8 | p[k + i];
    const std::uint64_t nul = ~(((w & Low7) + Low7) | w) & Highs;
    const std::uint64_t run = ~(((~w & Low7) + Low7) | ~w) & Highs;
    mask |= (((nul | run) >> 7) * 0x0102040810204080ull) >> 56 << k;
  }
#endif
  return mask;
}

// The stops of the window at buffer position p, with the last bit always set: a window takes
// 63 bytes, and the 64th is looked at again as the first of the next.
[[gnu::always_inline]] inline std::uint64_t WindowStops(const StrucBuf& buf, std::uint32_t p) {
  return StopMask64(buf + p) | std::uint64_t{1} << (Window - 1);
}

// The rest of a text from buffer position p, one byte at a time, where chars holds len
// characters of it already: the decoder's way near the end of the buffer, where a position
// outside it reads as NUL. Returns the position where the text stopped.
std::uint32_t DecodeBytes(const StrucBuf& buf, std::uint32_t p, char* chars, std::uint32_t& len) {
  for (;;) {
    const std::uint8_t c = ByteAt(buf, p);
    if (c == 0 || len == TextCapacity) return p;
    const std::uint8_t n = ByteAt(buf, static_cast<std::uint64_t>(p) + 1);
    if (c == BlankRunByte && n != 0) {
      // A run of blanks never fills the last place of a text.
      const auto room = static_cast<std::uint32_t>(TextCapacity - 1 - len);
      const std::uint32_t take = n < room ? n : room;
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
// the character itself, otherwise a run of n blanks, which never fills the last place of a
// text. Appends to chars at len and gives the number of coded bytes taken.
[[gnu::always_inline]] inline std::uint32_t TakeRunByte(std::uint8_t n, char* chars, std::uint32_t& len) {
  static constexpr char Blanks16[] = "                ";
  if (n == 0) {
    chars[len++] = static_cast<char>(BlankRunByte);
    return 1;
  }
  const auto room = static_cast<std::uint32_t>(TextCapacity - 1 - len);
  const std::uint32_t take = n < room ? n : room;
  std::memcpy(chars + len, Blanks16, 16);
  if (take > 16) std::memset(chars + len, ' ', take);
  len += take;
  return 2;
}

// DecodeTextTo itself, made part of every loop that calls it.
[[gnu::always_inline]] inline std::uint32_t DecodeInto(const StrucBuf& buf, std::uint32_t pos, char* chars,
                                                       std::uint32_t& consumed) {
  static_assert(DecodeSlack >= Window);
  std::uint32_t len = 0;
  std::uint32_t p = pos;
  // Well inside the buffer the text goes by windows: the stops of 64 bytes are found at
  // once, and the plain characters between them are copied as one block of 64, which may
  // run into the slack behind the text.
  while (p <= StrucBufferSize - Window - WindowSlack) {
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
  consumed = DecodeBytes(buf, p, chars, len) - pos;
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
  return DecodeInto(buf, pos, chars, consumed);
}

namespace {

// DecodeLines, each line ended by CR LF, or (for a writer of its own) by a NUL.
template <bool CrLf>
[[gnu::always_inline]] inline std::uint32_t DecodeLinesEndedBy(const StrucBuf& buf, std::uint32_t& pos,
                                                               std::uint32_t& lines, std::uint32_t end, char* out,
                                                               std::size_t room) {
  constexpr std::uint32_t EndLength = CrLf ? 2 : 1;
  const auto putEnd = [](char* at) {
    if (CrLf) {
      at[0] = '\r';
      at[1] = '\n';
    } else {
      at[0] = '\0';
    }
  };
  constexpr std::uint32_t FastLimit = StrucBufferSize - Window - WindowSlack;
  constexpr std::size_t Longest = TextCapacity + DecodeSlack;
  std::size_t used = 0;
  std::uint32_t start = pos;  // where the line being written begins
  const auto more = [&]() { return lines > 0 && start - StrucHeaderSize < end && room - used >= Longest; };
  while (more()) {
    if (start > FastLimit) {
      // Near the end of the buffer: the line as DecodeTextTo takes it.
      std::uint32_t consumed = 0;
      const std::uint32_t len = DecodeInto(buf, start, out + used, consumed);
      putEnd(out + used + len);
      used += len + EndLength;
      start = NextTextPos(buf, start, consumed);
      --lines;
      continue;
    }
    // The lines stream through the windows: a line that ends inside a window leaves the rest
    // of its stops to the next line, so short lines share the search for them.
    std::uint32_t p = start;
    std::uint32_t at = 0;
    std::uint64_t stops = WindowStops(buf, p);
    std::uint32_t len = 0;
    char* line = out + used;
    for (;;) {
      if (at >= Window - 1) {
        p += at;
        at = 0;
        if (p > FastLimit) {
          if (p != start) {
            // A line that runs into the end of the buffer ends byte by byte.
            const std::uint32_t stop = DecodeBytes(buf, p, line, len);
            putEnd(line + len);
            used += len + EndLength;
            start = NextTextPos(buf, start, stop - start);
            --lines;
          }
          break;
        }
        stops = WindowStops(buf, p);
      }
      const auto plain = static_cast<std::uint32_t>(std::countr_zero(stops >> at));
      std::memcpy(line + len, buf + p + at, Window);
      if (plain >= TextCapacity - len) {
        // The line is full; the next begins after its NUL, further on.
        putEnd(line + TextCapacity);
        used += TextCapacity + EndLength;
        start = NextTextPos(buf, start);
        --lines;
        break;
      }
      len += plain;
      at += plain;
      if (at == Window - 1) continue;
      if (buf[p + at] == 0) {
        putEnd(line + len);
        used += len + EndLength;
        start = p + at + 1;
        --lines;
        if (!more()) break;
        line = out + used;
        len = 0;
        at += 1;
        continue;
      }
      at += TakeRunByte(buf[p + at + 1], line, len);
    }
  }
  pos = start;
  return static_cast<std::uint32_t>(used);
}

}  // namespace

std::uint32_t DecodeLines(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end, char* out,
                          std::size_t room) {
  return DecodeLinesEndedBy<true>(buf, pos, lines, end, out, room);
}

std::uint32_t DecodeLinesNul(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end, char* out,
                             std::size_t room) {
  return DecodeLinesEndedBy<false>(buf, pos, lines, end, out, room);
}

std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos) {
  if (pos >= StrucBufferSize) return pos == UINT32_MAX ? pos : pos + 1;
  const void* nul = std::memchr(buf + pos, 0, StrucBufferSize - pos);
  if (nul == nullptr) return static_cast<std::uint32_t>(StrucBufferSize) + 1;
  return static_cast<std::uint32_t>(static_cast<const unsigned char*>(nul) - buf) + 1;
}

}  // namespace kivra
