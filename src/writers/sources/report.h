// The report pass: menu items resolved to source files, then the summary block, the file
// table and the title lines of the report.
#pragma once

#include "io/text_out.h"

namespace kivra {

// Gives every menu item the number of the source file its target opens (NoFile when none)
// and titles that file "menu-title-8: item"; the last item wins.
void ResolveMenuItems();
void WriteFileTable(TextOut& out);
// Writes the summary block, the file table and the title lines, and closes the report.
void WriteReport();

}  // namespace kivra
