// A hint at the code page a guide's texts were written in, never a guess: each code page reads
// the bytes above 7F its own way, and a byte that is a letter in one is box drawing, a sign, or
// a letter of another case, script or language in another. Read in the right code page, those
// letters stand in words of one language; read in a wrong one, they stand alone or make words
// no language writes.
//
// For each code page, over each text: a word is a run of the code page's letters (ASCII ones
// among them). A word of three or more letters, of one script, in lower case, in capitals or
// with a capital first, and (in Latin script) with an ASCII letter among them, fits a language
// when the language writes each of its letters above 7F. For each language whose letters the
// code page holds, every word that fits it speaks for it with each of its letters above 7F and
// every other word of three or more letters against it; the code page scores what its best
// language scores. Shorter words count neither way: one- and two-letter words are many in
// every language (à, où, и, на, że), and as many pairs of signs read as letters in some code
// page (πr, µs, ╓╖). Nor does a word whose one letter above 7F is its last, which may be a
// sign in the right code page (cm² reads cmř in 852), nor one in which a byte stands three or
// more times in a row, which is a drawing. 437 is the choice unless another code page scores
// above zero and above 437; of equal scores, the code page that differs from 437 in fewer bytes
// wins (a Danish text reads alike in 850, 861 and 865: 865).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/code_page.h"

namespace kivra {

// The languages whose letters the guess knows (in code_page_guess.cpp).
constexpr std::size_t GuessLanguageCount = 23;

// What the texts tallied so far speak for: for each code page (in the order of CodePages),
// the score of each language.
struct CodePageTally {
  std::array<std::array<std::int64_t, GuessLanguageCount>, CodePageCount> Languages{};
};

// Adds one text's words (a line or an entry: no word goes on past its end).
void TallyText(CodePageTally& tally, std::string_view text);

struct CodePageChoice {
  CodePage Page;
  std::int64_t Score;
};

// The score of a code page: that of the best of the languages whose letters it holds.
std::int64_t ScoreOf(const CodePageTally& tally, const CodePage& cp);

// The code page the tally speaks for, with its score.
CodePageChoice ChooseCodePage(const CodePageTally& tally);

// The choice for a single text.
CodePageChoice GuessCodePage(std::string_view text);

}  // namespace kivra
