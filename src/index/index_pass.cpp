/*
 * Walks the structure headers one after another and fills the index in a single pass. Short
 * structures, and long ones without a parent, become nodes; other long ones widen the range of the
 * node their parent field names. Only nodes already appended can be found, so file order decides
 * whether a long one attaches or is reported as loose.
 */
#include "index/index_pass.h"

#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"

namespace kivra {

std::int64_t IndexStart(const Guide& guide) {
  if (!guide.Menus.empty() && guide.Menus[0].ItemCount > 0) return guide.Menus[0].Items[0].Target;
  return static_cast<std::int64_t>(GuideHeaderSize) + guide.MenuBytes;
}

void BuildIndex(Guide& guide, GuideIndex& index) {
  DatabaseFile& db = guide.File;
  if (!DatabaseSeek(db, IndexStart(guide))) Stop(CodeBadSeek);
  ConsoleLine("Indexing");
  std::uint16_t progress = 0;
  // No structure at all is an error here, whereas reaching the end after at least one is a normal
  // finish.
  if (DatabaseAtEnd(db)) Stop(CodeBadMenu);
  for (;;) {
    const StrucRead& s = ReadStrucAt(guide, DatabasePos(db), BodyRead::Skip);
    if (!s.Fresh) {
      // Nothing was read: the file, which shrank since the last look, ends right here, as at
      // the end of a structure that the file ends with.
      ConsoleLine();
      return;
    }
    const std::uint16_t id = s.Id;
    const std::int32_t off = s.Offset;
    if (id == ShortId) ++index.ShortCount;
    if (id == LongId) ++index.LongCount;
    if (id == EndOfData) return;
    if (id == MenuId) Stop(CodeBadMenu);
    if (id != ShortId && id != LongId) StopUnknownId(id);
    const std::int32_t parent = LongAt(s.Buf(), ParentField);
    if (id == ShortId || parent == NoOffset) {
      index.NoteIndexedStruc(off, s.BodyLength, IndexedKind::Opener);
      ++index.FileCount;
      FileNode node;
      node.Id = id;
      node.Offset = off;
      node.Parent = parent;
      node.FirstLong = id == LongId ? off : NoOffset;
      node.LastLong = node.FirstLong;
      // Counting first makes the number the list index plus one, which NodeByNumber relies on.
      node.FileNumber = index.FileCount;
      index.AppendFileNode(node);
    } else if (index.AttachLong(parent, off)) {
      index.NoteIndexedStruc(off, s.BodyLength, IndexedKind::Attached);
    } else {
      index.NoteIndexedStruc(off, s.BodyLength, IndexedKind::Loose);
      OutLine(Report, "WARNING: Parent not found " + Hex8(off));
    }
    progress = static_cast<std::uint16_t>(progress + 1);
    // One dot for ten structures and a line break after 500 give rows of fifty dots.
    if (progress % 10 == 0) ConsoleText(".");
    if (progress % 500 == 0) ConsoleLine();
    if (DatabaseAtEnd(db)) {
      ConsoleLine();
      return;
    }
  }
}

}  // namespace kivra
