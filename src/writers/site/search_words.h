// The words of the search, as readers type them. A word is a run of letters and digits of the
// guide's code page, folded (io/search_fold.h: case and accents away, so "Café", "CAFÉ" and
// "cafe" are one word). The signs + # . - belong to a word where they join it: + and # inside
// or at the end of a run ("C++", "C#", "a+b"), . and - between two letters or digits ("3.14",
// "x-ray", "file.txt"), and a . right before a run that follows no word (".NET"). A full stop
// or a dash at the end of a run is punctuation: "end." is the word "end". A word that holds
// signs also gives each of its runs as a word of its own (its parts: "ctrl+left" gives "ctrl"
// and "left"), so that a query of one part finds it; a query's own words are taken whole. A
// word keeps at most WordMost characters (a longer one its first). The site's script takes a
// query apart by the same rule (search_script.cpp), on the query folded by SearchFoldScript.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/code_page.h"
#include "io/search_fold.h"

namespace kivra {

constexpr std::size_t WordMost = 32;
// The most bytes a word's folded form takes: three for each character of a letter (ß gives
// "ss", ⁿ three bytes), one for each sign.
constexpr std::size_t WordBytesMost = 3 * WordMost;

// What a word of a text is to the line it stands in.
enum class WordRole : std::uint8_t {
  Whole,  // a word of the line, as it stands
  Part,   // a run of letters and digits inside a word that holds signs
};

namespace word_detail {

// The class of a byte of code page text to the word rule.
enum Class : std::uint8_t { Other, Letter, Plus, Hash, Dot, Dash, LineEnd };

using Classes = std::array<Class, 256>;

constexpr Classes ClassesOf(const ByteFolds& folds) {
  Classes t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = folds[b].Len > 0 ? Letter : Other;
  t['+'] = Plus;
  t['#'] = Hash;
  t['.'] = Dot;
  t['-'] = Dash;
  t[0] = LineEnd;
  return t;
}

// The classes of every code page, in the order of CodePages.
inline constexpr std::array<Classes, CodePageCount> CodePageClasses = [] {
  std::array<Classes, CodePageCount> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = ClassesOf(CodePageFolds[i]);
  return t;
}();

constexpr bool Sign(Class c) { return c == Plus || c == Hash || c == Dot || c == Dash; }

}  // namespace word_detail

// The words of a code page's text, with the folds of its bytes.
class WordRule {
 public:
  explicit WordRule(const CodePage& cp) : folds_(FoldsOf(cp)), classes_(word_detail::CodePageClasses[cp.Slot]) {}

  // Calls word(bytes, length, role, line) for each word of text, in order: its folded UTF-8,
  // its role, and the number of its line (a NUL ends a line; the first line is 0). A word's
  // parts come right after it. Calls lineEnds(line, words) at the end of each line that holds
  // a word, words being how many words of the line it held (parts not counted).
  template <class Word, class LineEnds>
  void ForEach(std::string_view text, Word&& word, LineEnds&& lineEnds) const;

  // The same for text of one line, without the line ends.
  template <class Word>
  void ForEach(std::string_view text, Word&& word) const {
    ForEach(text, [&word](const char* b, std::size_t n, WordRole r, std::uint32_t) { word(b, n, r); },
            [](std::uint32_t, std::uint32_t) {});
  }

  const ByteFolds& Folds() const { return folds_; }

 private:
  const ByteFolds& folds_;
  const word_detail::Classes& classes_;
};

template <class Word, class LineEnds>
void WordRule::ForEach(std::string_view text, Word&& word, LineEnds&& lineEnds) const {
  using namespace word_detail;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const auto cls = [&](std::size_t i) { return i < n ? classes_[p[i]] : LineEnd; };
  std::uint32_t line = 0;
  std::uint32_t words = 0;
  char buf[WordBytesMost];
  // The runs of letters and digits of a word that holds signs: where each begins and ends in buf.
  std::uint8_t runs[WordMost][2];
  std::size_t i = 0;
  while (i < n) {
    const Class c = classes_[p[i]];
    if (c == LineEnd) {
      if (words > 0) lineEnds(line, words);
      words = 0;
      ++line;
      ++i;
      continue;
    }
    // A word begins at a letter or digit, or at a '.' right before one where no word or sign
    // stands before it.
    const bool dotStart = c == Dot && cls(i + 1) == Letter && (i == 0 || (classes_[p[i - 1]] != Letter && !Sign(classes_[p[i - 1]])));
    if (c != Letter && !dotStart) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::size_t chars = 0;
    std::size_t count = 0;  // runs
    bool signs = false;
    bool inRun = false;
    for (;; ++i) {
      const Class k = cls(i);
      if (k == Letter) {
        if (!inRun && count < WordMost && chars < WordMost) runs[count++][0] = static_cast<std::uint8_t>(len);
        inRun = true;
        if (chars < WordMost) {
          const ByteFold& f = folds_[p[i]];
          for (std::size_t b = 0; b < f.Len; ++b) buf[len + b] = f.Bytes[b];
          len += f.Len;
          runs[count - 1][1] = static_cast<std::uint8_t>(len);
        }
        ++chars;
        continue;
      }
      // + and # inside or at the end; . and - before a letter or digit (and so inside, or at
      // the start of a word that begins with a '.').
      const bool joins = k == Plus || k == Hash ? chars > 0 : (k == Dot || k == Dash) && cls(i + 1) == Letter;
      if (!joins) break;
      inRun = false;
      signs = true;
      if (chars < WordMost) buf[len++] = static_cast<char>(p[i]);
      ++chars;
    }
    word(static_cast<const char*>(buf), len, WordRole::Whole, line);
    ++words;
    if (signs) {
      for (std::size_t k = 0; k < count; ++k) {
        word(static_cast<const char*>(buf) + runs[k][0], static_cast<std::size_t>(runs[k][1] - runs[k][0]), WordRole::Part, line);
      }
    }
  }
  if (words > 0) lineEnds(line, words);
}

}  // namespace kivra
