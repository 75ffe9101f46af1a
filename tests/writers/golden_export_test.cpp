// One whole export of the demo guide (tests/support/demo_guide.h), every page written out by
// hand from what its source file holds (see the golden run): DEMO001.ASC has the entries
// Getting started (L1 at 265, written here), Commands (file 2), Notes (no target) and Limits
// (L2 at 29F, written here); L1's see-also leads to Limits (here) and Copy (LC at 2F1, in
// file 2). DEMO002.ASC has Copy (LC) with a see-also to Limits in file 1. DEMO003.ASC is L3 at
// 327, whose see-also Missing leads to no file. The menu item All entries leads to L1, which
// opens no file: the link control file names no file for it (DEMO999.NGO), the site leads to
// its section on the page of file 1. File 3 has no title: its first line, "Appendix", titles it.
// LX, whose parent is no structure, lies in no file: it shows on the page of the texts in no
// source file (unfiled.html), which the index page lists after the files.
//
// The search's index, worked out by hand: the places are the menu items Overview (0, file 1),
// Commands (1, file 2), All entries (2, L1), the entries Getting started (3), Commands (4),
// Notes (5, no target: where it stands, DEMO001.html#e2), Limits (6), Copy (7), then the
// sections L1 (8), L2 (9), LC (10), L3 (11, headed by its page's title) and LX (12, headed by
// its first line). In a list, a place is the digit of its gap (A = 0, B = 1, ...): "BC" is
// places 1 and 1 + 2 + 1 = 4.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "link_checker.h"
#include "test_kit.h"
#include "writers/site/frame.h"
#include "writers/site/search_script.h"
#include "writers/site/style.h"

namespace kivra {
namespace {

using namespace testkit;

// What stands between the parts of a page's title: an em dash between blanks.
const std::string kDash = " \xE2\x80\x94 ";

// The live region under the navigation line that the search's first results fill.
const std::string kPanel = "<div id=\"search-panel\" class=\"search-panel\" aria-live=\"polite\"></div>\n";

// The frame of every page around its <main>: the head with its language, title and script,
// the link that skips to the text, the navigation line (with the links given after "All
// entries", then the search field), the panel of the search's results (none on the search
// page), and the end.
std::string Page(const std::string& title, const std::string& moreNav, const std::string& main,
                 const std::string& panel = kPanel) {
  return "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         title +
         "</title>\n"
         "<link rel=\"stylesheet\" href=\"kivra.css\">\n"
         "<script src=\"search.js\" defer></script>\n"
         "</head>\n"
         "<body>\n"
         "<a class=\"skip\" href=\"#main\">Skip to the text</a>\n"
         "<nav><a href=\"index.html\">Demo Guide</a> <a href=\"entries.html\">All entries</a>" +
         moreNav +
         " <form class=\"search\" action=\"search.html\" role=\"search\"><input type=\"search\" name=\"q\" "
         "id=\"search-field\" placeholder=\"Search\" aria-label=\"Search the guide\" autocomplete=\"off\"></form>"
         "</nav>\n" +
         panel +
         "<main id=\"main\">\n" +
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
                                "<li id=\"menu-1-1\"><a href=\"DEMO001.html\">Overview</a></li>\n"
                                "<li id=\"menu-1-2\"><a href=\"DEMO002.html\">Commands</a></li>\n"
                                "</ul>\n"
                                "</section>\n"
                                "<section>\n"
                                "<h2>Index</h2>\n"
                                "<ul class=\"menu\">\n"
                                "<li id=\"menu-2-1\"><a href=\"DEMO001.html#s00000265\">All entries</a></li>\n"
                                "</ul>\n"
                                "</section>\n"
                                "<section>\n"
                                "<h2>Files</h2>\n"
                                "<ul class=\"menu\">\n"
                                "<li><a href=\"DEMO001.html\">DEMO001  Topics: Overview</a></li>\n"
                                "<li><a href=\"DEMO002.html\">DEMO002  Topics: Commands</a></li>\n"
                                "<li><a href=\"DEMO003.html\">DEMO003  Appendix</a></li>\n"
                                "<li><a href=\"unfiled.html\">Texts in no source file</a></li>\n"
                                "</ul>\n"
                                "</section>\n");

// A to Z, equal texts in guide order: the menu item Commands before the entry Commands.
const std::string kEntries =
    Page("All entries" + kDash + "Demo Guide", "",
         "<h1>All entries</h1>\n"
         "<p class=\"letters\"><a href=\"#letter-A\">A</a> <a href=\"#letter-C\">C</a> <a href=\"#letter-G\">G</a> "
         "<a href=\"#letter-L\">L</a> <a href=\"#letter-N\">N</a> <a href=\"#letter-O\">O</a></p>\n"
         "<h2 id=\"letter-A\">A</h2>\n"
         "<ul class=\"entries\">\n"
         "<li><a href=\"DEMO001.html#s00000265\">All entries</a></li>\n"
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

// Each file page is titled by its title, its file and the guide.
const std::string kFile1 = Page("Topics: Overview" + kDash + "DEMO001" + kDash + "Demo Guide", " <a href=\"DEMO002.html\" rel=\"next\">Next</a>",
                                "<h1>Topics: Overview</h1>\n"
                                "<p class=\"reached\">Reached from: <a href=\"index.html#menu-1-1\">Topics: Overview</a> "
                                "\xC2\xB7 <a href=\"index.html#menu-2-1\">Index: All entries</a></p>\n"
                                "<ul class=\"entries\">\n"
                                "<li id=\"e0\"><a href=\"#s00000265\">Getting started</a></li>\n"
                                "<li id=\"e1\"><a href=\"DEMO002.html\">Commands</a></li>\n"
                                "<li id=\"e2\">Notes</li>\n"
                                "<li id=\"e3\"><a href=\"#s0000029F\">Limits</a></li>\n"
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

const std::string kFile2 = Page("Topics: Commands" + kDash + "DEMO002" + kDash + "Demo Guide",
                                " <a href=\"DEMO001.html\" rel=\"prev\">Previous</a>"
                                " <a href=\"DEMO003.html\" rel=\"next\">Next</a>",
                                "<h1>Topics: Commands</h1>\n"
                                "<p class=\"reached\">Reached from: <a href=\"index.html#menu-1-2\">Topics: Commands</a> "
                                "\xC2\xB7 <a href=\"DEMO001.html#e1\">Commands</a></p>\n"
                                "<ul class=\"entries\">\n"
                                "<li id=\"e0\"><a href=\"#s000002F1\">Copy</a></li>\n"
                                "</ul>\n"
                                "<section id=\"s000002F1\">\n"
                                "<h2>Copy</h2>\n"
                                "<pre>\n"
                                "Copy    a block.\n"
                                "</pre>\n"
                                "<p class=\"seealso\">See also: <a href=\"DEMO001.html#s0000029F\">Limits</a></p>\n"
                                "</section>\n");

// No entry leads to file 3 and no menu item: it has no title, and its first line gives it one.
// The page of the texts in no source file comes after it.
const std::string kFile3 = Page("Appendix" + kDash + "DEMO003" + kDash + "Demo Guide",
                                " <a href=\"DEMO002.html\" rel=\"prev\">Previous</a>"
                                " <a href=\"unfiled.html\" rel=\"next\">Next</a>",
                                "<h1>Appendix</h1>\n"
                                "<section id=\"s00000327\">\n"
                                "<pre>\n"
                                "Appendix\n"
                                "</pre>\n"
                                "<p class=\"seealso\">See also: <span class=\"nowhere\" title=\"leads nowhere\">Missing</span></p>\n"
                                "</section>\n");

// LX, whose parent is no structure: its section is headed by its first line, as in a file
// without entries; nothing leads to it, so no line says what does.
const std::string kUnfiled = Page("Texts in no source file" + kDash + "Demo Guide",
                                  " <a href=\"DEMO003.html\" rel=\"prev\">Previous</a>",
                                  "<h1>Texts in no source file</h1>\n"
                                  "<section id=\"s00000358\">\n"
                                  "<h2>Old</h2>\n"
                                  "<pre>\n"
                                  "Old\n"
                                  "</pre>\n"
                                  "</section>\n");

// The page of the search's results, which the script fills in a live region of its own.
const std::string kSearch = Page("Search" + kDash + "Demo Guide", "",
                                 "<h1>Search</h1>\n"
                                 "<div class=\"search-live\" aria-live=\"polite\">\n"
                                 "<p id=\"search-status\" class=\"search-status\"><noscript>The search needs JavaScript; "
                                 "<a href=\"entries.html\">All entries</a> lists every entry.</noscript></p>\n"
                                 "<ol id=\"search-results\" class=\"results\"></ol>\n"
                                 "</div>\n",
                                 "");

// The search's index: eight places (the pages' tops, the entry Notes that leads nowhere, the
// sections), so one file of records; one file of words and one of names.
const std::string kSearchMap =
    "KivraSearch.map({\"places\":8,\"records\":8,\n"
    "\"words\":[\"a\"],\n"
    "\"wordFiles\":[0],\n"
    "\"names\":[\"all entries\"],\n"
    "\"nameFiles\":[0]});\n";

// The texts of the menu items and entries, folded, in order, each with the place it leads to
// (Notes leads nowhere, so it is found where it stands: place 1).
const std::string kNames =
    "KivraSearch.names(0,[\n"
    "[\"all entries\",2],\n"
    "[\"commands\",4],\n"
    "[\"commands\",4],\n"
    "[\"copy\",5],\n"
    "[\"getting started\",2],\n"
    "[\"limits\",3],\n"
    "[\"notes\",1],\n"
    "[\"overview\",0]]);\n";

// The places in the guide's order: the pages they stand on, then each place's page, text and
// id (none for a page's top), and for a section its lines: each is some word's shortest.
const std::string kRecords =
    "KivraSearch.records(0,[[\"DEMO001.html\",\"Topics: Overview\"],[\"DEMO002.html\",\"Topics: Commands\"],[\"DEMO003.html\",\"Appendix\"],[\"unfiled.html\",\"Texts in no source file\"]],[\n"
    "[0,\"Topics: Overview\",\"\"],\n"
    "[0,\"Notes\",\"e2\"],\n"
    "[0,\"Getting started\",\"s00000265\",[\"Welcome.\"]],\n"
    "[0,\"Limits\",\"s0000029F\",[\"At most ten menus.\"]],\n"
    "[1,\"Topics: Commands\",\"\"],\n"
    "[1,\"Copy\",\"s000002F1\",[\"Copy    a block.\"]],\n"
    "[2,\"Appendix\",\"s00000327\",[\"Appendix\"]],\n"
    "[3,\"Old\",\"s00000358\",[\"Old\"]]]);\n";

// Every word, in order: the entries, headings and lines that hold it, and for each text the
// number of words of its shortest line holding the word. A section that an entry leads to
// keeps its heading's words in the entry's place (copy, getting).
const std::string kWords =
    "KivraSearch.words(0,[\n"
    "[\"a\",\"\",\"\",\"F\",\"D\"],\n"
    "[\"all\",\"C\",\"\",\"\",\"\"],\n"
    "[\"appendix\",\"\",\"G\",\"G\",\"B\"],\n"
    "[\"at\",\"\",\"\",\"D\",\"E\"],\n"
    "[\"block\",\"\",\"\",\"F\",\"D\"],\n"
    "[\"commands\",\"E\",\"\",\"\",\"\"],\n"
    "[\"copy\",\"F\",\"\",\"F\",\"D\"],\n"
    "[\"entries\",\"C\",\"\",\"\",\"\"],\n"
    "[\"getting\",\"C\",\"\",\"\",\"\"],\n"
    "[\"limits\",\"D\",\"\",\"\",\"\"],\n"
    "[\"menus\",\"\",\"\",\"D\",\"E\"],\n"
    "[\"most\",\"\",\"\",\"D\",\"E\"],\n"
    "[\"notes\",\"B\",\"\",\"\",\"\"],\n"
    "[\"old\",\"\",\"H\",\"H\",\"B\"],\n"
    "[\"overview\",\"A\",\"\",\"\",\"\"],\n"
    "[\"started\",\"C\",\"\",\"\",\"\"],\n"
    "[\"ten\",\"\",\"\",\"D\",\"E\"],\n"
    "[\"welcome\",\"\",\"\",\"C\",\"B\"]]);\n";

// The site's list of the files it wrote, for the next export into the directory.
// The list of the files the export wrote, in its order (by name), each as it stands.
const std::vector<std::string> kListed = {"DEMO001.html", "DEMO002.html", "DEMO003.html", "entries.html",
                                          "index.html",   "kivra.css",    "search-map.js", "search-n0.js",
                                          "search-r0.js", "search-w0.js", "search.html",  "search.js",
                                          "unfiled.html"};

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
    "Page : unfiled.html\r\n"
    "Writing index pages\r\n";

TEST(GoldenExport, DemoGuideEveryByte) {
  const std::string db = DemoGuide().Build();
  // In a directory that stays, so that the list's record of each file can be seen against it.
  const ScratchDir scratchRun;
  RunSetup setup;
  setup.dir = scratchRun.Path();
  setup.files["DEMO.NG"] = db;
  const RunResult r = RunKivra({"--html", "site", "DEMO.NG"}, setup);
  std::string list = kListHead;
  for (const std::string& name : kListed) list += ListLineOf(scratchRun.PathOf("site/" + name), name);

  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, kConsole);
  const std::map<std::string, std::string> expected = {
      {"DEMO.NG", db},
      {"site/kivra.css", KivraCss},
      {"site/search.js", SearchScript()},
      {"site/index.html", kIndex},
      {"site/entries.html", kEntries},
      {"site/search.html", kSearch},
      {"site/DEMO001.html", kFile1},
      {"site/DEMO002.html", kFile2},
      {"site/DEMO003.html", kFile3},
      {"site/unfiled.html", kUnfiled},
      {"site/search-map.js", kSearchMap},
      {"site/search-n0.js", kNames},
      {"site/search-r0.js", kRecords},
      {"site/search-w0.js", kWords},
      {"site/.kivra-files", list},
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
  EXPECT_EQ(r.files.at("out/site/search-w0.js"), kWords);
  EXPECT_EQ(r.files.at("out/site/unfiled.html"), kUnfiled);
  EXPECT_EQ(r.files.size(), 15u);
}

// The pages' language: KIVRA_LANG when it holds a well-formed language tag, else en; every
// other byte of the export stays the same. A value that is no tag (a locale's name, markup, a
// tag cut short) never reaches a page.
TEST(GoldenExport, LanguageOfThePages) {
  const std::string db = DemoGuide().Build();
  struct Case {
    const char* value;  // nullptr: unset
    const char* lang;
  };
  const std::vector<Case> cases = {
      {.value = nullptr, .lang = "en"},
      {.value = "de-CH", .lang = "de-CH"},
      {.value = "zh-Hant-TW", .lang = "zh-Hant-TW"},
      {.value = "es-419", .lang = "es-419"},
      {.value = "x-demo", .lang = "x-demo"},
      {.value = "", .lang = "en"},
      {.value = "de_CH.UTF-8", .lang = "en"},
      {.value = "de-", .lang = "en"},
      {.value = "en\" onload=\"x", .lang = "en"},
      {.value = "C", .lang = "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    RunSetup setup;
    setup.files["DEMO.NG"] = db;
    if (c.value != nullptr) setup.env["KIVRA_LANG"] = c.value;
    const RunResult r = RunKivra({"--html", "--quiet", "site", "DEMO.NG"}, setup);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDone);
    const std::map<std::string, std::string> pages = {{"site/index.html", kIndex},     {"site/entries.html", kEntries},
                                                      {"site/search.html", kSearch},   {"site/DEMO001.html", kFile1},
                                                      {"site/DEMO002.html", kFile2},   {"site/DEMO003.html", kFile3},
                                                      {"site/unfiled.html", kUnfiled}};
    for (const auto& [name, bytes] : pages) {
      std::string want = bytes;
      want.replace(want.find("<html lang=\"en\">"), 16, "<html lang=\"" + std::string(c.lang) + "\">");
      EXPECT_EQ(r.files.at(name), want) << name;
    }
  }
}

// What a language tag is, as the pages take one.
TEST(GoldenExport, LanguageTags) {
  struct Case {
    std::string text;
    bool tag;
  };
  const std::vector<Case> cases = {
      {.text = "en", .tag = true},           {.text = "EN-gb", .tag = true},
      {.text = "sr-Latn-RS", .tag = true},   {.text = "de-CH-1996", .tag = true},
      {.text = "en-a-bbb-x-a-ccc", .tag = true}, {.text = "i-klingon", .tag = true},
      {.text = "x-private", .tag = true},    {.text = "abcdefgh", .tag = true},
      {.text = "", .tag = false},            {.text = "e", .tag = false},
      {.text = "x", .tag = false},           {.text = "en-", .tag = false},
      {.text = "-en", .tag = false},         {.text = "en--gb", .tag = false},
      {.text = "en-a", .tag = false},        {.text = "abcdefghi", .tag = false},
      {.text = "en-abcdefghi", .tag = false}, {.text = "1en", .tag = false},
      {.text = "en_GB", .tag = false},       {.text = "en GB", .tag = false},
      {.text = "en-\xC3\xA9", .tag = false}, {.text = "de\"x", .tag = false},
      {.text = "x-" + std::string(8, 'a') + "-" + std::string(8, 'b') + "-" + std::string(8, 'c') + "-" +
               std::string(8, 'd') + "-" + std::string(8, 'e') + "-" + std::string(8, 'f') + "-abcdefg",
       .tag = true},  // 63 characters
      {.text = "x-" + std::string(8, 'a') + "-" + std::string(8, 'b') + "-" + std::string(8, 'c') + "-" +
               std::string(8, 'd') + "-" + std::string(8, 'e') + "-" + std::string(8, 'f') + "-abcdefgh",
       .tag = false},  // 64
  };
  for (const Case& c : cases) EXPECT_EQ(IsLanguageTag(c.text), c.tag) << c.text;
}

}  // namespace
}  // namespace kivra
