// The make file of the UTF-8 sources, "Makefile" for GNU make: its default target rebuilds
// BaseName + ".NG" beside the sources with kivra --build, in the sources' code page; and, for
// a code page other than 437, the file that names it beside the sources.
#pragma once

#include <cstdint>

#include "io/code_page.h"
#include "io/text_out.h"

namespace kivra {

// fileCount: the source files, numbered from 1.
void WriteGnuMakefile(const OutPlace& place, std::uint32_t fileCount, const CodePage& cp);

}  // namespace kivra
