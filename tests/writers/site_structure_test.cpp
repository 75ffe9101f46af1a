// The structure of an exported site beyond what its source files hold: every link that can
// lead somewhere does (a menu item to a long text inside a file, a see-also to a text that no
// source file holds), those texts have a page of their own, every page is titled (a file
// without a title by the first line of its first text), each page says what leads to it, and a
// large list of entries goes on a page per letter, none over 2 MB.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_kit.h"
#include "writers/site/index_pages.h"

namespace kivra::writers {
namespace {

using namespace testkit;

std::string Id(std::int32_t offset) {
  char id[16];
  std::snprintf(id, sizeof id, "s%08X", static_cast<unsigned>(offset));
  return id;
}

bool Holds(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// File 1 (S1): First -> L1 (its own), Second -> S2 (file 2), Nothing -> none; L1 sees also the
// loose text and the orphan. File 2 (S2): Two -> L2; its orphan text LO (parent S2) is led to
// by no entry. File 3 (S3): nothing leads to it, and its first text begins with blank lines.
// File 4 (L4): a long text without parent whose first line is 70 characters long. File 5
// (S5): nothing leads to it and it has no text, so nothing titles it. LX names a parent that
// is no structure. The menus lead to S1, to L1 inside file 1 and to LX.
NgBuilder StructureGuide() {
  NgBuilder b;
  b.Title("Structure");
  b.Menu("M1", "Topics").Item("Main", Lbl("S1"));
  b.Menu("M2", "Index").Item("Inner", Lbl("L1")).Item("Loose", Lbl("LX"));
  b.Short("S1").Entry("First", Lbl("L1")).Entry("Second", Lbl("S2")).Entry("Nothing", NoTarget);
  b.Long("L1").Parent(Lbl("S1")).Line("First text").SeeAlso("Loose one", Lbl("LX")).SeeAlso("Orphan", Lbl("LO"));
  b.Short("S2").Entry("Two", Lbl("L2"));
  b.Long("L2").Parent(Lbl("S2")).Line("Second text");
  b.Long("LO").Parent(Lbl("S2")).Line("").Line("  Orphan text  ").SeeAlso("First", Lbl("L1"));
  b.Short("S3").Entry("x", Lbl("L3"));
  b.Long("L3").Parent(Lbl("S3")).Line("").Line(Blanks(5)).Line("   Third page text   ").Line("more");
  b.Long("L4").Line(std::string(70, 'w')).Line("body");
  b.Short("S5").Entry("y", NoTarget);
  b.Long("LX").Parent(Off(0x7FFFFF00)).Line("Loose text").SeeAlso("Fourth", Lbl("L4"));
  return b;
}

TEST(SiteStructure, LinksTitlesAndWhatLeadsToEachPage) {
  const NgBuilder b = StructureGuide();
  const Files placed = {{"HELP.NG", b.Build()}};
  const RunResult r = RunKivra({"--html", "--quiet", "site", "HELP.NG"}, WithFiles(placed));
  ASSERT_EQ(r.exitCode, 0);
  const Files site = SiteOf(r, "site");
  EXPECT_EQ(SiteProblems(site), Problems{});
  const std::string l1 = Id(b.OffsetOf("L1"));
  const std::string lo = Id(b.OffsetOf("LO"));
  const std::string lx = Id(b.OffsetOf("LX"));

  // The menu items lead to the text inside file 1 and to the page of the texts in no file.
  const std::string& index = site.at("index.html");
  EXPECT_TRUE(Holds(index, "<li id=\"menu-2-1\"><a href=\"HELP001.html#" + l1 + "\">Inner</a></li>\n"));
  EXPECT_TRUE(Holds(index, "<li id=\"menu-2-2\"><a href=\"unfiled.html#" + lx + "\">Loose</a></li>\n"));
  // Every page titled: file 3 by its first line that is not blank, file 4 by its first line cut
  // to 55 characters, file 5 by nothing, and the page of the texts in no source file. The link
  // to each file says where it leads, by its name and its title; the document's title names
  // the page's title, its file and the guide (a page without a title its file and the guide),
  // so that no two pages share one.
  const std::string dash = " \xE2\x80\x94 ";
  EXPECT_TRUE(Holds(index, "<li><a href=\"HELP002.html\">HELP002  Second</a></li>\n"));
  EXPECT_TRUE(Holds(index, "<li><a href=\"HELP003.html\">HELP003  Third page text</a></li>\n"));
  EXPECT_TRUE(Holds(index, "<li><a href=\"HELP004.html\">HELP004  " + std::string(55, 'w') + "</a></li>\n"));
  EXPECT_TRUE(Holds(index, "<li><a href=\"HELP005.html\">HELP005</a></li>\n"));
  EXPECT_TRUE(Holds(index, "<li><a href=\"unfiled.html\">Texts in no source file</a></li>\n"));
  EXPECT_TRUE(Holds(site.at("HELP003.html"), "<title>Third page text" + dash + "HELP003" + dash + "Structure</title>\n"));
  EXPECT_TRUE(Holds(site.at("HELP003.html"), "<h1>Third page text</h1>\n"));
  EXPECT_TRUE(Holds(site.at("HELP004.html"), "<h1>" + std::string(55, 'w') + "</h1>\n"));
  EXPECT_TRUE(Holds(site.at("HELP005.html"), "<title>HELP005" + dash + "Structure</title>\n"));
  EXPECT_TRUE(Holds(site.at("HELP005.html"), "<h1>HELP005.html</h1>\n"));
  EXPECT_EQ(TitleProblems(site), Problems{});

  // The see-also entries lead to the texts that no file holds: the loose one, and the one of
  // file 2 that no entry shows.
  EXPECT_TRUE(Holds(site.at("HELP001.html"), "<p class=\"seealso\">See also: <a href=\"unfiled.html#" + lx +
                                                 "\">Loose one</a> \xC2\xB7 <a href=\"unfiled.html#" + lo +
                                                 "\">Orphan</a></p>\n"));
  // What leads to each page: menu items, and entries of other pages.
  EXPECT_TRUE(Holds(site.at("HELP001.html"), "<p class=\"reached\">Reached from: <a href=\"index.html#menu-1-1\">"
                                                 "Topics: Main</a> \xC2\xB7 <a href=\"index.html#menu-2-1\">Index: Inner"
                                                 "</a></p>\n"));
  EXPECT_TRUE(Holds(site.at("HELP002.html"), "<p class=\"reached\">Reached from: <a href=\"HELP001.html#e1\">Second</a>"
                                                 "</p>\n"));
  EXPECT_FALSE(Holds(site.at("HELP003.html"), "Reached from"));
  EXPECT_TRUE(Holds(site.at("HELP001.html"), "<li id=\"e1\"><a href=\"HELP002.html\">Second</a></li>\n"));

  // The page of the texts in no source file: each in the database's order, headed by its first
  // line that is not blank, with its see-also links; the last of the pages, after file 4.
  const std::string& unfiled = site.at("unfiled.html");
  EXPECT_TRUE(Holds(unfiled, "<title>Texts in no source file" + dash + "Structure</title>\n"));
  EXPECT_TRUE(Holds(unfiled, "<a href=\"HELP005.html\" rel=\"prev\">Previous</a> <form"));
  EXPECT_TRUE(Holds(site.at("HELP005.html"), "<a href=\"unfiled.html\" rel=\"next\">Next</a>"));
  EXPECT_TRUE(Holds(unfiled, "<p class=\"reached\">Reached from: <a href=\"index.html#menu-2-2\">Index: Loose</a></p>\n"));
  const std::string orphan = "<section id=\"" + lo + "\">\n<h2>Orphan text</h2>\n<pre>\n\n  Orphan text  \n</pre>\n"
                             "<p class=\"seealso\">See also: <a href=\"HELP001.html#" + l1 + "\">First</a></p>\n"
                             "</section>\n";
  const std::string loose = "<section id=\"" + lx + "\">\n<h2>Loose text</h2>\n<pre>\nLoose text\n</pre>\n"
                            "<p class=\"seealso\">See also: <a href=\"HELP004.html#" + Id(b.OffsetOf("L4")) +
                            "\">Fourth</a></p>\n</section>\n";
  ASSERT_TRUE(Holds(unfiled, orphan));
  ASSERT_TRUE(Holds(unfiled, loose));
  EXPECT_LT(unfiled.find(orphan), unfiled.find(loose));

  // The full run writes neither: the link control file keeps its 999 for the menu item.
  const RunResult full = RunKivra({"HELP.NG", "/Q"}, WithFiles(placed));
  ASSERT_EQ(full.exitCode, 0);
  EXPECT_TRUE(Holds(full.files.at("HELP.LCF"), "HELP999.NGO")) << full.files.at("HELP.LCF");
}

// Entries of more than 2 MB in all: entries.html leads to a page per letter (the menu item
// Start gives S), the letter of most entries in parts, each page below 2 MB, every entry on
// one of them.
TEST(SiteStructure, LargeListsOfEntriesByLetter) {
  NgBuilder b;
  b.Title("Many");
  b.Menu("M", "Topics").Item("Start", Lbl("S0"));
  std::size_t entries = 0;
  for (int f = 0; f < 60; ++f) {
    Struc& s = b.Short("S" + std::to_string(f));
    for (int i = 0; i < 80; ++i) {
      const char letter = f < 45 ? 'A' : f < 55 ? 'b' : '7';
      s.Entry(std::string(1, letter) + " entry " + std::to_string(f * 100 + i) + " " + std::string(100, '&'), NoTarget);
      ++entries;
    }
  }
  const RunResult r = RunKivra({"--html", "--quiet", "site", "HELP.NG"}, WithFiles({{"HELP.NG", b.Build()}}));
  ASSERT_EQ(r.exitCode, 0);
  const Files site = SiteOf(r, "site");
  EXPECT_EQ(SiteProblems(site), Problems{});
  std::size_t listed = 0;
  for (const auto& [name, bytes] : site) {
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0 && name.rfind("HELP", 0) != 0) {
      EXPECT_LE(bytes.size(), IndexPageMost) << name;
    }
    if (name.rfind("entries-", 0) == 0) {
      for (std::size_t at = bytes.find("<li><span class=\"nowhere\""); at != std::string::npos;
           at = bytes.find("<li><span class=\"nowhere\"", at + 1)) {
        ++listed;
      }
    }
  }
  EXPECT_EQ(listed, entries);
  const std::string& all = site.at("entries.html");
  EXPECT_TRUE(Holds(all, "<p class=\"letters\"><a href=\"entries-0.html\">#</a> <a href=\"entries-A.html\">A</a> "
                         "<a href=\"entries-B.html\">B</a> <a href=\"entries-S.html\">S</a></p>\n"));
  EXPECT_TRUE(Holds(all, "<li><a href=\"entries-S.html\">S</a>  1 entry</li>\n"));
  EXPECT_TRUE(Holds(all, "<li><a href=\"entries-B.html\">B</a>  800 entries</li>\n"));
  EXPECT_TRUE(Holds(all, "<li><a href=\"entries-0.html\">#</a>  400 entries</li>\n"));
  EXPECT_EQ(site.count("entries-A-3.html"), 0u);
  // The parts of A, each named by the places of its entries among A's: "entries 1–N".
  std::size_t first = 0;
  const std::string& one = site.at("entries-A.html");
  for (std::size_t at = one.find("<li>"); at != std::string::npos; at = one.find("<li>", at + 1)) ++first;
  ASSERT_GT(first, 1u);
  ASSERT_LT(first, 3599u);
  const std::string part1 = "entries 1\xE2\x80\x93" + std::to_string(first);
  const std::string part2 = "entries " + std::to_string(first + 1) + "\xE2\x80\x93" + "3600";
  EXPECT_TRUE(Holds(all, "<li><a href=\"entries-A.html\">A</a>  3600 entries: <a href=\"entries-A.html\">" + part1 +
                             "</a> \xC2\xB7 <a href=\"entries-A-2.html\">" + part2 + "</a></li>\n"));
  EXPECT_TRUE(Holds(site.at("entries-A-2.html"), "<title>All entries: A, " + part2 + " \xE2\x80\x94 Many</title>\n"));
  EXPECT_TRUE(Holds(site.at("entries-A-2.html"), "<h1>All entries: A, " + part2 + "</h1>\n<p class=\"letters\"><a href=\"entries-0.html\">"
                                                "#</a> <strong>A</strong> <a href=\"entries-B.html\">B</a> <a href=\"entries-S.html\">S</a></p>\n"
                                                "<p class=\"parts\">Parts: <a href=\"entries-A.html\">" + part1 + "</a> \xC2\xB7 <strong>" +
                                                part2 + "</strong></p>\n"));
  EXPECT_TRUE(Holds(site.at("entries-A.html"), "<title>All entries: A, " + part1 + " \xE2\x80\x94 Many</title>\n"));
  EXPECT_TRUE(Holds(site.at("entries-B.html"), "<title>All entries: B \xE2\x80\x94 Many</title>\n"));
  EXPECT_EQ(TitleProblems(site), Problems{});
}

}  // namespace
}  // namespace kivra::writers
