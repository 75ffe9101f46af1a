/*
 * Walks the structures from the current position, which ReadGuideHeader leaves just past the
 * header, and turns each menu into a MenuTable entry. ReadMenus checks the body length before
 * ReadMenu uses positions in it. MenuIndex is both the slot being filled and the tally held
 * against MenuCount.
 */
#include "ngdb/menu_pass.h"

#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"

namespace kivra {

std::vector<MenuRecord> MenuTable;
std::uint16_t MenuIndex = 0;
std::int64_t MenuBytes = 0;

void ResetMenus() {
  MenuTable.clear();
  MenuIndex = 0;
  MenuBytes = 0;
}

void ReadMenu() {
  const std::uint32_t n = WordAt(StrucBuffer, CountField);
  if (MenuTable.size() <= MenuIndex) MenuTable.resize(MenuIndex + 1u);
  MenuRecord& menu = MenuTable[MenuIndex];
  // Keeps n - 1 from wrapping to a huge item count when n is 0.
  const std::uint32_t items = n == 0 ? 0 : n - 1;
  menu.ItemCount = static_cast<std::uint16_t>(items);
  menu.Items.assign(items, MenuItem{});
  Text140 text;
  std::uint32_t consumed = 0;
  DecodeText(StrucBuffer, BufferPos(MenuTitlePos(n)), text, consumed);
  menu.Title.Assign(text.View());
  for (std::uint32_t i = 0; i < items; ++i) {
    MenuItem& item = menu.Items[i];
    item.Target = LongAt(StrucBuffer, BufferPos(MenuTargetPos(i)));
    const std::uint32_t t = WordAt(StrucBuffer, BufferPos(MenuRecordPos(n, i)));
    DecodeText(StrucBuffer, BufferPos(t), text, consumed);
    item.Text.Assign(text.View());
  }
}

void ReadMenus() {
  MenuIndex = 0;
  for (;;) {
    ReadStruc(CurrentStrucId, true);
    if (CurrentStrucId == MenuId) {
      // A count word of 0, or a body too short for its targets, records and title.
      const std::uint32_t n = WordAt(StrucBuffer, CountField);
      // With n = 3 the title starts at 32, so the body needs at least 33 bytes.
      if (n == 0 || BodyLength <= MenuTitlePos(n)) Stop(CodeBadMenu);
      ReadMenu();
      MenuBytes += static_cast<std::int64_t>(StrucHeaderSize) + BodyLength;
      MenuIndex = static_cast<std::uint16_t>(MenuIndex + 1);
    }
    if (MenuIndex == MenuCount || CurrentStrucId != MenuId || DatabaseAtEnd()) break;
  }
  if (MenuIndex != MenuCount) Stop(CodeBadMenu);
  // Such an id gets this far only when MenuCount is 0; with more menus expected, the loop ends on
  // the last one.
  if (CurrentStrucId > MenuId) StopUnknownId(CurrentStrucId);
}

}  // namespace kivra
