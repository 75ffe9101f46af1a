// Reading the bodies of structures as the source files show them: the entries of a short
// structure, the see-also block of a long one.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/text.h"
#include "ngdb/struc_buffer.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"

namespace kivra {

// The see-also block of the long structure s: where it stands, and how many of the entries it
// announces lie inside the body (none without a block).
struct SeeAlsoBlock {
  std::uint32_t At = 0;       // body position of the block
  std::uint32_t Count = 0;    // the entries the block announces
  std::uint32_t Entries = 0;  // the first that lie inside the body
};
SeeAlsoBlock SeeAlsoOf(const StrucRead& s);

// A see-also item of a long text: item k of its block, its target and its decoded text.
struct SeeAlsoEntry {
  std::uint32_t Index = 0;
  std::int32_t Target = NoOffset;
  std::string_view Text;
};

// Tells each see-also item of the long structure s to f, in order: the entries are the ones
// whose targets lie inside the body; their texts still start after all the targets that the
// count word announces, one after another.
template <class F>
void ForEachSeeAlso(const StrucRead& s, F&& f) {
  const StrucBuf& buf = s.Buf();
  const SeeAlsoBlock block = SeeAlsoOf(s);
  Text140 text;
  std::uint32_t consumed = 0;
  std::uint32_t pos = BufferPos(SeeAlsoTextPos(block.At, block.Count));
  for (std::uint32_t k = 0; k < block.Entries; ++k) {
    const std::int32_t target = LongAt(buf, BufferPos(SeeAlsoTargetPos(block.At, k)));
    DecodeText(buf, pos, text, consumed);
    f(SeeAlsoEntry{k, target, text.View()});
    pos = NextTextPos(buf, pos, consumed);
  }
}

// Copies the short structure (or a menu, which takes the same path) that the cursor holds into
// its ShortBuffer, and gives the number of its entries: no more than its body holds.
std::uint32_t TakeShort(StrucCursor& cursor);
// Entry i of the short structure in the cursor's ShortBuffer: its text and its target.
void ShortEntry(const StrucCursor& cursor, std::uint32_t i, Text140& text, std::int32_t& target);

}  // namespace kivra
