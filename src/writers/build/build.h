// The build of a database from its sources: the link control file and the source files beside
// it read, their faults shown, the database written (see docs/ARCHITECTURE.md for the passes).
#pragma once

#include "writers/build/build_faults.h"
#include "writers/build/guide_coder.h"
#include "writers/build/link_control.h"
#include "writers/build/source_files.h"

namespace kivra {

// Puts every table of the build back to its start values.
void ResetBuild();

}  // namespace kivra
