// One whole export of the demo guide (tests/support/demo_guide.h), every page written out by
// hand from what its source file holds (see the golden run): DEMO001.ASC has the entries
// Getting started (L1 at 265, written here), Commands (file 2), Notes (no target) and Limits
// (L2 at 29F, written here); L1's see-also leads to Limits (here) and Copy (LC at 2F1, in
// file 2). DEMO002.ASC has Copy (LC) with a see-also to Limits in file 1. DEMO003.ASC is L3 at
// 327, whose see-also Missing leads to no file. The menu item All entries leads to L1, which
// opens no file, so it leads nowhere, as in the link control file (DEMO999.NGO). LX, whose
// parent is no structure, lies in no file and shows on no page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "link_checker.h"
#include "test_kit.h"
#include "writers/site/style.h"

namespace kivra {
namespace {

using namespace testkit;

// The frame of every page around its <main>: the head with its title, the navigation line
// (with the links given after "All entries"), and the end.
std::string Page(const std::string& title, const std::string& moreNav, const std::string& main) {
  return "<!DOCTYPE html>\n"
         "<html>\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         title +
         "</title>\n"
         "<link rel=\"stylesheet\" href=\"kivra.css\">\n"
         "</head>\n"
         "<body>\n"
         "<nav><a href=\"index.html\">Demo Guide</a> <a href=\"entries.html\">All entries</a>" +
         moreNav +
         "</nav>\n"
         "<main>\n" +
         main +
         "</main>\n"
         "</body>\n"
         "</html>\n";
}

const std::string kIndex = Page("Demo Guide", "",
                                "<h1>Demo Guide</h1>\n"
                                "<pre class=\"credits\">\n"
                                "Demo Guide 1.0\n"
                                "Written for testing\n"
                                "</pre>\n"
                                "<section>\n"
                                "<h2>Topics</h2>\n"
                                "<ul class=\"menu\">\n"
                                "<li><a href=\"DEMO001.html\">Overview</a></li>\n"
                                "<li><a href=\"DEMO002.html\">Commands</a></li>\n"
                                "</ul>\n"
                                "</section>\n"
                                "<section>\n"
                                "<h2>Index</h2>\n"
                                "<ul class=\"menu\">\n"
                                "<li><span class=\"nowhere\" title=\"leads nowhere\">All entries</span></li>\n"
                                "</ul>\n"
                                "</section>\n"
                                "<section>\n"
                                "<h2>Files</h2>\n"
                                "<ul class=\"menu\">\n"
                                "<li><a href=\"DEMO001.html\">DEMO001</a>  Topics: Overview</li>\n"
                                "<li><a href=\"DEMO002.html\">DEMO002</a>  Topics: Commands</li>\n"
                                "<li><a href=\"DEMO003.html\">DEMO003</a></li>\n"
                                "</ul>\n"
                                "</section>\n");

// A to Z, equal texts in guide order: the menu item Commands before the entry Commands.
const std::string kEntries =
    Page("All entries - Demo Guide", "",
         "<h1>All entries</h1>\n"
         "<p><a href=\"#letter-A\">A</a> <a href=\"#letter-C\">C</a> <a href=\"#letter-G\">G</a> "
         "<a href=\"#letter-L\">L</a> <a href=\"#letter-N\">N</a> <a href=\"#letter-O\">O</a></p>\n"
         "<h2 id=\"letter-A\">A</h2>\n"
         "<ul class=\"entries\">\n"
         "<li><span class=\"nowhere\" title=\"leads nowhere\">All entries</span></li>\n"
         "</ul>\n"
         "<h2 id=\"letter-C\">C</h2>\n"
         "<ul class=\"entries\">\n"
         "<li><a href=\"DEMO002.html\">Commands</a></li>\n"
         "<li><a href=\"DEMO002.html\">Commands</a></li>\n"
         "<li><a href=\"DEMO002.html#s000002F1\">Copy</a></li>\n"
         "</ul>\n"
         "<h2 id=\"letter-G\">G</h2>\n"
         "<ul class=\"entries\">\n"
         "<li><a href=\"DEMO001.html#s00000265\">Getting started</a></li>\n"
         "</ul>\n"
         "<h2 id=\"letter-L\">L</h2>\n"
         "<ul class=\"entries\">\n"
         "<li><a href=\"DEMO001.html#s0000029F\">Limits</a></li>\n"
         "</ul>\n"
         "<h2 id=\"letter-N\">N</h2>\n"
         "<ul class=\"entries\">\n"
         "<li><span class=\"nowhere\" title=\"leads nowhere\">Notes</span></li>\n"
         "</ul>\n"
         "<h2 id=\"letter-O\">O</h2>\n"
         "<ul class=\"entries\">\n"
         "<li><a href=\"DEMO001.html\">Overview</a></li>\n"
         "</ul>\n");

const std::string kFile1 = Page("Topics: Overview - Demo Guide", " <a href=\"DEMO002.html\" rel=\"next\">Next</a>",
                                "<h1>Topics: Overview</h1>\n"
                                "<ul class=\"entries\">\n"
                                "<li><a href=\"#s00000265\">Getting started</a></li>\n"
                                "<li><a href=\"DEMO002.html\">Commands</a></li>\n"
                                "<li>Notes</li>\n"
                                "<li><a href=\"#s0000029F\">Limits</a></li>\n"
                                "</ul>\n"
                                "<section id=\"s00000265\">\n"
                                "<h2>Getting started</h2>\n"
                                "<pre>\n"
                                "Welcome.\n"
                                "\n"
                                "</pre>\n"
                                "<p class=\"seealso\">See also: <a href=\"#s0000029F\">Limits</a> \xC2\xB7 "
                                "<a href=\"DEMO002.html#s000002F1\">Copy</a></p>\n"
                                "</section>\n"
                                "<section id=\"s0000029F\">\n"
                                "<h2>Limits</h2>\n"
                                "<pre>\n"
                                "At most ten menus.\n"
                                "</pre>\n"
                                "</section>\n");

const std::string kFile2 = Page("Topics: Commands - Demo Guide",
                                " <a href=\"DEMO001.html\" rel=\"prev\">Previous</a>"
                                " <a href=\"DEMO003.html\" rel=\"next\">Next</a>",
                                "<h1>Topics: Commands</h1>\n"
                                "<ul class=\"entries\">\n"
                                "<li><a href=\"#s000002F1\">Copy</a></li>\n"
                                "</ul>\n"
                                "<section id=\"s000002F1\">\n"
                                "<h2>Copy</h2>\n"
                                "<pre>\n"
                                "Copy    a block.\n"
                                "</pre>\n"
                                "<p class=\"seealso\">See also: <a href=\"DEMO001.html#s0000029F\">Limits</a></p>\n"
                                "</section>\n");

// No entry leads to file 3 and no menu item: it has no title, and shows its page's name.
const std::string kFile3 = Page("DEMO003.html - Demo Guide", " <a href=\"DEMO002.html\" rel=\"prev\">Previous</a>",
                                "<h1>DEMO003.html</h1>\n"
                                "<section id=\"s00000327\">\n"
                                "<pre>\n"
                                "Appendix\n"
                                "</pre>\n"
                                "<p class=\"seealso\">See also: <span class=\"nowhere\" title=\"leads nowhere\">Missing</span></p>\n"
                                "</section>\n");

// The progress of a full run up to its summary block, then the pages.
const std::string kConsole =
    "Indexing\r\n"
    "\r\n"
    "DEMO.NG\r\n"
    "Demo Guide\r\n"
    "\r\n"
    "File size: 00000376  (886d)\r\n"
    "       2 menus\r\n"
    "       2 short strucs\r\n"
    "       5 long strucs\r\n"
    " -->   3 files.\r\n"
    "\r\n"
    "Page : DEMO001.html\r\n"
    "Page : DEMO002.html\r\n"
    "Page : DEMO003.html\r\n"
    "Writing index pages\r\n";

TEST(GoldenExport, DemoGuideEveryByte) {
  const std::string db = DemoGuide().Build();
  RunSetup setup;
  setup.files["DEMO.NG"] = db;
  const RunResult r = RunKivra({"--html", "site", "DEMO.NG"}, setup);

  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, kConsole);
  const std::map<std::string, std::string> expected = {
      {"DEMO.NG", db},
      {"site/kivra.css", KivraCss},
      {"site/index.html", kIndex},
      {"site/entries.html", kEntries},
      {"site/DEMO001.html", kFile1},
      {"site/DEMO002.html", kFile2},
      {"site/DEMO003.html", kFile3},
  };
  EXPECT_EQ(r.files, expected);
  // The same, file by file, for a readable message when one differs.
  for (const auto& [name, bytes] : expected) {
    const auto it = r.files.find(name);
    ASSERT_NE(it, r.files.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
  // And the links of the pages written here resolve, as the checker reads them.
  ScratchDir scratch;
  for (const auto& [name, bytes] : expected) {
    if (name.rfind("site/", 0) == 0) scratch.Put(name.substr(5), bytes);
  }
  EXPECT_EQ(fixture::CheckSite(scratch.Path()), std::vector<std::string>{});
}

// Under --quiet nothing goes to standard error; the pages are the same.
TEST(GoldenExport, QuietWritesTheSamePages) {
  const std::string db = DemoGuide().Build();
  RunSetup setup;
  setup.files["DEMO.NG"] = db;
  const RunResult r = RunKivra({"--html", "--quiet", "out/site", "DEMO.NG"}, setup);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files.at("out/site/DEMO001.html"), kFile1);
  EXPECT_EQ(r.files.at("out/site/entries.html"), kEntries);
  EXPECT_EQ(r.files.size(), 7u);
}

}  // namespace
}  // namespace kivra
