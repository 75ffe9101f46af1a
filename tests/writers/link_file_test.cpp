// The link control file: name, credit lines and menus, each item naming its object file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "driver/options.h"
#include "io/outputs.h"
#include "driver/startup.h"
#include "index/guide_index.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "runner.h"
#include "test_kit.h"
#include "writers/sources/link_file.h"

namespace kivra {
namespace {

using namespace testkit;

// Checks the exact bytes that WriteLinkFile puts in the .LCF file. A test describes a guide with
// GuideSpec and MenuSpec, and LinkFileFor turns that into the Guide and OutlineItem list the
// writer takes, runs it in a scratch directory and returns the file as one string. The base name
// travels through the global BaseName instead of an argument, so it has to be set before the
// writer is called. Expected texts are spelled out with their CR LF ends and blank padding, so a
// shifted column or a missing empty line fails the comparison.
struct MenuSpec {
  std::string title;
  // NoFile in place of a number stands for an item that leads to no source file; it is written as
  // 999.
  std::vector<std::pair<std::string, std::uint32_t>> items;  // text, resolved file number
};

struct GuideSpec {
  std::string title;
  // An empty string is an unset line; whether all five are empty decides how many lines follow
  // "!Credits:".
  std::array<std::string, 5> credits;
  std::vector<MenuSpec> menus;
};

// WriteLinkFile in-process over the guide and the menu items a run would have read and resolved.
std::string LinkFileFor(const GuideSpec& g, const std::string& base = "DEMO") {
  ScratchDir scratch;
  ResetRun();
  // WriteLinkFile is not passed the base name. It takes it from here for both the .LCF name and
  // the object names, so this must come before the call.
  BaseName = base;
  Guide guide;
  std::vector<OutlineItem> items;
  guide.Title.Assign(g.title);
  for (std::size_t i = 0; i < 5; ++i) guide.Credits[i].Assign(g.credits[i]);
  // The count is stored apart from the vector, so both are set from the same size. The cast keeps
  // 16 bits: a spec must stay below 65536 menus, and the same holds for the items of one menu.
  guide.MenuCount = static_cast<std::uint16_t>(g.menus.size());
  guide.Menus.assign(g.menus.size(), MenuRecord{});
  for (std::uint32_t m = 0; m < g.menus.size(); ++m) {
    MenuRecord& rec = guide.Menus[m];
    rec.Title.Assign(g.menus[m].title);
    rec.ItemCount = static_cast<std::uint16_t>(g.menus[m].items.size());
    rec.Items.assign(g.menus[m].items.size(), MenuItem{});
    for (std::uint32_t j = 0; j < g.menus[m].items.size(); ++j) {
      rec.Items[j].Text.Assign(g.menus[m].items[j].first);
      // The file number travels only in this list; the MenuItem above gets just the text. The
      // zero-based pair m, j ties the two together: "All entries" in the demo guide is menu 1,
      // item 0, with NoFile as its number. Items are appended menu by menu, in item order.
      items.push_back(OutlineItem{m, j, NoOffset, g.menus[m].items[j].second, NoFile});
    }
  }
  WriteLinkFile(OutPlace{}, guide, items);
  const std::string text = fixture::ReadFileBytes(base + ".LCF");
  ResetRun();
  return text;
}

// The empty first line and the label belong to every expected file. "!Name:" and six blanks make
// 12 characters, so a title starts in column 13, just as menu titles and item texts do.
const std::string kName = "\r\n!Name:      ";

TEST(LinkFileWriter, TheSeventeenLineExample) {
  const GuideSpec demo{"Demo Guide",
                   {"Demo Guide 1.0", "Written for testing", "", "", ""},
                   {{"Topics", {{"Overview", 1}, {"Commands", 2}}}, {"Index", {{"All entries", NoFile}}}}};
  // Text and padding add up to 41 after the indent of 12: "Overview" is 8 + 33, "All entries" 11 +
  // 30. The object name therefore starts in column 54 on all three item lines.
  EXPECT_EQ(LinkFileFor(demo),
            "\r\n"                                                          // 1
            "!Name:      Demo Guide\r\n"                                    // 2
            "\r\n"                                                          // 3
            "!Credits:\r\n"                                                 // 4
            "Demo Guide 1.0\r\n"                                            // 5
            "Written for testing\r\n"                                       // 6
            "\r\n"                                                          // 7
            "\r\n"                                                          // 8
            "\r\n"                                                          // 9
            "\r\n"                                                          // 10
            "!Menu:      Topics\r\n" +                                      // 11
                Spaces(12) + "Overview" + Spaces(33) + "DEMO001.NGO\r\n" +    // 12
                Spaces(12) + "Commands" + Spaces(33) + "DEMO002.NGO\r\n" +    // 13
                "\r\n"                                                      // 14
                "!Menu:      Index\r\n" +                                   // 15
                Spaces(12) + "All entries" + Spaces(30) + "DEMO999.NGO\r\n" + // 16
                "\r\n");                                                    // 17
}

// With every credit line empty only "!Credits:" and one empty line stand before the menus;
// with any one of them set, all five lines are written.
TEST(LinkFileWriter, CreditLines) {
  // The last CR LF is the empty line that closes a menu, not part of the item line.
  const std::string menus = "!Menu:      M\r\n" + Spaces(12) + "I" + Spaces(40) + "DEMO001.NGO\r\n\r\n";
  {
    SCOPED_TRACE("no credit");
    const GuideSpec g{"T", {"", "", "", "", ""}, {{"M", {{"I", 1}}}}};
    EXPECT_EQ(LinkFileFor(g), kName + "T\r\n\r\n!Credits:\r\n\r\n" + menus);
  }
  struct Case {
    std::size_t line;
    std::string credits;  // the five lines as written
  };
  const Case cases[] = {
      {0, "Only one\r\n\r\n\r\n\r\n\r\n"},
      {1, "\r\nOnly one\r\n\r\n\r\n\r\n"},
      {2, "\r\n\r\nOnly one\r\n\r\n\r\n"},
      {3, "\r\n\r\n\r\nOnly one\r\n\r\n"},
      {4, "\r\n\r\n\r\n\r\nOnly one\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("credit line " + std::to_string(c.line));
    // Built anew for each case, so a credit set by the previous one cannot remain.
    GuideSpec g{"T", {"", "", "", "", ""}, {{"M", {{"I", 1}}}}};
    g.credits[c.line] = "Only one";
    // c.credits already holds five line ends; the added CR LF is the empty line before the menus.
    EXPECT_EQ(LinkFileFor(g), kName + "T\r\n\r\n!Credits:\r\n" + c.credits + "\r\n" + menus);
  }
  {
    // Credit lines are written as they are: 65 characters, blanks and high bytes kept.
    SCOPED_TRACE("full credits");
    const std::string wide(65, 'W');
    const GuideSpec g{"T", {wide, "  two  ", "\xB0\xFE\xDB", "four", "five"}, {}};
    // Without menus the file ends at the empty line after the credits.
    EXPECT_EQ(LinkFileFor(g),
              kName + "T\r\n\r\n!Credits:\r\n" + wide + "\r\n  two  \r\n\xB0\xFE\xDB\r\nfour\r\nfive\r\n\r\n");
  }
}

TEST(LinkFileWriter, NameLine) {
  struct Case {
    std::string title;
    std::string line;  // line 2
  };
  // Blanks in a title are kept: "  lead and trail  " puts eight blanks after the colon, six from
  // the label and two of its own.
  const Case cases[] = {
      {"", "!Name:      "},  // six blanks and nothing after them
      {"Demo Guide", "!Name:      Demo Guide"},
      {"  lead and trail  ", "!Name:        lead and trail  "},
      {"\xFE box \xFF", "!Name:      \xFE box \xFF"},
      {std::string(40, 'X'), "!Name:      " + std::string(40, 'X')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("title '" + c.title + "'");
    const GuideSpec g{c.title, {"", "", "", "", ""}, {}};
    EXPECT_EQ(LinkFileFor(g), "\r\n" + c.line + "\r\n\r\n!Credits:\r\n\r\n");
  }
}

// The object-file name begins in column 54 whatever the item text: a 40-character text is
// followed by exactly one blank, an empty one by 41.
TEST(LinkFileWriter, ItemLines) {
  const std::string forty = "1234567890123456789012345678901234567890";
  // A miscounted literal would make the single blank expected after it wrong, so the length is
  // checked first.
  ASSERT_EQ(forty.size(), 40u);
  // Blanks and high bytes count as one column each: "  in blanks " is 12 characters and gets 29
  // blanks, the box text is 6 and gets 35.
  const GuideSpec g{"T",
                {"", "", "", "", ""},
                {{"Items", {{forty, 1}, {"", 2}, {"A", 3}, {"  in blanks ", 4}, {"\xB3\xC4 box", 5}}}}};
  EXPECT_EQ(LinkFileFor(g), kName + "T\r\n\r\n!Credits:\r\n\r\n"
                                    "!Menu:      Items\r\n" +
                                Spaces(12) + forty + " DEMO001.NGO\r\n" +
                                Spaces(12) + Spaces(41) + "DEMO002.NGO\r\n" +
                                Spaces(12) + "A" + Spaces(40) + "DEMO003.NGO\r\n" +
                                Spaces(12) + "  in blanks " + Spaces(29) + "DEMO004.NGO\r\n" +
                                Spaces(12) + "\xB3\xC4 box" + Spaces(35) + "DEMO005.NGO\r\n" + "\r\n");
}

TEST(LinkFileWriter, MenusWithoutItemsAndEmptyTitles) {
  // A menu without items still gets its heading and closing empty line. P and Q share file 2, and
  // each keeps its own line.
  const GuideSpec g{"T",
                {"", "", "", "", ""},
                {{"Empty", {}}, {"", {{"X", 1}}}, {"Same", {{"P", 2}, {"Q", 2}}}, {"Last", {}}}};
  EXPECT_EQ(LinkFileFor(g), kName + "T\r\n\r\n!Credits:\r\n\r\n"
                                    "!Menu:      Empty\r\n"
                                    "\r\n"
                                    "!Menu:      \r\n" +
                                Spaces(12) + "X" + Spaces(40) + "DEMO001.NGO\r\n" +
                                "\r\n"
                                "!Menu:      Same\r\n" +
                                Spaces(12) + "P" + Spaces(40) + "DEMO002.NGO\r\n" +
                                Spaces(12) + "Q" + Spaces(40) + "DEMO002.NGO\r\n" +
                                "\r\n"
                                "!Menu:      Last\r\n"
                                "\r\n");
}

// 999 is written like any number; from 1000 on the object names take the digits they need,
// and an item that leads to no source file still shows 999.
TEST(LinkFileWriter, FileNumbersOfEveryWidth) {
  // Items b and e come out with the same object name, since a real file 999 and NoFile print
  // alike. Longer numbers extend the name to the right, so its starting column stays put.
  const GuideSpec g{"T",
                {"", "", "", "", ""},
                {{"Big", {{"a", 7}, {"b", 999}, {"c", 1000}, {"d", 12345}, {"e", NoFile}}}}};
  EXPECT_EQ(LinkFileFor(g, "HELP"), kName + "T\r\n\r\n!Credits:\r\n\r\n"
                                            "!Menu:      Big\r\n" +
                                        Spaces(12) + "a" + Spaces(40) + "HELP007.NGO\r\n" +
                                        Spaces(12) + "b" + Spaces(40) + "HELP999.NGO\r\n" +
                                        Spaces(12) + "c" + Spaces(40) + "HELP1000.NGO\r\n" +
                                        Spaces(12) + "d" + Spaces(40) + "HELP12345.NGO\r\n" +
                                        Spaces(12) + "e" + Spaces(40) + "HELP999.NGO\r\n" + "\r\n");
}

// An earlier link control file of the same name is replaced, not appended to.
TEST(LinkFileWriter, ReplacesAnOlderFile) {
  // LinkFileFor makes its own scratch directory, so the steps are repeated here to put the old
  // file in place first.
  ScratchDir scratch;
  ResetRun();
  // Far longer than the 32 bytes written below, so any old bytes left behind the new text would
  // show.
  fixture::WriteFileBytes("DEMO.LCF", std::string(3000, 'x'));
  BaseName = "DEMO";
  Guide guide;
  guide.Title.Assign("T");
  // With no menus and an empty item list, only the name and credits part is written.
  WriteLinkFile(OutPlace{}, guide, {});
  EXPECT_EQ(fixture::ReadFileBytes("DEMO.LCF"), kName + "T\r\n\r\n!Credits:\r\n\r\n");
  ResetRun();
}

}  // namespace
}  // namespace kivra
