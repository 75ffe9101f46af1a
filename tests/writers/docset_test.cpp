// The docset: NAME.docset/Contents/Info.plist, Contents/Resources/Documents (the guide's site,
// as the export writes it) and Contents/Resources/docSet.dsidx, its search index, read back
// with SQLite's library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

std::string Plist(const std::string& id, const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n"
         "\t<string>" + id + "</string>\n"
         "\t<key>CFBundleName</key>\n"
         "\t<string>" + name + "</string>\n"
         "\t<key>DocSetPlatformFamily</key>\n"
         "\t<string>" + id + "</string>\n"
         "\t<key>isDashDocset</key>\n"
         "\t<true/>\n"
         "\t<key>dashIndexFilePath</key>\n"
         "\t<string>index.html</string>\n"
         "</dict>\n"
         "</plist>\n";
}

const std::string kIndex = "Contents/Resources/docSet.dsidx";
const std::string kDocuments = "Contents/Resources/Documents";

// The demo guide's docset, every row written out by hand (see golden_export_test.cpp for where
// each entry leads): the guide; the menu items that lead to a page (All entries to the section
// of L1, a long text that opens no file, on the page of file 1); the entries that lead
// somewhere, but Commands, which the menu item of that name names already at the same place;
// and the text of DEMO003, a file opened by a long structure, named as its page is titled, by
// its first line. Documents holds exactly the export of the guide.
TEST(Docset, DemoGuideWrittenOutByHand) {
  const Files placed = {{"DEMO.NG", DemoGuide().Build()}};
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "DEMO.NG"}, WithFiles(placed));
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
  const Files docset = SiteOf(r, "OUT/DEMO.docset");
  std::set<std::string> names;
  for (const auto& [name, bytes] : docset) names.insert(name);
  const RunResult site = RunKivra({"--html", "--quiet", "SITE", "DEMO.NG"}, WithFiles(placed));
  std::set<std::string> want = {"Contents/Info.plist", kIndex};
  for (const auto& [name, bytes] : SiteOf(site, "SITE")) want.insert(kDocuments + "/" + name);
  EXPECT_EQ(names, want);
  EXPECT_EQ(FilesUnder(docset, kDocuments), SiteOf(site, "SITE"));
  EXPECT_EQ(docset.at("Contents/Info.plist"), Plist("demo", "Demo Guide"));
  std::vector<std::string> schema;
  const std::vector<IndexRow> rows = IndexRows(docset.at(kIndex), &schema);
  EXPECT_EQ(schema, kIndexSchema);
  // In the order of the index: by name, type and path, byte by byte.
  const std::vector<IndexRow> expected = {
      {.id = 1, .name = "All entries", .type = "Category", .path = "DEMO001.html#s00000265"},
      {.id = 2, .name = "Appendix", .type = "Section", .path = "DEMO003.html#s00000327"},
      {.id = 3, .name = "Commands", .type = "Category", .path = "DEMO002.html"},
      {.id = 4, .name = "Copy", .type = "Entry", .path = "DEMO002.html#s000002F1"},
      {.id = 5, .name = "Demo Guide", .type = "Guide", .path = "index.html"},
      {.id = 6, .name = "Getting started", .type = "Entry", .path = "DEMO001.html#s00000265"},
      {.id = 7, .name = "Limits", .type = "Entry", .path = "DEMO001.html#s0000029F"},
      {.id = 8, .name = "Overview", .type = "Category", .path = "DEMO001.html"},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(DocsetProblems(docset), Problems{});
}

// Names are code page 437 texts: the index holds them in UTF-8, without the blanks around
// them; a title-less guide's docset is named by its database. An identifier is the name in
// lowercase, with '-' for what is not a letter, digit, '.', '_' or '-'.
TEST(Docset, NamesInUtf8AndIdentifiers) {
  NgBuilder b;
  b.Menu("M", "Men\x81").Item("  Caf\x82  ", Lbl("S"));
  b.Short("S").Entry("\xC9\xCD\xBB box", Lbl("L")).Entry("   ", Lbl("L2"));
  b.Long("L").Parent(Lbl("S")).Line("text");
  b.Long("L2").Parent(Lbl("S")).Line("blank entry");
  const Files placed = {{"My Guide#1.ng", b.Build()}};
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "My Guide#1.ng"}, WithFiles(placed));
  EXPECT_EQ(r.exitCode, 0);
  const Files docset = SiteOf(r, "OUT/My_Guide#1.docset");
  ASSERT_EQ(docset.count(kIndex), 1u);
  EXPECT_EQ(docset.at("Contents/Info.plist"), Plist("my_guide-1", "My_Guide#1"));
  const std::vector<IndexRow> rows = IndexRows(docset.at(kIndex));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (IndexRow{.id = 1, .name = "Caf\xC3\xA9", .type = "Category", .path = "MY_G001.html"}));
  EXPECT_EQ(rows[1], (IndexRow{.id = 2, .name = "My_Guide#1", .type = "Guide", .path = "index.html"}));
  EXPECT_EQ(rows[2],
            (IndexRow{.id = 3, .name = "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 box", .type = "Entry",
                      .path = "MY_G001.html#s" + H8(b.OffsetOf("L"))}));
  EXPECT_EQ(DocsetProblems(docset), Problems{});
}

// The texts of entries.html that are links, as names (HTML escapes undone, blanks around them
// left out) with where they lead.
std::set<std::pair<std::string, std::string>> LinkedEntries(const std::string& entries) {
  std::set<std::pair<std::string, std::string>> links;
  const std::string open = "<li>";
  for (std::size_t li = entries.find(open); li != std::string::npos; li = entries.find(open, li + 1)) {
    const std::size_t end = entries.find("</li>", li);
    const std::string item = entries.substr(li + open.size(), end - li - open.size());
    const std::size_t a = item.find("<a href=\"");
    if (a == std::string::npos) continue;
    const std::size_t hrefEnd = item.find("\">", a);
    const std::string href = item.substr(a + 9, hrefEnd - a - 9);
    std::string text = item.substr(hrefEnd + 2, item.rfind("</a>") - hrefEnd - 2);
    for (const auto& [escape, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
      for (std::size_t p = text.find(escape); p != std::string::npos; p = text.find(escape, p + 1)) {
        text.replace(p, escape.size(), c);
      }
    }
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) continue;
    links.insert({text.substr(from, text.find_last_not_of(' ') + 1 - from), href});
  }
  return links;
}

// Guides of many shapes: every row resolves to a page and a section of Documents, and the
// menu items and entries of the index are exactly the linked lines of entries.html.
TEST(Docset, EveryRowResolvesAndEveryLinkedEntryHasOne) {
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    const Files placed = {{"HELP.NG", MakeShapedGuide(seed).bytes}};
    const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, WithFiles(placed));
    ExpectSane(r);
    ASSERT_EQ(r.exitCode, 0);
    const Files docset = SiteOf(r, "OUT/HELP.docset");
    EXPECT_EQ(DocsetProblems(docset), Problems{});
    std::set<std::pair<std::string, std::string>> indexed;
    for (const IndexRow& row : IndexRows(docset.at(kIndex))) {
      if (row.type == "Category" || row.type == "Entry") indexed.insert({row.name, row.path});
    }
    EXPECT_TRUE(indexed == LinkedEntries(FilesUnder(docset, kDocuments).at("entries.html")));
  }
}

// Several databases: a docset each, named after its file and made unique, each the same as a
// run of its database alone (but for the identifier of a renamed one); a damaged one stops
// only itself; no shelf page.
TEST(Docset, SeveralAtOnce) {
  const std::string demo = DemoGuide().Build();
  NgBuilder badMenu = kTinyGuide.Builder();
  badMenu.MenuCount(2);
  const Files placed = {{"DEMO.NG", demo}, {"b/demo.ng", demo}, {"BAD.NG", badMenu.Build()}};
  const RunResult r =
      RunKivra({"--docset", "--quiet", "OUT", "DEMO.NG", "BAD.NG", "b/demo.ng"}, WithFiles(placed));
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 9);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find("\r\n", at);
    lines.push_back(r.out.substr(at, end + 2 - at));
    at = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"BAD.NG: Bad menu structure.\r\n", "DEMO.NG: Done.\r\n",
                                             "b/demo.ng: Done.\r\n"}));
  const RunResult alone = RunKivra({"--docset", "--quiet", "ALONE", "DEMO.NG"}, WithFiles(placed));
  const Files one = SiteOf(alone, "ALONE/DEMO.docset");
  EXPECT_EQ(SiteOf(r, "OUT/DEMO.docset"), one);
  Files renamed = SiteOf(r, "OUT/demo-2.docset");
  EXPECT_EQ(renamed.at("Contents/Info.plist"), Plist("demo-2", "Demo Guide"));
  renamed.erase("Contents/Info.plist");
  Files oneWithoutPlist = one;
  oneWithoutPlist.erase("Contents/Info.plist");
  EXPECT_EQ(renamed, oneWithoutPlist);
  for (const auto& [name, bytes] : r.files) {
    EXPECT_TRUE(placed.count(name) == 1 || name.rfind("OUT/DEMO.docset/", 0) == 0 ||
                name.rfind("OUT/demo-2.docset/", 0) == 0)
        << name;
  }
}

// A guide of many entries, each leading to the next file: its docset's index is larger than
// any file of its site.
std::string ManyEntries(int files, int perFile) {
  NgBuilder b;
  b.Title("Many");
  b.Menu("M", "Topics").Item("Start", Lbl("S0"));
  for (int f = 0; f < files; ++f) {
    Struc& file = b.Short("S" + std::to_string(f));
    const Target next = f + 1 < files ? Lbl("S" + std::to_string(f + 1)) : NoTarget;
    for (int e = 0; e < perFile; ++e) file.Entry("entry " + std::to_string(f) + " " + std::to_string(e), next);
  }
  return b.Build();
}

// A write of the index that fails stops the docset with the runtime error of the index, and
// leaves no index and no temporary file of it; the pages are there, whole: the
// limit lies above every file of the site (the search's script is the largest), below the
// index of its 200 entries.
TEST(Docset, FullDiskWhileWritingTheIndex) {
  const Files placed = {{"HELP.NG", ManyEntries(40, 5)}};
  const RunResult whole = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, WithFiles(placed));
  ASSERT_EQ(whole.exitCode, 0);
  Files want = SiteOf(whole, "OUT/HELP.docset");
  ASSERT_EQ(want.count(kIndex), 1u);
  ASSERT_GT(want.at(kIndex).size(), 16384u);
  want.erase(kIndex);
  for (const auto& [name, bytes] : want) ASSERT_LT(bytes.size(), 16384u) << name;

  RunSetup o = WithFiles(placed);
  o.fileSizeLimit = 16384;
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at write OUT/HELP.docset/Contents/Resources/docSet.dsidx (File too large).\r\n");
  // No index, and no temporary file of it.
  EXPECT_EQ(SiteOf(r, "OUT/HELP.docset"), want);
}

// An index left by an earlier run goes when the docset is written again, so that an export
// that stops before its index leaves none that leads to pages that may be gone.
TEST(Docset, AnEarlierIndexGoes) {
  NgBuilder badMenu = kTinyGuide.Builder();
  badMenu.MenuCount(2);
  RunSetup o = WithFiles({{"HELP.NG", badMenu.Build()}, {"OUT/HELP.docset/Contents/Resources/docSet.dsidx", "old"}});
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, o);
  EXPECT_EQ(r.exitCode, 9);
  EXPECT_EQ(r.files.count("OUT/HELP.docset/Contents/Resources/docSet.dsidx"), 0u);
}

// SIGINT while the index is written ends the run with 255 and leaves no index, nor a
// temporary file of it; the pages are whole. The shell waits for the console's line that begins the index.
TEST(Docset, InterruptWhileWritingTheIndex) {
  // A thousand files of a hundred entries each, every entry leading to the next file.
  NgBuilder b;
  b.Title("Many");
  b.Menu("M", "Topics").Item("Start", Lbl("S0"));
  constexpr int kFiles = 1000;
  for (int f = 0; f < kFiles; ++f) {
    Struc& file = b.Short("S" + std::to_string(f));
    const Target next = f + 1 < kFiles ? Lbl("S" + std::to_string(f + 1)) : NoTarget;
    for (int e = 0; e < 100; ++e) file.Entry("entry " + std::to_string(f) + " " + std::to_string(e), next);
  }
  const std::string script =
      "\"$0\" --docset OUT HELP.NG 2>err >out & pid=$!; "
      "until grep -q 'Writing docset index' err 2>/dev/null; do :; done; kill -INT $pid; wait $pid";
  RunSetup o = WithFiles({{"HELP.NG", b.Build()}});
  o.binary = "/bin/sh";
  o.timeout = std::chrono::seconds(120);
  const RunResult r = RunKivra({"-c", script, KivraBinary()}, o);
  EXPECT_TRUE(r.Exited());
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.files.at("out"), "");
  EXPECT_EQ(r.files.count("OUT/HELP.docset/Contents/Resources/docSet.dsidx"), 0u);
  const Files documents = SiteOf(r, "OUT/HELP.docset/" + kDocuments);
  std::size_t pages = 0;
  for (const auto& [name, bytes] : documents) {
    pages += name.rfind("HELP", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0;
  }
  EXPECT_EQ(pages, static_cast<std::size_t>(kFiles));
  for (const char* name : {"index.html", "entries.html", "search.html", "kivra.css", "search.js", "search-map.js"}) {
    EXPECT_EQ(documents.count(name), 1u) << name;
  }
  EXPECT_EQ(SiteProblems(documents), Problems{});
  for (const auto& [name, bytes] : documents) {
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
      EXPECT_EQ(bytes.substr(bytes.size() - 8), "</html>\n") << name;
    }
  }
}

}  // namespace
}  // namespace kivra
