// Several databases at once: `--html OUTDIR NGFILE...` with more than one database writes each
// guide's site into a folder of its own and the shelf OUTDIR/index.html; `--docset` a docset per
// database. Each runs in a process of its own: a damaged one stops only itself, the lines of
// standard output come as they end, the status is the first failure's in the order given, and
// one worker gives the same files as many.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link_checker.h"
#include "test_kit.h"
#include "writers/shelf/folder_names.h"
#include "writers/shelf/shelf_page.h"
#include "writers/site/style.h"

namespace kivra {
namespace {

using namespace testkit;


// The lines of a run's standard output, each with its CR LF, sorted: the guides end in any order.
std::vector<std::string> SortedLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(out.substr(at));
      break;
    }
    lines.push_back(out.substr(at, end + 2 - at));
    at = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The first line of a run's standard output, without its CR LF.
std::string FirstLine(const std::string& out) { return out.substr(0, out.find("\r\n")); }

// What stands between the parts of a page's title: an em dash between blanks.
const std::string kDash = " \xE2\x80\x94 ";

// A page of the shelf around its main part: its language, the search's script, told where the
// shelf's list of guides is, the link that skips to the text, the search field, which searches
// every guide, and on every page but the search page the live region of its first results.
std::string ShelfFrame(const std::string& title, const std::string& main, bool searchPage = false) {
  return "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" + title + "</title>\n"
         "<link rel=\"stylesheet\" href=\"kivra.css\">\n"
         "<script src=\"search.js\" data-shelf=\"search-shelf.js\" defer></script>\n"
         "</head>\n"
         "<body>\n"
         "<a class=\"skip\" href=\"#main\">Skip to the text</a>\n"
         "<nav><a href=\"index.html\">Guides</a> <form class=\"search\" action=\"search.html\" role=\"search\">"
         "<input type=\"search\" name=\"q\" id=\"search-field\" placeholder=\"Search\" "
         "aria-label=\"Search the guides\" autocomplete=\"off\"></form></nav>\n" +
         std::string(searchPage ? "" : "<div id=\"search-panel\" class=\"search-panel\" aria-live=\"polite\"></div>\n") +
         "<main id=\"main\">\n" +
         main +
         "</main>\n"
         "</body>\n"
         "</html>\n";
}

// The shelf's page around its sections.
std::string ShelfPage(const std::string& sections) { return ShelfFrame("Guides", "<h1>Guides</h1>\n" + sections); }

// Two source files, the second's text cut by the end of the file: the source pass stops in it.
std::string CutGuide() {
  NgBuilder two;
  two.Title("Two");
  two.Menu("M", "Topics").Item("First", Lbl("S1")).Item("Second", Lbl("S2"));
  two.Short("S1").Entry("a", Lbl("L1"));
  two.Long("L1").Parent(Lbl("S1")).Line("one");
  two.Short("S2").Entry("b", Lbl("L2"));
  two.Long("L2").Parent(Lbl("S2")).Line("a line of text cut short");
  return two.Truncated(two.Size() - 10);
}

std::string BadMenuGuide() {
  NgBuilder b = kTinyGuide.Builder();
  b.MenuCount(2);
  return b.Build();
}

// The shelf's section of BadMenuGuide() as the database fileHtml: the title and credit line of
// its header, and its file and title with what ended its export.
std::string BadMenuSection(const std::string& fileHtml) {
  return "<section>\n"
         "<h2>Tiny Guide</h2>\n"
         "<pre class=\"credits\">\n"
         "By nobody\n"
         "</pre>\n"
         "<p class=\"incomplete\">" + fileHtml + kDash +
         "Tiny Guide: its export ended with \"Bad menu structure.\", so it has no pages.</p>\n"
         "</section>\n";
}

TEST(SeveralCommandLine, UsageAndHelpOfBothModes) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err = "";
  };
  const std::vector<Case> cases = {
      {.args = {"--docset", "--help"}, .status = 0, .out = kDocsetUsage},
      {.args = {"--docset", "--quiet", "--help", "OUT", "HELP.NG"}, .status = 0, .out = kDocsetUsage},
      {.args = {"--docset"}, .status = 2, .out = kDocsetUsage},
      {.args = {"--docset", "OUT"}, .status = 2, .out = kDocsetUsage},
      {.args = {"--docset", "-x", "OUT", "HELP.NG"}, .status = 2, .out = kDocsetUsage, .err = UnknownOption("-x")},
      {.args = {"--docset", "OUT", "HELP.NG", ""}, .status = 2, .out = kDocsetUsage},
      {.args = {"--html", "OUT", "HELP.NG", ""}, .status = 2, .out = kExportUsage},
      {.args = {"--html", "--help", "OUT", "A.NG", "B.NG"}, .status = 0, .out = kExportUsage},
  };
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectRun(RunKivra(c.args, WithFiles(placed)), c.status, c.out, c.err, placed);
  }
}

// A small shelf written out by hand: guides that end with "Done.", one whose source files stop
// (its site incomplete), one that can't be opened and one that stops before its pages (no
// site). A title-less guide is named by its file; a failed one by its file and title (its file
// alone when it has none) with what ended it; two databases of the same file name get folders
// of their own. Each folder holds exactly what an export of that database alone
// writes, the progress counts the guides, and the status is the first failure's.
TEST(Shelf, WrittenOutByHand) {
  const Files placed = {{"TINY.NG", kTinyGuide.Bytes()},
                        {"bare/TINY.NG", kBareTinyGuide.Bytes()},
                        {"CUT.NG", CutGuide()},
                        {"BAD.NG", BadMenuGuide()}};
  const std::vector<std::string> operands = {"TINY.NG", "bare/TINY.NG", "CUT.NG", "MISSING.NG", "BAD.NG"};
  std::vector<std::string> args = {"--html", "OUT"};
  args.insert(args.end(), operands.begin(), operands.end());
  const RunResult r = RunKivra(args, WithFiles(placed));
  EXPECT_EQ(r.exitCode, 8);
  EXPECT_EQ(SortedLines(r.out), (std::vector<std::string>{"BAD.NG: Bad menu structure.\r\n",
                                                          "CUT.NG: Unexpected Eof.\r\n",
                                                          "MISSING.NG: Error on input.\r\n", "TINY.NG: Done.\r\n",
                                                          "bare/TINY.NG: Done.\r\n"}));
  // The progress in its order; the line that names the database that can't be opened comes
  // from that guide's process, which ends at a moment of its own.
  const std::string progress = Lines({"Guides : 1 of 5", "Guides : 2 of 5", "Guides : 3 of 5", "Guides : 4 of 5",
                                      "Guides : 5 of 5", "Writing shelf page"});
  const std::string missingLine = "kivra: MISSING.NG: No such file or directory\r\n";
  const std::size_t at = r.err.find(missingLine);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.substr(0, at) + r.err.substr(at + missingLine.size()), progress);
  const std::string tiny =
      "<section>\n"
      "<h2><a href=\"TINY/index.html\">Tiny Guide</a></h2>\n"
      "<pre class=\"credits\">\n"
      "By nobody\n"
      "</pre>\n"
      "<p>TINY.NG: 1 source file, 2 entries</p>\n"
      "</section>\n";
  const std::string bare =
      "<section>\n"
      "<h2><a href=\"TINY-2/index.html\">TINY.NG</a></h2>\n"
      "<p>TINY.NG: 1 source file, 2 entries</p>\n"
      "</section>\n";
  const std::string cut =
      "<section>\n"
      "<h2><a href=\"CUT/index.html\">Two</a></h2>\n"
      "<p>CUT.NG: 1 source file, 3 entries</p>\n"
      "<p class=\"incomplete\">CUT.NG" + kDash + "Two: its export ended with \"Unexpected Eof.\", so pages are missing.</p>\n"
      "</section>\n";
  const std::string missing =
      "<section>\n"
      "<h2>MISSING.NG</h2>\n"
      "<p class=\"incomplete\">MISSING.NG: its export ended with \"Error on input.\", so it has no pages.</p>\n"
      "</section>\n";
  const std::string bad = BadMenuSection("BAD.NG");
  ASSERT_EQ(r.files.count("OUT/index.html"), 1u);
  EXPECT_EQ(r.files.at("OUT/index.html"), ShelfPage(tiny + bare + cut + missing + bad));
  EXPECT_EQ(r.files.at("OUT/kivra.css"), KivraCss);
  // The shelf's search: its page, the guides' own script, and the guides that have a search
  // index (CUT's holds the pages written before its stop; MISSING and BAD have no site), with
  // their names as the results show them: title and file, or the file alone.
  EXPECT_EQ(r.files.at("OUT/search.html"),
            ShelfFrame("Search" + kDash + "Guides",
                       "<h1>Search</h1>\n"
                       "<div class=\"search-live\" aria-live=\"polite\">\n"
                       "<p id=\"search-status\" class=\"search-status\"><noscript>The search needs JavaScript; "
                       "<a href=\"index.html\">Guides</a> leads to each guide's entries.</noscript></p>\n"
                       "<ol id=\"search-results\" class=\"results\"></ol>\n"
                       "</div>\n",
                       true));
  EXPECT_EQ(r.files.at("OUT/search.js"), r.files.at("OUT/TINY/search.js"));
  const std::string& map = r.files.at("OUT/search-map.js");
  EXPECT_NE(map.find("\n\"guides\":[[\"TINY\",\"Tiny Guide (TINY.NG)\"],[\"TINY-2\",\"TINY.NG\"],[\"CUT\",\"Two (CUT.NG)\"]]});\n"),
            std::string::npos)
      << map;

  // Each folder as an export of its database alone; nothing else beside them but the shelf's
  // own index: one file of words, one of names and the records of its places.
  std::set<std::string> names = {"OUT/index.html", "OUT/kivra.css", "OUT/search.html", "OUT/search.js",
                                 "OUT/search-map.js", "OUT/search-n0.js", "OUT/search-w0.js"};
  const std::size_t places = std::stoul(map.substr(map.find("\"places\":") + 9));
  for (std::size_t k = 0; k * 8 < places; ++k) names.insert("OUT/search-r" + std::to_string(k) + ".js");
  const std::vector<std::pair<std::string, std::string>> folders = {
      {"TINY", "TINY.NG"}, {"TINY-2", "bare/TINY.NG"}, {"CUT", "CUT.NG"}};
  for (const auto& [folder, db] : folders) {
    SCOPED_TRACE(folder);
    const RunResult alone = RunKivra({"--html", "--quiet", "SITE", db}, WithFiles(placed));
    EXPECT_EQ(SiteOf(r, "OUT/" + folder), SiteOf(alone, "SITE"));
    for (const auto& [name, bytes] : SiteOf(alone, "SITE")) names.insert("OUT/" + folder + "/" + name);
  }
  std::set<std::string> written;
  for (const auto& [name, bytes] : Written(r, placed)) written.insert(name);
  names.insert("OUT/.kivra-files");
  EXPECT_EQ(written, names);
  std::string records;
  for (std::size_t k = 0; k * 8 < places; ++k) records += "f search-r" + std::to_string(k) + ".js\n";
  // The shelf's own list: its files and the folder of each guide that has one (BAD's stopped
  // after it was made, MISSING's was never made).
  EXPECT_EQ(Written(r, placed).at("OUT/.kivra-files"),
            kListHead + "d BAD\nd CUT\nd TINY\nd TINY-2\nf index.html\nf kivra.css\nf search-map.js\nf search-n0.js\n" +
                records + "f search-w0.js\nf search.html\nf search.js\n");
  EXPECT_EQ(SiteProblems(SiteOf(r, "OUT")), Problems{});
}

// What the shelf shows of names and texts as they come: database names with & < > (a folder
// keeps the &; the href escapes it, the texts are HTML), a control byte in a name (the list of
// guides for the search escapes it, so that its script still parses), a title with & < > ",
// several credit lines of which the shelf shows the first that is not blank, on a line of its
// own, and a guide without a source file (its counts say so, and its site is linked).
TEST(Shelf, NamesCreditsAndAGuideWithoutFiles) {
  NgBuilder credited = kTinyGuide.Builder();
  credited.Title("Q&A <one> \"two\"");
  credited.Credit(0, "   ");
  credited.Credit(1, "First & <shown>");
  credited.Credit(2, "Second, not shown");
  credited.Credit(4, "Fifth");
  // Its one text lies in no source file: its parent is no structure.
  NgBuilder empty;
  empty.Title("Empty");
  empty.Menu("M", "Topics").Item("Loose", Lbl("LX"));
  empty.Long("LX").Parent(Off(0x7FFFFF00)).Line("Loose text");
  const Files placed = {{"R&D <new>.ng", kBareTinyGuide.Bytes()},
                        {"credits.ng", credited.Build()},
                        {"<bad>&.ng", BadMenuGuide()},
                        {"EMPTY.NG", empty.Build()},
                        {"line\nbreak.ng", kBareTinyGuide.Bytes()}};
  const RunResult r = RunKivra({"--html", "--quiet", "OUT", "R&D <new>.ng", "credits.ng", "<bad>&.ng", "EMPTY.NG",
                                "line\nbreak.ng"},
                               WithFiles(placed));
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 9);
  const std::string named =
      "<section>\n"
      "<h2><a href=\"R%26D__new_/index.html\">R&amp;D &lt;new&gt;.ng</a></h2>\n"
      "<p>R&amp;D &lt;new&gt;.ng: 1 source file, 2 entries</p>\n"
      "</section>\n";
  const std::string credits =
      "<section>\n"
      "<h2><a href=\"credits/index.html\">Q&amp;A &lt;one&gt; &quot;two&quot;</a></h2>\n"
      "<pre class=\"credits\">\n"
      "First &amp; &lt;shown&gt;\n"
      "</pre>\n"
      "<p>credits.ng: 1 source file, 2 entries</p>\n"
      "</section>\n";
  const std::string bad = BadMenuSection("&lt;bad&gt;&amp;.ng");
  const std::string none =
      "<section>\n"
      "<h2><a href=\"EMPTY/index.html\">Empty</a></h2>\n"
      "<p>EMPTY.NG: 0 source files, 1 entry</p>\n"
      "</section>\n";
  const std::string lined =
      "<section>\n"
      "<h2><a href=\"line_break/index.html\">line\nbreak.ng</a></h2>\n"
      "<p>line\nbreak.ng: 1 source file, 2 entries</p>\n"
      "</section>\n";
  ASSERT_EQ(r.files.count("OUT/index.html"), 1u);
  EXPECT_EQ(r.files.at("OUT/index.html"), ShelfPage(named + credits + bad + none + lined));
  const std::string& map = r.files.at("OUT/search-map.js");
  EXPECT_NE(map.find("\n\"guides\":[[\"R%26D__new_\",\"R&D <new>.ng\"],[\"credits\",\"Q&A <one> \\\"two\\\" (credits.ng)\"],"
                     "[\"EMPTY\",\"Empty (EMPTY.NG)\"],[\"line_break\",\"line\\u000abreak.ng\"]]});\n"),
            std::string::npos)
      << map;
  for (const char* folder : {"R&D__new_", "credits", "EMPTY", "line_break"}) {
    EXPECT_EQ(r.files.count("OUT/" + std::string(folder) + "/index.html"), 1u) << folder;
  }
  EXPECT_EQ(SiteProblems(SiteOf(r, "OUT")), Problems{});
}

// Ten generated guides, two of them damaged, in one run: the shelf lists all ten in the order
// given, names both failures, links to every guide that has a site and states its counts;
// every link of the whole directory resolves; the status is the first damaged guide's; and
// one worker at a time writes the same bytes.
TEST(Shelf, TenGuidesTwoDamaged) {
  std::vector<std::string> dbs;
  for (std::uint64_t seed = 1; dbs.size() < 10; ++seed) dbs.push_back(MakeShapedGuide(seed).bytes);
  // The third is cut where its source files stop; the seventh has a bad menu.
  const std::string whole = dbs[2];
  for (std::size_t percent = 90;; percent -= 10) {
    ASSERT_GT(percent, 0u) << "no cut of the third guide stops its source files";
    const std::string cut = whole.substr(0, whole.size() * percent / 100);
    const RunResult full = RunKivra({"G3.NG", "/Q"}, WithFiles({{"G3.NG", cut}}));
    bool sources = false;
    for (const auto& [name, bytes] : full.files) sources = sources || name == "G3__001.ASC";
    if (full.exitCode != 0 && sources) {
      dbs[2] = cut;
      break;
    }
  }
  dbs[6] = BadMenuGuide();
  Files placed;
  std::vector<std::string> args = {"--html", "--quiet", "OUT"};
  std::vector<std::string> operands;
  for (std::size_t k = 0; k < dbs.size(); ++k) {
    const std::string name = "G" + std::to_string(k + 1) + ".NG";
    placed[name] = dbs[k];
    operands.push_back(name);
    args.push_back(name);
  }
  RunSetup o = WithFiles(placed);
  o.timeout = std::chrono::seconds(120);
  const RunResult r = RunKivra(args, o);
  ExpectSane(r);

  // The end of each, as a run of it alone ends.
  std::vector<std::string> want;
  int first = 0;
  for (const std::string& name : operands) {
    const RunResult alone = RunKivra({"--html", "--quiet", "SITE", name}, o);
    want.push_back(name + ": " + FirstLine(alone.out) + "\r\n");
    if (first == 0) first = alone.exitCode;
    EXPECT_EQ(SiteOf(r, "OUT/" + name.substr(0, name.size() - 3)), SiteOf(alone, "SITE")) << name;
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(SortedLines(r.out), want);
  EXPECT_NE(first, 0);
  EXPECT_EQ(r.exitCode, first);

  // The shelf: ten sections in order, a link for each guide with a site, the two failures.
  const std::string& shelf = r.files.at("OUT/index.html");
  std::size_t at = 0;
  for (std::size_t k = 0; k < operands.size(); ++k) {
    SCOPED_TRACE(operands[k]);
    const std::size_t begin = shelf.find("<section>\n", at);
    ASSERT_NE(begin, std::string::npos);
    at = shelf.find("</section>\n", begin);
    ASSERT_NE(at, std::string::npos);
    const std::string section = shelf.substr(begin, at - begin);
    const bool failed = k == 2 || k == 6;
    const bool hasSite = k != 6;
    const std::string folder = "G" + std::to_string(k + 1);
    EXPECT_EQ(section.find("<h2><a href=\"" + folder + "/index.html\">") != std::string::npos, hasSite);
    EXPECT_EQ(section.find("<p class=\"incomplete\">") != std::string::npos, failed);
    if (k == 6) {
      EXPECT_NE(section.find("\"Bad menu structure.\", so it has no pages."), std::string::npos);
    }
    if (k == 2) {
      EXPECT_NE(section.find("\", so pages are missing."), std::string::npos);
    }
    if (!hasSite) continue;
    // Its counts: the pages of its folder and the lines of its entries.html.
    const Files site = SiteOf(r, "OUT/" + folder);
    std::size_t pages = 0;
    for (const auto& [name, bytes] : site) {
      // The pages of its source files: its .html files but the index pages and the page of
      // the texts in no source file.
      const bool html = name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0;
      const bool indexPage = name == "index.html" || name == "entries.html" || name == "search.html" ||
                             name == "unfiled.html" || name.rfind("entries-", 0) == 0;
      pages += html && !indexPage;
    }
    const std::string& entries = site.at("entries.html");
    std::size_t items = 0;
    for (std::size_t p = entries.find("<li>"); p != std::string::npos; p = entries.find("<li>", p + 1)) ++items;
    EXPECT_NE(section.find("<p>" + operands[k] + ": " + std::to_string(pages) + (pages == 1 ? " source file, " : " source files, ") +
                           std::to_string(items) + (items == 1 ? " entry</p>" : " entries</p>")),
              std::string::npos)
        << section;
  }
  EXPECT_EQ(shelf.find("<section>", at), std::string::npos) << "more than ten guides";
  EXPECT_EQ(SiteProblems(SiteOf(r, "OUT")), Problems{});

  o.env["KIVRA_JOBS"] = "1";
  const RunResult one = RunKivra(args, o);
  EXPECT_EQ(one.exitCode, r.exitCode);
  EXPECT_TRUE(WithListNames(one.files) == WithListNames(r.files)) << "one worker wrote other files";
}

// The tiny guide under a title of its own, so that each folder's pages show whose they are.
std::string TitledGuide(const std::string& title) {
  NgBuilder b = kTinyGuide.Builder();
  b.Title(title);
  return b.Build();
}

// The site of a database exported alone.
Files SiteAlone(const std::string& path, const std::string& bytes) {
  const RunResult alone = RunKivra({"--html", "--quiet", "SITE", path}, WithFiles({{path, bytes}}));
  EXPECT_EQ(alone.exitCode, 0);
  return SiteOf(alone, "SITE");
}

// A shelf exported again and again into one OUTDIR: with a guide dropped and one added, with one
// renamed, as a single site's folder, and as a shelf again. After each run OUTDIR holds exactly
// that run's files and the user's own (a file and a folder of files beside the guides); every
// link resolves; a guide that stays keeps its folder, so a bookmark into it still leads there.
TEST(Shelf, ExportedAgainHoldsExactlyTheNewShelf) {
  const ScratchDir dir;
  const std::map<std::string, std::string> dbs = {{"a/help.ng", TitledGuide("One")},
                                                  {"b/HELP.NG", TitledGuide("Two")},
                                                  {"a/Help.ng", TitledGuide("Three")},
                                                  {"c/new.ng", TitledGuide("Four")}};
  const Files mine = {{"OUT/notes.txt", "mine"}, {"OUT/mine/HELP001.html", "my own page"}};
  struct Step {
    const char* what;
    std::vector<std::string> operands;
    std::vector<std::string> folders;  // each guide's folder; none for a single site
    std::function<void()> before = [] {};
  };
  const std::vector<Step> steps = {
      {.what = "the first shelf",
       .operands = {"a/help.ng", "b/HELP.NG", "a/Help.ng"},
       .folders = {"help", "HELP-2", "Help-3"}},
      {.what = "a guide dropped (a killed run's temporary file in its folder), one added",
       .operands = {"b/HELP.NG", "a/Help.ng", "c/new.ng"},
       .folders = {"HELP-2", "Help-3", "new"},
       .before = [&] {
         // A process id that no process has: a child's, once it has ended and been waited for.
         const pid_t gone = ::fork();
         if (gone == 0) ::_exit(0);
         ASSERT_GT(gone, 0);
         ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
         WriteFileBytes(dir.PathOf("OUT/help/.kivra-" + std::to_string(gone) + "-0.tmp"), "cut");
       }},
      {.what = "a guide renamed",
       .operands = {"b/HELP.NG", "a/Other.ng", "c/new.ng"},
       .folders = {"HELP-2", "Other", "new"},
       .before = [&] { ASSERT_EQ(::rename(dir.PathOf("a/Help.ng").c_str(), dir.PathOf("a/Other.ng").c_str()), 0); }},
      {.what = "a single site's folder", .operands = {"c/new.ng"}, .folders = {}},
      {.what = "a shelf again", .operands = {"b/HELP.NG", "c/new.ng"}, .folders = {"HELP", "new"}},
  };
  RunSetup o = WithFiles(Merge(dbs, mine));
  o.dir = dir.Path();
  std::map<std::string, std::string> bytesOf = dbs;
  bytesOf["a/Other.ng"] = dbs.at("a/Help.ng");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    std::vector<std::string> args = {"--html", "--quiet", "OUT"};
    args.insert(args.end(), step.operands.begin(), step.operands.end());
    const RunResult r = RunKivra(args, o);
    o.files.clear();
    ExpectSane(r);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    Files want;
    for (const auto& [name, bytes] : mine) want[name.substr(4)] = bytes;
    if (step.folders.empty()) {
      want = Merge(want, SiteAlone(step.operands[0], bytesOf.at(step.operands[0])));
    } else {
      std::string list = kListHead;
      std::map<std::string, std::string> entries;
      for (std::size_t k = 0; k < step.operands.size(); ++k) {
        const std::string& folder = step.folders[k];
        for (const auto& [name, bytes] : SiteAlone(step.operands[k], bytesOf.at(step.operands[k]))) {
          want[folder + "/" + name] = bytes;
        }
        EXPECT_NE(r.files.at("OUT/index.html").find("<a href=\"" + folder + "/index.html\">"), std::string::npos)
            << folder;
        entries[folder] = "d " + folder;
      }
      for (const char* name : {"index.html", "kivra.css", "search.html", "search.js"}) {
        want[name] = r.files.at(std::string("OUT/") + name);
        entries[name] = std::string("f ") + name;
      }
      // And the shelf's own index, whatever its files.
      for (const auto& [name, bytes] : r.files) {
        if (name.rfind("OUT/search-", 0) != 0 || name.find('/', 4) != std::string::npos) continue;
        want[name.substr(4)] = bytes;
        entries[name.substr(4)] = "f " + name.substr(4);
      }
      // The shelf's list: its files and its guides' folders, in the order of their names.
      for (const auto& [name, entry] : entries) list += entry + "\n";
      want[".kivra-files"] = list;
    }
    Files got = SiteOf(r, "OUT");
    EXPECT_EQ(got, want);
    got.erase("mine/HELP001.html");
    EXPECT_EQ(SiteProblems(got), Problems{});
  }
}

// A folder's name that something the shelf did not write has taken (a user's file, a user's
// folder) is passed over: the guide gets the next name, the user's things stay as they were,
// and the next export keeps the guide there.
TEST(ShelfFolders, ANameTakenByAUsersFileGetsTheNext) {
  const ScratchDir dir;
  RunSetup o = WithFiles({{"HELP.NG", TitledGuide("One")},
                          {"TWO.NG", TitledGuide("Two")},
                          {"OUT/HELP", "the user's file"},
                          {"OUT/TWO/notes.txt", "the user's notes"}});
  o.dir = dir.Path();
  for (const char* what : {"the first export", "the next export"}) {
    SCOPED_TRACE(what);
    const RunResult r = RunKivra({"--html", "--quiet", "OUT", "HELP.NG", "TWO.NG"}, o);
    o.files.clear();
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(SortedLines(r.out), (std::vector<std::string>{"HELP.NG: Done.\r\n", "TWO.NG: Done.\r\n"}));
    EXPECT_EQ(r.files.at("OUT/HELP"), "the user's file");
    EXPECT_EQ(SiteOf(r, "OUT/TWO"), (Files{{"notes.txt", "the user's notes"}}));
    EXPECT_EQ(SiteOf(r, "OUT/HELP-2"), SiteAlone("HELP.NG", TitledGuide("One")));
    EXPECT_EQ(SiteOf(r, "OUT/TWO-2"), SiteAlone("TWO.NG", TitledGuide("Two")));
    const std::string& shelf = r.files.at("OUT/index.html");
    EXPECT_NE(shelf.find("<a href=\"HELP-2/index.html\">One</a>"), std::string::npos);
    EXPECT_NE(shelf.find("<a href=\"TWO-2/index.html\">Two</a>"), std::string::npos);
    Files site = SiteOf(r, "OUT");
    site.erase("HELP");
    site.erase("TWO/notes.txt");
    EXPECT_EQ(SiteProblems(site), Problems{});
  }
}

// The folder of a database: its file name without its extension, every byte that a DOS name
// can't hold as '_', no leading dot; a name taken already, or one of the shelf's own files, in
// any case, gets a number.
TEST(ShelfFolders, NamedAfterTheFileUniqueAndSafe) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const std::vector<Case> alone = {
      {.path = "HELP.NG", .folder = "HELP"},
      {.path = "/data/ng/clip.ng", .folder = "clip"},
      {.path = "a:b\\c.ng", .folder = "c"},
      {.path = "archive.tar.ng", .folder = "archive.tar"},
      {.path = "noext", .folder = "noext"},
      {.path = ".ng", .folder = "_ng"},
      {.path = "..ng", .folder = "_"},
      {.path = "dir/", .folder = "guide"},
      {.path = "my guide;1+[x].ng", .folder = "my_guide_1__x_"},
      {.path = "\xC3\xB1" "a\xC3\xB1.ng", .folder = "__a__"},
      {.path = "tab\there.ng", .folder = "tab_here"},
      {.path = "a#b%c&d.ng", .folder = "a#b%c&d"},
  };
  for (const Case& c : alone) EXPECT_EQ(FolderName(c.path), c.folder) << c.path;
  EXPECT_EQ(FolderName(std::string(300, 'x') + ".ng"), std::string(200, 'x'));

  EXPECT_EQ(UniqueFolderNames({"a/help.ng", "b/HELP.NG", "help-2.ng", "Help.ng", "index.html.ng", "KIVRA.css.ng",
                               "Search-Shelf.js.ng", "search.html.ng"},
                              ShelfFileNames()),
            (std::vector<std::string>{"help", "HELP-2", "help-2-2", "Help-3", "index.html-2", "KIVRA.css-2",
                                      "Search-Shelf.js-2", "search.html-2"}));
}

// A shelf exported again: a database whose path the earlier shelf gave a folder keeps it, before
// any new database is named, unless it is reserved, an earlier database of this run keeps it,
// or something the shelf did not write took it; a new database passes over taken names. The
// path is the database's as given, made absolute, without "." and empty parts.
TEST(ShelfFolders, KeptFromTheEarlierShelf) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::map<std::string, std::string> earlier;  // path -> folder
    std::set<std::string> taken;
    std::vector<std::string> folders;
  };
  const std::vector<Case> cases = {
      {.what = "kept before the new ones are named",
       .paths = {"a/help.ng", "b/HELP.NG"},
       .earlier = {{"/w/b/HELP.NG", "help"}},
       .taken = {},
       .folders = {"help-2", "help"}},
      {.what = "a kept folder taken since by something else",
       .paths = {"b/HELP.NG"},
       .earlier = {{"/w/b/HELP.NG", "HELP-2"}},
       .taken = {"HELP-2"},
       .folders = {"HELP"}},
      {.what = "a kept folder that is a shelf's own name",
       .paths = {"index.ng"},
       .earlier = {{"/w/index.ng", "kivra.css"}},
       .taken = {},
       .folders = {"index"}},
      {.what = "the same database twice",
       .paths = {"x.ng", "./x.ng"},
       .earlier = {{"/w/x.ng", "x-5"}},
       .taken = {},
       .folders = {"x-5", "x"}},
      {.what = "new names pass over taken ones",
       .paths = {"new.ng", "New.ng"},
       .earlier = {},
       .taken = {"new", "new-2"},
       .folders = {"new-3", "New"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> keys;
    for (const std::string& path : c.paths) keys.push_back(DatabaseKey(path, "/w"));
    const auto taken = [&](const std::string& name) { return c.taken.count(name) != 0; };
    EXPECT_EQ(ShelfFolderNames(c.paths, keys, c.earlier, ShelfFileNames(), taken), c.folders);
  }
  EXPECT_EQ(DatabaseKey("a/./b//c.ng", "/home/u"), "/home/u/a/b/c.ng");
  EXPECT_EQ(DatabaseKey("./c.ng", "/"), "/c.ng");
  EXPECT_EQ(DatabaseKey("/x/../y.ng", "/home/u"), "/x/../y.ng");
  EXPECT_EQ(DatabaseKey("c.ng", ""), "c.ng");
}

// Through the binary: the folders as named above, each linked from the shelf.
TEST(ShelfFolders, MadeAndLinked) {
  const std::string guide = kTinyGuide.Bytes();
  const Files placed = {{"a/help.ng", guide}, {"b/HELP.NG", guide}, {"index.html.ng", guide}, {"x y.ng", guide}};
  const RunResult r =
      RunKivra({"--html", "--quiet", "OUT", "a/help.ng", "b/HELP.NG", "index.html.ng", "x y.ng"}, WithFiles(placed));
  EXPECT_EQ(r.exitCode, 0);
  for (const char* folder : {"help", "HELP-2", "index.html-2", "x_y"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(r.files.count("OUT/" + std::string(folder) + "/index.html"), 1u);
    EXPECT_NE(r.files.at("OUT/index.html").find("<a href=\"" + std::string(folder) + "/index.html\">"),
              std::string::npos);
  }
  EXPECT_EQ(SiteProblems(SiteOf(r, "OUT")), Problems{});
}

// SIGINT stops every guide with 255, sent to the run alone (which passes it on) or to its
// whole process group as a terminal does: each guide ends its pages at the next one, as a
// stop does, and writes its index pages, so every page is whole and every link resolves; the
// guides that never started are named on the shelf as interrupted; no docset index is
// written, and no process or temporary file is left behind.
TEST(SeveralInterrupt, StopsEveryGuide) {
  constexpr int kFiles = 3000;
  NgBuilder b = kTinyGuide.Builder();
  for (int i = 0; i < kFiles; ++i) b.Short("").Entry("e", NoTarget);
  const std::string big = b.Build();
  const Files placed = {{"A.NG", big}, {"B.NG", big}, {"C.NG", big}, {"D.NG", big}};
  // The shell waits until a guide has begun its pages, then interrupts; after the run it lists
  // every kivra process still working in this directory.
  const std::string leftovers =
      "for p in /proc/[0-9]*; do "
      "  if [ \"$(cat $p/comm 2>/dev/null)\" = kivra ] && [ \"$(readlink $p/cwd)\" = \"$PWD\" ]; then echo left; fi; "
      "done";
  struct Case {
    const char* what;
    std::string mode;
    std::vector<std::string> waitFor;
    std::string kill;
  };
  const std::vector<Case> cases = {
      {.what = "the shelf, the run alone", .mode = "--html", .waitFor = {"OUT/A/kivra.css"}, .kill = "kill -INT $pid"},
      // Both guides under way: the interrupt reaches each worker itself, and each has begun.
      {.what = "the shelf, the process group", .mode = "--html", .waitFor = {"OUT/A/kivra.css", "OUT/B/kivra.css"},
       .kill = "kill -INT -- -$pid"},
      {.what = "docsets, the run alone", .mode = "--docset",
       .waitFor = {"OUT/Tiny_Guide-A.docset/Contents/Resources/Documents/kivra.css"}, .kill = "kill -INT $pid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string begun;
    for (const std::string& file : c.waitFor) begun += (begun.empty() ? "[ -e " : " && [ -e ") + file + " ]";
    // setsid makes the run the leader of a process group of its own.
    const std::string script = "setsid \"$0\" " + c.mode +
                               " --quiet OUT A.NG B.NG C.NG D.NG >out 2>/dev/null & pid=$!; "
                               "until " + begun + "; do :; done; " + c.kill +
                               "; wait $pid; status=$?; " + leftovers + "; exit $status";
    RunSetup o = WithFiles(placed);
    o.binary = "/bin/bash";
    o.env["KIVRA_JOBS"] = "2";
    o.timeout = std::chrono::seconds(120);
    const RunResult r = RunKivra({"-c", script, KivraBinary()}, o);
    EXPECT_TRUE(r.Exited());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "") << "a process was left behind";
    for (const auto& [name, bytes] : r.files) {
      EXPECT_EQ(name.find("docSet.dsidx"), std::string::npos) << name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
        EXPECT_EQ(bytes.substr(bytes.size() - 8), "</html>\n") << name << " is cut";
      }
    }
    EXPECT_EQ(Temporaries(r.files), std::vector<std::string>{});
    // No guide ended with "Done.", so standard output holds no line.
    EXPECT_EQ(r.files.at("out"), "");
    if (c.mode == "--html") {
      // The guides that ran have their index pages; the shelf says the run was interrupted.
      ASSERT_EQ(r.files.count("OUT/index.html"), 1u);
      EXPECT_EQ(r.files.count("OUT/A/index.html"), 1u);
      EXPECT_EQ(SiteProblems(SiteOf(r, "OUT")), Problems{});
      EXPECT_NE(r.files.at("OUT/index.html").find("Interrupted."), std::string::npos);
    } else {
      EXPECT_EQ(r.files.count("OUT/Tiny_Guide-A.docset/Contents/Resources/Documents/index.html"), 1u);
    }
  }
}

// A write that fails stops the guide it is in: its line and the shelf name the runtime error
// (by its number alone on the page); the others go on. A failure of the shelf's own page ends
// the run with its line after the guides' lines.
TEST(SeveralFullDisk, StopsTheGuideOrTheShelf) {
  // One page of BIG.NG holds a text of 300 lines of 100 characters.
  NgBuilder big;
  big.Title("Big");
  big.Menu("M", "Topics").Item("Start", Lbl("S"));
  big.Short("S").Entry("Hello", Lbl("L"));
  Struc& text = big.Long("L").Parent(Lbl("S"));
  for (int i = 0; i < 300; ++i) text.Line(std::string(100, 'x'));
  const Files placed = {{"TINY.NG", kTinyGuide.Bytes()}, {"BIG.NG", big.Build()}};
  {
    // Above every file of TINY's site (the search's script is the largest), below BIG's page.
    RunSetup o = WithFiles(placed);
    o.fileSizeLimit = 24576;
    const RunResult r = RunKivra({"--html", "--quiet", "OUT", "TINY.NG", "BIG.NG"}, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(SortedLines(r.out),
              (std::vector<std::string>{"BIG.NG: Runtime error 101 at write OUT/BIG/BIG_001.html (File too large).\r\n",
                                        "TINY.NG: Done.\r\n"}));
    // BIG's site stands without the page's texts: a stub takes its place, its index pages say
    // why, and the shelf links to it; every link of the directory resolves.
    EXPECT_NE(r.files.at("OUT/index.html")
                  .find("<p class=\"incomplete\">BIG.NG" + kDash + "Big: its export ended with \"Runtime error 101\", so "
                        "pages are missing.</p>"),
              std::string::npos);
    EXPECT_EQ(r.files.count("OUT/TINY/index.html"), 1u);
    EXPECT_EQ(r.files.count("OUT/BIG/index.html"), 1u);
    EXPECT_EQ(r.files.at("OUT/BIG/BIG_001.html").find("<pre>"), std::string::npos);
    EXPECT_EQ(SiteProblems(SiteOf(r, "OUT")), Problems{});
  }
  {
    // Eighty tiny guides, each with five credit lines that the shelf shows: each file of a
    // guide's site is under the limit, the shelf that lists them all is not.
    NgBuilder credited = kTinyGuide.Builder();
    for (std::size_t line = 0; line < 5; ++line) credited.Credit(line, std::string(66, '&'));
    Files many;
    std::vector<std::string> args = {"--html", "--quiet", "OUT"};
    for (int k = 0; k < 80; ++k) {
      const std::string name = "T" + std::to_string(k) + ".NG";
      many[name] = credited.Build();
      args.push_back(name);
    }
    RunSetup o = WithFiles(many);
    o.fileSizeLimit = 24576;
    const RunResult r = RunKivra(args, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 101);
    const std::vector<std::string> lines = SortedLines(r.out);
    ASSERT_EQ(lines.size(), 81u);
    const std::string last = "Runtime error 101 at write OUT/index.html (File too large).\r\n";
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
  }
}

// A guide's process that a signal ends (killed from outside) is named with that signal, and
// the run ends with 128 + its number; the shelf is still written.
TEST(SeveralEnds, AProcessKilledFromOutside) {
  constexpr int kFiles = 20000;
  NgBuilder b = kTinyGuide.Builder();
  for (int i = 0; i < kFiles; ++i) b.Short("").Entry("e", NoTarget);
  const std::string big = b.Build();
  const std::string script =
      "\"$0\" --html --quiet OUT A.NG B.NG >out 2>/dev/null & pid=$!; "
      "until [ -e OUT/A/kivra.css ] && [ -e OUT/B/kivra.css ]; do :; done; "
      "for p in /proc/[0-9]*; do "
      "  read -r _ _ _ ppid _ <$p/stat 2>/dev/null && [ \"$ppid\" = $pid ] && kill -KILL ${p#/proc/}; "
      "done; wait $pid";
  RunSetup o = WithFiles({{"A.NG", big}, {"B.NG", big}});
  o.binary = "/bin/sh";
  o.env["KIVRA_JOBS"] = "2";
  o.timeout = std::chrono::seconds(120);
  const RunResult r = RunKivra({"-c", script, KivraBinary()}, o);
  EXPECT_TRUE(r.Exited());
  EXPECT_EQ(r.exitCode, 137);
  EXPECT_EQ(SortedLines(r.files.at("out")),
            (std::vector<std::string>{"A.NG: Ended by signal 9.\r\n", "B.NG: Ended by signal 9.\r\n"}));
  const std::string& shelf = r.files.at("OUT/index.html");
  EXPECT_NE(shelf.find("<h2>A.NG</h2>\n<p class=\"incomplete\">A.NG: its export ended with \"Ended by signal 9.\", so it "
                       "has no pages.</p>"),
            std::string::npos)
      << shelf;
}

// A line that can't be written on standard output ends the run with its runtime error at once:
// the guides still running are stopped at their next page (B, far from its end, never writes
// its last text), no other guide starts (C and D write nothing), and no shelf is written.
TEST(SeveralEnds, StandardOutputFullStopsTheWorkersAtOnce) {
  constexpr int kFiles = 20000;
  NgBuilder b = kTinyGuide.Builder();
  for (int i = 0; i < kFiles; ++i) b.Short("").Entry("e", NoTarget);
  b.Short("SEND").Entry("end", Lbl("LEND"));
  b.Long("LEND").Parent(Lbl("SEND")).Line("THE LAST TEXT");
  const std::string tiny = kTinyGuide.Bytes();
  RunSetup o = WithFiles({{"A.NG", tiny}, {"B.NG", b.Build()}, {"C.NG", tiny}, {"D.NG", tiny}});
  o.stdoutPath = "/dev/full";
  o.env["KIVRA_JOBS"] = "2";
  o.timeout = std::chrono::seconds(120);
  const RunResult r = RunKivra({"--html", "--quiet", "OUT", "A.NG", "B.NG", "C.NG", "D.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.files.count("OUT/index.html"), 0u);
  EXPECT_EQ(r.files.count("OUT/A/index.html"), 1u);
  for (const auto& [name, bytes] : r.files) {
    EXPECT_NE(name.rfind("OUT/C/", 0), 0u) << name << ": a guide started after the failure";
    EXPECT_NE(name.rfind("OUT/D/", 0), 0u) << name << ": a guide started after the failure";
    if (name.rfind("OUT/B/", 0) == 0) {
      EXPECT_EQ(bytes.find("THE LAST TEXT"), std::string::npos) << name << ": B was not stopped";
    }
  }
}

}  // namespace
}  // namespace kivra
