// The summary block: database name, title, size and the counts of the index pass.
#pragma once

#include "io/text_out.h"

namespace kivra {

// Writes the nine lines to out; the console gets them through the progress stream.
void WriteSummary(TextOut& out);

}  // namespace kivra
