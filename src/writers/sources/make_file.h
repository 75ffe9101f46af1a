// The make file, BaseName + ".MAK": compiles every source file and links NEWNG.NG.
#pragma once

#include <cstdint>

#include "io/text_out.h"

namespace kivra {

// fileCount: the source files, numbered from 1.
void WriteMakeFile(const OutPlace& place, std::uint32_t fileCount);

}  // namespace kivra
