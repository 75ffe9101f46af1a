// The menu pass: the menu structures right after the header fill the MenuTable.
#pragma once

#include <cstdint>
#include <vector>

#include "io/text.h"

namespace kivra {

struct MenuItem {
  FixedText<TitleCapacity> Text;
  std::int32_t Target = 0;
  std::uint32_t FileNumber = 0;  // set by the menu resolution of the report pass
};

struct MenuRecord {
  FixedText<TitleCapacity> Title;
  std::uint16_t ItemCount = 0;
  std::vector<MenuItem> Items;
};

// Grows as needed: any number of menus of any number of items.
extern std::vector<MenuRecord> MenuTable;
extern std::uint16_t MenuIndex;
// Bytes of the menu structures that the pass read as menus: the index pass starts after them
// when there is no first item to start from.
extern std::int64_t MenuBytes;

// Fills MenuTable[MenuIndex] from the menu structure in StrucBuffer.
void ReadMenu();
void ReadMenus();

void ResetMenus();

}  // namespace kivra
