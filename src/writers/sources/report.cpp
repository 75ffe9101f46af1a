/*
 * Writes the summary, the file table and the title lines into the shared Report stream and closes
 * it, so the source pass, which adds its unresolved see-also lines there, must come first.
 */
#include "writers/sources/report.h"

#include "index/summary.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"

namespace kivra {

void WriteFileTable(TextOut& out, const GuideIndex& index) {
  OutLine(out);
  OutLine(out, "Numbers in hex, except target file #");
  OutLine(out);
  OutLine(out, "ID    FileOffs  1stptr    Lastptr   Tgt  Parent");
  for (const FileNode& n : index.Files()) {
    // Fields of 4, 8, 8, 8 and 3 characters, two blanks apart, start at 0, 6, 16, 26 and 36, under
    // their headings.
    OutLine(out, Hex4(n.Id) + "  " + Hex8(n.Offset) + "  " + Hex8(n.FirstLong) + "  " + Hex8(n.LastLong) +
                     "  " + Num3(n.FileNumber) + "  " + Hex8(n.Parent));
  }
  OutLine(out);
}

void WriteReport(const Guide& guide, const GuideIndex& index) {
  ConsoleLine("Writing report file");
  WriteSummary(Report, guide, index);
  WriteFileTable(Report, index);
  for (const FileNode& n : index.Files()) {
    OutWrite(Report, BaseName);
    OutWrite(Report, Num3(n.FileNumber));
    OutWrite(Report, ".ASC: ");
    OutLine(Report, n.Title.View());
  }
  OutClose(Report);
}

}  // namespace kivra
