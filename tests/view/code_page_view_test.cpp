// The terminal reader in a guide's code page (kivra --view --codepage N): in tmux, each guide of
// the code pages' table shows its language's letters in its menu, entries and text, and its
// table's box drawing joined; auto shows it the same; the default shows the bytes as 437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

std::string Screen(const TmuxPane& pane) {
  std::string s;
  for (const std::string& row : pane.Screen()) s += row + "\n";
  return s;
}

void WaitFor(const ViewerInTmux& v, const std::string& text) {
  if (v.Pane().WaitForText(text)) return;
  FAIL() << "never on the screen: " << text << "\n" << Screen(v.Pane());
}

// The guide's first entry opened: its text, table and all.
void ExpectGuideShown(const CodePageGuide& g, const std::vector<std::string>& args) {
  const Files placed = {{"HELP.NG", g.Build()}};
  ViewerInTmux v(placed, args, 100, 30);
  WaitFor(v, g.second);
  v.Pane().Keys({"Enter"});
  WaitFor(v, "See also: " + g.second);
  const std::string screen = Screen(v.Pane());
  for (const std::string& line : g.Lines()) EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  v.Pane().Keys({"F10"});
  WaitFor(v, g.title);
  v.Pane().Keys({"Escape", "q"});
  EXPECT_TRUE(v.WaitEnd().Ended);
}

TEST(CodePageReader, EachGuideInItsLanguage) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const CodePageGuide& g : CodePageGuides()) {
    SCOPED_TRACE(g.language);
    ExpectGuideShown(g, {"--codepage", std::to_string(g.codePage), "HELP.NG"});
  }
  SCOPED_TRACE("auto");
  ExpectGuideShown(CodePageGuides().back(), {"--codepage=auto", "HELP.NG"});
}

// The search of the guide folds in the guide's code page: a guide whose one text holds its
// language's word in small letters only is found by the word typed in capitals (UTF-8, as a
// terminal sends it), and the other way round; a text without the word is not.
TEST(CodePageReader, SearchFoldsTheLanguagesLetters) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const CodePageGuide& g : CodePageGuides()) {
    SCOPED_TRACE(g.language);
    const CodePage cp = *FindCodePage(g.codePage);
    for (const auto& [held, typed] : {std::pair{g.lower, g.upper}, std::pair{g.upper, g.lower}}) {
      NgBuilder b;
      b.Title("Folds");
      b.Menu("M", "Topics").Item("Start", Lbl("S"));
      b.Short("S").Entry("Word", Lbl("A")).Entry("Other", Lbl("B"));
      b.Long("A").Parent(Lbl("S")).Line(EncodeIn(cp, "1: " + held + "."));
      b.Long("B").Parent(Lbl("S")).Line("2: none");
      ViewerInTmux v({{"FOLDS.NG", b.Build()}}, {"--codepage", std::to_string(g.codePage), "FOLDS.NG"}, 100, 30);
      WaitFor(v, "Folds");
      v.Pane().Keys({"?"});
      v.Pane().Type(typed);
      v.Pane().Keys({"Enter"});
      WaitFor(v, "1 entry holds \"" + typed + "\".");
      EXPECT_NE(Screen(v.Pane()).find("Word  1: " + held + "."), std::string::npos) << Screen(v.Pane());
      v.Pane().Keys({"q"});
      EXPECT_TRUE(v.WaitEnd().Ended);
    }
  }
}

// Without the option the Russian guide's bytes show as 437's letters, its box drawing as it is.
TEST(CodePageReader, TheDefaultIs437) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const CodePageGuide& g = CodePageGuides().back();
  ViewerInTmux v({{"HELP.NG", g.Build()}}, {"HELP.NG"}, 100, 30);
  std::string in437;
  AppendCp437Utf8(in437, EncodeIn(*FindCodePage(866), g.second));
  WaitFor(v, in437);
  v.Pane().Keys({"Enter"});
  WaitFor(v, g.Lines()[3]);  // the table's top rule: the same bytes in both
  EXPECT_EQ(Screen(v.Pane()).find(g.Lines()[1]), std::string::npos);
  v.Pane().Keys({"q"});
  EXPECT_TRUE(v.WaitEnd().Ended);
}

}  // namespace
}  // namespace kivra
