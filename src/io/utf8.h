// UTF-8, a character at a time: the coding of any character, and the reading of one that takes
// every byte that begins no character for U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivra {

constexpr char32_t ReplacementChar = 0xFFFD;

// Appends the UTF-8 of c (at most U+10FFFF).
void AppendUtf8Char(std::string& out, char32_t c);

// The character of UTF-8 at s[i] (i < s.size()), and in len how many bytes it takes;
// ReplacementChar and 1 for a byte that begins none: a stray continuation byte, a form cut
// short, overlong or past U+10FFFF, a surrogate.
char32_t NextUtf8Char(std::string_view s, std::size_t i, std::size_t& len);

}  // namespace kivra
