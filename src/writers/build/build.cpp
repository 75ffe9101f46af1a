/*
 * Puts the build back to its start by calling each part's reset.
 */
#include "writers/build/build.h"

#include "writers/build/source_parse.h"

namespace kivra {

void ResetBuild() {
  ResetBuildFaults();
  ResetSourceFiles();
  ResetLinkControl();
  ResetSourceParse();
  ResetGuideCoder();
}

}  // namespace kivra
