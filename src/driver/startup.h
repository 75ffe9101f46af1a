// The entry of a run: settles the command line, opens the database and the streams, and
// calls the passes in their order.
#pragma once

#include <string>
#include <vector>

#include "driver/text_out.h"

namespace kivra {

// The report, BaseName + ".RPT": open from its creation until the report pass closes it.
extern TextOut Report;

// One whole run over params (the parameters after the program name); returns the exit
// status. Every table starts from its start values, so a run can follow another.
int KivraRun(const std::vector<std::string>& params);
void ResetRun();

// The four lines shown when the current directory holds files that the run may replace.
void OverwriteWarning();

}  // namespace kivra
