// The one folding of the search: a text and a query match when their folded forms do. A
// character folds to its lower case with its accents taken off, so that the letters of every
// code page fold to their base letters (é → e, Ü → u, Ş → s, й → и, ё → е, Ї → і, Σ → σ) and
// a letter followed by combining marks (U+0300..U+036F, which fold to nothing) folds as the
// letter it composes. A few letters with no base letter are spelt out: ß → ss, æ → ae, œ → oe,
// þ → th, and ø ł đ ð ħ ŧ ı ſ → o l d d h t i s; µ folds to Greek μ and ς to σ, as Unicode
// case folding has them. Greek and Cyrillic letters keep their script. The browser folds a
// query the same way with SearchFoldScript.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/code_page.h"
#include "io/letters.h"

namespace kivra {

// A character folded: none (a combining mark), one character or two.
struct FoldedChar {
  char32_t Chars[2];
  std::uint8_t Len;
};

namespace fold_detail {

// The base letter of each character U+00C0..U+017F, lower case; 0 for one whose fold is not a
// single ASCII letter (× ÷, the letters TwoLetters spells out, Ĳ ĳ ĸ Ŀ ŀ ŉ Ŋ ŋ: their lower case).
inline constexpr char LatinBases[0x180 - 0xC0] = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // C0 ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ
    'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   0,    // D0 ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // E0 àáâãäåæçèéêëìíîï
    'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y',  // F0 ðñòóôõö÷øùúûüýþÿ
    'a', 'a', 'a', 'a', 'a', 'a', 'c', 'c', 'c', 'c', 'c', 'c', 'c', 'c', 'd', 'd',  // 100 ĀāĂăĄąĆćĈĉĊċČčĎď
    'd', 'd', 'e', 'e', 'e', 'e', 'e', 'e', 'e', 'e', 'e', 'e', 'g', 'g', 'g', 'g',  // 110 ĐđĒēĔĕĖėĘęĚěĜĝĞğ
    'g', 'g', 'g', 'g', 'h', 'h', 'h', 'h', 'i', 'i', 'i', 'i', 'i', 'i', 'i', 'i',  // 120 ĠġĢģĤĥĦħĨĩĪīĬĭĮį
    'i', 'i', 0,   0,   'j', 'j', 'k', 'k', 0,   'l', 'l', 'l', 'l', 'l', 'l', 0,    // 130 İıĲĳĴĵĶķĸĹĺĻļĽľĿ
    0,   'l', 'l', 'n', 'n', 'n', 'n', 'n', 'n', 0,   0,   0,   'o', 'o', 'o', 'o',  // 140 ŀŁłŃńŅņŇňŉŊŋŌōŎŏ
    'o', 'o', 0,   0,   'r', 'r', 'r', 'r', 'r', 'r', 's', 's', 's', 's', 's', 's',  // 150 ŐőŒœŔŕŖŗŘřŚśŜŝŞş
    's', 's', 't', 't', 't', 't', 't', 't', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u',  // 160 ŠšŢţŤťŦŧŨũŪūŬŭŮů
    'u', 'u', 'u', 'u', 'w', 'w', 'y', 'y', 'y', 'z', 'z', 'z', 'z', 'z', 'z', 's',  // 170 ŰűŲųŴŵŶŷŸŹźŻżŽžſ
};

// The small letters that fold to two letters.
struct TwoLetter {
  char32_t Small;
  char Letters[2];
};
inline constexpr TwoLetter TwoLetters[] = {{0xDF, {'s', 's'}}, {0xE6, {'a', 'e'}}, {0xFE, {'t', 'h'}}, {0x0153, {'o', 'e'}}};

// The base letter of a small Greek or Cyrillic letter with an accent (after LowerOf); c itself
// for every other. ς, the final form of σ, folds to σ.
constexpr char32_t GreekCyrillicBase(char32_t c) {
  switch (c) {
    case 0x03AC: return 0x03B1;  // ά α
    case 0x03AD: return 0x03B5;  // έ ε
    case 0x03AE: return 0x03B7;  // ή η
    case 0x0390: case 0x03AF: case 0x03CA: return 0x03B9;  // ΐ ί ϊ ι
    case 0x03CC: return 0x03BF;  // ό ο
    case 0x03B0: case 0x03CB: case 0x03CD: return 0x03C5;  // ΰ ϋ ύ υ
    case 0x03CE: return 0x03C9;  // ώ ω
    case 0x03C2: return 0x03C3;  // ς σ
    case 0x0439: case 0x045D: return 0x0438;  // й ѝ и
    case 0x0450: case 0x0451: return 0x0435;  // ѐ ё е
    case 0x0453: return 0x0433;  // ѓ г
    case 0x0457: return 0x0456;  // ї і
    case 0x045C: return 0x043A;  // ќ к
    case 0x045E: return 0x0443;  // ў у
    default: return c;
  }
}

}  // namespace fold_detail

constexpr FoldedChar FoldChar(char32_t c) {
  using namespace fold_detail;
  if (c >= 0x0300 && c <= 0x036F) return {{0, 0}, 0};
  if (c == 0xB5) return {{0x03BC, 0}, 1};  // µ μ
  if (c == 0x0387) return {{0xB7, 0}, 1};  // the Greek ano teleia, a middle dot ·
  const char32_t lower = LowerOf(c);
  if (c >= 0xC0 && c < 0x180) {
    if (const char base = LatinBases[c - 0xC0]) return {{static_cast<char32_t>(base), 0}, 1};
    for (const TwoLetter& t : TwoLetters) {
      if (t.Small == lower) return {{static_cast<char32_t>(t.Letters[0]), static_cast<char32_t>(t.Letters[1])}, 2};
    }
  }
  return {{GreekCyrillicBase(lower), 0}, 1};
}

// Appends the folded form of c in UTF-8.
void AppendFolded(std::string& out, char32_t c);
// The folded form of a UTF-8 text; a byte that begins no character of UTF-8 folds as U+FFFD.
std::string FoldUtf8(std::string_view utf8);

// The folded UTF-8 of a byte of a code page that is a letter or a digit: what a word holds for
// it; Len 0 for every other byte, which ends a word.
struct ByteFold {
  char Bytes[3];
  std::uint8_t Len;
};
using ByteFolds = std::array<ByteFold, 256>;

constexpr ByteFolds MakeByteFolds(const CodePage& cp) {
  ByteFolds t{};
  for (std::size_t b = 0; b < t.size(); ++b) {
    const char16_t c = cp.Chars[b];
    if (!KindOf(c).IsLetter() && !(c >= u'0' && c <= u'9')) continue;
    const FoldedChar f = FoldChar(c);
    for (std::size_t i = 0; i < f.Len; ++i) {
      const Utf8Char u = Utf8Of(static_cast<char16_t>(f.Chars[i]));
      // Every letter of the tables folds to at most three bytes; a longer fold stops the build.
      if (t[b].Len + u.Len > sizeof t[b].Bytes) throw "a fold longer than ByteFold holds";
      for (std::size_t k = 0; k < u.Len; ++k) t[b].Bytes[t[b].Len + k] = u.Bytes[k];
      t[b].Len = static_cast<std::uint8_t>(t[b].Len + u.Len);
    }
  }
  return t;
}

// The byte folds of every code page, in the order of CodePages.
inline constexpr std::array<ByteFolds, CodePageCount> CodePageFolds = [] {
  std::array<ByteFolds, CodePageCount> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = MakeByteFolds(CodePages[i]);
  return t;
}();

constexpr const ByteFolds& FoldsOf(const CodePage& cp) { return CodePageFolds[cp.Slot]; }

// The same folding in JavaScript, as the site's script folds a query: decomposed (NFD), its
// marks removed, in lower case, the letters above spelt out. Defines kivraFold(text).
inline constexpr std::string_view SearchFoldScript = R"js(// A text folded as the search compares it.
const KIVRA_FOLD_SPELT = {
  '\u00b5': '\u03bc', '\u00df': 'ss', '\u00e6': 'ae', '\u00f0': 'd', '\u00f8': 'o', '\u00fe': 'th',
  '\u0111': 'd', '\u0127': 'h', '\u0131': 'i', '\u0142': 'l', '\u0153': 'oe', '\u0167': 't',
  '\u017f': 's', '\u03c2': '\u03c3'
};
function kivraFold(text) {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase()
    .replace(/[\u00b5\u00df\u00e6\u00f0\u00f8\u00fe\u0111\u0127\u0131\u0142\u0153\u0167\u017f\u03c2]/g,
             (c) => KIVRA_FOLD_SPELT[c]);
}
)js";

static_assert(FoldChar(0xC9).Chars[0] == U'e' && FoldChar(0xDC).Chars[0] == U'u' && FoldChar(0x0301).Len == 0);
static_assert(FoldChar(0xDF).Len == 2 && FoldChar(0xC6).Chars[1] == U'e' && FoldChar(0x0152).Chars[0] == U'o');
static_assert(FoldChar(0x0132).Chars[0] == 0x0133 && FoldChar(0x0130).Chars[0] == U'i' && FoldChar(0xD7).Chars[0] == 0xD7);
static_assert(FoldChar(0x0419).Chars[0] == 0x0438 && FoldChar(0x0401).Chars[0] == 0x0435 && FoldChar(0x03A3).Chars[0] == 0x03C3);
static_assert(FoldsOf(CodePage437)['A'].Len == 1 && FoldsOf(CodePage437)['A'].Bytes[0] == 'a' && FoldsOf(CodePage437)[0xC4].Len == 0);

}  // namespace kivra
