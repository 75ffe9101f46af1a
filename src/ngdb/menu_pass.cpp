/*
 * Turns structures from the current position into menu records, so ReadGuideHeader must run first.
 * Each menu is decoded before the next read overwrites the cursor's buffer.
 */
#include "ngdb/menu_pass.h"

#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/text_decoder.h"

namespace kivra {

MenuRecord ReadMenu(const StrucBuf& buf) {
  const std::uint32_t n = WordAt(buf, CountField);
  MenuRecord menu;
  const std::uint32_t items = n == 0 ? 0 : n - 1;
  menu.ItemCount = static_cast<std::uint16_t>(items);
  menu.Items.assign(items, MenuItem{});
  Text140 text;
  std::uint32_t consumed = 0;
  DecodeText(buf, BufferPos(MenuTitlePos(n)), text, consumed);
  menu.Title.Assign(text.View());
  for (std::uint32_t i = 0; i < items; ++i) {
    MenuItem& item = menu.Items[i];
    item.Target = LongAt(buf, BufferPos(MenuTargetPos(i)));
    const std::uint32_t t = WordAt(buf, BufferPos(MenuRecordPos(n, i)));
    DecodeText(buf, BufferPos(t), text, consumed);
    item.Text.Assign(text.View());
  }
  return menu;
}

void ReadMenus(Guide& guide) {
  std::uint16_t read = 0;
  for (;;) {
    const StrucRead& s = ReadStrucAt(guide, DatabasePos(guide.File));
    if (s.Id == MenuId) {
      // A count word of 0, or a body too short for its targets, records and title.
      const std::uint32_t n = WordAt(s.Buf(), CountField);
      // The zero test comes first because 12n - 4 would wrap; with n = 3 the title is at 32, so
      // the body needs at least 33 bytes.
      if (n == 0 || s.BodyLength <= MenuTitlePos(n)) Stop(CodeBadMenu);
      guide.Menus.push_back(ReadMenu(s.Buf()));
      guide.MenuBytes += static_cast<std::int64_t>(StrucHeaderSize) + s.BodyLength;
      read = static_cast<std::uint16_t>(read + 1);
    }
    // Tested after the read, so one structure is read even when the header counts no menus.
    if (read == guide.MenuCount || s.Id != MenuId || DatabaseAtEnd(guide.File)) break;
  }
  if (read != guide.MenuCount) Stop(CodeBadMenu);
  // This can stop the run only when the header counts 0 menus; otherwise the last structure read
  // here was a menu.
  if (guide.Cursor.Last().Id > MenuId) StopUnknownId(guide.Cursor.Last().Id);
}

}  // namespace kivra
