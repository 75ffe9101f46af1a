#include "io/code_page.h"

#include <algorithm>

namespace kivra {

namespace {

struct CharByte {
  char16_t Char;
  std::uint8_t Byte;
};

// A table's characters in order, each with its byte, the 00 left out.
using ByChar = std::array<CharByte, 255>;

constexpr ByChar SortedByChar(std::span<const char16_t, 256> chars) {
  ByChar t{};
  for (std::size_t b = 1; b < 256; ++b) t[b - 1] = {chars[b], static_cast<std::uint8_t>(b)};
  std::sort(t.begin(), t.end(), [](const CharByte& x, const CharByte& y) { return x.Char < y.Char; });
  return t;
}

constexpr std::array<ByChar, CodePageCount> ByChars = [] {
  std::array<ByChar, CodePageCount> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = SortedByChar(CodePages[i].Chars);
  return t;
}();

// No two bytes 01..FF of a table share a character, so that each comes back from its own.
constexpr bool OneToOne() {
  for (const ByChar& t : ByChars) {
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (t[i - 1].Char == t[i].Char) return false;
    }
  }
  return true;
}
static_assert(OneToOne());

}  // namespace

std::optional<std::uint8_t> ByteOf(const CodePage& cp, char32_t c) {
  if (c > 0xFFFF) return std::nullopt;
  const ByChar& t = ByChars[cp.Slot];
  const auto it = std::lower_bound(t.begin(), t.end(), c, [](const CharByte& x, char32_t v) { return x.Char < v; });
  if (it == t.end() || it->Char != c) return std::nullopt;
  return it->Byte;
}

void AppendUtf8(std::string& out, std::string_view text, const CodePage& cp) {
  for (const char ch : text) {
    const Utf8Char& u = cp.Utf8[static_cast<unsigned char>(ch)];
    out.append(u.Bytes, u.Len);
  }
}

}  // namespace kivra
