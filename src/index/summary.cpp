#include "index/summary.h"

#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "ngdb/database_file.h"

namespace kivra {

void WriteSummary(TextOut& out, const Guide& guide, const GuideIndex& index) {
  const std::int32_t size = DatabaseSize(guide.File);
  // The lines after the database's name; a title may hold any byte, a CR or LF among them.
  const std::string lines[] = {
      std::string(guide.Title.View()),
      "",
      "File size: " + Hex8(size) + "  (" + std::to_string(size) + "d)",
      RightAligned(guide.MenuCount, 8) + " menus",
      RightAligned(index.ShortCount, 8) + " short strucs",
      RightAligned(index.LongCount, 8) + " long strucs",
      " --> " + RightAligned(index.FileCount, 3) + " files.",
      "",
  };
  if (&out == &ConsoleOut) {
    // One text: the database's name, its title, then the system's own lines.
    std::string counts = "\r\n";
    for (std::size_t k = 1; k < std::size(lines); ++k) counts += lines[k] + "\r\n";
    ConsoleText({{DatabaseName, TextKind::Name}, {"\r\n"}, {lines[0], TextKind::Guide}, {counts}});
    return;
  }
  // Into a file, line by line in its form; the database's name as it was typed.
  OutBytes(out, DatabaseName);
  OutLine(out);
  for (const std::string& line : lines) OutLine(out, line);
}

}  // namespace kivra
