/*
 * Ties each menu item to the source file that opens at its target, and writes the report: summary,
 * file table, then one line per file with its title. ResolveMenuItems hands titles to TitleFile,
 * so it belongs before WriteReport.
 */
#include "writers/sources/report.h"

#include "index/file_list.h"
#include "index/summary.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"

namespace kivra {

namespace {
constexpr std::size_t MenuPrefix = 8;
}

void ResolveMenuItems() {
  for (std::size_t m = 0; m < MenuCount && m < MenuTable.size(); ++m) {
    MenuRecord& menu = MenuTable[m];
    for (std::size_t j = 0; j < menu.ItemCount && j < menu.Items.size(); ++j) {
      MenuItem& item = menu.Items[j];
      // NoFile when no source file opens at the target; it is stored and passed on all the same.
      item.FileNumber = FileAtOffset(item.Target);
      // A menu "Reference" with the item "Calls" gives "Referenc: Calls".
      std::string title(menu.Title.View().substr(0, MenuPrefix));
      title += ": ";
      title += item.Text.View();
      TitleFile(item.FileNumber, TitleFrom::Menu, title);
    }
  }
}

void WriteFileTable(TextOut& out) {
  OutLine(out);
  OutLine(out, "Numbers in hex, except target file #");
  OutLine(out);
  OutLine(out, "ID    FileOffs  1stptr    Lastptr   Tgt  Parent");
  for (const FileNode& n : FileList) {
    OutLine(out, Hex4(n.Id) + "  " + Hex8(n.Offset) + "  " + Hex8(n.FirstLong) + "  " + Hex8(n.LastLong) +
                     "  " + Num3(n.FileNumber) + "  " + Hex8(n.Parent));
  }
  OutLine(out);
}

// Closes Report at its end, so other text for it must come earlier.
void WriteReport() {
  ConsoleLine("Writing report file");
  WriteSummary(Report);
  WriteFileTable(Report);
  for (const FileNode& n : FileList) {
    OutWrite(Report, BaseName);
    OutWrite(Report, Num3(n.FileNumber));
    OutWrite(Report, ".ASC: ");
    OutLine(Report, n.Title.View());
  }
  OutClose(Report);
}

}  // namespace kivra
