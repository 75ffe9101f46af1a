/*
 * Decodes a text's lines straight into the output buffer, flushing between lines.
 */
#include "writers/text_lines.h"

namespace kivra {

void WriteTextLines(TextOut& out, const StrucRead& s, LinesDecoder decode, std::size_t lineRoom, LinesTap tap) {
  LineCursor cur = FirstLine(s.Buf(), s.BodyLength);
  // Bytes already waiting in the buffer are not the tap's; after a flush, from moves to the new
  // fill.
  std::size_t from = out.Used;
  while (MoreLines(cur)) {
    if (OutFree(out) < lineRoom) {
      if (tap != nullptr) tap(out.Buf.data() + from, out.Used - from);
      OutFlush(out);
      from = out.Used;
    }
    OutCommit(out, decode(s.Buf(), cur, OutTail(out), OutFree(out)));
  }
  if (tap != nullptr) tap(out.Buf.data() + from, out.Used - from);
}

}  // namespace kivra
