// Texts coded with blank runs, the inverse of the text decoder: a run of blanks becomes 0xFF and
// its length, every other character stays, and a NUL ends the text. The decoder gives back
// exactly the text that was coded.
#pragma once

#include <cstddef>
#include <string_view>

namespace kivra {

// Why a text can't be coded, if it can't.
enum class TextFault : unsigned char {
  None,
  TooLong,        // more than 140 characters: the decoder stops there
  Nul,            // a NUL would end it
  RunByteInside,  // 0xFF before another character would start a run of blanks
};
TextFault FaultOfText(std::string_view text);
// The same for a line of a file known to hold no NUL (hasNul false) or no 0xFF byte at all.
TextFault FaultOfTextIn(std::string_view text, bool hasNul, bool hasRunByte);
inline TextFault FaultOfText(std::string_view text, bool hasNul, bool hasRunByte) {
  if (text.size() <= 140 && !hasNul && !hasRunByte) return TextFault::None;
  return FaultOfTextIn(text, hasNul, hasRunByte);
}

// The most bytes a coded text takes, its NUL included: coding never makes a text longer.
constexpr std::size_t MaxCodedText = 140 + 1;
// The coder reads a text in blocks that may reach this far past its end, and writes so far past
// what it codes (it never takes the bytes there, and what it writes there is of no use): the
// texts of a source file have that much behind them, and the room it codes into too.
constexpr std::size_t CoderSlack = 64;

// Codes a text without fault, with CoderSlack readable bytes behind it, into out, which has
// room for text.size() + 1 + CoderSlack bytes, and ends it with its NUL; returns the bytes of
// the coded text.
std::size_t CodeText(std::string_view text, unsigned char* out);
// The bytes CodeText writes for the text, with CoderSlack readable bytes behind it.
std::size_t CodedSize(std::string_view text);
// The same two for any text.
std::size_t CodeTextApart(std::string_view text, unsigned char* out);
std::size_t CodedSizeApart(std::string_view text);

}  // namespace kivra
