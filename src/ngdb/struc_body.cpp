#include "ngdb/struc_body.h"

#include <cstring>

namespace kivra {

SeeAlsoBlock SeeAlsoOf(const StrucRead& s) {
  // The entries are the ones whose targets lie inside the body; their texts still start
  // after all the targets that the count word announces.
  SeeAlsoBlock block;
  const std::uint32_t length = s.BodyLength;
  const std::uint32_t p = WordAt(s.Buf(), SeeAlsoField);
  if (p == 0 || p + 2 > length) return block;
  block.At = p;
  block.Count = WordAt(s.Buf(), BufferPos(SeeAlsoCountPos(p)));
  const std::uint32_t room = (length - p - 2) / 4;
  block.Entries = block.Count < room ? block.Count : room;
  return block;
}

std::uint32_t TakeShort(StrucCursor& cursor) {
  const std::uint16_t length = cursor.Last().BodyLength;
  const std::uint32_t count = WordAt(cursor.Buffer(), CountField);
  std::memcpy(cursor.ShortBuffer(), cursor.Buffer(), StrucHeaderSize + length);
  cursor.ShortBodyLength = length;
  const std::uint32_t room = cursor.ShortBodyLength / static_cast<std::uint32_t>(ShortEntrySize);
  return count < room ? count : room;
}

void ShortEntry(const StrucCursor& cursor, std::uint32_t i, Text140& text, std::int32_t& target) {
  const StrucBuf& buf = cursor.ShortBuffer();
  std::uint32_t consumed = 0;
  DecodeText(buf, BufferPos(WordAt(buf, BufferPos(ShortTextPosPos(i)))), text, consumed);
  target = LongAt(buf, BufferPos(ShortTargetPos(i)));
}

}  // namespace kivra
