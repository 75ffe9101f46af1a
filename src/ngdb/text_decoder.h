// The text decoder: coded texts (runs of blanks packed as 0xFF n) out of a structure buffer
// into plain text of at most 140 characters. It never reads outside the buffer: a position
// beyond it reads as NUL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/text.h"
#include "ngdb/struc_buffer.h"

namespace kivra {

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
// The same with each line ended by a NUL instead, which no decoded text holds.
std::uint32_t DecodeLinesNul(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end,
                             char* out, std::size_t room);
// The buffer position right after the NUL that ends the text at pos: where the next of
// several texts stored one after another begins, also after a text cut at 140 characters.
std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos);
// The same for a text that DecodeText has just decoded, taking consumed bytes: that text's
// NUL, when it stands right there, needs no second look at the bytes.
inline std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos, std::uint32_t consumed) {
  const std::uint64_t end = static_cast<std::uint64_t>(pos) + consumed;
  return end < StrucBufferSize && buf[end] == 0 ? static_cast<std::uint32_t>(end + 1) : NextTextPos(buf, pos);
}

}  // namespace kivra
