#include "index/source_walk.h"

#include "ngdb/database_file.h"

namespace kivra {

const StrucRead& ReadWalkStruc(SourceWalk& w, std::int32_t offset) {
  // Where the index pass met a structure at offset, its whole size is known before it is read.
  std::uint16_t length = 0;
  if (w.Index.IndexedStruc(offset, length)) DatabaseExpect(w.Opened.File, offset, StrucHeaderSize + length);
  return ReadStrucAt(w.Opened.File, w.Cursor, offset);
}

void ReadTextOutcome(SourceWalk& w, std::int32_t offset) {
  std::uint16_t length = 0;
  if (w.Index.IndexedStruc(offset, length) &&
      static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(StrucHeaderSize) + length <=
          DatabaseSize(w.Opened.File)) {
    return;
  }
  (void)ReadStrucAt(w.Opened.File, w.Cursor, offset, BodyRead::Probe);
}

}  // namespace kivra
