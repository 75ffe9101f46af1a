// The make file, BaseName + ".MAK": compiles every source file and links NEWNG.NG.
#pragma once

#include <cstdint>

namespace kivra {

// fileCount: the source files, numbered from 1.
void WriteMakeFile(std::uint32_t fileCount);

}  // namespace kivra
