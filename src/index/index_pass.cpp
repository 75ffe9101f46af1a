/*
 * Walks the database one structure at a time and sorts each by id and parent: it opens a new
 * FileList node, widens the range of an existing one, or stays loose with a warning in the report.
 * The menus must have been read first, since the start comes from MenuTable or MenuBytes. An end
 * marker, the end of the data or a read that moves nothing ends the walk.
 */
#include "index/index_pass.h"

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "ngdb/menu_pass.h"
#include "ngdb/struc_reader.h"

namespace kivra {

namespace {
constexpr std::size_t FirstNodes = 64;
}

std::int64_t IndexStart() {
  // Only the first menu is asked: if it has no items, later menus are not tried.
  if (!MenuTable.empty() && MenuTable[0].ItemCount > 0) return MenuTable[0].Items[0].Target;
  return static_cast<std::int64_t>(GuideHeaderSize) + MenuBytes;
}

void BuildIndex() {
  FileList.reserve(FirstNodes);
  if (!DatabaseSeek(IndexStart())) Stop(CodeBadSeek);
  ConsoleLine("Indexing");
  std::uint16_t progress = 0;
  // The loop tests for the end only after a structure, so a start already at the end must stop
  // here.
  if (DatabaseAtEnd()) Stop(CodeBadMenu);
  for (;;) {
    const std::int64_t at = DatabasePos();
    ReadStruc(CurrentStrucId, false);
    if (DatabasePos() == at) {
      // Nothing was read: the file, which shrank since the last look, ends right here, as at
      // the end of a structure that the file ends with.
      ConsoleLine();
      return;
    }
    const std::uint16_t id = CurrentStrucId;
    const std::int32_t off = StrucOffset;
    if (id == ShortId) ++ShortCount;
    if (id == LongId) ++LongCount;
    if (id == EndOfData) return;
    if (id == MenuId) Stop(CodeBadMenu);
    if (id != ShortId && id != LongId) StopUnknownId(id);
    // A long one attaches only to a node already in FileList, so its opener must come earlier in
    // the file.
    const std::int32_t parent = LongAt(StrucBuffer, ParentField);
    if (id == ShortId || parent == NoOffset) {
      NoteIndexedStruc(off, BodyLength, IndexedKind::Opener);
      ++FileCount;
      FileNode node;
      node.Id = id;
      node.Offset = off;
      node.Parent = parent;
      node.FirstLong = id == LongId ? off : NoOffset;
      node.LastLong = node.FirstLong;
      node.FileNumber = FileCount;
      AppendFileNode(node);
    } else if (AttachLong(parent, off)) {
      NoteIndexedStruc(off, BodyLength, IndexedKind::Attached);
    } else {
      NoteIndexedStruc(off, BodyLength, IndexedKind::Loose);
      OutLine(Report, "WARNING: Parent not found " + Hex8(off));
    }
    progress = static_cast<std::uint16_t>(progress + 1);
    if (progress % 10 == 0) ConsoleText(".");
    if (progress % 500 == 0) ConsoleLine();
    if (DatabaseAtEnd()) {
      ConsoleLine();
      return;
    }
  }
}

}  // namespace kivra
