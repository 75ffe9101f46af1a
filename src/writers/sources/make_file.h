// The make file, BaseName + ".MAK": compiles every source file and links NEWNG.NG.
#pragma once

namespace kivra {

void WriteMakeFile();

}  // namespace kivra
