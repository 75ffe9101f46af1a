// Small pure helpers that put numbers and names into text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivra {

std::string Hex2(std::uint8_t v);
std::string Hex4(std::uint16_t v);
// The bits of a signed offset are shown: -1 gives FFFFFFFF.
std::string Hex8(std::uint32_t v);
inline std::string Hex8(std::int32_t v) { return Hex8(static_cast<std::uint32_t>(v)); }
// At least three digits, zero-filled; 1000 and above in as many digits as they need.
std::string Num3(std::uint32_t v);
// The text followed by blanks up to the width; never shortens it.
std::string PadRight(std::string_view text, std::size_t width);
// A decimal number right-aligned in a field of the given width; a wider number is written whole.
std::string RightAligned(std::int64_t v, std::size_t width);

// a..z become capitals, every other byte stays; the work text keeps its first 140 characters.
std::string UpperAscii(std::string_view text);
// The same over the whole text, without the 140-character work text.
std::string UpperAll(std::string_view text);

// name in the directory dir, as failures show it: one '/' between them.
std::string PathJoined(std::string_view dir, std::string_view name);

}  // namespace kivra
