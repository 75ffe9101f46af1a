// What every pass of a run shares for its output: the names the command line gives and the
// report, which the index, source and report passes write into in turn.
#pragma once

#include <string>

#include "io/text_out.h"

namespace kivra {

// The first parameter uppercased, cut to 79 characters, as the summary block prints it.
extern std::string DatabaseName;
// Four characters that begin every output file name.
extern std::string BaseName;
// The report, BaseName + ".RPT": created by the start-up, closed by the report pass (or, on
// a damaged database, by the end of the run).
extern TextOut Report;

}  // namespace kivra
