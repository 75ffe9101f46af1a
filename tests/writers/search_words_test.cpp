// The word rule of the search: what a text's words are, folded, with the parts of a word that
// holds signs, and the lines they stand on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/code_page.h"
#include "writers/site/search_words.h"

namespace kivra {
namespace {

// The words of text (code page 437), each "word" or, for a part, "(part)".
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  WordRule(CodePage437).ForEach(text, [&out](const char* b, std::size_t n, WordRole role) {
    const std::string w(b, n);
    out.push_back(role == WordRole::Part ? "(" + w + ")" : w);
  });
  return out;
}

using List = std::vector<std::string>;

TEST(SearchWords, AsReadersTypeThem) {
  struct Case {
    const char* what;
    std::string text;
    List words;
  };
  const std::vector<Case> cases = {
      {"plain words, folded", "Default  DEFAULT default", {"default", "default", "default"}},
      {"C++ and C#", "C++ and C# code", {"c++", "(c)", "and", "c#", "(c)", "code"}},
      {"a number with a point", "3.14 and 1,000", {"3.14", "(3)", "(14)", "and", "1", "000"}},
      {".NET before a run", "the .NET way", {"the", ".net", "(net)", "way"}},
      {"a dash between letters", "an x-ray", {"an", "x-ray", "(x)", "(ray)"}},
      {"signs that join nothing", "a - b . c + #d", {"a", "b", "c", "d"}},
      {"a full stop ends a sentence", "the end. Next", {"the", "end", "next"}},
      {"a file's name", "file.txt", {"file.txt", "(file)", "(txt)"}},
      {"keys", "Ctrl+Shift+S", {"ctrl+shift+s", "(ctrl)", "(shift)", "(s)"}},
      {"accents of code page 437", "Caf\x82 \x9A" "ber na\x8Bve \xA4", {"cafe", "uber", "naive", "n"}},
      {"letters spelt out", "Stra\xE1" "e \x91on", {"strasse", "aeon"}},
      {"box drawing and glyphs are no letters", "\xC9\xCD\xBB x\xB3y \x01z", {"x", "y", "z"}},
      {"escapes of the pages are no words", "&amp; <b> \"q\" a\\b", {"amp", "b", "q", "a", "b"}},
      {"a long word keeps its first 32 characters", std::string(40, 'a') + " b", {std::string(32, 'a'), "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.what;
}

// Lines are ended by NUL: each word with its line, and each line's count of words (parts not
// counted) once it ends.
TEST(SearchWords, LinesAndTheirWordCounts) {
  const std::string text = std::string("one two\0\0C++ x-ray three\0", 26);
  std::vector<std::string> seen;
  WordRule(CodePage437)
      .ForEach(
          text,
          [&seen](const char* b, std::size_t n, WordRole role, std::uint32_t line) {
            if (role == WordRole::Whole) seen.push_back(std::to_string(line) + ":" + std::string(b, n));
          },
          [&seen](std::uint32_t line, std::uint32_t words) { seen.push_back("end " + std::to_string(line) + "=" + std::to_string(words)); });
  EXPECT_EQ(seen, (List{"0:one", "0:two", "end 0=2", "2:c++", "2:x-ray", "2:three", "end 2=3"}));
}

}  // namespace
}  // namespace kivra
