// The docset: NAME.docset/meta.json, NAME.docset/Contents/Info.plist,
// Contents/Resources/Documents (the guide's site, as the export writes it) and
// Contents/Resources/docSet.dsidx, its search index, read back with SQLite's library; NAME
// from the guide's title and its database's file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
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

std::string Meta(const std::string& name, const std::string& title) {
  return "{\"name\": \"" + name + "\", \"title\": \"" + title + "\"}\n";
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
  const Files docset = SiteOf(r, "OUT/Demo_Guide-DEMO.docset");
  std::set<std::string> names;
  for (const auto& [name, bytes] : docset) names.insert(name);
  const RunResult site = RunKivra({"--html", "--quiet", "SITE", "DEMO.NG"}, WithFiles(placed));
  std::set<std::string> want = {"meta.json", "Contents/Info.plist", kIndex};
  for (const auto& [name, bytes] : SiteOf(site, "SITE")) want.insert(kDocuments + "/" + name);
  EXPECT_EQ(names, want);
  EXPECT_EQ(FilesUnder(docset, kDocuments), SiteOf(site, "SITE"));
  EXPECT_EQ(docset.at("Contents/Info.plist"), Plist("demo_guide-demo", "Demo Guide (DEMO)"));
  EXPECT_EQ(docset.at("meta.json"), Meta("Demo_Guide-DEMO", "Demo Guide (DEMO)"));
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
// them; a title-less guide's docset is named by its database, and so is its row.
TEST(Docset, NamesInUtf8) {
  NgBuilder b;
  b.Menu("M", "Men\x81").Item("  Caf\x82  ", Lbl("S"));
  b.Short("S").Entry("\xC9\xCD\xBB box", Lbl("L")).Entry("   ", Lbl("L2"));
  b.Long("L").Parent(Lbl("S")).Line("text");
  b.Long("L2").Parent(Lbl("S")).Line("blank entry");
  const Files placed = {{"My Guide#1.ng", b.Build()}};
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "My Guide#1.ng"}, WithFiles(placed));
  EXPECT_EQ(r.exitCode, 0);
  const Files docset = SiteOf(r, "OUT/My_Guide_1.docset");
  ASSERT_EQ(docset.count(kIndex), 1u);
  EXPECT_EQ(docset.at("Contents/Info.plist"), Plist("my_guide_1", "My Guide#1"));
  const std::vector<IndexRow> rows = IndexRows(docset.at(kIndex));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (IndexRow{.id = 1, .name = "Caf\xC3\xA9", .type = "Category", .path = "MY_G001.html"}));
  EXPECT_EQ(rows[1], (IndexRow{.id = 2, .name = "My Guide#1", .type = "Guide", .path = "index.html"}));
  EXPECT_EQ(rows[2],
            (IndexRow{.id = 3, .name = "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 box", .type = "Entry",
                      .path = "MY_G001.html#s" + H8(b.OffsetOf("L"))}));
  EXPECT_EQ(DocsetProblems(docset), Problems{});
}

// A row is named as a reader types its text: the column padding of an entry (a run of blanks),
// blanks and a no-break space (byte FF, which only ends a text) at either end make no more than
// one blank between words, so that a query of the words finds it; two entries that differ only
// so and lead to one place give one row, and an entry of blanks alone none. The pages show the
// texts as they stand.
TEST(Docset, RowNamesAsReadersTypeThem) {
  NgBuilder b;
  b.Title("  Rows \xFF");
  b.Menu("M", "Topics").Item("  Two" + Blanks(3) + "words\xFF", Lbl("S"));
  b.Short("S")
      .Entry(" Undo" + Blanks(9) + "Taking changes back", Lbl("L1"))
      .Entry("Undo  Taking changes back ", Lbl("L1"))
      .Entry("Trailing" + Blanks(20) + "\xFF", Lbl("L2"))
      .Entry("\xFF", Lbl("L2"))
      .Entry(Blanks(12), Lbl("L2"));
  b.Long("L1").Parent(Lbl("S")).Line("Undo");
  b.Long("L2").Parent(Lbl("S")).Line("Trailing");
  const Files placed = {{"HELP.NG", b.Build()}};
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, WithFiles(placed));
  ExpectSane(r);
  ASSERT_EQ(r.exitCode, 0);
  const Files docset = SiteOf(r, "OUT/Rows-HELP.docset");
  ASSERT_EQ(docset.count(kIndex), 1u);
  const std::string page = "HELP001.html";
  const std::vector<IndexRow> expected = {
      {.id = 1, .name = "Rows", .type = "Guide", .path = "index.html"},
      {.id = 2, .name = "Trailing", .type = "Entry", .path = page + "#s" + H8(b.OffsetOf("L2"))},
      {.id = 3, .name = "Two words", .type = "Category", .path = page},
      {.id = 4, .name = "Undo Taking changes back", .type = "Entry", .path = page + "#s" + H8(b.OffsetOf("L1"))},
  };
  EXPECT_EQ(IndexRows(docset.at(kIndex)), expected);
  EXPECT_EQ(DocsetProblems(docset), Problems{});
  const std::string& shown = docset.at(kDocuments + "/" + page);
  for (const std::string& text : {"Undo" + Spaces(9) + "Taking changes back", std::string("Undo  Taking changes back "),
                                  "Trailing" + Spaces(20) + "\xC2\xA0"}) {
    EXPECT_NE(shown.find(">" + text + "</a>"), std::string::npos) << text;
  }
  EXPECT_EQ(docset.at("meta.json"), Meta("Rows-HELP", "Rows (HELP)"));
}

// The guide of the naming cases: the tiny guide's menu, entry and text, with the title given
// (none: the header's title field empty) and no credit line.
std::string NamedGuide(const std::optional<std::string>& title) {
  NgBuilder b;
  if (title) b.Title(*title);
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("Hello", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("Hello world");
  return b.Build();
}

// A docset's bundle name (NAME of OUT/NAME.docset, and of meta.json), identifier (Info.plist's
// CFBundleIdentifier and DocSetPlatformFamily) and shown name (CFBundleName, meta.json's title,
// the guide's row when it has no title) from its guide's title and its database's file name:
// names fit for any file system, a plist and a browser's web address, whatever the title and
// the file name hold.
TEST(Docset, NamedByTitleAndFile) {
  struct Case {
    const char* what;
    std::string file;
    std::optional<std::string> title;  // none: the guide has no title
    std::string bundle;
    std::string id;
    std::string plistName;  // CFBundleName as Info.plist holds it
    std::string metaTitle;  // the title as meta.json holds it
  };
  const std::string longFile(100, 'x');
  const std::vector<Case> cases = {
      {.what = "a title and a file", .file = "SAMPLE.NG", .title = "Sample Guide", .bundle = "Sample_Guide-SAMPLE",
       .id = "sample_guide-sample", .plistName = "Sample Guide (SAMPLE)", .metaTitle = "Sample Guide (SAMPLE)"},
      {.what = "its edited copy", .file = "EDITED.NG", .title = "Sample Guide", .bundle = "Sample_Guide-EDITED",
       .id = "sample_guide-edited", .plistName = "Sample Guide (EDITED)", .metaTitle = "Sample Guide (EDITED)"},
      {.what = "no title", .file = "help.ng", .title = std::nullopt, .bundle = "help", .id = "help",
       .plistName = "help", .metaTitle = "help"},
      {.what = "a title of blanks and a no-break space", .file = "help.ng", .title = "   \xFF", .bundle = "help",
       .id = "help", .plistName = "help", .metaTitle = "help"},
      {.what = "blanks in runs and at the ends of the title", .file = "HELP.NG", .title = "  Padded   Title\xFF",
       .bundle = "Padded_Title-HELP", .id = "padded_title-help", .plistName = "Padded Title (HELP)",
       .metaTitle = "Padded Title (HELP)"},
      {.what = "a path in the title", .file = "HELP.NG", .title = "../../etc/passwd", .bundle = "etc_passwd-HELP",
       .id = "etc_passwd-help", .plistName = "../../etc/passwd (HELP)", .metaTitle = "../../etc/passwd (HELP)"},
      {.what = "a title of signs alone", .file = "HELP.NG", .title = "/..", .bundle = "HELP", .id = "help",
       .plistName = "/.. (HELP)", .metaTitle = "/.. (HELP)"},
      {.what = "XML and JSON specials in the title", .file = "HELP.NG", .title = "<a href=\"x\">&amp;'\\",
       .bundle = "a_href_x_amp-HELP", .id = "a_href_x_amp-help",
       .plistName = "&lt;a href=&quot;x&quot;&gt;&amp;amp;'\\ (HELP)", .metaTitle = "<a href=\\\"x\\\">&amp;'\\\\ (HELP)"},
      {.what = "control bytes in the title, shown as their glyphs", .file = "HELP.NG",
       .title = "Tab\tEsc\x1B" "Bell\x07Line\nend", .bundle = "Tab_Esc_Bell_Line_end-HELP",
       .id = "tab_esc_bell_line_end-help",
       .plistName = "Tab\xE2\x97\x8B" "Esc\xE2\x86\x90" "Bell\xE2\x80\xA2" "Line\xE2\x97\x99" "end (HELP)",
       .metaTitle = "Tab\xE2\x97\x8B" "Esc\xE2\x86\x90" "Bell\xE2\x80\xA2" "Line\xE2\x97\x99" "end (HELP)"},
      {.what = "letters with accents and ligatures as their base letters", .file = "HELP.NG",
       .title = "Caf\x82 \x9A" "ber Stra\xE1" "e \x92gir", .bundle = "Cafe_Uber_Strasse_AEgir-HELP",
       .id = "cafe_uber_strasse_aegir-help",
       .plistName = "Caf\xC3\xA9 \xC3\x9C" "ber Stra\xC3\x9F" "e \xC3\x86gir (HELP)",
       .metaTitle = "Caf\xC3\xA9 \xC3\x9C" "ber Stra\xC3\x9F" "e \xC3\x86gir (HELP)"},
      {.what = "Greek letters", .file = "HELP.NG", .title = "\xE0\xE2\xE3 Guide", .bundle = "Guide-HELP",
       .id = "guide-help", .plistName = "\xCE\xB1\xCE\x93\xCF\x80 Guide (HELP)",
       .metaTitle = "\xCE\xB1\xCE\x93\xCF\x80 Guide (HELP)"},
      {.what = "a title that fills its field, longer than a part of a name", .file = "HELP.NG",
       .title = std::string(40, '\xE1'), .bundle = std::string(60, 's') + "-HELP",
       .id = std::string(60, 's') + "-help", .plistName = [] {
         std::string t;
         for (int i = 0; i < 40; ++i) t += "\xC3\x9F";
         return t + " (HELP)";
       }(),
       .metaTitle = [] {
         std::string t;
         for (int i = 0; i < 40; ++i) t += "\xC3\x9F";
         return t + " (HELP)";
       }()},
      {.what = "a long file name", .file = longFile + ".ng", .title = std::nullopt, .bundle = std::string(60, 'x'),
       .id = std::string(60, 'x'), .plistName = longFile, .metaTitle = longFile},
      {.what = "a DOS device name", .file = "NUL.ng", .title = std::nullopt, .bundle = "NUL_", .id = "nul_",
       .plistName = "NUL", .metaTitle = "NUL"},
      {.what = "another DOS device name", .file = "com1.NG", .title = std::nullopt, .bundle = "com1_", .id = "com1_",
       .plistName = "com1", .metaTitle = "com1"},
      {.what = "a file name of other letters", .file = "\xE6\x97\xA5\xE6\x9C\xAC.ng", .title = std::nullopt,
       .bundle = "guide", .id = "guide", .plistName = "\xE6\x97\xA5\xE6\x9C\xAC",
       .metaTitle = "\xE6\x97\xA5\xE6\x9C\xAC"},
      {.what = "a control byte and invalid UTF-8 in the file name", .file = "a\nb\xE9.ng", .title = "T",
       .bundle = "T-a_b", .id = "t-a_b", .plistName = "T (a\xEF\xBF\xBD" "b\xEF\xBF\xBD)",
       .metaTitle = "T (a\xEF\xBF\xBD" "b\xEF\xBF\xBD)"},
      {.what = "a decomposed accent in the file name", .file = "Cafe\xCC\x81.ng", .title = std::nullopt,
       .bundle = "Cafe", .id = "cafe", .plistName = "Cafe\xCC\x81", .metaTitle = "Cafe\xCC\x81"},
      {.what = "a hidden file", .file = ".hidden.ng", .title = std::nullopt, .bundle = "hidden", .id = "hidden",
       .plistName = ".hidden", .metaTitle = ".hidden"},
      {.what = "a file name that looks like an option", .file = "--rf.ng", .title = "-x-", .bundle = "x-rf",
       .id = "x-rf", .plistName = "-x- (--rf)", .metaTitle = "-x- (--rf)"},
      {.what = "the file name's own signs", .file = "My Guide#1.ng", .title = std::nullopt, .bundle = "My_Guide_1",
       .id = "my_guide_1", .plistName = "My Guide#1", .metaTitle = "My Guide#1"},
      {.what = "XML specials in the file name", .file = "a&b<c>.ng", .title = std::nullopt, .bundle = "a_b_c",
       .id = "a_b_c", .plistName = "a&amp;b&lt;c&gt;", .metaTitle = "a&b<c>"},
      {.what = "a second extension, in a folder", .file = "dir/v1.2.ng", .title = "V", .bundle = "V-v1_2",
       .id = "v-v1_2", .plistName = "V (v1.2)", .metaTitle = "V (v1.2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r =
        RunKivra({"--docset", "--quiet", "--", "OUT", c.file}, WithFiles({{c.file, NamedGuide(c.title)}}));
    ExpectSane(r);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(DocsetsIn(r.files, "OUT"), std::vector<std::string>{c.bundle + ".docset"});
    const Files docset = SiteOf(r, "OUT/" + c.bundle + ".docset");
    ASSERT_EQ(docset.count("Contents/Info.plist"), 1u);
    EXPECT_EQ(docset.at("Contents/Info.plist"), Plist(c.id, c.plistName));
    EXPECT_EQ(docset.at("meta.json"), Meta(c.bundle, c.metaTitle));
    EXPECT_EQ(DocsetProblems(docset), Problems{});
  }
}

// Several databases in one run: each docset's name is unique in OUTDIR without regard to case,
// the later of two that would share one taking "-2", "-3", ... after its file name (in the
// order given, so a run of the same databases names them the same), in its shown name too.
TEST(Docset, SeveralNamedApart) {
  struct Guide {
    std::string file;
    std::string title;
  };
  struct Case {
    const char* what;
    std::vector<Guide> guides;         // in the order of the command line
    std::vector<std::string> bundles;  // in that order
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {.what = "one title, two files", .guides = {{"SAMPLE.NG", "Sample Guide"}, {"EDITED.NG", "Sample Guide"}},
       .bundles = {"Sample_Guide-SAMPLE", "Sample_Guide-EDITED"},
       .shown = {"Sample Guide (SAMPLE)", "Sample Guide (EDITED)"}},
      {.what = "one title and file name in three folders",
       .guides = {{"a/SAMPLE.NG", "Sample Guide"}, {"b/SAMPLE.NG", "Sample Guide"}, {"c/SAMPLE.ng", "Sample Guide"}},
       .bundles = {"Sample_Guide-SAMPLE", "Sample_Guide-SAMPLE-2", "Sample_Guide-SAMPLE-3"},
       .shown = {"Sample Guide (SAMPLE)", "Sample Guide (SAMPLE-2)", "Sample Guide (SAMPLE-3)"}},
      {.what = "names apart only in case", .guides = {{"a/sample.ng", "Sample Guide"}, {"b/SAMPLE.NG", "Sample guide"}},
       .bundles = {"Sample_Guide-sample", "Sample_guide-SAMPLE-2"},
       .shown = {"Sample Guide (sample)", "Sample guide (SAMPLE-2)"}},
      {.what = "titles apart only in signs", .guides = {{"a/H.NG", "A/B"}, {"b/H.NG", "A:B"}, {"c/H.NG", "A B"}},
       .bundles = {"A_B-H", "A_B-H-2", "A_B-H-3"}, .shown = {"A/B (H)", "A:B (H-2)", "A B (H-3)"}},
      {.what = "a name that a suffix would give", .guides = {{"A-2.NG", "T"}, {"x/A.NG", "T"}, {"y/A.NG", "T"}},
       .bundles = {"T-A-2", "T-A", "T-A-3"}, .shown = {"T (A-2)", "T (A)", "T (A-3)"}},
      {.what = "the same database twice", .guides = {{"SAMPLE.NG", "Sample Guide"}, {"SAMPLE.NG", "Sample Guide"}},
       .bundles = {"Sample_Guide-SAMPLE", "Sample_Guide-SAMPLE-2"},
       .shown = {"Sample Guide (SAMPLE)", "Sample Guide (SAMPLE-2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files placed;
    std::vector<std::string> args = {"--docset", "--quiet", "OUT"};
    for (const Guide& g : c.guides) {
      placed[g.file] = NamedGuide(g.title);
      args.push_back(g.file);
    }
    const RunResult r = RunKivra(args, WithFiles(placed));
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> want;
    for (const std::string& bundle : c.bundles) want.push_back(bundle + ".docset");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(DocsetsIn(r.files, "OUT"), want);
    for (std::size_t k = 0; k < c.bundles.size(); ++k) {
      const Files docset = SiteOf(r, "OUT/" + c.bundles[k] + ".docset");
      ASSERT_EQ(docset.count("meta.json"), 1u) << c.bundles[k];
      EXPECT_EQ(docset.at("meta.json"), Meta(c.bundles[k], c.shown[k]));
      EXPECT_EQ(DocsetProblems(docset), Problems{}) << c.bundles[k];
    }
  }
}

// An untitled guide is named by its database, whose name may hold what XML gives a meaning
// to: Info.plist escapes it, and the bundle name and identifier hold none of it.
TEST(Docset, UntitledNameWithXmlSpecials) {
  const Files placed = {{"R&D's.ng", kBareTinyGuide.Bytes()}};
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "R&D's.ng"}, WithFiles(placed));
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 0);
  const Files docset = SiteOf(r, "OUT/R_D_s.docset");
  ASSERT_EQ(docset.count("Contents/Info.plist"), 1u);
  EXPECT_EQ(docset.at("Contents/Info.plist"), Plist("r_d_s", "R&amp;D's"));
  EXPECT_EQ(DocsetProblems(docset), Problems{});
}

// The texts of entries.html that are links, as names (HTML escapes undone, each run of blanks
// and no-break spaces one blank, none at either end) with where they lead.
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
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool nbsp = text.compare(i, 2, "\xC2\xA0") == 0;
      if (text[i] != ' ' && !nbsp) {
        name += text[i];
        continue;
      }
      if (!name.empty() && name.back() != ' ') name += ' ';
      i += nbsp ? 1 : 0;
    }
    if (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) links.insert({name, href});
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
    const Files docset = SiteOf(r, OnlyDocset(r.files, "OUT"));
    EXPECT_EQ(DocsetProblems(docset), Problems{});
    std::set<std::pair<std::string, std::string>> indexed;
    for (const IndexRow& row : IndexRows(docset.at(kIndex))) {
      if (row.type == "Category" || row.type == "Entry") indexed.insert({row.name, row.path});
    }
    EXPECT_TRUE(indexed == LinkedEntries(FilesUnder(docset, kDocuments).at("entries.html")));
  }
}

// Several databases: a docset each, named after its title and file and made unique, each the
// same as a run of its database alone (but for the names of a renamed one); a damaged one
// stops only itself and leaves nothing; no shelf page.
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
  const Files one = SiteOf(alone, "ALONE/Demo_Guide-DEMO.docset");
  EXPECT_EQ(SiteOf(r, "OUT/Demo_Guide-DEMO.docset"), one);
  Files renamed = SiteOf(r, "OUT/Demo_Guide-demo-2.docset");
  EXPECT_EQ(renamed.at("Contents/Info.plist"), Plist("demo_guide-demo-2", "Demo Guide (demo-2)"));
  EXPECT_EQ(renamed.at("meta.json"), Meta("Demo_Guide-demo-2", "Demo Guide (demo-2)"));
  Files oneUnnamed = one;
  for (const char* named : {"Contents/Info.plist", "meta.json"}) {
    renamed.erase(named);
    oneUnnamed.erase(named);
  }
  EXPECT_EQ(renamed, oneUnnamed);
  EXPECT_EQ(DocsetsIn(r.files, "OUT"), (std::vector<std::string>{"Demo_Guide-DEMO.docset", "Demo_Guide-demo-2.docset"}));
  for (const auto& [name, bytes] : r.files) {
    EXPECT_TRUE(placed.count(name) == 1 || name.rfind("OUT/Demo_Guide-DEMO.docset/", 0) == 0 ||
                name.rfind("OUT/Demo_Guide-demo-2.docset/", 0) == 0)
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
// index of its 300 entries.
TEST(Docset, FullDiskWhileWritingTheIndex) {
  const Files placed = {{"HELP.NG", ManyEntries(60, 5)}};
  const RunResult whole = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, WithFiles(placed));
  ASSERT_EQ(whole.exitCode, 0);
  Files want = SiteOf(whole, "OUT/Many-HELP.docset");
  ASSERT_EQ(want.count(kIndex), 1u);
  ASSERT_GT(want.at(kIndex).size(), 24576u);
  want.erase(kIndex);
  for (const auto& [name, bytes] : want) ASSERT_LT(bytes.size(), 24576u) << name;

  RunSetup o = WithFiles(placed);
  o.fileSizeLimit = 24576;
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.out,
            "Runtime error 101 at write OUT/Many-HELP.docset/Contents/Resources/docSet.dsidx (File too large).\r\n");
  // No index, and no temporary file of it.
  EXPECT_EQ(SiteOf(r, "OUT/Many-HELP.docset"), want);
}

// An index left by an earlier run goes when the docset is written again, before its pages, so
// that a run that stops in its pages (here at a page too large for the disk) leaves none that
// leads to pages that may be gone. A database whose passes stop (a damaged menu) writes nothing:
// the earlier docset stays as it was, its index with its pages.
TEST(Docset, AnEarlierIndexGoes) {
  const std::string docset = "OUT/Many-HELP.docset";
  const std::string index = docset + "/Contents/Resources/docSet.dsidx";
  const std::string page = docset + "/" + kDocuments + "/HELP001.html";
  RunSetup o = WithFiles({{"HELP.NG", ManyEntries(1, 2000)}, {index, "old"}, {page, "old page"}});
  o.fileSizeLimit = 16384;
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.files.count(index), 0u);
  EXPECT_EQ(Temporaries(r.files), std::vector<std::string>{});

  NgBuilder badMenu = kTinyGuide.Builder();
  badMenu.MenuCount(2);
  const std::string earlier = "OUT/Tiny_Guide-HELP.docset";
  const Files placed = {{"HELP.NG", badMenu.Build()},
                        {earlier + "/Contents/Resources/docSet.dsidx", "old"},
                        {earlier + "/" + kDocuments + "/HELP001.html", "old page"}};
  const RunResult stopped = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, WithFiles(placed));
  EXPECT_EQ(stopped.exitCode, 9);
  EXPECT_EQ(stopped.files, placed);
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
  EXPECT_EQ(r.files.count("OUT/Many-HELP.docset/Contents/Resources/docSet.dsidx"), 0u);
  EXPECT_EQ(Temporaries(r.files), std::vector<std::string>{});
  const Files documents = SiteOf(r, "OUT/Many-HELP.docset/" + kDocuments);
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
