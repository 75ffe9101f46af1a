// The index pages of the exported site: index.html (the guide's title and credits, its menus,
// every file page) and entries.html (every menu item and short entry, A to Z).
#pragma once

#include <string>

namespace kivra {

// Writes both pages after the file pages. When the plan met a stop, the first line of each
// says why the export is incomplete.
void WriteIndexPages();

}  // namespace kivra
