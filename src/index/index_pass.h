// The index pass: every structure header from the first menu item's target to the end of
// the data, bodies skipped; it builds the guide's index and counts the structures.
#pragma once

#include <cstdint>

#include "index/guide_index.h"
#include "ngdb/guide.h"

namespace kivra {

// Where the pass starts: the first item of the first menu, or, when there is none, the first
// structure after the menus that were read.
std::int64_t IndexStart(const Guide& guide);
// The pass over guide into index (empty before it), its warnings into the report.
void BuildIndex(Guide& guide, GuideIndex& index);

}  // namespace kivra
