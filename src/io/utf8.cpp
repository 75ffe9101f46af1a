/*
 * Codes characters as UTF-8 and reads them back one at a time, so a caller walks a string by
 * adding len to its index.
 */
#include "io/utf8.h"

namespace kivra {

void AppendUtf8Char(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC takes this branch and gives E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t NextUtf8Char(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b < 0x80) return b;
  // The bytes that follow the first, and the least character of that length.
  const std::size_t need = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
  if (need == 0) return ReplacementChar;
  const char32_t least = need == 1 ? 0x80 : need == 2 ? 0x800 : 0x10000;
  // The shift keeps the first byte's own bits: 0x1F, 0x0F or 0x07 for one, two or three bytes to
  // follow.
  char32_t c = b & (0x3Fu >> need);
  if (s.size() - i <= need) return ReplacementChar;
  for (std::size_t k = 1; k <= need; ++k) {
    const auto n = static_cast<unsigned char>(s[i + k]);
    if ((n & 0xC0) != 0x80) return ReplacementChar;
    c = c << 6 | (n & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return ReplacementChar;
  // len grows only here, so a refused form costs one byte and reading resumes at the byte after
  // it.
  len = need + 1;
  return c;
}

}  // namespace kivra
