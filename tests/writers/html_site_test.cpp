// Exported sites through the binary, for the bundled sample, for databases of the benchmark's
// generator and for a few hundred guides of many shapes: the export ends with "Done.", writes
// only inside its directory, every link of the site resolves, two exports are the same bytes,
// and every file page holds what the full run's source file of that number holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra::writers {
namespace {

using namespace testkit;

// A database and the names it is exported under.
struct SiteCase {
  std::string what;
  std::string db;
  std::string name = "HELP.NG";  // the database's file name in the run directory
  std::string outDir = "OUT";
};

// Names that the pages must encode in an href or escape as text (the last two give base names
// that are no UTF-8), and directories that the export must make.
const char* const kNames[] = {"HELP.NG", "a#b.ng",      "my guide.ng", "&x.ng",
                              "%41.NG",  "ng/Deep.ng", "abc\xC3\xA9.ng", "\xFC.ng"};
const char* const kOutDirs[] = {"OUT", "site/deep", "a b", "x#y"};

// Exports c's database, exports it again and makes a full run of it, and checks all three.
void ExpectSiteOf(const SiteCase& c) {
  SCOPED_TRACE(c.what + " as " + c.name + " into " + c.outDir);
  const Files placed = {{c.name, c.db}};
  const RunSetup o = WithFiles(placed);
  const std::vector<std::string> args = {"--html", "--quiet", c.outDir, c.name};
  const RunResult site = RunKivra(args, o);
  ExpectSane(site);
  EXPECT_EQ(site.exitCode, 0);
  EXPECT_EQ(site.out, kDone);
  EXPECT_EQ(FilesOutside(site, placed, c.outDir), std::vector<std::string>{});
  EXPECT_TRUE(site.files.at(c.name) == c.db) << "the database changed";
  const Files pages = SiteOf(site, c.outDir);
  for (const char* name : {"index.html", "entries.html", "kivra.css"}) EXPECT_EQ(pages.count(name), 1u) << name;
  EXPECT_EQ(SiteProblems(pages), Problems{});
  EXPECT_EQ(TitleProblems(pages), Problems{});

  const RunResult again = RunKivra(args, o);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(SiteOf(again, c.outDir) == pages) << "a second export of the database differs";

  const RunResult full = RunKivra({c.name, "/Q"}, o);
  ExpectSane(full);
  ASSERT_EQ(full.exitCode, 0);
  EXPECT_EQ(ContentProblems(full.files, pages), Problems{});
}

#ifdef KIVRA_SAMPLE
TEST(HtmlSite, Sample) {
  const std::string db = ReadFileBytes(KIVRA_SAMPLE);
  ExpectSiteOf({.what = "the sample", .db = db, .name = "SAMPLE.NG"});
  ExpectSiteOf({.what = "the sample", .db = db, .name = "a#b.ng", .outDir = "site/deep"});
}
#endif

#ifdef KIVRA_MAKE_BENCH_DB
// The benchmark's databases of 1 and 2 MB: many files of dozens of entries each.
TEST(HtmlSite, BenchmarkDatabases) {
  for (const char* megabytes : {"1", "2"}) {
    RunSetup o;
    o.binary = KIVRA_MAKE_BENCH_DB;
    const RunResult made = RunKivra({megabytes, "BENCH.NG"}, o);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ExpectSiteOf({.what = std::string("the benchmark database of ") + megabytes + " MB",
                  .db = made.files.at("BENCH.NG"),
                  .name = "BENCH.NG"});
  }
}
#endif

// ---------------------------------------------------------------- the guides of many shapes

constexpr std::uint64_t kGuides = 320;
constexpr std::uint64_t kShards = 16;

std::string ShapeName(std::uint64_t seed) { return "guide " + std::to_string(seed); }

// The guides hold every shape, and many of each, in sizes from a few hundred bytes up.
TEST(GuideShapes, EveryShapeOccurs) {
  ShapeTally sum;
  std::size_t smallest = SIZE_MAX;
  std::size_t largest = 0;
  for (std::uint64_t seed = 0; seed < kGuides; ++seed) {
    const ShapedGuide g = MakeShapedGuide(seed);
    smallest = std::min(smallest, g.bytes.size());
    largest = std::max(largest, g.bytes.size());
    const ShapeTally& t = g.tally;
    for (auto [into, from] : {std::pair{&sum.menus, t.menus},
                              {&sum.emptyMenus, t.emptyMenus},
                              {&sum.itemsToShorts, t.itemsToShorts},
                              {&sum.itemsToOpeners, t.itemsToOpeners},
                              {&sum.itemsToInnerLongs, t.itemsToInnerLongs},
                              {&sum.itemsToNothing, t.itemsToNothing},
                              {&sum.files, t.files},
                              {&sum.shorts, t.shorts},
                              {&sum.emptyShorts, t.emptyShorts},
                              {&sum.entriesToOwnLongs, t.entriesToOwnLongs},
                              {&sum.entriesRepeated, t.entriesRepeated},
                              {&sum.entriesToOtherLongs, t.entriesToOtherLongs},
                              {&sum.entriesToShorts, t.entriesToShorts},
                              {&sum.entriesToOpeners, t.entriesToOpeners},
                              {&sum.entriesToNothing, t.entriesToNothing},
                              {&sum.longs, t.longs},
                              {&sum.openers, t.openers},
                              {&sum.looseLongs, t.looseLongs},
                              {&sum.longsWithoutLines, t.longsWithoutLines},
                              {&sum.seeAlsoSameFile, t.seeAlsoSameFile},
                              {&sum.seeAlsoOtherFile, t.seeAlsoOtherFile},
                              {&sum.seeAlsoNoFile, t.seeAlsoNoFile},
                              {&sum.blankRuns, t.blankRuns},
                              {&sum.longTexts, t.longTexts},
                              {&sum.highBytes, t.highBytes},
                              {&sum.controlBytes, t.controlBytes},
                              {&sum.markup, t.markup},
                              {&sum.emptyLines, t.emptyLines},
                              {&sum.ffBeforeNul, t.ffBeforeNul},
                              {&sum.zeroFill, t.zeroFill}}) {
      *into += from;
    }
  }
  const struct {
    const char* shape;
    std::size_t count;
  } kShapes[] = {
      {"menus", sum.menus},
      {"menus without items", sum.emptyMenus},
      {"items to shorts", sum.itemsToShorts},
      {"items to longs that open a file", sum.itemsToOpeners},
      {"items to longs inside a file", sum.itemsToInnerLongs},
      {"items to nothing", sum.itemsToNothing},
      {"shorts without entries", sum.emptyShorts},
      {"entries to their own longs", sum.entriesToOwnLongs},
      {"entries to a long shown before", sum.entriesRepeated},
      {"entries to longs of other files or none", sum.entriesToOtherLongs},
      {"entries to shorts", sum.entriesToShorts},
      {"entries to longs that open a file", sum.entriesToOpeners},
      {"entries to nothing", sum.entriesToNothing},
      {"longs without parent", sum.openers},
      {"longs whose parent is no structure", sum.looseLongs},
      {"longs without lines", sum.longsWithoutLines},
      {"see-also entries into the same file", sum.seeAlsoSameFile},
      {"see-also entries into other files", sum.seeAlsoOtherFile},
      {"see-also entries into no file", sum.seeAlsoNoFile},
      {"blank runs", sum.blankRuns},
      {"texts of more than 140 characters", sum.longTexts},
      {"high bytes", sum.highBytes},
      {"control bytes", sum.controlBytes},
      {"& < > \"", sum.markup},
      {"empty lines", sum.emptyLines},
      {"0xFF before the NUL", sum.ffBeforeNul},
      {"zero fill", sum.zeroFill},
  };
  for (const auto& s : kShapes) EXPECT_GE(s.count, 20u) << s.shape;
  EXPECT_GE(sum.files, 10 * kGuides);
  EXPECT_LT(smallest, 2000u);
  EXPECT_GT(largest, 200000u);
}

TEST(GuideShapes, TheSameSeedGivesTheSameBytes) {
  for (const std::uint64_t seed : {0u, 1u, 77u}) {
    EXPECT_TRUE(MakeShapedGuide(seed).bytes == MakeShapedGuide(seed).bytes) << seed;
  }
  EXPECT_FALSE(MakeShapedGuide(0).bytes == MakeShapedGuide(1).bytes);
}

class ShapedSites : public testing::TestWithParam<std::uint64_t> {};

// The guides of one shard, each under one of the names and directories.
TEST_P(ShapedSites, ExportLikeTheFullRun) {
  for (std::uint64_t seed = GetParam(); seed < kGuides; seed += kShards) {
    ExpectSiteOf({.what = ShapeName(seed),
                  .db = MakeShapedGuide(seed).bytes,
                  .name = kNames[seed % std::size(kNames)],
                  .outDir = kOutDirs[seed / std::size(kNames) % std::size(kOutDirs)]});
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ShapedSites, testing::Range<std::uint64_t>(0, kShards));

// More than 999 files: pages numbered in four digits, and the 999th an ordinary page.
TEST(HtmlSite, ThousandFiles) {
  ExpectSiteOf({.what = "a guide of 1,003 files", .db = MakeShapedGuide(4242, {.files = 1003, .smallFiles = true}).bytes});
}

// A text that runs past its structure's body reads on into what the buffer held before. In the
// source pass the first file finds there what the index pass left; its page must find the same,
// not what the walk over the source files before the pages left (the last file's bytes: an
// entry "xxx..." for an empty one, the line "abcyyy..." for "abc").
TEST(HtmlSite, FirstPageReadsPastABodyAsTheSourcePassDoes) {
  struct Case {
    const char* what;
    std::function<void(NgBuilder&)> firstFile;  // "F1", after the menu; "S2" and its long follow
  };
  const Case kCases[] = {
      {.what = "an entry's text past the short's body",
       .firstFile =
           [](NgBuilder& b) {
             b.Short("F1").Entry("Hello", Lbl("L1")).Patch(0, Le16(40));
             b.Long("L1").Parent(Lbl("F1")).Line("one");
           }},
      {.what = "a line without NUL at the end of the long's body",
       .firstFile = [](NgBuilder& b) { b.Long("F1").Line("abc").RawBody("abc"); }},
  };
  for (const Case& c : kCases) {
    NgBuilder b;
    b.Title("Residue");
    b.Menu("M", "Topics").Item("One", Lbl("F1")).Item("Two", Lbl("S2"));
    c.firstFile(b);
    b.Short("S2").Entry(std::string(60, 'x'), Lbl("L2"));
    b.Long("L2").Parent(Lbl("S2")).Line(std::string(60, 'y'));
    ExpectSiteOf({.what = c.what, .db = b.Build()});
  }
}

}  // namespace
}  // namespace kivra::writers
