// The link control file, BaseName + ".LCF": title, credit lines and menus for the linker.
#pragma once

namespace kivra {

void WriteLinkFile();
// The last step of a full run: the console line, the link control file, the make file.
void WriteLinkAndMake();

}  // namespace kivra
