// The link control file, BaseName + ".LCF": title, credit lines and menus for the linker.
#pragma once

namespace kivra {

void WriteLinkFile();

}  // namespace kivra
