// A Guide: an open database and what every pass reads first of it, its header (title, credits,
// the number of menus) and its menus, with the cursor through which its structures are read.
// It is a value: two guides open at once, in one thread or one per thread, share nothing, and
// a guide is gone with its value (its descriptor closed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/code_page.h"
#include "io/text.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "ngdb/struc_reader.h"

namespace kivra {

struct MenuItem {
  FixedText<TitleCapacity> Text;
  std::int32_t Target = 0;
};

struct MenuRecord {
  FixedText<TitleCapacity> Title;
  std::uint16_t ItemCount = 0;
  std::vector<MenuItem> Items;
};

struct Guide {
  DatabaseFile File;
  // The cursor of the guide's passes, in the order of a run: the header and the menus leave
  // their bytes in its buffer, and so does every structure read after them.
  StrucCursor Cursor;
  std::uint16_t MenuCount = 0;
  FixedText<TitleCapacity> Title;
  FixedText<HeaderTextCapacity> Credits[CreditCount];
  // Grows as needed: any number of menus of any number of items.
  std::vector<MenuRecord> Menus;
  // Bytes of the menu structures that the menu pass read as menus: the index pass starts after
  // them when there is no first item to start from.
  std::int64_t MenuBytes = 0;
  // The code page that gives the guide's bytes their meaning, which every output in UTF-8 and
  // the terminal reader show them through: the run's choice for this guide, 437 unless told.
  CodePage Page = CodePage437;
};

// Reads the structure at offset through the guide's cursor (see ReadStrucAt).
inline const StrucRead& ReadStrucAt(Guide& guide, std::int64_t offset, BodyRead body = BodyRead::Whole) {
  return ReadStrucAt(guide.File, guide.Cursor, offset, body);
}

}  // namespace kivra
