// The menu pass: the menu structures right after the header fill the guide's menus.
#pragma once

#include <cstdint>

#include "ngdb/guide.h"

namespace kivra {

// The menu of the menu structure in buf (count word n: n - 1 items and the title).
MenuRecord ReadMenu(const StrucBuf& buf);
// Reads the menus that follow the header, as many as the header counts.
void ReadMenus(Guide& guide);

}  // namespace kivra
