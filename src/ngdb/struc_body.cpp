/*
 * Loads structures by offset and limits the entries taken from them to what the body holds.
 * TakeShort must run before ShortEntry, which reads only the copy and so still works after
 * ReadStrucAt has loaded a target.
 */
#include "ngdb/struc_body.h"

#include <cstring>

#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"

namespace kivra {

StrucBuf ShortBuffer;
std::uint16_t ShortBodyLength = 0;

void ResetStrucBody() {
  std::memset(ShortBuffer, 0, sizeof ShortBuffer);
  ShortBodyLength = 0;
}

void ReadStrucAt(std::int32_t offset) {
  // A negative offset, NoOffset included, fails here; one at or past the end is accepted, and
  // ReadStruc then leaves the id and buffer unchanged.
  DatabaseSeekOrFail(offset);
  ReadStruc(CurrentStrucId, true);
}

void ReadFileStruc(std::int32_t offset) {
  ReadStrucAt(offset);
  if (CurrentStrucId > MenuId) StopUnknownId(CurrentStrucId);
}

SeeAlsoBlock SeeAlsoOf() {
  // The entries are the ones whose targets lie inside the body; their texts still start
  // after all the targets that the count word announces.
  SeeAlsoBlock block;
  const std::uint32_t length = BodyLength;
  const std::uint32_t p = WordAt(StrucBuffer, SeeAlsoField);
  if (p == 0 || p + 2 > length) return block;
  block.At = p;
  block.Count = WordAt(StrucBuffer, BufferPos(SeeAlsoCountPos(p)));
  // A body of 20 with p = 10 has room for (20 - 10 - 2) / 4 = 2 targets, even if 5 are announced.
  const std::uint32_t room = (length - p - 2) / 4;
  block.Entries = block.Count < room ? block.Count : room;
  return block;
}

std::uint32_t TakeShort() {
  const std::uint32_t count = WordAt(StrucBuffer, CountField);
  std::memcpy(ShortBuffer, StrucBuffer, StrucHeaderSize + BodyLength);
  ShortBodyLength = BodyLength;
  // A 20-byte body has room for 3 entries of 6 bytes.
  const std::uint32_t room = ShortBodyLength / static_cast<std::uint32_t>(ShortEntrySize);
  return count < room ? count : room;
}

void ShortEntry(std::uint32_t i, Text140& text, std::int32_t& target) {
  std::uint32_t consumed = 0;
  DecodeText(ShortBuffer, BufferPos(WordAt(ShortBuffer, BufferPos(ShortTextPosPos(i)))), text, consumed);
  target = LongAt(ShortBuffer, BufferPos(ShortTargetPos(i)));
}

}  // namespace kivra
