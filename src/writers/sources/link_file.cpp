/*
 * Writes the link control file in one pass: title, credits, then a block for each menu whose items
 * pair their text with an object file name.
 */
#include "writers/sources/link_file.h"

#include "io/format.h"
#include "io/outputs.h"
#include "io/text_out.h"

namespace kivra {

namespace {
constexpr std::size_t LinkBuffer = 16384;
}  // namespace

void WriteLinkFile(const OutPlace& place, const Guide& guide, const std::vector<OutlineItem>& items) {
  TextOut out;
  OutCreate(out, place, BaseName + ".LCF", LinkBuffer);
  OutUseCodePage(out, guide.Page);
  OutLine(out);
  OutWrite(out, PadRight("!Name:", 12));
  OutLine(out, guide.Title.View());
  OutLine(out);
  OutLine(out, "!Credits:");
  bool anyCredit = false;
  for (const auto& c : guide.Credits) anyCredit = anyCredit || !c.Empty();
  // Once one credit has text, the blank ones are written too, so each keeps its line.
  if (anyCredit) {
    for (const auto& c : guide.Credits) OutLine(out, c.View());
  }
  OutLine(out);
  std::size_t k = 0;
  for (std::size_t m = 0; m < guide.MenuCount && m < guide.Menus.size(); ++m) {
    const MenuRecord& menu = guide.Menus[m];
    OutWrite(out, PadRight("!Menu:", 12));
    OutLine(out, menu.Title.View());
    for (std::size_t j = 0; j < menu.ItemCount && j < menu.Items.size(); ++j) {
      const MenuItem& item = menu.Items[j];
      // k runs on across the menus, so items must follow this same nesting order; a menu item past
      // its end gets NoFile.
      const std::uint32_t file = k < items.size() ? items[k].Opens : NoFile;
      ++k;
      OutLine(out, PadRight("", 12) + PadRight(item.Text.View(), 41) + BaseName + Num3(ShownNumber(file)) + ".NGO");
    }
    OutLine(out);
  }
  OutClose(out);
}

}  // namespace kivra
