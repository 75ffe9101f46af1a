#include "ngdb/menu_pass.h"

#include "driver/terminate.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/struc_reader.h"

namespace kivra {

std::vector<MenuRecord> MenuTable;
std::uint16_t MenuIndex = 0;
std::int64_t MenuBytes = 0;

namespace {
constexpr std::uint16_t MenuTextCapacity = 40;

void Assign40(FixedText<40>& dst, const Text140& src) {
  dst.Assign(src.View().substr(0, MenuTextCapacity));
}
}  // namespace

void ResetMenus() {
  MenuTable.clear();
  MenuIndex = 0;
  MenuBytes = 0;
}

void ReadMenu() {
  const std::uint32_t n = WordAt(StrucBuffer, CountField);
  if (MenuTable.size() <= MenuIndex) MenuTable.resize(MenuIndex + 1u);
  MenuRecord& menu = MenuTable[MenuIndex];
  const std::uint32_t items = n == 0 ? 0 : n - 1;
  menu.ItemCount = static_cast<std::uint16_t>(items);
  menu.Items.assign(items, MenuItem{});
  Text140 text;
  std::uint32_t consumed = 0;
  DecodeText(StrucBuffer, 12 * n + 22, text, consumed);
  Assign40(menu.Title, text);
  const std::uint32_t records = static_cast<std::uint32_t>(StrucHeaderSize) + 4 * items;
  for (std::uint32_t i = 0; i < items; ++i) {
    MenuItem& item = menu.Items[i];
    item.Target = LongAt(StrucBuffer, static_cast<std::uint32_t>(StrucHeaderSize) + 4 * i);
    const std::uint32_t t = WordAt(StrucBuffer, records + 8 * i);
    DecodeText(StrucBuffer, static_cast<std::uint32_t>(StrucHeaderSize) + t, text, consumed);
    Assign40(item.Text, text);
  }
}

void ReadMenus() {
  MenuIndex = 0;
  for (;;) {
    ReadStruc(CurrentStrucId, true);
    if (CurrentStrucId == MenuId) {
      // A count word of 0, or a body too short for its targets, records and title.
      const std::uint32_t n = WordAt(StrucBuffer, CountField);
      if (n == 0 || BodyLength <= 12 * n - 4) Terminate(CodeBadMenu);
      ReadMenu();
      MenuBytes += static_cast<std::int64_t>(StrucHeaderSize) + BodyLength;
      MenuIndex = static_cast<std::uint16_t>(MenuIndex + 1);
    }
    if (MenuIndex == MenuCount || CurrentStrucId != MenuId || DatabaseAtEnd()) break;
  }
  if (MenuIndex != MenuCount) Terminate(CodeBadMenu);
  if (CurrentStrucId > MenuId) Terminate(CodeUnknownId);
}

}  // namespace kivra
