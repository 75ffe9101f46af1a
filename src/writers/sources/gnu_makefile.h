// The make file of the UTF-8 sources, "Makefile" for GNU make: its default target rebuilds
// BaseName + ".NG" beside the sources with kivra --build.
#pragma once

namespace kivra {

void WriteGnuMakefile();

}  // namespace kivra
