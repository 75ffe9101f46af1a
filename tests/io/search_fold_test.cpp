// The search's folding: case and accents folded away, decomposed input folding as composed,
// the letters without a base letter spelt out; each code page's byte folds made of it (code
// page 437's agreeing with the site's folding of today wherever that one folds); and the
// JavaScript the site's script folds a query with giving the same for every character of the
// code pages and the combining marks, run in node.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "io/search_fold.h"
#include "test_kit.h"
#include "writers/site/search_words.h"

namespace kivra {
namespace {

using namespace testkit;

TEST(SearchFold, WordsAsReadersTypeThem) {
  struct Case {
    std::string text;
    std::string folded;
  };
  const std::vector<Case> cases = {
      {"Café CAFÉ café", "cafe cafe cafe"},
      {"cafe\u0301 CAFE\u0301 E\u0301\u0323", "cafe cafe e"},
      {"Über naïve Ñandú ÿ Ÿ", "uber naive nandu y y"},
      {"Straße Æble æ Œuvre", "strasse aeble ae oeuvre"},
      {"Þór Ðað Ø ø", "thor dad o o"},
      {"Łódź Đurđević Ħal Ŧ", "lodz durdevic hal t"},
      {"İstanbul IŞIK ışık Ğ", "istanbul isik isik g"},
      {"Příliš žluťoučký kůň úpěl ďábelské ódy", "prilis zlutoucky kun upel dabelske ody"},
      {"ПРИВЕТ Йод йод Ёлка Її Ўў", "привет иод иод елка іі уу"},
      {"ΣΟΦΙΑΣ σοφίας ς Άλφα ΐ", "σοφιασ σοφιασ σ αλφα ι"},
      {"µs ª º ⁿ ƒ ˇ", "\u03BCs ª º ⁿ ƒ ˇ"},
      {"Ĳ ĸ Ŀ ŉ Ŋ ſ", "ĳ ĸ ŀ ŉ ŋ s"},
      {"ABC xyz 0123 +#.-", "abc xyz 0123 +#.-"},
      {"╔═╗ ☺ ½ × ÷ ¿ \u00A0", "╔═╗ ☺ ½ × ÷ ¿ \u00A0"},
      {"\u0301\u0308", ""},
      {"Ǆ Ａ \U0001F600", "Ǆ Ａ \U0001F600"},
      {"a\xFF" "b\xC3" "c\xE2\x94" "d\xC0\xAF\xED\xA0\x80", "a\uFFFDb\uFFFDc\uFFFD\uFFFDd\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC3", "\uFFFD"},
      {"\xE0\x80\x80|\xF4\x90\x80\x80|\xF0\x9F\x98", "\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FoldUtf8(c.text), c.folded);
    EXPECT_EQ(FoldUtf8(FoldUtf8(c.text)), c.folded);
  }
}

// The character of every byte of every code page, once each.
std::set<char32_t> TableChars() {
  std::set<char32_t> chars;
  for (const CodePage& cp : CodePages) {
    for (const char16_t c : cp.Chars) chars.insert(c);
  }
  return chars;
}

TEST(SearchFold, ByteFoldsOfEveryCodePage) {
  for (const CodePage& cp : CodePages) {
    for (unsigned b = 0; b < 256; ++b) {
      SCOPED_TRACE(testing::Message() << cp.Number << " byte " << std::hex << b);
      const char16_t c = cp.Chars[b];
      const ByteFold& f = FoldsOf(cp)[b];
      if (KindOf(c).IsLetter() || (c >= u'0' && c <= u'9')) {
        EXPECT_EQ(std::string(f.Bytes, f.Len), FoldUtf8(Utf8Text(std::u32string(1, c))));
        EXPECT_GT(f.Len, 0);
      } else {
        EXPECT_EQ(f.Len, 0);
      }
    }
  }
  // The letters of code page 866 and of 852 are words; box drawing and signs are not.
  const CodePage cp866 = *FindCodePage(866);
  EXPECT_EQ(std::string(FoldsOf(cp866)[0x80].Bytes, FoldsOf(cp866)[0x80].Len), "а");
  EXPECT_EQ(FoldsOf(cp866)[0xC9].Len, 0);
  EXPECT_EQ(FoldsOf(cp866)[0xFC].Len, 0);  // №
  const CodePage cp852 = *FindCodePage(852);
  EXPECT_EQ(std::string(FoldsOf(cp852)[0xB7].Bytes, FoldsOf(cp852)[0xB7].Len), "e");  // Ě
  EXPECT_EQ(FoldsOf(CodePage437)[0xB7].Len, 0);  // ╖
}

// Runs script in node (from a directory of its own holding files), with its standard output.
std::optional<std::string> RunNode(const std::string& script, std::map<std::string, std::string> files) {
  RunSetup shell;
  shell.binary = "/bin/sh";
  const RunResult which = RunKivra({"-c", "command -v node"}, shell);
  if (which.exitCode != 0 || which.out.empty()) return std::nullopt;
  RunSetup o;
  o.binary = which.out.substr(0, which.out.find('\n'));
  o.files = std::move(files);
  o.files["fold.js"] = script;
  const RunResult r = RunKivra({"fold.js"}, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

std::string Hex(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%s%X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

std::u32string FromHex(const std::string& hex) {
  std::u32string s;
  std::istringstream in(hex);
  std::string word;
  while (in >> word) s += static_cast<char32_t>(std::stoul(word, nullptr, 16));
  return s;
}

// For each line of hex code points: the JavaScript fold, the NFD form and, for a single
// character, its letter class (Lu, Ll, L for another letter, - for no letter).
constexpr const char* kNodeDriver = R"js(
const fs = require('fs');
const hex = (s) => Array.from(s, (c) => c.codePointAt(0).toString(16).toUpperCase()).join(' ');
const out = [];
for (const line of fs.readFileSync('texts.txt', 'latin1').split('\n')) {
  if (line === '') continue;
  const text = String.fromCodePoint(...line.split(' ').map((h) => parseInt(h, 16)));
  const kind = /^\p{Lu}$/u.test(text) ? 'Lu' : /^\p{Ll}$/u.test(text) ? 'Ll' : /^\p{L}$/u.test(text) ? 'L' : '-';
  out.push(hex(kivraFold(text)) + ';' + hex(text.normalize('NFD')) + ';' + kind);
}
fs.writeFileSync(1, out.join('\n') + '\n');
)js";

std::string KindName(LetterKind k) {
  switch (k.Case) {
    case LetterCase::Upper: return "Lu";
    case LetterCase::Lower: return "Ll";
    case LetterCase::Caseless: return "L";
    case LetterCase::None: break;
  }
  return "-";
}

TEST(SearchFold, TheSiteScriptFoldsAlike) {
  // Every character of the tables, the combining marks, and the rest of the ranges the
  // folding has rules for: ASCII, Latin-1, Latin Extended-A, the Greek letters, the Cyrillic.
  std::set<char32_t> chars = TableChars();
  for (char32_t c = 0x0300; c <= 0x036F; ++c) chars.insert(c);
  for (char32_t c = 0x0001; c <= 0x017F; ++c) chars.insert(c);
  for (char32_t c = 0x0386; c <= 0x03CE; ++c) chars.insert(c);
  for (char32_t c = 0x0400; c <= 0x045F; ++c) chars.insert(c);
  chars.insert({0x0191, 0x0192});
  std::vector<std::u32string> texts;
  for (const char32_t c : chars) texts.push_back(std::u32string(1, c));
  // Whole words, where JavaScript's lower case looks at a letter's neighbours (a final sigma).
  for (const std::u32string& s : {std::u32string(U"ΣΟΦΙΑΣ"), std::u32string(U"ΟΔΟΣ ΚΑΙ"), std::u32string(U"İSTANBUL"),
                                  std::u32string(U"CAFE\u0301S"), std::u32string(U"STRAẞE")}) {
    texts.push_back(s);
  }
  std::string input;
  for (const std::u32string& t : texts) input += Hex(t) + "\n";
  const std::optional<std::string> out = RunNode(std::string(SearchFoldScript) + kNodeDriver, {{"texts.txt", input}});
  if (!out) GTEST_SKIP() << "node is not installed: the site script's folding is not checked";
  const std::vector<std::string> lines = SplitLines(*out, "\n");
  ASSERT_EQ(lines.size(), texts.size()) << *out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::u32string& text = texts[i];
    SCOPED_TRACE(Hex(text) + " " + Utf8Text(text));
    const std::size_t a = lines[i].find(';');
    const std::size_t b = lines[i].find(';', a + 1);
    ASSERT_NE(b, std::string::npos) << lines[i];
    const std::string jsFold = Utf8Text(FromHex(lines[i].substr(0, a)));
    const std::string nfd = Utf8Text(FromHex(lines[i].substr(a + 1, b - a - 1)));
    if (text == U"STRAẞE") {
      // ẞ is in no code page; its lower case is ß, which both spell out.
      EXPECT_EQ(jsFold, "strasse");
      continue;
    }
    EXPECT_EQ(FoldUtf8(Utf8Text(text)), jsFold);
    EXPECT_EQ(FoldUtf8(nfd), jsFold) << "decomposed";
    if (text.size() == 1) {
      EXPECT_EQ(KindName(KindOf(text[0])), lines[i].substr(b + 1));
    }
  }
}

}  // namespace
}  // namespace kivra
