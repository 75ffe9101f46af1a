/*
 * Turns numbers and names into short texts without shared state. The wider hex forms are joined
 * from the narrower, high half first, so all keep a fixed width.
 */
#include "io/format.h"

#include "io/ascii_case.h"
#include "io/text.h"

namespace kivra {

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";
}  // namespace

std::string Hex2(std::uint8_t v) {
  std::string s(2, '0');
  s[0] = HexDigits[v >> 4];
  s[1] = HexDigits[v & 0xF];
  return s;
}

std::string Hex4(std::uint16_t v) {
  return Hex2(static_cast<std::uint8_t>(v >> 8)) + Hex2(static_cast<std::uint8_t>(v & 0xFF));
}

std::string Hex8(std::uint32_t v) {
  return Hex4(static_cast<std::uint16_t>(v >> 16)) + Hex4(static_cast<std::uint16_t>(v & 0xFFFF));
}

std::string Num3(std::uint32_t v) {
  std::string s = std::to_string(v);
  // The size test also guards the unsigned subtraction: 7 gives "007", but for 1000 the count 3 -
  // 4 would wrap to a huge number.
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return s;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, TextCapacity));
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string RightAligned(std::int64_t v, std::size_t width) {
  std::string s = std::to_string(v);
  // A minus sign counts towards the width: -5 in a width of 4 gets two blanks.
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string UpperAll(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

std::string UpperAscii(std::string_view text) { return UpperAll(text.substr(0, TextCapacity)); }

std::string PathJoined(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // An empty dir adds no '/', which would turn a relative name into an absolute path.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace kivra
