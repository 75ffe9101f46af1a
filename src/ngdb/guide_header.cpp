/*
 * Reads the header, which is stored unscrambled, into the shared StrucBuffer and copies its fields
 * out there and then, because the next ReadStruc overwrites that buffer.
 */
#include "ngdb/guide_header.h"

#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/struc_reader.h"

namespace kivra {

std::uint16_t MenuCount = 0;
FixedText<TitleCapacity> GuideTitle;
FixedText<HeaderTextCapacity> GuideCredits[CreditCount];

void ResetGuideHeader() {
  MenuCount = 0;
  GuideTitle.Clear();
  for (auto& c : GuideCredits) c.Clear();
}

std::string HeaderText(std::size_t pos) {
  std::string s;
  for (std::size_t i = pos; s.size() < HeaderTextCapacity && i < StrucBufferSize && StrucBuffer[i] != 0; ++i) {
    s += static_cast<char>(StrucBuffer[i]);
  }
  return s;
}

void ReadGuideHeader() {
  // No seek comes first, so the position must still be 0, where DatabaseOpen leaves it.
  if (DatabaseRead(StrucBuffer, GuideHeaderSize) != GuideHeaderSize) {
    IoFailNumber(100, "read", DatabaseOpenedName(), "Read past end of file");
  }
  if (StrucBuffer[SignatureOffset] != 'N' || StrucBuffer[SignatureOffset + 1] != 'G') {
    Stop(CodeNotDatabase);
  }
  MenuCount = WordAt(StrucBuffer, MenuCountOffset);
  GuideTitle.Assign(HeaderText(TitleOffset));
  for (std::size_t i = 0; i < CreditCount; ++i) {
    GuideCredits[i].Assign(HeaderText(CreditOffset + CreditFieldSize * i));
  }
}

}  // namespace kivra
