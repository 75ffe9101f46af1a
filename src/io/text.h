// Length-counted texts of a fixed capacity: assigning a longer text keeps its first characters.
// The capacities of the system's texts are defined here, once each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kivra {

// A decoded text, and the work text of UpperAscii and PadRight.
constexpr std::size_t TextCapacity = 140;
// The guide's title, menu titles and menu item texts.
constexpr std::size_t TitleCapacity = 40;
// The title of a source file, as the report shows it.
constexpr std::size_t FileTitleCapacity = 55;
// A text taken from the guide header.
constexpr std::size_t HeaderTextCapacity = 65;
// The database name as the summary block shows it.
constexpr std::size_t DatabaseNameCapacity = 79;
// The switch line of the command line.
constexpr std::size_t SwitchLineCapacity = 127;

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
using Text140 = FixedText<TextCapacity>;

}  // namespace kivra
