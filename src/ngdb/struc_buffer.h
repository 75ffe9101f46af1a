// A structure buffer: a structure's 26 header bytes and its body, descrambled, and the
// little-endian accessors over it. Every accessor reads a position outside the buffer as 0.
#pragma once

#include <cstdint>

#include "ngdb/layout.h"

namespace kivra {

using StrucBuf = unsigned char[StrucBufferSize];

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

}  // namespace kivra
