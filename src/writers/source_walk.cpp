#include "writers/source_walk.h"

#include "ngdb/database_file.h"

namespace kivra {

namespace {

// Where the index pass met a structure at offset, its whole size is known before it is read.
void ExpectIndexed(std::int32_t offset) {
  std::uint16_t length = 0;
  if (IndexedStruc(offset, length)) DatabaseExpect(offset, StrucHeaderSize + length);
}

}  // namespace

void ReadWalkStruc(std::int32_t offset) {
  ExpectIndexed(offset);
  ReadStrucAt(offset);
}

void ReadWalkFileStruc(std::int32_t offset) {
  ExpectIndexed(offset);
  ReadFileStruc(offset);
}

void ReadTextOutcome(std::int32_t offset) {
  std::uint16_t length = 0;
  if (IndexedStruc(offset, length) &&
      static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(StrucHeaderSize) + length <= DatabaseSize) {
    return;
  }
  DatabaseSeekOrFail(offset);
  ProbeStruc(CurrentStrucId);
}

void WriteTextLines(TextOut& out, LinesDecoder decode, std::size_t lineRoom) {
  LineCursor cur = FirstLine(StrucBuffer, BodyLength);
  while (MoreLines(cur)) {
    if (OutFree(out) < lineRoom) OutFlush(out);
    OutCommit(out, decode(StrucBuffer, cur, OutTail(out), OutFree(out)));
  }
}

}  // namespace kivra
