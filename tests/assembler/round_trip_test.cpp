// A database built from the sources that a full run wrote disassembles to those sources again:
// for every guide of the generators, the full run of the built database writes the same source
// files, link control file and make file, and the same report apart from the offsets it shows,
// but for what the sources can't carry:
//   - a see-also item leads to the entry its text names: the entry whose text equals it, else
//     the one whose first column (its text without leading blanks, cut at its first run of two
//     or more blanks) equals the item without its blanks around it; one that names none leads
//     nowhere, with a warning, and now names 999 (the test reads the sources to know which);
//   - a first menu item that named 999 now names the first source file, where the index starts;
//   - a structure that no source file holds (a long text outside every file) is gone, and one
//     that a source file holds twice (a long text two entries show) is there twice: the report's
//     warnings and its counts of structures are those of the sources;
//   - a file of no lines is a long text, not a short structure without entries (the file table's
//     ID);
//   - a menu item's text ends where the blanks before its object file begin, so a title made of
//     it loses the blanks it ended with.
// Where every see-also item names its entry so (the sample, the demo guide), the sources come
// back byte for byte. The UTF-8 form of the sources (as --sources writes them) builds the same
// database, byte for byte, and --sources of the built database writes the UTF-8 form of its
// full run's sources; the sources of the built database build it again (but where a guide has
// 999 files or more: then 999 names the 999th file too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// The short and long structures that sources hold: a file of "!Short:" lines is a short
// structure, and each of its entries with lines or a see-also line a long one; any other file
// is one long structure.
struct Counts {
  std::size_t shorts = 0;
  std::size_t longs = 0;
};

bool HasEntries(const std::string& source) {
  for (const std::string& line : SplitLines(source, CrLf)) {
    if (StartsWith(line, "!Short:")) return true;
  }
  return false;
}

Counts CountsOf(const Files& sources) {
  Counts c;
  for (const auto& [name, bytes] : sources) {
    if (name.find(".ASC") == std::string::npos) continue;
    if (!HasEntries(bytes)) {
      ++c.longs;
      continue;
    }
    ++c.shorts;
    bool text = false;
    for (const std::string& line : SplitLines(bytes, CrLf)) {
      if (StartsWith(line, "!Short:")) {
        text = false;
      } else if (!text && !StartsWith(line, "!File:")) {
        text = true;
        ++c.longs;
      }
    }
  }
  return c;
}

std::string SourceNumber(const std::string& name) { return name.substr(4, name.size() - 8); }

// The report's "Unresolved S/A" lines that the source files imply: one per item that names 999.
std::vector<std::string> UnresolvedOf(const Files& sources, const std::string& base) {
  std::vector<std::string> lines;
  for (const auto& [name, bytes] : sources) {
    if (name.find(".ASC") == std::string::npos) continue;
    for (const std::string& line : SplitLines(bytes, CrLf)) {
      if (!StartsWith(line, "!Seealso:")) continue;
      for (const SeeAlsoItemText& item : SplitSeeAlso(line)) {
        if (item.prefix == base + "999.NGO:") lines.push_back("Unresolved S/A (file: " + SourceNumber(name) + ")");
      }
    }
  }
  return lines;
}

std::string RTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The warnings of the build that a see-also item leads nowhere, by "FILE:LINE".
std::map<std::string, std::size_t> NowhereWarnings(const std::vector<std::string>& warnings) {
  std::map<std::string, std::size_t> at;
  for (const std::string& w : warnings) {
    if (w.find("see-also") == std::string::npos || w.find("leads nowhere") == std::string::npos) continue;
    const std::size_t colon = w.find(": warning: ");
    std::string place = w.substr(0, colon);
    if (StartsWith(place, "src/")) place = place.substr(4);
    ++at[place];
  }
  return at;
}

// The files whose faults of a kind were more than the build showed.
std::set<std::string> CappedFiles(const std::string& err) {
  std::set<std::string> files;
  for (const std::string& line : FaultLinesOf(err)) {
    if (line.find(": warning: \u2026 and ") == std::string::npos) continue;
    std::string file = line.substr(0, line.find(':'));
    if (StartsWith(file, "src/")) file = file.substr(4);
    files.insert(file);
  }
  return files;
}

// The entries of a source file as a full run writes them: their texts, and whether each has a
// text of its own (lines or a see-also line under it, not a "!File:" line). A file without
// entries is one long text, which any item names.
struct EntryOfSource {
  std::string text;
  bool hasText = false;
};
struct ShapeOfSource {
  bool isShort = false;
  std::vector<EntryOfSource> entries;
};

ShapeOfSource ShapeOf(const std::string& source) {
  ShapeOfSource shape;
  bool leadsAway = false;
  for (const std::string& line : SplitLines(source, CrLf)) {
    if (StartsWith(line, "!Short:")) {
      shape.isShort = true;
      shape.entries.push_back({line.substr(7), false});
      leadsAway = false;
    } else if (StartsWith(line, "!File:")) {
      leadsAway = true;
    } else if (!shape.entries.empty() && !leadsAway) {
      shape.entries.back().hasText = true;
    }
  }
  return shape;
}

std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') + 1 - a);
}

// The text of an entry without its leading blanks, cut at its first run of two or more blanks.
std::string FirstColumnOf(const std::string& text) {
  const std::size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return text.substr(a, text.find("  ", a) == std::string::npos ? std::string::npos : text.find("  ", a) - a);
}

// Whether the see-also item names an entry of the file with a text of its own, by the rule the
// build reads items with.
bool ItemLeadsSomewhere(const ShapeOfSource& file, const std::string& item) {
  if (!file.isShort) return true;
  std::set<std::string> seen;
  const EntryOfSource* byColumn = nullptr;
  std::size_t columns = 0;
  const std::string trimmed = Trimmed(item);
  for (const EntryOfSource& e : file.entries) {
    if (!seen.insert(e.text).second) continue;  // the first of a text is the entry of that text
    if (e.text == item) return e.hasText;
    if (!trimmed.empty() && FirstColumnOf(e.text) == trimmed) {
      byColumn = &e;
      ++columns;
    }
  }
  return columns == 1 && byColumn->hasText;
}

// The second run's sources against the first's: the same, but that the see-also items that name
// no entry with a text now name 999 (with a warning for each, where the build showed every
// one), and a first menu item that named 999 names 001. Where there are 999 files or more, 999
// names the 999th too: an item that names 999 was warned of or leads into that file.
void ExpectSourcesAlike(const Files& first, const Files& second, const std::string& base, const std::string& err,
                        bool file999) {
  std::vector<std::string> names;
  std::vector<std::string> secondNames;
  for (const auto& [name, bytes] : first) names.push_back(name);
  for (const auto& [name, bytes] : second) secondNames.push_back(name);
  ASSERT_EQ(names, secondNames);
  std::map<std::string, ShapeOfSource> shapes;
  for (const auto& [name, bytes] : first) shapes[name] = ShapeOf(bytes);
  const std::map<std::string, std::size_t> nowhere = NowhereWarnings(BuildWarningsOf(err));
  const std::set<std::string> capped = CappedFiles(err);
  std::size_t warned = 0;
  for (const auto& [name, bytes] : first) {
    const std::vector<std::string> a = SplitLines(bytes, CrLf);
    const std::vector<std::string> b = SplitLines(second.at(name), CrLf);
    ASSERT_EQ(a.size(), b.size()) << name;
    bool firstItem = name == base + ".LCF";
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string place = name + ":" + std::to_string(i + 1);
      if (firstItem && StartsWith(a[i], Spaces(12))) {
        // The first item of the first menu.
        firstItem = false;
        if (a[i] != b[i]) {
          EXPECT_EQ(a[i].substr(0, a[i].size() - 11) + base + "999.NGO", a[i]) << place;
          EXPECT_EQ(a[i].substr(0, a[i].size() - 11) + base + "001.NGO", b[i]) << place;
        }
        continue;
      }
      if (!StartsWith(a[i], "!Seealso:")) {
        EXPECT_EQ(a[i], b[i]) << place;
        continue;
      }
      const std::vector<SeeAlsoItemText> x = SplitSeeAlso(a[i]);
      const std::vector<SeeAlsoItemText> y = SplitSeeAlso(b[i]);
      ASSERT_EQ(x.size(), y.size()) << place << "\n" << a[i] << "\n" << b[i];
      std::size_t named999 = 0;
      std::size_t changed = 0;
      for (std::size_t k = 0; k < x.size(); ++k) {
        EXPECT_EQ(x[k].text, y[k].text) << place;
        const std::string none = base + "999.NGO:";
        if (y[k].prefix == none) {
          ++named999;
          if (x[k].prefix != y[k].prefix) ++changed;
        }
        if (file999) {
          if (y[k].prefix != none) {
            EXPECT_EQ(x[k].prefix, y[k].prefix) << place;
          }
          continue;
        }
        // The file the item names: its own, or the one of its prefix.
        const std::string named = x[k].prefix.empty() ? name : x[k].prefix.substr(0, x[k].prefix.size() - 5) + ".ASC";
        const auto shape = shapes.find(named);
        const bool leads = x[k].prefix != none && shape != shapes.end() && ItemLeadsSomewhere(shape->second, x[k].text);
        EXPECT_EQ(y[k].prefix, leads ? x[k].prefix : none) << place << " item " << k << "\n" << a[i] << "\n" << b[i];
      }
      const auto w = nowhere.find(place);
      const std::size_t warnedHere = w == nowhere.end() ? 0 : w->second;
      if (file999) {
        EXPECT_LE(changed, warnedHere) << place << "\n" << a[i] << "\n" << b[i];
        EXPECT_LE(warnedHere, named999) << place << "\n" << a[i] << "\n" << b[i];
      } else if (capped.count(name) == 0) {
        EXPECT_EQ(named999, warnedHere) << place << "\n" << a[i] << "\n" << b[i];
      }
      warned += warnedHere;
    }
  }
  std::size_t all = 0;
  for (const auto& [place, n] : nowhere) all += n;
  EXPECT_EQ(warned, all) << "a warning names no see-also line";
}

// The second run's report against the first's, each without its offsets: the same, but that
// the warnings, the unresolved see-also lines and the counts of structures are the sources', the
// file table's IDs too, and the titles may have lost blanks at their ends.
void ExpectReportsAlike(const std::string& first, const std::string& second, const Files& sources,
                        const std::string& base, bool file999) {
  std::vector<std::string> want;
  if (!file999) {
    for (const std::string& line : UnresolvedOf(sources, base)) want.push_back(line);
  }
  std::vector<std::string> a = SplitLines(WithoutOffsets(first), CrLf);
  std::size_t i = 0;
  while (i < a.size() && (StartsWith(a[i], "WARNING: Parent not found") || StartsWith(a[i], "Unresolved S/A"))) ++i;
  const Counts counts = CountsOf(sources);
  const std::size_t summary = i;
  for (; i < a.size(); ++i) {
    std::string line = a[i];
    if (i == summary + 5) line = Right(static_cast<std::int64_t>(counts.shorts), 8) + " short strucs";
    if (i == summary + 6) line = Right(static_cast<std::int64_t>(counts.longs), 8) + " long strucs";
    if (line.size() > 36 && line.find("########  ########  ########") == 6) {
      const std::string number = line.substr(36, line.find(' ', 36) - 36);
      const auto source = sources.find(base + number + ".ASC");
      if (source != sources.end()) line.replace(0, 4, HasEntries(source->second) ? "0000" : "0001");
    }
    if (StartsWith(line, base) && line.find(".ASC: ") != std::string::npos) line = RTrimmed(line);
    want.push_back(line);
  }
  std::vector<std::string> got = SplitLines(WithoutOffsets(second), CrLf);
  // With a 999th file the text can't tell which see-also items lead nowhere: those lines are
  // left out.
  if (file999) std::erase_if(got, [](const std::string& line) { return StartsWith(line, "Unresolved S/A"); });
  for (std::string& line : got) {
    if (StartsWith(line, base) && line.find(".ASC: ") != std::string::npos) line = RTrimmed(line);
  }
  // With a 999th file, a menu item that led nowhere names that file now, and may title it.
  if (file999) {
    for (std::vector<std::string>* lines : {&want, &got}) {
      std::erase_if(*lines, [&](const std::string& line) { return StartsWith(line, base + "999.ASC:"); });
    }
  }
  EXPECT_EQ(want, got);
}

struct Guide {
  std::string what;
  std::string db;
  std::string name = "HELP.NG";
  // Every see-also item names its entry by its text or its first column, or names 999: the
  // sources come back byte for byte.
  bool exact = false;
};

// The files under dir/ of a run, by their names there.
Files FilesUnder(const RunResult& r, const std::string& dir) {
  Files files;
  for (const auto& [name, bytes] : r.files) {
    if (name.rfind(dir + "/", 0) == 0) files[name.substr(dir.size() + 1)] = bytes;
  }
  return files;
}

// The UTF-8 sources --sources writes of db as name: the source files and the link control file.
Files Utf8SourcesOf(const std::string& db, const std::string& name) {
  RunSetup written;
  written.files[name] = db;
  const RunResult sources = RunKivra({"--sources", "--quiet", "src", name}, written);
  EXPECT_EQ(sources.exitCode, 0) << sources.out;
  return SourcesOf(FilesUnder(sources, "src"));
}

void ExpectRoundTrip(const Guide& g) {
  SCOPED_TRACE(g.what);
  const std::string base = g.name.substr(0, 4);
  const RoundTrip t = RunRoundTrip(g.db, g.name);
  ASSERT_EQ(t.first.exitCode, 0) << t.first.out;
  ASSERT_EQ(t.build.exitCode, 0) << t.build.out << t.build.err.substr(0, 2000);
  ASSERT_EQ(t.second.exitCode, 0) << t.second.out;
  const Files first = SourcesOf(t.first.files);
  const Files second = SourcesOf(t.second.files);
  const bool file999 = first.count(base + "999.ASC") == 1;
  ExpectSourcesAlike(first, second, base, t.build.err, file999);
  if (g.exact) {
    EXPECT_EQ(first, second) << "the sources did not come back byte for byte";
  }
  EXPECT_EQ(t.first.files.at(base + ".MAK"), t.second.files.at(base + ".MAK"));
  ExpectReportsAlike(t.first.files.at(base + ".RPT"), t.second.files.at(base + ".RPT"), second, base, file999);

  // The same sources in UTF-8 build the same database: made of the full run's sources, and as
  // --sources writes them.
  const fixture::RunResult utf8 = BuildRun(Utf8Sources(first), base + ".LCF", g.name, {"--quiet"});
  EXPECT_EQ(utf8.exitCode, 0) << utf8.out;
  EXPECT_TRUE(utf8.files.count(g.name) == 1 && utf8.files.at(g.name) == t.built) << "the UTF-8 sources build another database";
  const Files fromSources = Utf8SourcesOf(g.db, g.name);
  EXPECT_EQ(fromSources, Utf8Sources(first)) << "--sources wrote other UTF-8 sources";
  const fixture::RunResult fromWritten = BuildRun(fromSources, base + ".LCF", g.name, {"--quiet"});
  EXPECT_TRUE(fromWritten.files.count(g.name) == 1 && fromWritten.files.at(g.name) == t.built)
      << "the sources of --sources build another database";
  // --sources of the database built: the UTF-8 form of its full run's sources.
  EXPECT_EQ(Utf8SourcesOf(t.built, g.name), Utf8Sources(second)) << "--sources of the built database";
  // The sources of the built database build it again; with a 999th file, an item that led
  // nowhere names that file now, and may name an entry of it.
  if (file999) return;
  const fixture::RunResult again = BuildRun(second, base + ".LCF", g.name, {"--quiet"});
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_TRUE(again.files.count(g.name) == 1 && again.files.at(g.name) == t.built) << "the built database's sources build another";
}

constexpr std::uint64_t kGuides = 320;
constexpr std::uint64_t kShards = 16;

class ShapedRoundTrips : public testing::TestWithParam<std::uint64_t> {};

TEST_P(ShapedRoundTrips, SourcesAgain) {
  for (std::uint64_t seed = GetParam(); seed < kGuides; seed += kShards) {
    ExpectRoundTrip({.what = "guide " + std::to_string(seed), .db = MakeShapedGuide(seed).bytes});
    if (HasFailure() && std::getenv("ALLSEEDS") == nullptr) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ShapedRoundTrips, testing::Range<std::uint64_t>(0, kShards));

// More than 999 files: the 999th is an ordinary file, and a see-also item that leads nowhere
// still shows as 999.
TEST(RoundTrip, ThousandFiles) {
  ExpectRoundTrip({.what = "a guide of 1,003 files", .db = MakeShapedGuide(4242, {.files = 1003, .smallFiles = true}).bytes});
}

#ifdef KIVRA_MAKE_BENCH_DB
// The benchmark's guides at 1 and 2 MB.
TEST(RoundTrip, BenchGuides) {
  for (const char* mb : {"1", "2"}) {
    const std::string db = BenchGuide(mb);
    ASSERT_FALSE(db.empty());
    ExpectRoundTrip({.what = std::string("the bench guide of ") + mb + " MB", .db = db, .name = "BENC.NG"});
  }
}
#endif

TEST(RoundTrip, DemoGuide) {
  ExpectRoundTrip({.what = "the demo guide", .db = DemoGuide().Build(), .name = "DEMO.NG", .exact = true});
}

#ifdef KIVRA_SAMPLE
TEST(RoundTrip, Sample) {
  ExpectRoundTrip({.what = "the sample", .db = ReadFileBytes(KIVRA_SAMPLE), .name = "SAMPLE.NG", .exact = true});
}
#endif

}  // namespace
}  // namespace kivra

namespace kivra {
namespace {

using namespace testkit;

// A guide of one file: a short structure whose one entry "A" shows a long text of these lines.
std::string OneEntryGuide(const std::vector<std::string>& lines) {
  NgBuilder b;
  b.Title("Guide");
  b.Menu("M", "Topics").Item("First", Lbl("S"));
  b.Short("S").Entry("A", Lbl("L"));
  Struc& l = b.Long("L").Parent(Lbl("S"));
  for (const std::string& line : lines) l.Line(line);
  return b.Build();
}

// What a full run and a build of its sources make of a guide: the sources, the build, and the
// structures of the database built.
struct Rebuilt {
  Files sources;
  RunResult build;
  std::vector<StrucOfDb> strucs;
};

Rebuilt Rebuild(const std::string& db) {
  Rebuilt r;
  const RunResult first = FullRun(db, "HELP.NG");
  r.sources = SourcesOf(first.files);
  r.build = BuildRun(r.sources, "HELP.LCF", "HELP.NG", {"--quiet"});
  const auto built = r.build.files.find("HELP.NG");
  if (built != r.build.files.end()) r.strucs = StrucsOf(built->second);
  return r;
}

// A text line that begins like a command is read as that command: the source file reads the
// same, but it is no longer one text.
TEST(RoundTripExceptions, LineThatBeginsLikeACommand) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<unsigned> ids;  // the structures built after the menu
    std::vector<unsigned> counts;
  };
  const Case cases[] = {
      {.what = "!Short: starts an entry", .lines = {"first", "!Short:B", "last"}, .ids = {0, 1, 1}, .counts = {2, 1, 1}},
      {.what = "!Seealso: ends the text with its block", .lines = {"first", "!Seealso:\"A\"  "}, .ids = {0, 1}, .counts = {1, 1}},
      {.what = "!File: makes the entry lead to a file", .lines = {"!File:HELP001.NGO"}, .ids = {0}, .counts = {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rebuilt r = Rebuild(OneEntryGuide(c.lines));
    std::string want = "!Short:A\r\n";
    for (const std::string& line : c.lines) want += line + "\r\n";
    EXPECT_EQ(r.sources.at("HELP001.ASC"), want);
    ASSERT_EQ(r.build.exitCode, 0) << r.build.err;
    ASSERT_EQ(r.strucs.size(), c.ids.size() + 1);
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(r.strucs[i + 1].id, c.ids[i]) << i;
      EXPECT_EQ(r.strucs[i + 1].count, c.counts[i]) << i;
    }
  }
}

// A text that holds CR LF is two lines in the code page 437 sources, one in the UTF-8 ones, where
// a CR or LF byte is its graphic character (as the UTF-8 sources of the database show it); a CR
// or an LF alone stays inside its line in both.
TEST(RoundTripExceptions, CrLfInsideAText) {
  const Rebuilt cp437 = Rebuild(OneEntryGuide({"one\r\ntwo", "a\rb", "c\nd"}));
  EXPECT_EQ(cp437.sources.at("HELP001.ASC"), "!Short:A\r\none\r\ntwo\r\na\rb\r\nc\nd\r\n");
  Files utf8 = Utf8Sources(cp437.sources);
  utf8["HELP001.ASC"] = "!Short:A\none\u266A\u25D9two\na\u266Ab\nc\u25D9d\n";
  const RunResult built = BuildRun(utf8, "HELP.LCF", "HELP.NG", {"--quiet"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const std::vector<StrucOfDb> strucs = StrucsOf(built.files.at("HELP.NG"));
  ASSERT_EQ(cp437.strucs.size(), 3u);
  ASSERT_EQ(strucs.size(), 3u);
  EXPECT_EQ(LinesOfLong(cp437.strucs[2]), (std::vector<std::string>{"one", "two", "a\rb", "c\nd"}));
  EXPECT_EQ(LinesOfLong(strucs[2]), (std::vector<std::string>{"one\r\ntwo", "a\rb", "c\nd"}));
}

// A see-also text that holds a quote and two blanks before what reads as the start of an item
// is read as two items: a see-also line can't tell them apart.
TEST(RoundTripExceptions, QuoteAndTwoBlanksInASeeAlsoText) {
  NgBuilder b;
  b.Menu("M", "Topics").Item("First", Lbl("S"));
  b.Short("S").Entry("A", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("text").SeeAlso("A\"" + std::string(2, ' ') + "\"B", Lbl("L"));
  const Rebuilt r = Rebuild(b.Build());
  EXPECT_EQ(r.sources.at("HELP001.ASC"), "!Short:A\r\ntext\r\n!Seealso:\"A\"  \"B\"  \r\n");
  ASSERT_EQ(r.strucs.size(), 3u);
  const std::vector<std::pair<std::string, std::int32_t>> items = SeeAlsoOfLong(r.strucs[2]);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].first, "A");
  EXPECT_EQ(items[0].second, r.strucs[2].offset);
  EXPECT_EQ(items[1].first, "B");
  EXPECT_EQ(items[1].second, 0) << "B names no entry";
}

// A first menu item that leads to no source file (here to a long text inside none, where the
// index of the first run starts) names 999; built, it leads to the first source file, with a
// warning, and names 001.
TEST(RoundTrip, FirstItemThatNamedNoFile) {
  NgBuilder b;
  b.Title("Guide");
  b.Menu("M", "Topics").Item("Stray", Lbl("X")).Item("Entries", Lbl("S"));
  b.Long("X").Parent(Off(0x0BAD0000)).Line("stray");
  b.Short("S").Entry("A", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("text");
  const RoundTrip t = RunRoundTrip(b.Build(), "HELP.NG");
  ASSERT_EQ(t.build.exitCode, 0);
  const std::string item = Spaces(12) + "Stray" + Spaces(36);
  EXPECT_NE(t.first.files.at("HELP.LCF").find(item + "HELP999.NGO\r\n"), std::string::npos);
  EXPECT_NE(t.second.files.at("HELP.LCF").find(item + "HELP001.NGO\r\n"), std::string::npos);
  EXPECT_EQ(FaultLinesOf(t.build.err),
            (std::vector<std::string>{"src/HELP.LCF:7: warning: HELP999.NGO names no source file: the first item leads to "
                                      "HELP001.ASC, where the index starts",
                                      BuildTotals(0, 1, 1)}));
  EXPECT_EQ(SourcesOf(t.second.files).at("HELP001.ASC"), SourcesOf(t.first.files).at("HELP001.ASC"));
}

}  // namespace
}  // namespace kivra
