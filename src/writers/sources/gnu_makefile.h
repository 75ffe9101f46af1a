// The make file of the UTF-8 sources, "Makefile" for GNU make: its default target rebuilds
// BaseName + ".NG" beside the sources with kivra --build.
#pragma once

#include <cstdint>

namespace kivra {

// fileCount: the source files, numbered from 1.
void WriteGnuMakefile(std::uint32_t fileCount);

}  // namespace kivra
