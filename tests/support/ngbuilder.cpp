/*
 * Assembles a help database in memory from structures, fills and patches, and can give any chosen
 * header field or body byte a forced value. Callers add parts to an NgBuilder and fill in the
 * Struc references it returns; both write to one shared BuilderState. Nothing is encoded until
 * Build, Size or an offset is asked for. Layout then measures each part with targets taken as 0
 * and records its offset, and Build runs the same encoding again with the real offsets. Labels are
 * looked up only then, so a target may name a part that is added later.
 */
#include "ngbuilder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace kivra::fixture {

namespace {

// The title fills bytes 8 to 47, so the credits start at 48, and five lines of 66 bytes end at
// 378.
constexpr std::size_t kTitleAt = 8;
constexpr std::size_t kTitleSize = 40;
constexpr std::size_t kCreditAt = 48;
constexpr std::size_t kCreditSize = 66;
constexpr std::size_t kCredits = 5;
constexpr std::size_t kMaxWord = 0xFFFF;

constexpr std::uint16_t kShortId = 0;
constexpr std::uint16_t kLongId = 1;
constexpr std::uint16_t kMenuId = 2;

// Low byte first: 0x1234 is stored as 34 12. Both bytes must already exist in s; AddWord is the
// variant that grows it.
void PutWord(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFFu);
  s[at + 1] = static_cast<char>(v >> 8);
}

void PutLong(std::string& s, std::size_t at, std::int32_t v) {
  // Shifting the unsigned value keeps negative numbers well defined: -1 becomes four FF bytes.
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) {
    s[at + i] = static_cast<char>((u >> (8 * i)) & 0xFFu);
  }
}

void AddWord(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFFu));
  s.push_back(static_cast<char>(v >> 8));
}

void AddLong(std::string& s, std::int32_t v) {
  s.append(4, '\0');
  PutLong(s, s.size() - 4, v);
}

void AddText(std::string& s, const std::string& text) {
  s.append(text);
  s.push_back('\0');
}

// Writes bytes at pos, growing s with fill when pos lies beyond its end.
void WriteAt(std::string& s, std::size_t pos, const std::string& bytes, unsigned char fill) {
  // Never shortens s, and bytes behind the written range stay. With 5 bytes in s, writing 2 bytes
  // at 8 gives size 10, with 5 to 7 holding fill.
  if (s.size() < pos + bytes.size()) {
    s.resize(pos + bytes.size(), static_cast<char>(fill));
  }
  std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Throws instead of cutting the value down: 65535 passes, 65536 does not. A silently wrapped
// position would point at the wrong text.
std::uint16_t Word(std::size_t v, const char* what) {
  if (v > kMaxWord) {
    throw std::length_error(std::string("ngbuilder: ") + what + " does not fit a word");
  }
  return static_cast<std::uint16_t>(v);
}

// Only the newly appended bytes are changed; what out already holds, such as the plain guide
// header, is left alone. As this is an XOR, applying it twice gives the input back.
void ScrambleAppend(std::string& out, const std::string& bytes) {
  const std::size_t at = out.size();
  out.append(bytes);
  for (std::size_t i = at; i < out.size(); ++i) {
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ kScramble);
  }
}

}  // namespace

// An empty label is refused because Resolve reads it as "no label" and would take delta for a
// finished file offset.
Target Lbl(std::string label, std::int32_t delta) {
  if (label.empty()) {
    throw std::invalid_argument("ngbuilder: empty label");
  }
  return Target{std::move(label), delta};
}

Target Off(std::int32_t offset) { return Target{{}, offset}; }

std::string Blanks(unsigned n) {
  if (n > 255) {
    throw std::invalid_argument("ngbuilder: a blank run holds at most 255 blanks");
  }
  // The braces matter: they make a string of exactly these two bytes, while parentheses would
  // select the count-and-character constructor. Blanks(9) is FF 09, and the limit of 255 is what
  // the count byte can hold.
  return std::string{static_cast<char>(0xFF), static_cast<char>(n)};
}

namespace detail {

struct Part {
  enum class Kind { Struc, ZeroFill, Plain, Scrambled, Mark };
  Kind kind;
  // Held by pointer so that a Struc keeps its address when the parts vector grows or shifts. The
  // references handed out by Menu, Short, Long and RawStruc rely on this.
  std::unique_ptr<Struc> struc;
  std::string bytes;      // Plain, Scrambled
  std::size_t count = 0;  // ZeroFill
};

struct BuilderState {
  std::string signature = "NG";
  std::string ignored;
  std::optional<std::uint16_t> menuCount;
  std::string title;
  std::array<std::string, kCredits> credits;
  std::vector<std::pair<std::size_t, std::string>> filePatches;

  std::vector<Part> parts;
  // Counts only structures added through Menu; a RawStruc is not counted, whatever its id.
  std::size_t menus = 0;
  std::unordered_map<std::string, std::size_t> labels;  // label -> part index
  std::string insertBefore;  // empty: new parts go at the end

  // Layout cache, rebuilt after any change.
  mutable bool dirty = true;
  mutable std::vector<std::int32_t> offsets;  // per part
  mutable std::size_t size = 0;
  // Body buffer reused by every Emit call. Const calls therefore write here and to the cache
  // above, so one builder must not be used from two threads at once.
  mutable std::string scratch;

  // Adds a part with its label (empty: none) where new parts go; returns it.
  Part& Add(const std::string& label, Part part) {
    // Checked before anything is changed, so a refused part leaves the builder as it was.
    if (!label.empty() && labels.count(label) != 0) {
      throw std::invalid_argument("ngbuilder: duplicate label " + label);
    }
    std::size_t at = parts.size();
    if (insertBefore.empty()) {
      parts.push_back(std::move(part));
    } else {
      at = Find(insertBefore);
      parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), std::move(part));
      // The label named by insertBefore moves along too, so later parts still land in call order.
      // With A, B, C and insertion before B, adding X puts it at 1 and B at 2; adding Y then puts
      // it at 2, giving A, X, Y, B, C. The new label is stored after this loop, or its own index
      // would be shifted as well.
      for (auto& [name, index] : labels) {
        if (index >= at) ++index;
      }
    }
    if (!label.empty()) {
      labels.emplace(label, at);
    }
    dirty = true;
    return parts[at];
  }

  Struc& AddStruc(std::unique_ptr<Struc> s) {
    // Copied first, because s is empty once it has been moved into the part.
    const std::string label = s->label();
    return *Add(label, {Part::Kind::Struc, std::move(s), {}, 0}).struc;
  }

  std::size_t Find(const std::string& label) const {
    const auto it = labels.find(label);
    if (it == labels.end()) {
      throw std::invalid_argument("ngbuilder: unknown label " + label);
    }
    return it->second;
  }

  // Offsets are only known after layout; the first pass resolves to 0, which
  // leaves every size unchanged.
  std::int32_t Resolve(const Target& t, bool laidOut) const {
    if (t.label.empty()) {
      return t.value;
    }
    // Looked up in the first pass too, so an unknown label already fails during layout.
    const std::size_t part = Find(t.label);
    if (!laidOut) {
      return 0;
    }
    // Added as unsigned so that a large delta wraps instead of overflowing a signed value. A part
    // at 500 with delta -4 resolves to 496.
    const auto sum = static_cast<std::uint32_t>(offsets[part]) + static_cast<std::uint32_t>(t.value);
    return static_cast<std::int32_t>(sum);
  }

  // Lays out the body of s into body, returns the see-also position for the
  // header (0 when the structure has no block).
  std::size_t LayBody(const Struc& s, bool laidOut, std::string& body) const;
  // Appends the scrambled header and body of s to out.
  void Emit(const Struc& s, bool laidOut, std::string* out, std::size_t* partSize) const;
  void Layout() const;
};

std::size_t BuilderState::LayBody(const Struc& s, bool laidOut, std::string& body) const {
  body.clear();
  std::size_t seeAlsoPos = 0;
  switch (s.kind_) {
    case Struc::Kind::Menu: {
      // The body holds one 4-byte target per item, then 8-byte records, then the texts. Three
      // items under "Topics" take 12 + 4 * 8 = 44 bytes, the title with its zero byte takes 7, so
      // the first record gets position 51. There is one record more than items; the last one stays
      // zero, as do the other six bytes of each record.
      const std::size_t items = s.entries_.size();
      const std::size_t n = items + 1;
      for (const auto& e : s.entries_) {
        AddLong(body, Resolve(e.target, laidOut));
      }
      const std::size_t records = body.size();
      body.append(8 * n, '\0');
      AddText(body, s.title_);
      for (std::size_t i = 0; i < items; ++i) {
        PutWord(body, records + 8 * i, Word(body.size(), "menu item position"));
        AddText(body, s.entries_[i].text);
      }
      break;
    }
    case Struc::Kind::Short: {
      const std::size_t n = s.entries_.size();
      // The table is reserved first so that the text positions are final when written. With three
      // entries it takes 18 bytes, so the first text starts at 18.
      body.append(6 * n, '\0');
      for (std::size_t i = 0; i < n; ++i) {
        PutWord(body, 6 * i, Word(body.size(), "short entry position"));
        PutLong(body, 6 * i + 2, Resolve(s.entries_[i].target, laidOut));
        AddText(body, s.entries_[i].text);
      }
      break;
    }
    case Struc::Kind::Long: {
      for (const auto& line : s.lines_) {
        AddText(body, line);
      }
      // SeeAlsoAt alone is enough to produce a block, which then has a count of 0 and no entries.
      if (!s.seeAlso_.empty() || s.seeAlsoAt_) {
        // By default the block follows the last line directly. A forced position inside the lines
        // overwrites them, and one beyond their end leaves a gap that WriteAt fills with fill_.
        seeAlsoPos = s.seeAlsoAt_.value_or(body.size());
        std::string block;
        const std::size_t c = s.seeAlso_.size();
        AddWord(block, s.seeAlsoCount_ ? *s.seeAlsoCount_ : Word(c, "see-also count"));
        for (const auto& e : s.seeAlso_) {
          AddLong(block, Resolve(e.target, laidOut));
        }
        for (const auto& e : s.seeAlso_) {
          AddText(block, e.text);
        }
        WriteAt(body, seeAlsoPos, block, s.fill_);
      }
      break;
    }
    case Struc::Kind::Raw:
      break;
  }
  // Replaces everything laid out above, but seeAlsoPos keeps the value computed there. The edits
  // below still apply to the raw bytes.
  if (s.rawBody_) {
    body = *s.rawBody_;
  }
  // Applied in call order: a later patch wins where two overlap, and an append goes to the end as
  // the earlier edits left it.
  for (const auto& edit : s.edits_) {
    if (edit.pos) {
      WriteAt(body, *edit.pos, edit.bytes, s.fill_);
    } else {
      body.append(edit.bytes);
    }
  }
  return seeAlsoPos;
}

// Layout passes no out and takes only the size; Build passes out and takes the bytes. Both passes
// must give the same size, or the recorded offsets would be wrong. Targets always take four bytes,
// whatever they resolve to.
void BuilderState::Emit(const Struc& s, bool laidOut, std::string* out, std::size_t* partSize) const {
  const std::size_t seeAlsoPos = LayBody(s, laidOut, scratch);
  if (partSize) {
    *partSize = kStrucHeaderSize + scratch.size();
  }
  if (!out) {
    // Still check what the header could not hold.
    if (!s.bodyLength_) {
      Word(scratch.size(), "body length");
    }
    if (!s.seeAlsoPos_) {
      Word(seeAlsoPos, "see-also position");
    }
    return;
  }
  std::string head(kStrucHeaderSize, '\0');
  std::uint16_t id = s.rawId_;
  std::size_t count = 0;
  switch (s.kind_) {
    case Struc::Kind::Menu:
      id = kMenuId;
      // The title is counted as well, so a menu of three items stores 4.
      count = s.entries_.size() + 1;
      break;
    case Struc::Kind::Short:
      id = kShortId;
      count = s.entries_.size();
      break;
    case Struc::Kind::Long:
      id = kLongId;
      count = s.lines_.size();
      break;
    case Struc::Kind::Raw:
      break;
  }
  PutWord(head, 0, s.id_.value_or(id));
  // A forced value is written as it is and skips the range check, so a body of 70000 bytes can be
  // built when BodyLength was called, but throws otherwise.
  PutWord(head, 2, s.bodyLength_ ? *s.bodyLength_ : Word(scratch.size(), "body length"));
  PutWord(head, 4, s.count_ ? *s.count_ : Word(count, "count"));
  PutWord(head, 6, s.seeAlsoPos_ ? *s.seeAlsoPos_ : Word(seeAlsoPos, "see-also position"));
  PutWord(head, 8, s.word8_.value_or(0));
  PutLong(head, 10, Resolve(s.parent_, laidOut));
  if (s.tail_) {
    WriteAt(head, 14, s.tail_->substr(0, 12), 0);
  }
  // Written last, so these bytes win over every field set above.
  for (const auto& [pos, bytes] : s.headerBytes_) {
    WriteAt(head, pos, bytes, 0);
  }
  ScrambleAppend(*out, head);
  ScrambleAppend(*out, scratch);
}

void BuilderState::Layout() const {
  if (!dirty) {
    return;
  }
  offsets.assign(parts.size(), 0);
  std::size_t at = kGuideHeaderSize;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Tests where a part starts, because that offset must fit the signed 32-bit value used for
    // targets.
    if (at > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::length_error("ngbuilder: database beyond 2 GB");
    }
    offsets[i] = static_cast<std::int32_t>(at);
    const Part& p = parts[i];
    switch (p.kind) {
      case Part::Kind::Struc: {
        std::size_t n = 0;
        Emit(*p.struc, false, nullptr, &n);
        at += n;
        break;
      }
      case Part::Kind::ZeroFill:
        at += p.count;
        break;
      case Part::Kind::Plain:
      case Part::Kind::Scrambled:
        at += p.bytes.size();
        break;
      // A mark takes no bytes, so its label has the offset of the part after it, or the end of the
      // parts when it is last.
      case Part::Kind::Mark:
        break;
    }
  }
  // A patch beyond the parts lengthens the file: with parts ending at 1000, four bytes at 1200
  // give a size of 1204.
  for (const auto& [pos, bytes] : filePatches) {
    at = std::max(at, pos + bytes.size());
  }
  size = at;
  // Cleared only on success; after an exception the next call lays everything out again.
  dirty = false;
}

}  // namespace detail

// ---------------------------------------------------------------- Struc

Struc::Struc(detail::BuilderState* owner, Kind kind, std::string label)
    : owner_(owner), kind_(kind), label_(std::move(label)) {}

// Every setter calls this, since the cached offsets of later parts depend on this structure's
// size. The owner state must still exist when a setter is used.
void Struc::Touch() { owner_->dirty = true; }

void Struc::Require(Kind k, const char* what) const {
  if (kind_ != k) {
    throw std::logic_error(std::string("ngbuilder: ") + what + " on the wrong kind of structure " +
                           label_);
  }
}

Struc& Struc::Title(std::string text) {
  Require(Kind::Menu, "Title");
  title_ = std::move(text);
  Touch();
  return *this;
}

Struc& Struc::Item(std::string text, Target target) {
  Require(Kind::Menu, "Item");
  entries_.push_back({std::move(text), std::move(target)});
  Touch();
  return *this;
}

Struc& Struc::Entry(std::string text, Target target) {
  Require(Kind::Short, "Entry");
  entries_.push_back({std::move(text), std::move(target)});
  Touch();
  return *this;
}

// Keeps the text and replaces only the target. n counts from 0, and a value past the last entry
// throws std::out_of_range.
Struc& Struc::Retarget(std::size_t n, Target target) {
  if (kind_ != Kind::Menu && kind_ != Kind::Short) {
    throw std::logic_error("ngbuilder: Retarget on the wrong kind of structure " + label_);
  }
  entries_.at(n).target = std::move(target);
  Touch();
  return *this;
}

Struc& Struc::Line(std::string text) {
  Require(Kind::Long, "Line");
  lines_.push_back(std::move(text));
  Touch();
  return *this;
}

Struc& Struc::SeeAlso(std::string text, Target target) {
  Require(Kind::Long, "SeeAlso");
  seeAlso_.push_back({std::move(text), std::move(target)});
  Touch();
  return *this;
}

// Moves the block itself, and the header follows. SeeAlsoPos changes only the header word and
// leaves the block where it is.
Struc& Struc::SeeAlsoAt(std::size_t pos) {
  Require(Kind::Long, "SeeAlsoAt");
  seeAlsoAt_ = pos;
  Touch();
  return *this;
}

Struc& Struc::Parent(Target parent) {
  parent_ = std::move(parent);
  Touch();
  return *this;
}

Struc& Struc::Fill(unsigned char byte) {
  fill_ = byte;
  Touch();
  return *this;
}

Struc& Struc::Id(std::uint16_t id) {
  id_ = id;
  Touch();
  return *this;
}

// Changes only the stored number. The real body is still written in full, and the parts behind it
// are placed by its real size.
Struc& Struc::BodyLength(std::uint16_t length) {
  bodyLength_ = length;
  Touch();
  return *this;
}

Struc& Struc::Count(std::uint16_t count) {
  count_ = count;
  Touch();
  return *this;
}

Struc& Struc::SeeAlsoPos(std::uint16_t pos) {
  seeAlsoPos_ = pos;
  Touch();
  return *this;
}

Struc& Struc::SeeAlsoCount(std::uint16_t count) {
  Require(Kind::Long, "SeeAlsoCount");
  seeAlsoCount_ = count;
  Touch();
  return *this;
}

Struc& Struc::Word8(std::uint16_t value) {
  word8_ = value;
  Touch();
  return *this;
}

// Emit writes these at header byte 14 and uses at most 12 of them; a shorter string leaves the
// rest zero.
Struc& Struc::Tail(std::string twelveBytes) {
  tail_ = std::move(twelveBytes);
  Touch();
  return *this;
}

Struc& Struc::HeaderBytes(std::size_t pos, std::string bytes) {
  // The header must not grow, because its size is counted as fixed during layout. Two bytes at 24
  // still fit; three throw.
  if (pos + bytes.size() > kStrucHeaderSize) {
    throw std::out_of_range("ngbuilder: HeaderBytes beyond the 26-byte header");
  }
  headerBytes_.emplace_back(pos, std::move(bytes));
  Touch();
  return *this;
}

Struc& Struc::RawBody(std::string bytes) {
  rawBody_ = std::move(bytes);
  Touch();
  return *this;
}

Struc& Struc::Patch(std::size_t pos, std::string bytes) {
  edits_.push_back({pos, std::move(bytes)});
  Touch();
  return *this;
}

Struc& Struc::Append(std::string bytes) {
  edits_.push_back({std::nullopt, std::move(bytes)});
  Touch();
  return *this;
}

// ---------------------------------------------------------------- NgBuilder

NgBuilder::NgBuilder() : state_(std::make_unique<detail::BuilderState>()) {}
NgBuilder::~NgBuilder() = default;
// Moving a builder hands over the state pointer, so the owner pointers inside its structures and
// the references to them stay valid.
NgBuilder::NgBuilder(NgBuilder&&) noexcept = default;
NgBuilder& NgBuilder::operator=(NgBuilder&&) noexcept = default;

// Like the other guide header setters, this does not mark the layout dirty: Build reads these
// values afresh and cuts them to their fields, so no part moves.
NgBuilder& NgBuilder::Signature(std::string bytes) {
  state_->signature = std::move(bytes);
  return *this;
}

NgBuilder& NgBuilder::HeaderIgnored(std::string bytes) {
  state_->ignored = std::move(bytes);
  return *this;
}

NgBuilder& NgBuilder::MenuCount(std::uint16_t count) {
  state_->menuCount = count;
  return *this;
}

NgBuilder& NgBuilder::Title(std::string text) {
  state_->title = std::move(text);
  return *this;
}

NgBuilder& NgBuilder::Credit(std::size_t line, std::string text) {
  state_->credits.at(line) = std::move(text);
  return *this;
}

// pos is a final file offset and does not follow parts inserted later. The bytes go in
// unscrambled, after all parts are written.
NgBuilder& NgBuilder::PatchFile(std::size_t pos, std::string bytes) {
  state_->filePatches.emplace_back(pos, std::move(bytes));
  state_->dirty = true;
  return *this;
}

Struc& NgBuilder::Menu(std::string label, std::string title) {
  std::unique_ptr<Struc> s(new Struc(state_.get(), Struc::Kind::Menu, std::move(label)));
  s->title_ = std::move(title);
  Struc& added = state_->AddStruc(std::move(s));
  // Raised after the part is in, so a duplicate label that throws is not counted.
  ++state_->menus;
  return added;
}

Struc& NgBuilder::Short(std::string label) {
  return state_->AddStruc(std::unique_ptr<Struc>(new Struc(state_.get(), Struc::Kind::Short, std::move(label))));
}

Struc& NgBuilder::Long(std::string label) {
  return state_->AddStruc(std::unique_ptr<Struc>(new Struc(state_.get(), Struc::Kind::Long, std::move(label))));
}

Struc& NgBuilder::RawStruc(std::string label, std::uint16_t id, std::string body) {
  std::unique_ptr<Struc> s(new Struc(state_.get(), Struc::Kind::Raw, std::move(label)));
  s->rawId_ = id;
  s->rawBody_ = std::move(body);
  return state_->AddStruc(std::move(s));
}

NgBuilder& NgBuilder::ZeroFill(std::size_t n) {
  state_->Add({}, {detail::Part::Kind::ZeroFill, nullptr, {}, n});
  return *this;
}

NgBuilder& NgBuilder::Plain(std::string bytes) {
  state_->Add({}, {detail::Part::Kind::Plain, nullptr, std::move(bytes), 0});
  return *this;
}

NgBuilder& NgBuilder::Scrambled(std::string bytes) {
  state_->Add({}, {detail::Part::Kind::Scrambled, nullptr, std::move(bytes), 0});
  return *this;
}

NgBuilder& NgBuilder::Mark(std::string label) {
  // Add takes an empty label as "none", which would leave a mark that nothing can refer to.
  if (label.empty()) {
    throw std::invalid_argument("ngbuilder: empty mark label");
  }
  state_->Add(label, {detail::Part::Kind::Mark, nullptr, {}, 0});
  return *this;
}

NgBuilder& NgBuilder::InsertBefore(std::string label) {
  // The empty string is never stored as a label, so it fails here too; InsertAtEnd is the way back
  // to appending.
  state_->Find(label);  // an unknown label fails here, not at the next part
  state_->insertBefore = std::move(label);
  return *this;
}

NgBuilder& NgBuilder::InsertAtEnd() {
  state_->insertBefore.clear();
  return *this;
}

Struc& NgBuilder::Part(const std::string& label) {
  detail::Part& p = state_->parts[state_->Find(label)];
  // Marks have labels as well but own no Struc, so naming one here throws.
  if (!p.struc) {
    throw std::invalid_argument("ngbuilder: " + label + " labels no structure");
  }
  return *p.struc;
}

NgBuilder& NgBuilder::Reserve(std::size_t parts) {
  state_->parts.reserve(parts);
  state_->labels.reserve(parts);
  return *this;
}

std::string NgBuilder::Build() const {
  const detail::BuilderState& st = *state_;
  // Must come first: Emit resolves labels through the offsets computed here.
  st.Layout();
  std::string out;
  out.reserve(st.size);

  out.assign(kGuideHeaderSize, '\0');
  WriteAt(out, 0, st.signature.substr(0, 2), 0);
  WriteAt(out, 2, st.ignored.substr(0, 4), 0);
  PutWord(out, 6,
          st.menuCount ? *st.menuCount : Word(st.menus, "menu count"));
  WriteAt(out, kTitleAt, st.title.substr(0, kTitleSize), 0);
  for (std::size_t i = 0; i < kCredits; ++i) {
    WriteAt(out, kCreditAt + kCreditSize * i, st.credits[i].substr(0, kCreditSize), 0);
  }

  for (const detail::Part& p : st.parts) {
    switch (p.kind) {
      case detail::Part::Kind::Struc:
        st.Emit(*p.struc, true, &out, nullptr);
        break;
      case detail::Part::Kind::ZeroFill:
        // Zeros are stored scrambled like other data, and 0 XOR kScramble is kScramble itself.
        out.append(p.count, static_cast<char>(kScramble));
        break;
      case detail::Part::Kind::Plain:
        out.append(p.bytes);
        break;
      case detail::Part::Kind::Scrambled:
        ScrambleAppend(out, p.bytes);
        break;
      case detail::Part::Kind::Mark:
        break;
    }
  }
  for (const auto& [pos, bytes] : st.filePatches) {
    WriteAt(out, pos, bytes, 0);
  }
  return out;
}

std::string NgBuilder::Truncated(std::size_t n) const {
  // The whole file is built before cutting, so the offsets inside still refer to the full layout
  // and may point past the end. An n at or above the full size returns everything.
  std::string all = Build();
  if (n < all.size()) {
    all.resize(n);
  }
  return all;
}

std::int32_t NgBuilder::OffsetOf(const std::string& label) const {
  // Layout covers all parts, so this can throw for an unknown label used in a target elsewhere,
  // not just for the one asked for.
  state_->Layout();
  return state_->offsets[state_->Find(label)];
}

std::int32_t NgBuilder::BodyOffsetOf(const std::string& label) const {
  return OffsetOf(label) + static_cast<std::int32_t>(kStrucHeaderSize);
}

std::size_t NgBuilder::Size() const {
  state_->Layout();
  return state_->size;
}

}  // namespace kivra::fixture
