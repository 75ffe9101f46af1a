// The report pass: the summary block, the file table and the title lines of the report, the
// titles as the walk of the source files and the menus' resolution made them.
#pragma once

#include "index/guide_index.h"
#include "io/text_out.h"
#include "ngdb/guide.h"

namespace kivra {

void WriteFileTable(TextOut& out, const GuideIndex& index);
// Writes the summary block, the file table and the title lines, and closes the report.
void WriteReport(const Guide& guide, const GuideIndex& index);

}  // namespace kivra
