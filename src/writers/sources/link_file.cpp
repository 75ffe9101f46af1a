/*
 * Writes the guide's title, credits and menus, already in memory, as text from top to bottom. Each
 * menu item's line names an .NGO file by the item's FileNumber, which ResolveMenuItems sets, so
 * that has to run first.
 */
#include "writers/sources/link_file.h"

#include "index/file_list.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"

namespace kivra {

namespace {
constexpr std::size_t LinkBuffer = 16384;
TextOut LinkOut;
}  // namespace

void WriteLinkFile() {
  TextOut& out = LinkOut;
  OutCreate(out, BaseName + ".LCF", LinkBuffer);
  OutLine(out);
  OutWrite(out, PadRight("!Name:", 12));
  OutLine(out, GuideTitle.View());
  OutLine(out);
  OutLine(out, "!Credits:");
  bool anyCredit = false;
  for (const auto& c : GuideCredits) anyCredit = anyCredit || !c.Empty();
  // One credit that is not empty brings out all of them, blank ones included; with none, the
  // heading stands alone.
  if (anyCredit) {
    for (const auto& c : GuideCredits) OutLine(out, c.View());
  }
  OutLine(out);
  for (std::size_t m = 0; m < MenuCount && m < MenuTable.size(); ++m) {
    const MenuRecord& menu = MenuTable[m];
    OutWrite(out, PadRight("!Menu:", 12));
    OutLine(out, menu.Title.View());
    for (std::size_t j = 0; j < menu.ItemCount && j < menu.Items.size(); ++j) {
      const MenuItem& item = menu.Items[j];
      OutLine(out, PadRight("", 12) + PadRight(item.Text.View(), 41) + BaseName +
                       Num3(ShownNumber(item.FileNumber)) + ".NGO");
    }
    OutLine(out);
  }
  OutClose(out);
}

}  // namespace kivra
