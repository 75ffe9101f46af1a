#include "writers/source_walk.h"

#include "ngdb/database_file.h"

namespace kivra {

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
