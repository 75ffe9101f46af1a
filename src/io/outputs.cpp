/*
 * Defines the names and report that a run's passes share.
 */
#include "io/outputs.h"

namespace kivra {

std::string DatabaseName;
std::string BaseName;
TextOut Report;

}  // namespace kivra
