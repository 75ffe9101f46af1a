// The structure reader: reads and descrambles structures, finds the end of the data and a
// database cut short, and decodes texts. Accessors read any position outside a buffer as 0.
#pragma once

#include <cstdint>

#include "driver/text.h"
#include "ngdb/layout.h"

namespace kivra {

using StrucBuf = unsigned char[StrucBufferSize];

extern StrucBuf StrucBuffer;
extern StrucBuf ShortBuffer;
// Body length of the short structure copied into ShortBuffer.
extern std::uint16_t ShortBodyLength;
extern std::uint16_t CurrentStrucId;
extern std::int32_t StrucOffset;
extern std::uint16_t BodyLength;

// Reads the structure at the position: its header always, its body when readBody is true
// (otherwise the position moves past it). The id goes into id (CurrentStrucId).
void ReadStruc(std::uint16_t& id, bool readBody);

// Positions are widened before bytes are added to them, so that a number's bytes near the
// top of the position range never wrap round to the start of the buffer.
inline std::uint8_t ByteAt(const StrucBuf& buf, std::uint64_t pos) {
  return pos < StrucBufferSize ? buf[pos] : 0;
}
inline std::uint16_t WordAt(const StrucBuf& buf, std::uint32_t pos) {
  const std::uint64_t p = pos;
  return static_cast<std::uint16_t>(ByteAt(buf, p) | ByteAt(buf, p + 1) << 8);
}
inline std::int32_t LongAt(const StrucBuf& buf, std::uint32_t pos) {
  const std::uint64_t p = pos;
  const std::uint32_t v = static_cast<std::uint32_t>(ByteAt(buf, p)) |
                          static_cast<std::uint32_t>(ByteAt(buf, p + 1)) << 8 |
                          static_cast<std::uint32_t>(ByteAt(buf, p + 2)) << 16 |
                          static_cast<std::uint32_t>(ByteAt(buf, p + 3)) << 24;
  return static_cast<std::int32_t>(v);
}

// Decodes the coded text at buffer position pos into text (at most 140 characters);
// consumed receives the number of coded bytes taken, the ending NUL not counted.
void DecodeText(const StrucBuf& buf, std::uint32_t pos, Text140& text, std::uint32_t& consumed);
// The same into chars, a writer's own buffer, which has room for TextCapacity + DecodeSlack
// characters; returns the number of characters. What stands behind them is of no use.
constexpr std::size_t DecodeSlack = 64;
std::uint32_t DecodeTextTo(const StrucBuf& buf, std::uint32_t pos, char* chars, std::uint32_t& consumed);
// The lines of a long text as a source file holds them: from buffer position pos in the
// body, the texts stored one after another, each decoded and followed by CR LF into out,
// while lines is above 0, the next text starts below body position end, and out's room
// still holds the longest. pos and lines are left at the first text not written. Returns
// the number of bytes written.
std::uint32_t DecodeLines(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end, char* out,
                          std::size_t room);
// The buffer position right after the NUL that ends the text at pos: where the next of
// several texts stored one after another begins, also after a text cut at 140 characters.
std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos);
// The same for a text that DecodeText has just decoded, taking consumed bytes: that text's
// NUL, when it stands right there, needs no second look at the bytes.
inline std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos, std::uint32_t consumed) {
  const std::uint64_t end = static_cast<std::uint64_t>(pos) + consumed;
  return end < StrucBufferSize && buf[end] == 0 ? static_cast<std::uint32_t>(end + 1) : NextTextPos(buf, pos);
}

void ResetStrucReader();

}  // namespace kivra
