// The link control file, BaseName + ".LCF": title, credit lines and menus for the linker.
#pragma once

#include <vector>

#include "index/outline.h"
#include "io/text_out.h"
#include "ngdb/guide.h"

namespace kivra {

// Each menu item (of items, as ResolveMenuItems gives them) names the object file of the source
// file its target opens.
void WriteLinkFile(const OutPlace& place, const Guide& guide, const std::vector<OutlineItem>& items);

}  // namespace kivra
