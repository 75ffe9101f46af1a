// The summary block: database name, title, size and the counts of the index pass.
#pragma once

#include "index/guide_index.h"
#include "io/text_out.h"
#include "ngdb/guide.h"

namespace kivra {

// Writes the nine lines to out; the console gets them through the progress stream.
void WriteSummary(TextOut& out, const Guide& guide, const GuideIndex& index);

}  // namespace kivra
