#include "index/summary.h"

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"

namespace kivra {

void WriteSummary(TextOut& out) {
  // The lines after the database's name; a title may hold any byte, a CR or LF among them.
  const std::string lines[] = {
      std::string(GuideTitle.View()),
      "",
      "File size: " + Hex8(DatabaseSize) + "  (" + std::to_string(DatabaseSize) + "d)",
      RightAligned(MenuCount, 8) + " menus",
      RightAligned(ShortCount, 8) + " short strucs",
      RightAligned(LongCount, 8) + " long strucs",
      " --> " + RightAligned(FileCount, 3) + " files.",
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
