#include "assembler/source_parse.h"

#include <cstring>
#include <string>

#include "assembler/build_faults.h"
#include "assembler/command_words.h"
#include "assembler/text_coder.h"
#include "io/text.h"

namespace kivra {

namespace {

constexpr std::string_view ShortCommand = command::Short;
constexpr std::string_view FileCommand = command::File;
constexpr std::string_view SeeAlsoCommand = command::SeeAlso;
constexpr std::uint32_t MaxCount = 65535;

std::string_view Trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') + 1 - a);
}

// The items of a see-also line. Each is "text" or NAME:"text", each but the last followed by two
// blanks; a text may hold quotes and blanks itself, so an item ends at the first closing quote
// after which the rest of the line still reads as items, and a text has at most 140 characters.
class SeeAlsoLine {
 public:
  using Item = SourceParse::RawItem;

  // The room it reads in: the places where an item may begin, and whether the rest of the line
  // reads as items from each.
  SeeAlsoLine(std::vector<std::size_t>& starts, std::vector<unsigned char>& state) : starts_(starts), state_(state) {}

  // False when the line does not read as items.
  bool Read(std::string_view s, std::size_t prefixLimit, std::vector<Item>& items) {
    s_ = s;
    prefixLimit_ = prefixLimit;
    items.clear();
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return true;
    last_ = s.find_last_not_of(' ') + 1;
    // The places where an item may begin: the first, and every place after a quote and two blanks.
    starts_.clear();
    starts_.push_back(first);
    for (std::size_t q = s.find("\"  ", first); q != std::string_view::npos && q + 3 < last_;
         q = s.find("\"  ", q + 1)) {
      starts_.push_back(q + 3);
    }
    state_.assign(s.size() + 1, Unknown);
    for (std::size_t k = starts_.size(); k-- > 0;) {
      state_[starts_[k]] = EndOf(starts_[k], nullptr, nullptr) != std::string_view::npos ? Good : Bad;
    }
    if (state_[first] != Good) return false;
    for (std::size_t p = first; p < last_;) {
      Item item;
      std::size_t textAt = 0;
      const std::size_t end = EndOf(p, &item.Prefix, &textAt);
      item.Text = s.substr(textAt, end - textAt);
      items.push_back(item);
      p = end + 3;
    }
    return true;
  }

 private:
  enum : unsigned char { Unknown, Good, Bad };

  // Where the text of the item at p begins: after its quote, and its name and colon if any.
  std::size_t TextAt(std::size_t p, std::string_view* prefix) const {
    if (s_[p] == '"') return p + 1;
    for (std::size_t i = p; i < s_.size() && i - p <= prefixLimit_; ++i) {
      const char c = s_[i];
      if (c == ' ') return std::string_view::npos;
      if (c == '"') {
        if (i < p + 2 || s_[i - 1] != ':') return std::string_view::npos;
        if (prefix != nullptr) *prefix = s_.substr(p, i - 1 - p);
        return i + 1;
      }
    }
    return std::string_view::npos;
  }

  // The first closing quote of the item at p after which the rest reads as items; npos if none.
  std::size_t EndOf(std::size_t p, std::string_view* prefix, std::size_t* textAtOut) const {
    const std::size_t textAt = TextAt(p, prefix);
    if (textAt == std::string_view::npos) return std::string_view::npos;
    if (textAtOut != nullptr) *textAtOut = textAt;
    const std::size_t limit = textAt + TextCapacity < last_ ? textAt + TextCapacity + 1 : last_;
    for (std::size_t q = textAt; q < limit; ++q) {
      if (s_[q] != '"') continue;
      if (q + 1 >= last_) return q;
      if (s_[q + 1] == ' ' && s_[q + 2] == ' ' && state_[q + 3] == Good) return q;
    }
    return std::string_view::npos;
  }

  std::string_view s_;
  std::size_t prefixLimit_ = 0;
  std::size_t last_ = 0;
  std::vector<std::size_t>& starts_;
  std::vector<unsigned char>& state_;
};

class Parser {
 public:
  Parser(SourceParse& parse, const SourceText& text, std::uint32_t fileNumber, const SourceFiles& files,
         FaultSink& faults)
      : parse_(parse), p_(parse.Parsed), text_(text), file_(text.Shown), number_(fileNumber), files_(files),
        faults_(faults) {}

  void Run() {
    ParsedSource& p = p_;
    p.FileNumber = number_;
    p.HasEntries = false;
    p.Entries.clear();
    p.Longs.clear();
    p.Lines.clear();
    p.Items.clear();
    std::size_t bad = 0;
    ShowReadFaults(text_, bad, 0, faults_);
    for (std::size_t i = 0; i < text_.Lines.size(); ++i) {
      line_ = static_cast<std::uint32_t>(i + 1);
      ShowReadFaults(text_, bad, line_, faults_);
      const std::string_view s = text_.Line(i);
      const bool command = !s.empty() && s[0] == '!';
      if (!command) {
        TextLine(s);
      } else if (StartsWith(s, ShortCommand)) {
        Short(s.substr(ShortCommand.size()));
      } else if (StartsWith(s, FileCommand)) {
        File(Trimmed(s.substr(FileCommand.size())));
      } else if (StartsWith(s, SeeAlsoCommand)) {
        SeeAlso(s.substr(SeeAlsoCommand.size()));
      } else {
        std::string_view word;
        const std::string_view like = LookalikeCommand(s, {ShortCommand, FileCommand, SeeAlsoCommand}, word);
        if (!like.empty()) faults_.Warning(file_, line_, fault::LooksLike(word, like, "a text line", text_.Page));
        TextLine(s);
      }
      afterShort_ = command && StartsWith(s, ShortCommand);
    }
    // A file without entries is one long text, which may have no lines.
    if (!p.HasEntries && p.Longs.empty()) NewLong();
  }

 private:
  void Error(const Fault& fault) const { faults_.Error(file_, line_, fault); }

  void CheckText(std::string_view text) const {
    switch (FaultOfText(text, text_.HasNul, text_.HasRunByte)) {
      case TextFault::TooLong: Error(fault::TextTooLong()); break;
      case TextFault::Nul: Error(fault::NulInText()); break;
      case TextFault::RunByteInside: Error(fault::RunByteInside()); break;
      case TextFault::None: break;
    }
  }

  SourceLong& NewLong() {
    ParsedSource& p = p_;
    SourceLong l;
    l.FirstLine = static_cast<std::uint32_t>(p.Lines.size());
    l.FirstItem = static_cast<std::uint32_t>(p.Items.size());
    l.Line = line_;
    p.Longs.push_back(l);
    return p.Longs.back();
  }

  // The long text that a text line or a see-also line adds to: the last entry's, or the file's.
  SourceLong& CurrentLong() {
    ParsedSource& p = p_;
    if (p.HasEntries) {
      SourceEntry& e = p.Entries.back();
      if (e.Leads != EntryLeads::ThisFile) {
        e.Leads = EntryLeads::ThisFile;
        e.Long = static_cast<std::uint32_t>(p.Longs.size());
        return NewLong();
      }
      return p.Longs[e.Long];
    }
    return p.Longs.empty() ? NewLong() : p.Longs.back();
  }

  void Short(std::string_view text) {
    ParsedSource& p = p_;
    if (!p.HasEntries) {
      p.HasEntries = true;
      // What stood before the first entry belongs to none.
      if (!p.Longs.empty()) faults_.Error(file_, p.Longs.front().Line, fault::TextBeforeEntries());
      p.Longs.clear();
      p.Lines.clear();
      p.Items.clear();
    }
    if (p.Entries.size() == MaxCount) Error(fault::TooManyEntries());
    SourceEntry e;
    e.Text = text;
    e.Line = line_;
    p.Entries.push_back(e);
    CheckText(text);
  }

  void File(std::string_view name) {
    ParsedSource& p = p_;
    if (!p.HasEntries) return Error(fault::FileInLongFile());
    if (!afterShort_) return Error(fault::FileNotAfterShort());
    const ObjectRef ref = files_.FindObject(name);
    switch (ref.Kind) {
      case ObjectKind::File:
        p.Entries.back().Leads = EntryLeads::OtherFile;
        p.Entries.back().File = ref.Number;
        break;
      case ObjectKind::Nowhere:
      case ObjectKind::Missing: Error(fault::MissingSource(files_.SourceName(ref.Number))); break;
      case ObjectKind::NotName: Error(fault::NotObjectName(name)); break;
    }
  }

  // An entry that leads to another file has no text of its own.
  bool EntryLeadsAway() const {
    const ParsedSource& p = p_;
    return p.HasEntries && p.Entries.back().Leads == EntryLeads::OtherFile;
  }

  // The fault of a line out of place, told once for the entry or text it stands in: the lines
  // after it are out of place for the same reason.
  void OutOfPlace(bool& told, const Fault& fault) const {
    if (!told) Error(fault);
    told = true;
  }

  void SeeAlso(std::string_view rest) {
    ParsedSource& p = p_;
    if (EntryLeadsAway()) return OutOfPlace(p.Entries.back().Told, fault::SeeAlsoAfterFile());
    SourceLong& l = CurrentLong();
    if (l.HasSeeAlso) return OutOfPlace(l.Told, fault::SecondSeeAlso());
    l.HasSeeAlso = true;
    std::vector<SourceParse::RawItem>& raws = parse_.RawItems;
    if (!SeeAlsoLine(parse_.ItemStarts, parse_.ItemStates).Read(rest, files_.Base.size() + 16, raws)) {
      return Error(fault::BadSeeAlso());
    }
    if (raws.empty()) return Error(fault::EmptySeeAlso());
    l.FirstItem = static_cast<std::uint32_t>(p.Items.size());
    l.ItemCount = static_cast<std::uint32_t>(raws.size());
    for (const SourceParse::RawItem& raw : raws) {
      SeeAlsoItem item;
      item.Text = raw.Text;
      item.Line = line_;
      CheckText(raw.Text);
      if (raw.Prefix.empty()) {
        item.Names = {ObjectKind::File, number_};
      } else {
        item.Names = files_.FindObject(raw.Prefix);
        if (item.Names.Kind == ObjectKind::Missing) Error(fault::MissingSource(files_.SourceName(item.Names.Number)));
        if (item.Names.Kind == ObjectKind::NotName) Error(fault::NotObjectName(raw.Prefix));
      }
      p.Items.push_back(item);
    }
  }

  void TextLine(std::string_view s) {
    ParsedSource& p = p_;
    if (EntryLeadsAway()) return OutOfPlace(p.Entries.back().Told, fault::TextAfterFile());
    SourceLong& l = CurrentLong();
    if (l.HasSeeAlso) return OutOfPlace(l.Told, fault::TextAfterSeeAlso());
    if (l.LineCount == MaxCount) Error(fault::TooManyLines());
    p.Lines.push_back(s);
    ++l.LineCount;
    CheckText(s);
  }

  SourceParse& parse_;
  ParsedSource& p_;
  const SourceText& text_;
  const std::string& file_;
  const std::uint32_t number_;
  const SourceFiles& files_;
  FaultSink& faults_;
  std::uint32_t line_ = 0;
  bool afterShort_ = false;
};

}  // namespace

void ParseSource(SourceParse& parse, const SourceText& text, std::uint32_t fileNumber, const SourceFiles& files,
                 FaultSink& faults) {
  Parser(parse, text, fileNumber, files, faults).Run();
}

}  // namespace kivra
