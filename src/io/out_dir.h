// A directory of a run's own for its outputs, given on the command line: made with its
// parents when it is missing.
#pragma once

#include <string>

namespace kivra {

// Makes the directory, with its parents, when it is missing, and opens it; returns the open
// descriptor. One that can't be made, or is there and is no directory, is an input/output
// failure of "create".
int OpenOutputDir(const std::string& path);

}  // namespace kivra
