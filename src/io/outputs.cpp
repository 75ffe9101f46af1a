/*
 * Holds a run's shared output state; resetting drops unsent report text and closes nothing.
 */
#include "io/outputs.h"

namespace kivra {

std::string DatabaseName;
std::string BaseName;
TextOut Report;

void ResetOutputs() {
  DatabaseName.clear();
  BaseName.clear();
  Report.IsOpen = false;
  Report.Used = 0;
}

}  // namespace kivra
