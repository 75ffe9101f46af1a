/*
 * Reads the plain header from offset 0 into the cursor's buffer and copies its fields into the
 * guide, leaving the position at 378, where the menu pass starts.
 */
#include "ngdb/guide_header.h"

#include "io/stop.h"
#include "ngdb/database_file.h"

namespace kivra {

std::string HeaderText(const StrucBuf& buf, std::size_t pos) {
  std::string s;
  // Only a NUL or the cap ends a text, not its field's end.
  for (std::size_t i = pos; s.size() < HeaderTextCapacity && i < StrucBufferSize && buf[i] != 0; ++i) {
    s += static_cast<char>(buf[i]);
  }
  return s;
}

void ReadGuideHeader(Guide& guide) {
  StrucBuf& buf = guide.Cursor.Buffer();
  DatabaseSeekOrFail(guide.File, 0);
  // Length is tested before the signature, so a short file gives error 100 whatever it holds.
  if (DatabaseRead(guide.File, buf, GuideHeaderSize) != GuideHeaderSize) {
    IoFailNumber(100, "read", DatabaseOpenedName(guide.File), "Read past end of file");
  }
  if (buf[SignatureOffset] != 'N' || buf[SignatureOffset + 1] != 'G') {
    Stop(CodeNotDatabase);
  }
  guide.MenuCount = WordAt(buf, MenuCountOffset);
  guide.Title.Assign(HeaderText(buf, TitleOffset));
  for (std::size_t i = 0; i < CreditCount; ++i) {
    guide.Credits[i].Assign(HeaderText(buf, CreditOffset + CreditFieldSize * i));
  }
}

}  // namespace kivra
