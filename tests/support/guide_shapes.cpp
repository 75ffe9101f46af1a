#include "guide_shapes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ngbuilder.h"
#include "seeded_random.h"

namespace kivra::fixture {

namespace {


const char* const kWords[] = {
    "file",  "window", "cursor", "line",   "block",  "text",    "key",    "press",  "to",     "a",
    "of",    "and",    "is",     "in",     "when",   "buffer",  "select", "copy",   "move",   "delete",
    "index", "record", "field",  "order",  "filter", "command", "clause", "scope",  "all",    "next",
    "see",   "below",  "above",  "note",   "set",    "get",     "open",   "close",  "print",  "list",
    "USE",   "SEEK",   "GO TOP", "F1",     "Alt+X",  "Ctrl+Y",  "x := 1", "a, b",   "(n)",    "[opt]",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Texts that the pages must escape.
const char* const kMarkup[] = {"&", "<", ">", "\"", "&amp;", "<b>", "a<b>c", "\"q\"", "&#65;", "</pre>", "R&D"};
constexpr std::size_t kMarkupCount = sizeof kMarkup / sizeof kMarkup[0];

// A coded text as it decodes: 0xFF n is n blanks, an 0xFF at the end stays.
std::string Decoded(const std::string& coded) {
  std::string s;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] == '\xFF' && i + 1 < coded.size()) {
      s.append(static_cast<unsigned char>(coded[++i]), ' ');
    } else {
      s += coded[i];
    }
  }
  return s;
}

// Coded texts of many kinds, counted into the tally.
class TextMaker {
 public:
  TextMaker(Random& r, ShapeTally& t) : r_(r), t_(t) {}

  // A text of about width characters; now and then one of more than 140.
  std::string Text(std::size_t width) {
    if (r_.Percent(6)) {
      width = r_.Range(141, 260);
      ++t_.longTexts;
    }
    std::string s;
    std::size_t chars = 0;
    while (chars < width) {
      const std::size_t what = r_.Range(0, 99);
      if (what < 10 && chars > 0) {
        // A blank run: mostly a few blanks, sometimes a long run.
        const unsigned n = r_.Percent(85) ? static_cast<unsigned>(r_.Range(1, 12)) : static_cast<unsigned>(r_.Range(13, 255));
        s += Blanks(n);
        chars += n;
        ++t_.blankRuns;
      } else if (what < 17) {
        const std::size_t n = r_.Percent(70) ? 1 : r_.Range(2, 30);
        const auto c = static_cast<char>(r_.Range(0x80, 0xFE));
        s += std::string(n, c);
        chars += n;
        ++t_.highBytes;
      } else if (what < 21) {
        auto c = static_cast<char>(r_.Range(0x01, 0x1F));
        // CR LF inside a text would read as two lines of a source file.
        if (c == '\n' && !s.empty() && s.back() == '\r') c = '\x0B';
        s += c;
        chars += 1;
        ++t_.controlBytes;
      } else if (what < 27) {
        const std::string m = kMarkup[r_.Range(0, kMarkupCount - 1)];
        s += m;
        chars += m.size();
        ++t_.markup;
      } else {
        if (chars > 0) {
          s += ' ';
          ++chars;
        }
        const std::string w = kWords[r_.Range(0, kWordCount - 1)];
        s += w;
        chars += w.size();
      }
    }
    if (r_.Percent(3)) {
      s += '\xFF';
      ++t_.ffBeforeNul;
    }
    return s;
  }

  // A line of a long text: now and then empty.
  std::string Line() {
    if (r_.Percent(12)) {
      ++t_.emptyLines;
      return "";
    }
    return Text(r_.Range(1, 72));
  }

  // A see-also text: in a source file's see-also line, a quote and two blanks would end it.
  std::string SeeAlsoText(std::size_t width) {
    for (;;) {
      std::string s = Text(width);
      if (Decoded(s).find("\"  ") == std::string::npos) return s;
    }
  }

  // A text for a fixed field of the header: at most room bytes.
  std::string Field(std::size_t room) {
    std::string s = Text(r_.Range(1, room / 2));
    if (s.size() > room) s.resize(room);
    return s;
  }

 private:
  Random& r_;
  ShapeTally& t_;
};

std::string Num(std::size_t n) { return std::to_string(n); }

enum class EntryKind { OwnLong, Repeat, OtherLong, ToShort, ToOpener, Nothing };

struct PlannedFile {
  bool isShort = true;
  std::string label;                // "S<f>" or "O<f>"
  std::vector<EntryKind> entries;   // a short's entries
  std::size_t ownLongs = 0;         // a short's longs: label + "L<k>"
  std::size_t looseAfter = 0;       // loose longs after the file
};

class Generator {
 public:
  Generator(std::uint64_t seed, const ShapeLimits& limits)
      : r_{seed * 0x2545F4914F6CDD1Dull + 0x4B4956}, text_(r_, t_), small_(limits.smallFiles) {
    Plan(limits.files);
  }

  ShapedGuide Build() {
    Header();
    Menus();
    for (const PlannedFile& f : plan_) {
      if (f.isShort) {
        ShortFile(f);
      } else {
        Opener(f);
      }
      for (std::size_t k = 0; k < f.looseAfter; ++k) Loose();
    }
    if (r_.Percent(40)) {
      const std::size_t sizes[] = {4, 7, 26, 64};
      b_.ZeroFill(sizes[r_.Range(0, 3)]);
      ++t_.zeroFill;
    }
    t_.files = plan_.size();
    return ShapedGuide{b_.Build(), t_};
  }

 private:
  void Plan(std::size_t files) {
    if (files == 0) {
      const std::size_t size = r_.Range(0, 99);
      if (size < 45) {
        files = r_.Range(1, 3);
      } else if (size < 75) {
        files = r_.Range(4, 12);
      } else if (size < 94) {
        files = r_.Range(13, 40);
      } else {
        files = r_.Range(41, 250);
      }
    }
    // Mostly short structures; a long without parent now and then, also as the first file.
    const auto openerPercent = static_cast<unsigned>(r_.Range(1, 4) * 6);
    std::size_t loose = 0;
    for (std::size_t f = 0; f < files; ++f) {
      PlannedFile p;
      p.isShort = !r_.Percent(openerPercent);
      p.label = (p.isShort ? "S" : "O") + Num(f);
      if (p.isShort) {
        const std::size_t entries = r_.Percent(5) ? 0 : r_.Range(1, small_ ? 4 : r_.Percent(80) ? 8 : 40);
        for (std::size_t i = 0; i < entries; ++i) {
          const std::size_t k = r_.Range(0, 99);
          EntryKind kind = EntryKind::OwnLong;
          if (k < 9) kind = EntryKind::Repeat;
          else if (k < 16) kind = EntryKind::OtherLong;
          else if (k < 24) kind = EntryKind::ToShort;
          else if (k < 29) kind = EntryKind::ToOpener;
          else if (k < 36) kind = EntryKind::Nothing;
          if (kind == EntryKind::Repeat && p.ownLongs == 0) kind = EntryKind::OwnLong;
          if (kind == EntryKind::OwnLong) ++p.ownLongs;
          p.entries.push_back(kind);
        }
        shortLabels_.push_back(p.label);
        for (std::size_t k = 0; k < p.ownLongs; ++k) innerLongs_.push_back(p.label + "L" + Num(k));
      } else {
        openerLabels_.push_back(p.label);
      }
      p.looseAfter = r_.Percent(10) ? 1 : 0;
      for (std::size_t k = 0; k < p.looseAfter; ++k) looseLabels_.push_back("X" + Num(loose++));
      plan_.push_back(p);
    }
  }

  void Header() {
    if (!r_.Percent(15)) b_.Title(text_.Field(39));
    for (std::size_t line = 0; line < 5; ++line) {
      if (r_.Percent(45)) b_.Credit(line, text_.Field(65));
    }
  }

  // A menu item's target: a short, a long that opens a file, a long inside a file, nothing.
  Target ItemTarget() {
    const std::size_t k = r_.Range(0, 99);
    if (k < 50 && !shortLabels_.empty()) {
      ++t_.itemsToShorts;
      return Lbl(r_.Pick(shortLabels_));
    }
    if (k < 70 && !openerLabels_.empty()) {
      ++t_.itemsToOpeners;
      return Lbl(r_.Pick(openerLabels_));
    }
    if (k < 88 && !innerLongs_.empty()) {
      ++t_.itemsToInnerLongs;
      return Lbl(r_.Pick(innerLongs_));
    }
    ++t_.itemsToNothing;
    return NoTarget;
  }

  void Menus() {
    const std::size_t menus = r_.Percent(12) ? 0 : r_.Percent(92) ? r_.Range(1, 4) : r_.Range(5, 14);
    for (std::size_t m = 0; m < menus; ++m) {
      Struc& menu = b_.Menu("M" + Num(m), text_.Text(r_.Range(1, 20)));
      ++t_.menus;
      const std::size_t items = r_.Percent(10) ? 0 : r_.Range(1, r_.Percent(85) ? 8 : 12);
      if (items == 0) ++t_.emptyMenus;
      for (std::size_t i = 0; i < items; ++i) {
        // The index pass starts where the first item of the first menu leads.
        if (m == 0 && i == 0) {
          menu.Item(text_.Text(r_.Range(1, 24)), Lbl(plan_.front().label));
          ++(plan_.front().isShort ? t_.itemsToShorts : t_.itemsToOpeners);
          continue;
        }
        // One after the other: the order in which a call's arguments are made is the compiler's.
        const Target target = ItemTarget();
        menu.Item(text_.Text(r_.Range(1, 24)), target);
      }
    }
  }

  // A see-also target: in the same file (sameFile lists its longs), in another file, or in
  // none (a short, a long whose parent is no structure, an offset past the end, -1).
  Target SeeAlsoTarget(const std::vector<std::string>& sameFile, const std::string& self) {
    const std::size_t k = r_.Range(0, 99);
    if (k < 40 && !sameFile.empty()) {
      ++t_.seeAlsoSameFile;
      return Lbl(r_.Pick(sameFile));
    }
    if (k < 75) {
      std::vector<std::string> other;
      for (const std::string& l : innerLongs_) {
        if (std::find(sameFile.begin(), sameFile.end(), l) == sameFile.end()) other.push_back(l);
      }
      for (const std::string& l : openerLabels_) {
        if (l != self) other.push_back(l);
      }
      if (!other.empty()) {
        ++t_.seeAlsoOtherFile;
        return Lbl(r_.Pick(other));
      }
    }
    ++t_.seeAlsoNoFile;
    const std::size_t where = r_.Range(0, 3);
    if (where == 0 && !shortLabels_.empty()) return Lbl(r_.Pick(shortLabels_));
    if (where == 1 && !looseLabels_.empty()) return Lbl(r_.Pick(looseLabels_));
    if (where == 2) return Off(0x7FFFFF00);
    return NoTarget;
  }

  // The lines and see-also entries of a long structure.
  void LongText(Struc& s, const std::vector<std::string>& sameFile, const std::string& self) {
    ++t_.longs;
    std::size_t lines = small_ ? r_.Range(1, 4) : r_.Percent(80) ? r_.Range(1, 12) : r_.Range(13, 60);
    std::size_t seeAlso = r_.Percent(55) ? r_.Range(1, 5) : 0;
    if (r_.Percent(4)) {
      // No lines: the see-also line alone stands for the text in the source file. Position 0
      // means no see-also block, so the block starts a little into the body.
      lines = 0;
      seeAlso = std::max<std::size_t>(seeAlso, 1);
      s.SeeAlsoAt(r_.Range(1, 4));
      ++t_.longsWithoutLines;
    }
    for (std::size_t i = 0; i < lines; ++i) s.Line(text_.Line());
    for (std::size_t k = 0; k < seeAlso; ++k) {
      const Target target = SeeAlsoTarget(sameFile, self);
      s.SeeAlso(text_.SeeAlsoText(r_.Range(1, 20)), target);
    }
  }

  void ShortFile(const PlannedFile& f) {
    Struc& s = b_.Short(f.label);
    ++t_.shorts;
    if (f.entries.empty()) ++t_.emptyShorts;
    std::vector<std::string> own;
    for (std::size_t k = 0; k < f.ownLongs; ++k) own.push_back(f.label + "L" + Num(k));
    std::vector<std::string> others;
    for (const std::string& l : innerLongs_) {
      if (l.compare(0, f.label.size() + 1, f.label + "L") != 0) others.push_back(l);
    }
    others.insert(others.end(), looseLabels_.begin(), looseLabels_.end());
    std::size_t next = 0;
    for (EntryKind kind : f.entries) {
      if (kind == EntryKind::OtherLong && others.empty()) kind = EntryKind::Nothing;
      if (kind == EntryKind::ToOpener && openerLabels_.empty()) kind = EntryKind::Nothing;
      const std::string text = text_.Text(r_.Range(1, 40));
      switch (kind) {
        case EntryKind::OwnLong:
          s.Entry(text, Lbl(own[next++]));
          ++t_.entriesToOwnLongs;
          break;
        case EntryKind::Repeat:
          s.Entry(text, Lbl(own[r_.Range(0, next - 1)]));
          ++t_.entriesRepeated;
          break;
        case EntryKind::OtherLong:
          s.Entry(text, Lbl(r_.Pick(others)));
          ++t_.entriesToOtherLongs;
          break;
        case EntryKind::ToShort:
          s.Entry(text, Lbl(r_.Pick(shortLabels_)));
          ++t_.entriesToShorts;
          break;
        case EntryKind::ToOpener:
          s.Entry(text, Lbl(r_.Pick(openerLabels_)));
          ++t_.entriesToOpeners;
          break;
        case EntryKind::Nothing:
          s.Entry(text, NoTarget);
          ++t_.entriesToNothing;
          break;
      }
    }
    // A structure needs a body: a short without entries holds one that its count leaves out.
    if (f.entries.empty()) s.Entry(text_.Text(r_.Range(1, 40)), NoTarget).Count(0);
    for (const std::string& label : own) {
      Struc& l = b_.Long(label).Parent(Lbl(f.label));
      LongText(l, own, label);
    }
  }

  void Opener(const PlannedFile& f) {
    Struc& s = b_.Long(f.label).Parent(NoTarget);
    ++t_.openers;
    LongText(s, {f.label}, f.label);
  }

  // A long whose parent is no structure: the index pass finds no file for it.
  void Loose() {
    const std::string label = looseLabels_[looseMade_++];
    Struc& s = b_.Long(label).Parent(Off(0x0BAD0000 + static_cast<std::int32_t>(looseMade_) * 16));
    ++t_.looseLongs;
    LongText(s, {}, label);
  }

  Random r_;
  ShapeTally t_;
  TextMaker text_;
  bool small_;
  NgBuilder b_;
  std::vector<PlannedFile> plan_;
  std::vector<std::string> shortLabels_;
  std::vector<std::string> openerLabels_;
  std::vector<std::string> innerLongs_;  // the longs of short files
  std::vector<std::string> looseLabels_;
  std::size_t looseMade_ = 0;
};

}  // namespace

ShapedGuide MakeShapedGuide(std::uint64_t seed, const ShapeLimits& limits) { return Generator(seed, limits).Build(); }

}  // namespace kivra::fixture
