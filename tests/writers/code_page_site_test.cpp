// The site, the shelf and the docset in a guide's code page: for each guide of the code pages'
// table, --html --codepage N writes its language's letters and its box drawing into the pages
// (title, menus, entries, the text, see-also links), --docset names its rows so, and a shelf
// gives each guide its own code page as N:GUIDE.NG.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra::writers {
namespace {

using namespace testkit;

// UTF-8 text as the pages escape it.
std::string Html(const std::string& text) {
  std::string s;
  for (const char c : text) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  return s;
}

bool Holds(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// The site of the guide in dir: its title, its menu, the entries and the text and table.
void ExpectSiteInLanguage(const Files& site, const CodePageGuide& g, const std::string& base = "HELP") {
  const std::string& index = site.at("index.html");
  EXPECT_TRUE(Holds(index, "<title>" + Html(g.title))) << index;
  EXPECT_TRUE(Holds(index, Html(g.language))) << index;
  const std::string& page = site.at(base + "001.html");
  for (const std::string& line : g.Lines()) EXPECT_TRUE(Holds(page, Html(line) + "\n")) << line << "\n" << page;
  EXPECT_TRUE(Holds(page, Html(g.heading) + "</a>")) << page;
  EXPECT_TRUE(Holds(page, Html(g.second) + "</a>")) << page;
}

TEST(CodePageSite, EachGuideInItsLanguage) {
  for (const CodePageGuide& g : CodePageGuides()) {
    SCOPED_TRACE(g.language);
    const RunSetup o = WithFiles({{"HELP.NG", g.Build()}});
    const RunResult r = RunKivra({"--html", "--codepage", std::to_string(g.codePage), "OUT", "HELP.NG"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectSiteInLanguage(SiteOf(r, "OUT"), g);
    // auto gives the same site.
    const RunResult a = RunKivra({"--html", "--codepage=auto", "OUT", "HELP.NG"}, o);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(SiteOf(a, "OUT"), SiteOf(r, "OUT"));
  }
}

TEST(CodePageSite, DocsetRowsInTheLanguage) {
  for (const CodePageGuide& g : CodePageGuides()) {
    SCOPED_TRACE(g.language);
    const RunSetup o = WithFiles({{"HELP.NG", g.Build()}});
    const RunResult r = RunKivra({"--docset", "--codepage", std::to_string(g.codePage), "OUT", "HELP.NG"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Files docset = FilesUnder(r.files, OnlyDocset(r.files, "OUT"));
    EXPECT_EQ(DocsetProblems(docset), std::vector<std::string>{});
    std::vector<std::string> names;
    for (const IndexRow& row : IndexRows(docset.at("Contents/Resources/docSet.dsidx"))) names.push_back(row.name);
    for (const std::string& name : {g.title, g.heading, g.second}) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
  }
}

// A shelf of every guide, each as N:GUIDE.NG; a file whose name begins so is taken whole.
TEST(CodePageSite, AShelfGivesEachGuideItsOwn) {
  Files placed;
  std::vector<std::string> args = {"--html", "-q", "SHELF"};
  for (const CodePageGuide& g : CodePageGuides()) {
    const std::string name = "G" + std::to_string(g.codePage) + ".NG";
    placed[name] = g.Build();
    args.push_back(std::to_string(g.codePage) + ":" + name);
  }
  // A database named as a code page and a file: it keeps its name, in the run's code page.
  placed["866:LITERAL.NG"] = CodePageGuides().back().Build();
  args.push_back("866:LITERAL.NG");
  const RunResult r = RunKivra(args, WithFiles(placed));
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string& shelf = r.files.at("SHELF/index.html");
  for (const CodePageGuide& g : CodePageGuides()) {
    SCOPED_TRACE(g.language);
    const std::string folder = "G" + std::to_string(g.codePage);
    ExpectSiteInLanguage(SiteOf(r, "SHELF/" + folder), g, folder);
    EXPECT_TRUE(Holds(shelf, Html(g.title))) << shelf;
  }
  std::string in437;
  AppendCp437Utf8(in437, EncodeIn(*FindCodePage(866), CodePageGuides().back().title));
  // Its folder is named as a DOS name is read, after the ':'.
  EXPECT_TRUE(Holds(r.files.at("SHELF/LITERAL/index.html"), "<title>" + Html(in437)));
  EXPECT_TRUE(Holds(shelf, Html(in437))) << shelf;
}

}  // namespace
}  // namespace kivra::writers
