// The words of the site's search: runs of letters and digits of code page 437, as its table
// shows them (A to Z, the accented and Greek letters; box drawing, glyphs and the other signs
// are not letters), folded to lower case, at most WordMost characters (a longer run keeps its
// first). The search page folds a query by the same table, which search.js takes from here.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/cp437.h"
#include "io/simd.h"

namespace kivra {

constexpr std::size_t WordMost = 32;

// Calls word(bytes, length) for each word of the code page 437 text, in order, with its
// folded UTF-8.
template <class F>
void ForEachWord(std::string_view text, F&& word);

// Calls word(bytes, length, line) for each word of the lines of a page (UTF-8 with the escapes
// &amp; &lt; &gt; &quot;, each line ended by '\n'), line counting them from 0.
template <class F>
void ForEachHtmlWord(std::string_view html, F&& word);

// The same words, for lines that hold no letter beyond ASCII, 64 bytes at a time: calls
// word(key, bytes, length, at) for each with its folded bytes, at its offset in html; key holds
// those bytes, zero filled, when there are at most eight. The 64 bytes past html's end must be
// readable; what they hold does not matter.
template <class F>
void ForEachAsciiWord(std::string_view html, F&& word);
// True when the lines hold a byte that may begin a letter beyond ASCII (every letter of the
// table above 0x7F has a UTF-8 form of two bytes, or is superscript n, E2 81 BF), so that
// ForEachAsciiWord does not do for them.
bool MayHoldHighLetters(std::string_view html);

// The characters of words as a JavaScript string literal's contents: each character of the
// table that is a letter or a digit, followed by its folded form.
std::string SearchFoldPairs();

namespace search_detail {

// The folded UTF-8 of a byte of code page 437 that is a letter or a digit; Len 0 for others.
struct Fold {
  char Bytes[3];
  std::uint8_t Len;
};

// The one character of three UTF-8 bytes that is a letter: superscript n.
constexpr char32_t SuperscriptN = 0x207F;
constexpr std::uint8_t SuperscriptNByte = 0xFC;

// The bytes above 0x7F that the table shows as letters: the accented Latin letters, ƒ, the
// ordinal signs ª º, the Greek letters (not ∞ and ∩) and superscript n.
constexpr bool HighLetter(std::size_t b) {
  return (b >= 0x80 && b <= 0x9A) || b == 0x9F || (b >= 0xA0 && b <= 0xA7) || (b >= 0xE0 && b <= 0xEB) ||
         b == 0xED || b == 0xEE || b == SuperscriptNByte;
}

constexpr bool WordByte(std::size_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || HighLetter(b);
}

// The lower case of a letter of the table, as a character.
constexpr char16_t Lower(std::size_t b) {
  const char16_t c = Cp437[b];
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  switch (c) {
    case u'\u00C7': return u'\u00E7';  // Ç ç
    case u'\u00DC': return u'\u00FC';  // Ü ü
    case u'\u00C9': return u'\u00E9';  // É é
    case u'\u00C4': return u'\u00E4';  // Ä ä
    case u'\u00C5': return u'\u00E5';  // Å å
    case u'\u00C6': return u'\u00E6';  // Æ æ
    case u'\u00D6': return u'\u00F6';  // Ö ö
    case u'\u00D1': return u'\u00F1';  // Ñ ñ
    case u'\u0393': return u'\u03B3';  // Γ γ
    case u'\u03A3': return u'\u03C3';  // Σ σ
    case u'\u03A6': return u'\u03C6';  // Φ φ
    case u'\u0398': return u'\u03B8';  // Θ θ
    case u'\u03A9': return u'\u03C9';  // Ω ω
    default: return c;
  }
}

inline constexpr std::array<Fold, 256> Folds = [] {
  std::array<Fold, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) {
    if (!WordByte(b)) continue;
    const Utf8Char u = Utf8Of(Lower(b));
    for (std::size_t i = 0; i < u.Len; ++i) t[b].Bytes[i] = u.Bytes[i];
    t[b].Len = u.Len;
  }
  return t;
}();

// The byte of code page 437 that the table shows as the UTF-8 sequence of two bytes whose
// character is 0x80 + index; 0 for none.
inline constexpr std::array<std::uint8_t, 0x800 - 0x80> TwoByteChars = [] {
  std::array<std::uint8_t, 0x800 - 0x80> t{};
  for (std::size_t b = 0x80; b < 0x100; ++b) {
    if (Cp437[b] >= 0x80 && Cp437[b] < 0x800) t[Cp437[b] - 0x80u] = static_cast<std::uint8_t>(b);
  }
  return t;
}();

// The folded form of an ASCII letter or digit, 0 for every other ASCII byte.
inline constexpr std::array<char, 128> AsciiFolds = [] {
  std::array<char, 128> t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = Folds[b].Len == 1 ? Folds[b].Bytes[0] : '\0';
  return t;
}();

static_assert(Folds['A'].Len == 1 && Folds['A'].Bytes[0] == 'a' && Folds['7'].Bytes[0] == '7');
static_assert(Folds[0xC4].Len == 0 && Folds['_'].Len == 0 && Folds[0xFF].Len == 0 && Folds[0].Len == 0);
static_assert(Folds[0x90].Len == 2 && Folds[0x90].Bytes[0] == '\xC3' && Folds[0x90].Bytes[1] == '\xA9');
static_assert(Cp437[SuperscriptNByte] == SuperscriptN && Folds[SuperscriptNByte].Len == 3);
static_assert(TwoByteChars[0xE9 - 0x80] == 0x82 && TwoByteChars[0xA0 - 0x80] == 0xFF);

}  // namespace search_detail

template <class F>
void ForEachWord(std::string_view text, F&& word) {
  using search_detail::Folds;
  char buf[WordMost * 3];
  std::size_t len = 0;
  std::size_t chars = 0;
  for (const char ch : text) {
    const search_detail::Fold& f = Folds[static_cast<unsigned char>(ch)];
    if (f.Len == 0) {
      if (chars > 0) word(buf, len);
      len = chars = 0;
      continue;
    }
    if (chars < WordMost) {
      for (std::size_t i = 0; i < f.Len; ++i) buf[len + i] = f.Bytes[i];
      len += f.Len;
    }
    ++chars;
  }
  if (chars > 0) word(buf, len);
}

template <class F>
void ForEachHtmlWord(std::string_view html, F&& word) {
  using search_detail::AsciiFolds;
  using search_detail::Folds;
  char buf[WordMost * 3];
  std::size_t len = 0;
  std::size_t chars = 0;
  std::uint32_t line = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(html.data());
  const std::size_t n = html.size();
  const auto end = [&]() {
    if (chars > 0) word(buf, len, line);
    len = chars = 0;
  };
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      // Most of a page's text: letters, digits, blanks and signs of ASCII.
      const char f = AsciiFolds[b];
      ++i;
      if (f != 0) {
        if (chars < WordMost) buf[len++] = f;
        ++chars;
        continue;
      }
      end();
      if (b == '&') {
        // An escape: none holds a letter of the text.
        while (i < n && p[i] != ';' && p[i] != '\n') ++i;
        if (i < n && p[i] == ';') ++i;
      } else if (b == '\n') {
        ++line;
      }
      continue;
    }
    std::uint8_t byte = 0;
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n) {
      const auto c = static_cast<std::uint32_t>((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
      byte = search_detail::TwoByteChars[c - 0x80];
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n) {
      const auto c = static_cast<char32_t>((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
      byte = c == search_detail::SuperscriptN ? search_detail::SuperscriptNByte : 0;
      i += 3;
    } else {
      ++i;
    }
    const search_detail::Fold& f = Folds[byte];
    if (f.Len == 0) {
      end();
      continue;
    }
    if (chars < WordMost) {
      for (std::size_t k = 0; k < f.Len; ++k) buf[len + k] = f.Bytes[k];
      len += f.Len;
    }
    ++chars;
  }
  end();
}


namespace search_detail {

// Bit i set when byte i of the 64 at p is an ASCII letter or digit.
[[gnu::always_inline]] inline std::uint64_t WordBytes64(const unsigned char* p) {
#if KIVRA_SSE2
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(letter, digit)))) << k;
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(p[i] < 0x80 && AsciiFolds[p[i]] != 0) << i;
  return mask;
#endif
}

}  // namespace search_detail

template <class F>
void ForEachAsciiWord(std::string_view html, F&& word) {
  const auto* p = reinterpret_cast<const unsigned char*>(html.data());
  const std::size_t n = html.size();
  std::size_t base = 0;
  while (base < n) {
    std::uint64_t m = search_detail::WordBytes64(p + base);
    if (n - base < 64) m &= (std::uint64_t{1} << (n - base)) - 1;
    std::size_t next = base + 64;
    while (m != 0) {
      const auto start = static_cast<std::size_t>(std::countr_zero(m));
      const std::uint64_t rest = ~(m >> start);
      const std::size_t len = rest == 0 ? 64 - start : static_cast<std::size_t>(std::countr_zero(rest));
      const std::size_t at = base + start;
      if (start + len == 64 && base + 64 < n) {
        // The word may go on in the next bytes: the next window begins with it (a word
        // longer than a window is read here).
        if (start > 0) {
          next = at;
          break;
        }
        std::size_t end = at + 64;
        while (end < n && p[end] < 0x80 && search_detail::AsciiFolds[p[end]] != 0) ++end;
        next = end;
        if (at == 0 || p[at - 1] != '&') {
          char buf[WordMost];
          for (std::size_t k = 0; k < WordMost; ++k) buf[k] = search_detail::AsciiFolds[p[at + k]];
          word(std::uint64_t{0}, buf, WordMost, at);
        }
        break;
      }
      // A word right after '&' is the name of an escape.
      if (at == 0 || p[at - 1] != '&') {
        if (len <= 8) {
          std::uint64_t key = 0;
          std::memcpy(&key, p + at, 8);
          const std::uint64_t keep = len == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * len)) - 1;
          key = (key | 0x2020202020202020ull) & keep;
          word(key, reinterpret_cast<const char*>(&key), len, at);
        } else {
          char buf[WordMost];
          const std::size_t take = len < WordMost ? len : WordMost;
          for (std::size_t k = 0; k < take; ++k) buf[k] = static_cast<char>(p[at + k] | 0x20);
          word(std::uint64_t{0}, buf, take, at);
        }
      }
      m &= start + len >= 64 ? 0 : ~std::uint64_t{0} << (start + len);
    }
    base = next;
  }
}

inline bool MayHoldHighLetters(std::string_view html) {
  const auto* p = reinterpret_cast<const unsigned char*>(html.data());
  std::size_t i = 0;
#if KIVRA_SSE2
  for (; i + 16 <= html.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // 0xC2..0xDF: signed -62..-33.
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
    const __m128i n = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x81)));
    if (_mm_movemask_epi8(_mm_or_si128(lead, n)) != 0) return true;
  }
#endif
  for (; i < html.size(); ++i) {
    if ((p[i] >= 0xC2 && p[i] <= 0xDF) || p[i] == 0x81) return true;
  }
  return false;
}

}  // namespace kivra
