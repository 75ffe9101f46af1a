// See-also items as authors write them: an item names the entry whose text equals it; failing
// that, the one entry whose first column (its text without leading blanks, cut at its first run
// of two or more blanks) equals the item without its blanks around it. An item that names no
// entry so leads nowhere, with a warning that names the entries it may have meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// Each entry's text begins with a line that tells it: "text of <name>".
const std::string kLcf = Lines({"!Name:      Guide", "!Menu:      Topics", Spaces(12) + "Edit" + Spaces(37) + "HELP001.NGO",
                                Spaces(12) + "Items" + Spaces(36) + "HELP002.NGO",
                                Spaces(12) + "Many" + Spaces(37) + "HELP003.NGO"});
const std::string kAsc1 = Lines({
    "!Short: Undo         Taking changes back",  // 1
    "text of Undo",
    "!Seealso:HELP003.NGO:\"A1\"  HELP003.NGO:\"A\"  ",  // 3: names a later file
    "!Short: Find  Searching",  // 4
    "text of Find 1",
    "!Short: Find  Finding again",  // 6
    "text of Find 2",
    "!Short:Copy",  // 8
    "text of Copy 1",
    "!Short:Copy",  // 10: named twice, the first wins
    "text of Copy 2",
    "!Short: Cut, paste   Moving text",  // 12
    "text of Cut",
    "!Short: Paste",  // 14: no text of its own
    "!Short:   ",     // 15: blanks alone
    "text of blanks",
    "!Short: Undo all",  // 17: begins with "Undo", its first column is "Undo all"
    "text of Undo all",
});
const std::string kAsc2 = Lines({
    "Items",
    "!Seealso:HELP001.NGO:\" Undo         Taking changes back\"  HELP001.NGO:\"Undo\"  HELP001.NGO:\"  Undo  \"  "
    "HELP001.NGO:\"Find\"  HELP001.NGO:\"Copy\"  HELP001.NGO:\"Cut, paste\"  HELP001.NGO:\"Cut\"  HELP001.NGO:\"Paste\"  "
    "HELP001.NGO:\"  \"  HELP001.NGO:\"   \"  HELP001.NGO:\"Und\"  HELP001.NGO:\"undo\"  HELP001.NGO:\"Undo all\"  ",
});

// Twelve entries that begin with "A".
std::string ManyEntries() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 12; ++i) {
    lines.push_back("!Short:A" + std::to_string(i) + "  entry");
    lines.push_back("text of A" + std::to_string(i));
  }
  return Lines(lines);
}

TEST(SeeAlso, ItemsNameEntriesByTextOrFirstColumn) {
  const Files sources = {{"HELP.LCF", kLcf}, {"HELP001.ASC", kAsc1}, {"HELP002.ASC", kAsc2}, {"HELP003.ASC", ManyEntries()}};
  const RunResult r = BuildRun(sources, "HELP.LCF", "OUT.NG");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string no = "src/HELP002.ASC:2: warning: see-also leads nowhere: no entry of HELP001.ASC has the text ";
  EXPECT_EQ(FaultLinesOf(r.err),
            (std::vector<std::string>{
                "src/HELP001.ASC:10: warning: entry \"Copy\" is named twice; see-also items lead to the first, at line 8",
                no + "\"Find\"; 2 entries begin with \"Find\": lines 4, 6",
                no + "\"Cut\"; \"Cut, paste   Moving text\" begins with it",
                "src/HELP002.ASC:2: warning: see-also \"Paste\" leads nowhere: that entry of HELP001.ASC has no text of its own",
                no + "\"  \"",
                no + "\"Und\"; 2 entries begin with \"Und\": lines 1, 17",
                no + "\"undo\"",
                "src/HELP001.ASC:3: warning: see-also leads nowhere: no entry of HELP003.ASC has the text \"A\"; 12 entries "
                "begin with \"A\": lines 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, \u2026",
                BuildTotals(0, 8, 2)}));

  // Where each item leads: the long text it names, by its first line; "nowhere" for 0.
  std::map<std::int32_t, std::string> textAt = {{0, "nowhere"}};
  std::vector<StrucOfDb> strucs = StrucsOf(r.files.at("OUT.NG"));
  for (const StrucOfDb& s : strucs) {
    if (s.id == 1 && !LinesOfLong(s).empty()) textAt[s.offset] = LinesOfLong(s).front();
  }
  const auto targets = [&](const std::string& first) {
    std::vector<std::string> out;
    for (const StrucOfDb& s : strucs) {
      if (s.id != 1 || LinesOfLong(s).empty() || LinesOfLong(s).front() != first) continue;
      for (const auto& [text, target] : SeeAlsoOfLong(s)) out.push_back(textAt.count(target) ? textAt[target] : "?");
    }
    return out;
  };
  EXPECT_EQ(targets("Items"),
            (std::vector<std::string>{"text of Undo", "text of Undo", "text of Undo", "nowhere", "text of Copy 1",
                                      "text of Cut", "nowhere", "nowhere", "nowhere", "text of blanks", "nowhere", "nowhere",
                                      "text of Undo all"}));
  EXPECT_EQ(targets("text of Undo"), (std::vector<std::string>{"text of A1", "nowhere"}));
}

// The sample's items name their entries as an author writes them: its sources build every
// link again, and its rebuilt site has the original's see-also links, each to the same
// section, but for the one to "Old commands", which no source file holds and which leads
// nowhere on purpose.
#ifdef KIVRA_SAMPLE
// The see-also links of a site's file pages, in order: each as its text and where it leads (the
// page and the heading of the section, the index of the section on its page).
std::vector<std::string> SeeAlsoLinks(const Files& site) {
  std::vector<std::string> links;
  for (const auto& [name, page] : site) {
    if (name.rfind(".html") != name.size() - 5) continue;
    for (std::size_t p = page.find("<p class=\"seealso\">"); p != std::string::npos;
         p = page.find("<p class=\"seealso\">", p + 1)) {
      const std::size_t end = page.find("</p>", p);
      for (std::size_t a = page.find("<a href=\"", p); a < end; a = page.find("<a href=\"", a + 1)) {
        const std::size_t hrefEnd = page.find('"', a + 9);
        const std::string href = page.substr(a + 9, hrefEnd - a - 9);
        const std::string text = page.substr(hrefEnd + 2, page.find("</a>", hrefEnd) - hrefEnd - 2);
        const std::size_t hash = href.find('#');
        const std::string target = hash == 0 ? name : href.substr(0, hash);
        const std::string id = href.substr(hash + 1);
        const std::string& to = site.at(target);
        const std::size_t section = to.find("<section id=\"" + id + "\">");
        std::size_t index = 0;
        for (std::size_t s = to.find("<section id="); s < section; s = to.find("<section id=", s + 1)) ++index;
        const std::size_t h2 = to.find("<h2>", section);
        const std::string heading =
            section == std::string::npos ? "(none)" : to.substr(h2 + 4, to.find("</h2>", h2) - h2 - 4);
        links.push_back(name + ": " + text + " -> " + target + " section " + std::to_string(index) + " " + heading);
      }
      for (std::size_t g = page.find("<span class=\"nowhere\"", p); g < end; g = page.find("<span class=\"nowhere\"", g + 1)) {
        links.push_back(name + ": " + page.substr(page.find('>', g) + 1, page.find("</span>", g) - page.find('>', g) - 1) +
                        " leads nowhere");
      }
    }
  }
  return links;
}

Files SiteOfDatabase(const std::string& db) {
  RunSetup o;
  o.files["SAMPLE.NG"] = db;
  const RunResult r = RunKivra({"--html", "--quiet", "site", "SAMPLE.NG"}, o);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  return SiteOf(r, "site");
}

TEST(SeeAlso, TheSampleKeepsItsLinks) {
  const RoundTrip t = RunRoundTrip(ReadFileBytes(KIVRA_SAMPLE), "SAMPLE.NG");
  ASSERT_EQ(t.build.exitCode, 0) << t.build.err;
  // No see-also item of the sample's sources leads nowhere but the one to "Old commands".
  std::vector<std::string> nowhere;
  for (const std::string& w : BuildWarningsOf(t.build.err)) {
    if (w.find("see-also") != std::string::npos) nowhere.push_back(w);
  }
  EXPECT_EQ(nowhere, std::vector<std::string>{"src/SAMP001.ASC:10: warning: see-also \"Old commands\" leads nowhere: "
                                              "SAMP999.NGO names no source file"});
  std::vector<std::string> original = SeeAlsoLinks(SiteOfDatabase(ReadFileBytes(KIVRA_SAMPLE)));
  const std::vector<std::string> rebuilt = SeeAlsoLinks(SiteOfDatabase(t.built));
  // The original leads to "Old commands" on the page of the texts in no source file, and from
  // there on to "Find"; no source file holds that text, so the rebuilt site has neither.
  const std::vector<std::string> unfiled = {"SAMP001.html: Old commands -> unfiled.html section 0 Old commands",
                                            "unfiled.html: Find -> SAMP003.html section 0  Find         Searching for text"};
  for (const std::string& link : unfiled) {
    const auto at = std::find(original.begin(), original.end(), link);
    ASSERT_NE(at, original.end()) << link;
    original.erase(at);
  }
  original.push_back("SAMP001.html: Old commands leads nowhere");
  std::sort(original.begin(), original.end());
  std::vector<std::string> sorted = rebuilt;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, original);
  // Eleven links of the thirteen items, and the one that leads nowhere.
  EXPECT_EQ(rebuilt.size(), 12u);
}
#endif

}  // namespace
}  // namespace kivra
