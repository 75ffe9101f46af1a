// The make file of the UTF-8 sources, "Makefile" for GNU make: its default target rebuilds
// BaseName + ".NG" beside the sources with kivra --build.
#pragma once

#include <cstdint>

#include "io/text_out.h"

namespace kivra {

// fileCount: the source files, numbered from 1.
void WriteGnuMakefile(const OutPlace& place, std::uint32_t fileCount);

}  // namespace kivra
