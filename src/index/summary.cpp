#include "index/summary.h"

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"

namespace kivra {

void WriteSummary(TextOut& out) {
  const std::string block = DatabaseName + "\r\n" + std::string(GuideTitle.View()) + "\r\n\r\n" +
                            "File size: " + Hex8(DatabaseSize) + "  (" + std::to_string(DatabaseSize) +
                            "d)\r\n" + RightAligned(MenuCount, 8) + " menus\r\n" +
                            RightAligned(ShortCount, 8) + " short strucs\r\n" +
                            RightAligned(LongCount, 8) + " long strucs\r\n" + " --> " +
                            RightAligned(FileCount, 3) + " files.\r\n\r\n";
  if (&out == &ConsoleOut) {
    ConsoleText(block);
  } else {
    OutWrite(out, block);
  }
}

}  // namespace kivra
