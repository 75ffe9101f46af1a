#include "io/cp437.h"

#include <algorithm>

namespace kivra {

void AppendCp437Utf8(std::string& out, std::string_view text) {
  for (const char ch : text) {
    const Utf8Char& u = Cp437Utf8[static_cast<unsigned char>(ch)];
    out.append(u.Bytes, u.Len);
  }
}

int Cp437Byte(char32_t c) {
  // The table sorted by character, made once: (character, byte), the NUL left out.
  static const auto ByChar = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 255> t{};
    for (std::size_t b = 1; b < 256; ++b) t[b - 1] = {Cp437[b], static_cast<std::uint8_t>(b)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  const auto it = std::lower_bound(ByChar.begin(), ByChar.end(), std::pair<char32_t, std::uint8_t>{c, 0});
  return it != ByChar.end() && it->first == c ? it->second : -1;
}

}  // namespace kivra
