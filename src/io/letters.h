// What a character of the code pages is to the search and to the guess of a code page: a
// letter of one case or without case, in which script, and its simple lower case. Covers
// ASCII, Latin-1, Latin Extended-A, Ƒ ƒ, ˇ, ⁿ, the Greek letters U+0386..U+03CE and the
// Cyrillic U+0400..U+045F: every letter of every code page's table. Any other character is
// taken for no letter here, and is its own lower case.
#pragma once

#include <cstdint>

namespace kivra {

enum class LetterCase : std::uint8_t { None, Lower, Upper, Caseless };
enum class Script : std::uint8_t { None, Latin, Greek, Cyrillic };

struct LetterKind {
  LetterCase Case = LetterCase::None;  // None: not a letter
  Script Writing = Script::None;

  constexpr bool IsLetter() const { return Case != LetterCase::None; }
};

// The characters U+0370..U+03FF that are Greek letters: Ά, Έ..Ί, Ό, Ύ..Ρ, Σ..ώ.
constexpr bool GreekLetter(char32_t c) {
  return c == 0x0386 || (c >= 0x0388 && c <= 0x038A) || c == 0x038C || (c >= 0x038E && c <= 0x03A1) ||
         (c >= 0x03A3 && c <= 0x03CE);
}

// The simple lower case of c: one character, as Unicode defines it for the ranges above.
constexpr char32_t LowerOf(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // À..Þ, not ×
  if (c >= 0x0100 && c <= 0x017F) {
    // Latin Extended-A: pairs of a capital and its small letter, in two alternations, with
    // İ (whose small letter is i), ĸ and ŉ (small letters alone) and Ÿ (whose small letter is ÿ).
    if (c == 0x0130) return U'i';
    if (c == 0x0178) return 0x00FF;
    const bool evenUpper = c <= 0x0137 || (c >= 0x014A && c <= 0x0177);
    const bool oddUpper = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) return c + 1;
    return c;
  }
  if (c == 0x0191) return 0x0192;  // Ƒ ƒ
  if (c == 0x0386) return 0x03AC;
  if (c >= 0x0388 && c <= 0x038A) return c + 37;
  if (c == 0x038C) return 0x03CC;
  if (c == 0x038E || c == 0x038F) return c + 63;
  if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB)) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  return c;
}

constexpr LetterKind KindOf(char32_t c) {
  Script writing = Script::None;
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x017F && c != 0xD7 && c != 0xF7) ||
      c == 0xB5 || c == 0x0191 || c == 0x0192) {
    writing = Script::Latin;
  } else if (c == 0xAA || c == 0xBA || c == 0x207F) {
    return {LetterCase::Caseless, Script::Latin};  // ª º ⁿ
  } else if (c == 0x02C7) {
    return {LetterCase::Caseless, Script::None};  // ˇ, a letter to Unicode though a spacing accent
  } else if (GreekLetter(c)) {
    writing = Script::Greek;
  } else if (c >= 0x0400 && c <= 0x045F) {
    writing = Script::Cyrillic;
  } else {
    return {};
  }
  return {LowerOf(c) != c ? LetterCase::Upper : LetterCase::Lower, writing};
}

static_assert(LowerOf(U'Q') == U'q' && LowerOf(0xC9) == 0xE9 && LowerOf(0xD7) == 0xD7 && LowerOf(0xDF) == 0xDF);
static_assert(LowerOf(0x0130) == U'i' && LowerOf(0x0131) == 0x0131 && LowerOf(0x0141) == 0x0142 && LowerOf(0x0138) == 0x0138);
static_assert(LowerOf(0x011E) == 0x011F && LowerOf(0x015E) == 0x015F && LowerOf(0x017D) == 0x017E && LowerOf(0x0178) == 0xFF);
static_assert(LowerOf(0x03A3) == 0x03C3 && LowerOf(0x038F) == 0x03CE && LowerOf(0x0401) == 0x0451 && LowerOf(0x042F) == 0x044F);
static_assert(KindOf(0x0131).Case == LetterCase::Lower && KindOf(0x03C2).Case == LetterCase::Lower);
static_assert(KindOf(0xD7).Case == LetterCase::None && KindOf(0x2500).Case == LetterCase::None && KindOf(U'7').Case == LetterCase::None);

}  // namespace kivra
