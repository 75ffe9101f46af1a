#include "view/struc_page.h"

#include <cstring>

#include "io/stop.h"
#include "io/text.h"
#include "ngdb/database_file.h"
#include "ngdb/struc_body.h"
#include "ngdb/text_decoder.h"

namespace kivra {

const StrucRead& ReadPageStruc(Guide& guide, std::int32_t offset) {
  // A page shows the file as it is now: going back to its start first drops what was read
  // ahead, which may be older.
  (void)DatabaseSeek(guide.File, 0);
  // No structure begins where the file has ended (or, read now, is found to end): it is cut
  // short before its first byte.
  const StrucRead& s = ReadStrucAt(guide, offset);
  if (!s.Fresh) Stop(CodeUnexpectedEof);
  if (s.Stopped()) StopUnknownId(s.Id);
  return s;
}

void TakeEntryLines(Guide& guide, std::vector<PageLine>& out) {
  out.clear();
  const std::uint32_t count = TakeShort(guide.Cursor);
  out.reserve(count);
  Text140 text;
  for (std::uint32_t i = 0; i < count; ++i) {
    PageLine line;
    ShortEntry(guide.Cursor, i, text, line.Target);
    line.Text.assign(text.View());
    out.push_back(std::move(line));
  }
}

LinePieces StartLinePieces(const StrucRead& s) {
  LinePieces pieces;
  pieces.Buf = &s.Buf();
  pieces.Pos = BufferPos(0);
  pieces.Lines = WordAt(s.Buf(), CountField);
  pieces.End = s.BodyLength;
  return pieces;
}

std::size_t NextLinePiece(LinePieces& pieces, char* out) {
  if (pieces.Lines == 0 || pieces.Pos - BufferPos(0) >= pieces.End) return 0;
  return DecodeLinesNul(*pieces.Buf, pieces.Pos, pieces.Lines, pieces.End, out, LinePieceRoom);
}

void TakeTextLines(const StrucRead& s, std::vector<PageLine>& out) {
  out.clear();
  LinePieces pieces = StartLinePieces(s);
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

void TakeSeeAlsoLinks(const StrucRead& s, std::vector<PageLine>& out) {
  out.clear();
  ForEachSeeAlso(s, [&out](const SeeAlsoEntry& item) { out.push_back(PageLine{std::string(item.Text), item.Target}); });
}

}  // namespace kivra
