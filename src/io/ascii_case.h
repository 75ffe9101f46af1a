// The case of ASCII letters, the one folding of names, commands and options: a..z and A..Z
// change case, every other byte stays (a high byte of a code page too, whatever letter it
// shows). The search has a folding of its own (io/search_fold.h), over every letter.
#pragma once

#include <cstddef>
#include <string_view>

namespace kivra {

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Two characters, or s begins (ends) with head (tail), without regard to the case of ASCII letters.
constexpr bool SameAnyCase(char a, char b) { return AsciiLower(a) == AsciiLower(b); }
constexpr bool StartsWithAnyCase(std::string_view s, std::string_view head) {
  if (s.size() < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (!SameAnyCase(s[i], head[i])) return false;
  }
  return true;
}
constexpr bool EndsWithAnyCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && StartsWithAnyCase(s.substr(s.size() - tail.size()), tail);
}

static_assert(AsciiUpper('a') == 'A' && AsciiUpper('z') == 'Z' && AsciiUpper('{') == '{' && AsciiUpper('\x81') == '\x81');
static_assert(AsciiLower('A') == 'a' && AsciiLower('@') == '@' && AsciiLower('\x9A') == '\x9A');
static_assert(StartsWithAnyCase("!SeeAlso: x", "!Seealso:") && !StartsWithAnyCase("!See", "!Seealso:"));
static_assert(EndsWithAnyCase("demo.lcf", ".LCF") && !EndsWithAnyCase("LCF", ".LCF"));

}  // namespace kivra
