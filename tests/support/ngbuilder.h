// NgBuilder: lays out NG help databases for tests, the sample, the fuzz corpus
// and the benchmark.
//
// A database is described as a sequence of parts: structures (menus, shorts,
// longs, raw structures), runs of 0x1A (end-of-data marker), plain or
// scrambled raw bytes, and marks. Parts are laid out one directly after another
// behind the 378-byte guide header, in the order they were added. Targets and
// parents name a part by its label and are resolved after layout, so a
// structure may point at one added later.
//
// Texts are the coded bytes without the ending NUL; the builder appends the
// NUL. Blanks(n) gives the two-byte run of n blanks.
//
//   using namespace kivra::fixture;
//   NgBuilder b;
//   b.Title("Demo").Credit(0, "(c) nobody");
//   b.Menu("M", "Topics").Item("Files", Lbl("S"));
//   b.Short("S").Entry("Open", Lbl("L")).Entry("Gone", NoTarget);
//   b.Long("L").Parent(Lbl("S"))
//       .Line("Open" + Blanks(4) + "a file")
//       .SeeAlso("Topics", Lbl("M"));
//   b.ZeroFill(4);
//   std::string db = b.Build();          // the bytes of the whole file
//   std::int32_t at = b.OffsetOf("L");   // where L's header starts
//
// Damaged databases: every header field of a structure can be overridden
// (Id, BodyLength, Count, SeeAlsoPos, ...), a body can be replaced (RawBody)
// or patched (Patch, Append), a link pointed elsewhere (Retarget), and any
// byte of the finished file can be replaced (PatchFile). Overrides are given
// as plain (descrambled) values; the builder scrambles structure bytes itself.
// A good guide is damaged after it is built up: Part(label) gives back a
// labelled structure for more changes, and InsertBefore(label) lays the parts
// added next out in front of a labelled one.
//
//   NgBuilder b = kHardeningGuide.Builder();
//   b.Part("S").Retarget(0, Off(0)).Count(3);
//   b.InsertBefore("S").RawStruc("X", 99);
//
// Layout is linear in the size of the database; Build() of a 64 MB database
// takes well under a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivra::fixture {

inline constexpr std::size_t kGuideHeaderSize = 378;
inline constexpr std::size_t kStrucHeaderSize = 26;
inline constexpr unsigned char kScramble = 0x1A;

// What a menu item, short entry, see-also entry or parent field points at:
// the offset of a labelled part (plus delta), or a raw offset.
struct Target {
  std::string label;       // empty: value is the raw offset
  std::int32_t value = -1; // raw offset, or delta added to the label's offset
};

// The offset of the part labelled `label`, plus `delta`.
Target Lbl(std::string label, std::int32_t delta = 0);
// A raw offset, taken as it is.
Target Off(std::int32_t offset);
// -1: no target, no parent.
inline const Target NoTarget{};

// The coded run of n blanks: 0xFF, n. n must be at most 255 (0 is allowed on
// purpose: it yields an embedded NUL).
std::string Blanks(unsigned n);

class NgBuilder;
namespace detail {
struct BuilderState;
}

// One structure of the database. Obtained from NgBuilder; stays valid as long
// as the builder does. Setters return *this for chaining.
class Struc {
 public:
  enum class Kind { Menu, Short, Long, Raw };

  // ---- content (laid out by the builder) ----
  Struc& Title(std::string text);                       // menu title
  Struc& Item(std::string text, Target target);         // menu item
  Struc& Entry(std::string text, Target target);        // short entry
  Struc& Line(std::string text);                        // long line
  Struc& SeeAlso(std::string text, Target target);      // long see-also entry
  // Points the n-th (from 0) menu item or short entry at another target.
  Struc& Retarget(std::size_t n, Target target);
  // Puts the see-also block at body position pos instead of right after the
  // lines. The gap is filled with the fill byte; a pos inside the lines makes
  // the block overwrite them. With no SeeAlso entries this still writes a
  // block (count 0) at pos.
  Struc& SeeAlsoAt(std::size_t pos);
  Struc& Parent(Target parent);
  // Plain byte used for gaps (SeeAlsoAt, Patch beyond the end). Default 0.
  Struc& Fill(unsigned char byte);

  // ---- header overrides, plain values ----
  Struc& Id(std::uint16_t id);
  Struc& BodyLength(std::uint16_t length);
  Struc& Count(std::uint16_t count);
  Struc& SeeAlsoPos(std::uint16_t pos);     // the header word only
  Struc& SeeAlsoCount(std::uint16_t count); // the count word of the block only
  Struc& Word8(std::uint16_t value);        // the ignored word at 8
  Struc& Tail(std::string twelveBytes);     // the ignored bytes 14..25
  // Replaces header bytes from pos on (0..25), applied after every other
  // header field.
  Struc& HeaderBytes(std::size_t pos, std::string bytes);

  // ---- body overrides, plain bytes ----
  // Replaces the laid-out body (no NUL is added).
  Struc& RawBody(std::string bytes);
  // Overwrites the body from pos on, growing it (gap: fill byte) if needed.
  Struc& Patch(std::size_t pos, std::string bytes);
  // Adds bytes at the end of the body.
  Struc& Append(std::string bytes);

  Kind kind() const { return kind_; }
  const std::string& label() const { return label_; }

 private:
  friend class NgBuilder;
  friend struct detail::BuilderState;
  Struc(detail::BuilderState* owner, Kind kind, std::string label);
  void Touch();
  void Require(Kind k, const char* what) const;

  struct Link {
    std::string text;
    Target target;
  };
  struct BodyEdit {
    std::optional<std::size_t> pos; // none: append
    std::string bytes;
  };

  detail::BuilderState* owner_;
  Kind kind_;
  std::string label_;
  std::string title_;
  std::vector<Link> entries_;    // menu items / short entries
  std::vector<std::string> lines_; // long lines
  std::vector<Link> seeAlso_;
  std::optional<std::size_t> seeAlsoAt_;
  Target parent_;
  unsigned char fill_ = 0;
  std::uint16_t rawId_ = 0;

  std::optional<std::uint16_t> id_, bodyLength_, count_, seeAlsoPos_, seeAlsoCount_, word8_;
  std::optional<std::string> tail_;
  std::vector<std::pair<std::size_t, std::string>> headerBytes_;
  std::optional<std::string> rawBody_;
  std::vector<BodyEdit> edits_;
};

class NgBuilder {
 public:
  NgBuilder();
  ~NgBuilder();
  NgBuilder(NgBuilder&&) noexcept;
  NgBuilder& operator=(NgBuilder&&) noexcept;
  NgBuilder(const NgBuilder&) = delete;
  NgBuilder& operator=(const NgBuilder&) = delete;

  // ---- guide header ----
  NgBuilder& Signature(std::string bytes);     // default "NG"; up to 2 bytes used
  NgBuilder& HeaderIgnored(std::string bytes); // bytes 2..5; up to 4 used, default zeros
  NgBuilder& MenuCount(std::uint16_t count);   // default: the number of Menu() calls
  NgBuilder& Title(std::string text);          // 40-byte field, zero padded
  NgBuilder& Credit(std::size_t line, std::string text); // line 0..4, 66-byte field
  // Overwrites plain bytes of the finished file from pos on (header or not),
  // growing the file with zeros if needed. Applied last, in the order given.
  NgBuilder& PatchFile(std::size_t pos, std::string bytes);

  // ---- parts, laid out in this order ----
  // Labels must be unique; an empty label leaves the part unnamed.
  Struc& Menu(std::string label, std::string title = {});
  Struc& Short(std::string label);
  Struc& Long(std::string label);
  // A structure with any id; body as given, count 0, see-also 0, parent -1.
  Struc& RawStruc(std::string label, std::uint16_t id, std::string body = {});
  NgBuilder& ZeroFill(std::size_t n);         // n bytes 0x1A
  NgBuilder& Plain(std::string bytes);        // bytes as they are
  NgBuilder& Scrambled(std::string bytes);    // bytes XOR 0x1A
  NgBuilder& Mark(std::string label);         // labels the current place
  // The parts added from now on are laid out in front of the part labelled
  // label, in the order they are added; InsertAtEnd() adds at the end again.
  NgBuilder& InsertBefore(std::string label);
  NgBuilder& InsertAtEnd();

  // The structure labelled label, for further changes (throws
  // std::invalid_argument for an unknown label or a mark).
  Struc& Part(const std::string& label);

  // Lets the builder hold this many parts without reallocating.
  NgBuilder& Reserve(std::size_t parts);

  // ---- results ----
  // Throws std::invalid_argument for an unknown or duplicate label, and
  // std::length_error when a laid-out body or position no longer fits a word
  // (override BodyLength or use RawBody for such cases).
  std::string Build() const;
  std::string Truncated(std::size_t n) const; // the first n bytes of Build()
  std::int32_t OffsetOf(const std::string& label) const;
  std::int32_t BodyOffsetOf(const std::string& label) const; // OffsetOf + 26
  std::size_t Size() const;                                  // Build().size()

 private:
  std::unique_ptr<detail::BuilderState> state_;
};

}  // namespace kivra::fixture
