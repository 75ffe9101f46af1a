// The code pages a guide's texts may be written in: the one its author's DOS machine used gives
// its bytes their meaning. For each, the character that shows each byte (as code page 437's
// table does: control bytes as their glyphs, 00 as a blank), its UTF-8, and the way back from a
// character to its byte. A run picks one as a value and hands it down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/code_page_tables.h"
#include "io/cp437.h"

namespace kivra {

using CodePageChars = std::array<char16_t, 256>;

// A code page of 256 characters made of its upper half: the lower half is code page 437's
// (a blank for 00, the glyphs of the control bytes 01..1F and 7F, ASCII), except that a control
// byte whose glyph the upper half holds as a character of its own (¶ and § in 850, 852, 857 and
// 863) shows as the symbol for its control character (␔ ␕), so that no two bytes share one.
constexpr CodePageChars WholeCodePage(const char16_t (&high)[128]) {
  CodePageChars t{};
  for (std::size_t b = 0; b < 128; ++b) t[b] = Cp437[b];
  for (std::size_t b = 0; b < 128; ++b) t[128 + b] = high[b];
  for (std::size_t b = 1; b < 128; ++b) {
    if (b >= 0x20 && b != 0x7F) continue;
    for (const char16_t c : high) {
      if (c == t[b]) t[b] = static_cast<char16_t>(0x2400 + b);
    }
  }
  return t;
}

inline constexpr CodePageChars Cp850 = WholeCodePage(Cp850High);
inline constexpr CodePageChars Cp852 = WholeCodePage(Cp852High);
inline constexpr CodePageChars Cp857 = WholeCodePage(Cp857High);
inline constexpr CodePageChars Cp860 = WholeCodePage(Cp860High);
inline constexpr CodePageChars Cp861 = WholeCodePage(Cp861High);
inline constexpr CodePageChars Cp863 = WholeCodePage(Cp863High);
inline constexpr CodePageChars Cp865 = WholeCodePage(Cp865High);
inline constexpr CodePageChars Cp866 = WholeCodePage(Cp866High);

inline constexpr std::array<Utf8Char, 256> Cp850Utf8 = Utf8Table(Cp850);
inline constexpr std::array<Utf8Char, 256> Cp852Utf8 = Utf8Table(Cp852);
inline constexpr std::array<Utf8Char, 256> Cp857Utf8 = Utf8Table(Cp857);
inline constexpr std::array<Utf8Char, 256> Cp860Utf8 = Utf8Table(Cp860);
inline constexpr std::array<Utf8Char, 256> Cp861Utf8 = Utf8Table(Cp861);
inline constexpr std::array<Utf8Char, 256> Cp863Utf8 = Utf8Table(Cp863);
inline constexpr std::array<Utf8Char, 256> Cp865Utf8 = Utf8Table(Cp865);
inline constexpr std::array<Utf8Char, 256> Cp866Utf8 = Utf8Table(Cp866);

// One code page: its number, the character of each byte and their UTF-8. Slot is its place in
// CodePages, where the tables made of it (its folds, its letters) stand at the same place.
struct CodePage {
  std::uint16_t Number;
  std::span<const char16_t, 256> Chars;
  std::span<const Utf8Char, 256> Utf8;
  std::uint8_t Slot;

  friend constexpr bool operator==(const CodePage& a, const CodePage& b) { return a.Number == b.Number; }
};

constexpr std::size_t CodePageCount = 9;

// Every code page a run may take, 437 (the default) first, then by number.
inline constexpr std::array<CodePage, CodePageCount> CodePages = {{
    {437, Cp437, Cp437Utf8, 0},
    {850, Cp850, Cp850Utf8, 1},
    {852, Cp852, Cp852Utf8, 2},
    {857, Cp857, Cp857Utf8, 3},
    {860, Cp860, Cp860Utf8, 4},
    {861, Cp861, Cp861Utf8, 5},
    {863, Cp863, Cp863Utf8, 6},
    {865, Cp865, Cp865Utf8, 7},
    {866, Cp866, Cp866Utf8, 8},
}};

inline constexpr CodePage CodePage437 = CodePages[0];

// The numbers of CodePages, in its order.
inline constexpr std::array<std::uint16_t, CodePageCount> CodePageNumbers = [] {
  std::array<std::uint16_t, CodePageCount> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = CodePages[i].Number;
  return t;
}();

// The code page of that number; none when it is not one of CodePages.
constexpr std::optional<CodePage> FindCodePage(unsigned number) {
  for (const CodePage& cp : CodePages) {
    if (cp.Number == number) return cp;
  }
  return std::nullopt;
}

// The file beside a guide's UTF-8 sources that names their code page when it is not 437: its
// number and a line end. --sources writes it, and a build without --codepage reads it.
inline constexpr char CodePageFileName[] = ".kivra-codepage";

// The byte that the code page shows as c; none when c is not in the code page. A blank is
// 0x20, never the 00 that the table also shows as a blank.
std::optional<std::uint8_t> ByteOf(const CodePage& cp, char32_t c);

// Appends the text in UTF-8, every byte through the code page's table.
void AppendUtf8(std::string& out, std::string_view text, const CodePage& cp);

static_assert(CodePages[3].Number == 857 && CodePages[3].Chars[0xA7] == 0x011F);
static_assert(Cp850[0x14] == 0x2414 && Cp850[0x15] == 0x2415 && Cp852[0x14] == 0x00B6 && Cp852[0x15] == 0x2415);
static_assert(Cp866[0x14] == 0x00B6 && Cp866[0x7F] == 0x2302 && Cp866[0] == 0x0020 && Cp866[0xFF] == 0x00A0);
static_assert(FindCodePage(866)->Slot == 8 && !FindCodePage(855) && !FindCodePage(0));

}  // namespace kivra
