#include "view/struc_page.h"

#include <cstring>

#include "io/stop.h"
#include "io/text.h"
#include "ngdb/database_file.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"

namespace kivra {

StrucId ReadPageStruc(std::int32_t offset) {
  // A page shows the file as it is now: going back to its start first drops what was read
  // ahead, which may be older.
  (void)DatabaseSeek(0);
  DatabaseSeekOrFail(offset);
  // No structure begins where the file has ended (or, read now, is found to end): it is cut
  // short before its first byte.
  if (DatabaseAtEnd()) Stop(CodeUnexpectedEof);
  ReadStruc(CurrentStrucId, true);
  if (DatabasePos() == offset) Stop(CodeUnexpectedEof);
  if (CurrentStrucId > MenuId) StopUnknownId(CurrentStrucId);
  return CurrentStrucId;
}

void TakeEntryLines(std::vector<PageLine>& out) {
  out.clear();
  const std::uint32_t count = TakeShort();
  out.reserve(count);
  Text140 text;
  for (std::uint32_t i = 0; i < count; ++i) {
    PageLine line;
    ShortEntry(i, text, line.Target);
    line.Text.assign(text.View());
    out.push_back(std::move(line));
  }
}

LinePieces StartLinePieces() {
  LinePieces pieces;
  pieces.Pos = BufferPos(0);
  pieces.Lines = WordAt(StrucBuffer, CountField);
  pieces.End = BodyLength;
  return pieces;
}

std::size_t NextLinePiece(LinePieces& pieces, char* out) {
  if (pieces.Lines == 0 || pieces.Pos - BufferPos(0) >= pieces.End) return 0;
  return DecodeLinesNul(StrucBuffer, pieces.Pos, pieces.Lines, pieces.End, out, LinePieceRoom);
}

void TakeTextLines(std::vector<PageLine>& out) {
  out.clear();
  LinePieces pieces = StartLinePieces();
  char piece[LinePieceRoom];
  for (std::size_t n = NextLinePiece(pieces, piece); n > 0; n = NextLinePiece(pieces, piece)) {
    for (std::size_t at = 0; at < n;) {
      const std::size_t len = std::strlen(piece + at);
      PageLine line;
      line.Text.assign(piece + at, len);
      out.push_back(std::move(line));
      at += len + 1;
    }
  }
}

void TakeSeeAlsoLinks(std::vector<PageLine>& out) {
  out.clear();
  const SeeAlsoBlock block = SeeAlsoOf();
  Text140 text;
  std::uint32_t consumed = 0;
  std::uint32_t pos = BufferPos(SeeAlsoTextPos(block.At, block.Count));
  for (std::uint32_t k = 0; k < block.Entries; ++k) {
    PageLine link;
    link.Target = LongAt(StrucBuffer, BufferPos(SeeAlsoTargetPos(block.At, k)));
    DecodeText(StrucBuffer, pos, text, consumed);
    link.Text.assign(text.View());
    out.push_back(std::move(link));
    pos = NextTextPos(StrucBuffer, pos, consumed);
  }
}

}  // namespace kivra
