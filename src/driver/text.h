// Length-counted texts of a fixed capacity: assigning a longer text keeps its first characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kivra {

template <std::size_t Cap>
struct FixedText {
  std::uint16_t Len = 0;
  char Chars[Cap] = {};

  std::string_view View() const { return std::string_view(Chars, Len); }
  void Assign(std::string_view s) {
    Len = static_cast<std::uint16_t>(s.size() < Cap ? s.size() : Cap);
    if (Len != 0) std::memcpy(Chars, s.data(), Len);
  }
  void Clear() { Len = 0; }
  bool Empty() const { return Len == 0; }
};

// The decoded form of a coded text, as the text decoder yields it.
using Text140 = FixedText<140>;

}  // namespace kivra
