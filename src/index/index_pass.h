// The index pass: every structure header from the first menu item's target to the end of
// the data, bodies skipped; it builds the FileList and counts the structures.
#pragma once

#include <cstdint>

namespace kivra {

// Where the pass starts: the first item of the first menu, or, when there is none, the first
// structure after the menus that were read.
std::int64_t IndexStart();
void BuildIndex();

}  // namespace kivra
