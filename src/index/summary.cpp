#include "index/summary.h"

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"

namespace kivra {

void WriteSummary(TextOut& out) {
  // The database's name, its title, then the system's own lines with the counts.
  const std::string counts = "\r\n\r\nFile size: " + Hex8(DatabaseSize) + "  (" + std::to_string(DatabaseSize) +
                             "d)\r\n" + RightAligned(MenuCount, 8) + " menus\r\n" +
                             RightAligned(ShortCount, 8) + " short strucs\r\n" +
                             RightAligned(LongCount, 8) + " long strucs\r\n" + " --> " +
                             RightAligned(FileCount, 3) + " files.\r\n\r\n";
  const TextParts block = {{DatabaseName, TextKind::Name}, {"\r\n"}, {GuideTitle.View(), TextKind::Guide}, {counts}};
  if (&out == &ConsoleOut) {
    ConsoleText(block);
  } else {
    std::string text;
    AppendParts(text, block, false);
    OutWrite(out, text);
  }
}

}  // namespace kivra
