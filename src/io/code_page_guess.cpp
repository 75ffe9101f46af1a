#include "io/code_page_guess.h"

#include <algorithm>
#include <string_view>

#include "io/letters.h"

namespace kivra {

namespace {

// The small letters beyond ASCII that each language writes, as the DOS code pages hold them
// (French without œ and the rare ÿ and æ, which some of them lack; Romanian with the ş ţ of
// code page 852).
constexpr std::u16string_view Alphabets[GuessLanguageCount] = {
    u"",                                    // English
    u"äöüß",                                // German
    u"àâçéèêëîïôùûü",                       // French
    u"áéíñóúü",                             // Spanish
    u"àçèéíïòóúü",                          // Catalan
    u"áâãàçéêíóôõú",                        // Portuguese
    u"àèéìíîòóùú",                          // Italian
    u"éèëïö",                               // Dutch
    u"åäöé",                                // Swedish
    u"äöå",                                 // Finnish
    u"æøåé",                                // Danish and Norwegian
    u"áðéíóúýþæö",                          // Icelandic
    u"áðíóúýæø",                            // Faroese
    u"áčďéěíňóřšťúůýž",                     // Czech
    u"áäčďéíĺľňóôŕšťúýž",                   // Slovak
    u"ąćęłńóśźż",                           // Polish
    u"áéíóöőúüű",                           // Hungarian
    u"čšž",                                 // Slovene
    u"čćđšž",                               // Croatian
    u"ăâîşţ",                               // Romanian
    u"çë",                                  // Albanian
    u"çğıöşüâîûİ",                          // Turkish, and İ, whose small letter is i
    u"абвгдежзийклмнопрстуфхцчшщъыьэюяё",  // Russian
};

using LanguageSet = std::uint32_t;  // bit i: the language of Alphabets[i]
static_assert(GuessLanguageCount <= 32);

constexpr LanguageSet AllLanguages = (LanguageSet{1} << GuessLanguageCount) - 1;

// The languages that write c (or its small letter), beyond ASCII.
constexpr LanguageSet WrittenBy(char16_t c) {
  const auto small = static_cast<char16_t>(LowerOf(c));
  LanguageSet set = 0;
  for (std::size_t i = 0; i < GuessLanguageCount; ++i) {
    const std::u16string_view a = Alphabets[i];
    if (a.find(small) != a.npos || a.find(c) != a.npos) set |= LanguageSet{1} << i;
  }
  return set;
}

static_assert(WrittenBy(u'Ü') == WrittenBy(u'ü') && WrittenBy(u'ü') != 0 && WrittenBy(u'─') == 0);
static_assert(WrittenBy(0x0130) == LanguageSet{1} << 21 && WrittenBy(u'я') == LanguageSet{1} << 22);

// What a byte is in one code page: its kind, and the languages that write it (a byte below
// 80 stands in every language's words).
struct ByteRole {
  LetterKind Kind;
  LanguageSet Languages;
};

struct CodePageRoles {
  std::array<ByteRole, 256> Bytes;
  LanguageSet Holds;      // the languages all of whose letters the code page holds
  int Distance;           // how many bytes it shows otherwise than 437
};

CodePageRoles RolesOf(const CodePage& cp) {
  CodePageRoles r{};
  for (std::size_t b = 0; b < 256; ++b) {
    r.Bytes[b] = {KindOf(cp.Chars[b]), b < 0x80 ? AllLanguages : WrittenBy(cp.Chars[b])};
    r.Distance += cp.Chars[b] != Cp437[b] ? 1 : 0;
  }
  for (std::size_t i = 0; i < GuessLanguageCount; ++i) {
    bool all = true;
    for (const char16_t c : Alphabets[i]) all = all && std::find(cp.Chars.begin(), cp.Chars.end(), c) != cp.Chars.end();
    if (all) r.Holds |= LanguageSet{1} << i;
  }
  return r;
}

// The roles of every code page's bytes, in the order of CodePages: made once, on first use
// (too many steps for a compiler's constant evaluation).
const std::array<CodePageRoles, CodePageCount>& Roles() {
  static const std::array<CodePageRoles, CodePageCount> roles = [] {
    std::array<CodePageRoles, CodePageCount> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = RolesOf(CodePages[i]);
    return t;
  }();
  return roles;
}

// The case of a word so far: lower case, capitals, a capital then lower case, or none of
// these (Mixed), which no language writes.
enum class Shape : std::uint8_t { Empty, OneUpper, Upper, Lower, Capitalized, Mixed };

constexpr Shape NextShape(Shape s, LetterCase c) {
  if (c == LetterCase::Caseless || s == Shape::Mixed) return Shape::Mixed;
  const bool upper = c == LetterCase::Upper;
  switch (s) {
    case Shape::Empty: return upper ? Shape::OneUpper : Shape::Lower;
    case Shape::OneUpper: return upper ? Shape::Upper : Shape::Capitalized;
    case Shape::Upper: return upper ? Shape::Upper : Shape::Mixed;
    case Shape::Lower:
    case Shape::Capitalized: return upper ? Shape::Mixed : s;
    case Shape::Mixed: break;
  }
  return Shape::Mixed;
}

struct Word {
  std::size_t Letters = 0;
  std::size_t Ascii = 0;
  std::int64_t High = 0;  // its letters above 7F
  LanguageSet Languages = AllLanguages;
  Script Writing = Script::None;
  Shape Form = Shape::Empty;
  bool Drawing = false;
  unsigned char Last = 0;
  std::size_t Repeats = 0;  // how many times Last stands in a row
};

void TallyWords(std::array<std::int64_t, GuessLanguageCount>& scores, const CodePageRoles& roles, std::string_view text) {
  Word w;
  const auto end = [&] {
    // A letter above 7F only at its end may be a sign in the right code page: cm², x².
    const bool endOnly = w.High == 1 && w.Last >= 0x80;
    if (w.Letters >= 3 && w.High > 0 && !w.Drawing && !endOnly) {
      const bool shaped = w.Form != Shape::Mixed && (w.Writing != Script::Latin || w.Ascii > 0);
      const LanguageSet fits = shaped ? w.Languages : 0;
      for (std::size_t i = 0; i < GuessLanguageCount; ++i) scores[i] += (fits >> i & 1) != 0 ? w.High : -w.High;
    }
    w = Word{};
  };
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    const ByteRole& role = roles.Bytes[b];
    if (!role.Kind.IsLetter()) {
      end();
      continue;
    }
    if (w.Letters == 0) w.Writing = role.Kind.Writing;
    w.Form = role.Kind.Writing == w.Writing ? NextShape(w.Form, role.Kind.Case) : Shape::Mixed;
    w.Languages &= role.Languages;
    w.Repeats = b == w.Last ? w.Repeats + 1 : 1;
    w.Last = b;
    if (b >= 0x80) {
      ++w.High;
      if (w.Repeats >= 3) w.Drawing = true;
    } else {
      ++w.Ascii;
    }
    ++w.Letters;
  }
  end();
}

}  // namespace

void TallyText(CodePageTally& tally, std::string_view text) {
  // A text of ASCII alone reads the same in every code page.
  if (std::none_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) return;
  const std::array<CodePageRoles, CodePageCount>& roles = Roles();
  for (std::size_t i = 0; i < CodePageCount; ++i) TallyWords(tally.Languages[i], roles[i], text);
}

std::int64_t ScoreOf(const CodePageTally& tally, const CodePage& cp) {
  const CodePageRoles& roles = Roles()[cp.Slot];
  std::int64_t best = 0;
  bool any = false;
  for (std::size_t i = 0; i < GuessLanguageCount; ++i) {
    if ((roles.Holds >> i & 1) == 0) continue;
    const std::int64_t s = tally.Languages[cp.Slot][i];
    if (!any || s > best) best = s;
    any = true;
  }
  return best;
}

CodePageChoice ChooseCodePage(const CodePageTally& tally) {
  std::size_t best = 0;
  std::int64_t bestScore = ScoreOf(tally, CodePages[0]);
  for (std::size_t i = 1; i < CodePageCount; ++i) {
    const std::int64_t s = ScoreOf(tally, CodePages[i]);
    if (s <= 0) continue;
    if (s > bestScore || (s == bestScore && Roles()[i].Distance < Roles()[best].Distance)) {
      best = i;
      bestScore = s;
    }
  }
  return {CodePages[best], bestScore};
}

CodePageChoice GuessCodePage(std::string_view text) {
  CodePageTally tally;
  TallyText(tally, text);
  return ChooseCodePage(tally);
}

}  // namespace kivra
