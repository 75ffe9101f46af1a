// The outline a build gives of the database it writes, made from its parsed sources:
//   - it is the outline a reader makes of that database, field by field and offset by offset,
//     for sources written by hand (a first item past the first file, no menus, entries named
//     twice, see-also items by first column, to later files, to 999, files of no lines, UTF-8)
//     and for the sources of every guide of the kit;
//   - a round trip compares outlines before bytes: for every guide of the kit (the sample, the
//     demo guide, the bench guides, the shaped guides, a guide of 1,003 files), database,
//     --sources, build, and the build's outline leads everywhere the database's led, by what
//     sources can carry (outline_checks.h: a text two entries show is two, a see-also item
//     leads to the entry its text names, else nowhere...); a difference is named, file and
//     line, before any byte is compared;
//   - the comparison names the first difference of every kind an outline can have.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assembler/build.h"
#include "driver/startup.h"
#include "io/console.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "outline_checks.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

class BuildOutlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRun();
    OpenConsoleOut(true);
    OutOpenNull(Report, "NUL", 4096);
  }
  void TearDown() override {
    DiscardOpenOuts();
    ResetRun();
  }
};

// A build in this process of sources (by name) into OUT.NG beside them, with its outline; the
// database's bytes, or "" when the build wrote none.
struct Built {
  BuildOutcome outcome;
  GuideOutline outline;
  std::string db;
  std::string path;  // where the database is while the scratch directory lives
};

Built BuildInProcess(const ScratchDir& dir, const Files& sources, const std::string& lcf) {
  for (const auto& [name, bytes] : sources) dir.Put(name, bytes);
  Built b;
  BuildSettings settings;
  settings.LinkFile = dir.PathOf(lcf);
  settings.OutFile = dir.PathOf("OUT.NG");
  settings.Quiet = true;
  settings.Progress = false;
  settings.Outline = &b.outline;
  b.outcome = BuildGuide(settings);
  b.path = settings.OutFile;
  if (b.outcome.Ended == BuildOutcome::End::Built) b.db = ReadFileBytes(b.path);
  return b;
}

// The sources --sources writes of db as name: the source files and the link control file.
Files SourcesWritten(const std::string& db, const std::string& name) {
  RunSetup written;
  written.files[name] = db;
  const RunResult r = RunKivra({"--sources", "--quiet", "src", name}, written);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  Files files;
  for (const auto& [path, bytes] : r.files) {
    if (path.rfind("src/", 0) == 0) files[path.substr(4)] = bytes;
  }
  return SourcesOf(files);
}

// The build's outline against the outline of the database it wrote, every field.
void ExpectOutlineOfDatabase(const Built& b) {
  ASSERT_EQ(b.outcome.Ended, BuildOutcome::End::Built);
  const std::string diff = FirstDifference(OutlineLines(OutlineOfDatabase(b.path)), OutlineLines(b.outline));
  EXPECT_EQ(diff, "") << "the build's outline is not the outline of the database it wrote";
}

// An item line of a link control file.
std::string Item(const std::string& text, const std::string& object) {
  return Spaces(12) + text + Spaces(text.size() < 41 ? 41 - text.size() : 1) + object + "\r\n";
}
std::string Lcf(const std::string& menus) { return "\r\n!Name:      Guide\r\n\r\n!Credits:\r\n\r\n" + menus; }

TEST_F(BuildOutlineTest, IsTheOutlineOfTheDatabaseBuilt) {
  struct Case {
    const char* what;
    Files sources;
  };
  const Case cases[] = {
      {"the first item past the first file, entries and see-also items into the file before it",
       {{"HELP.LCF", Lcf("!Menu:      Topics\r\n" + Item("Second", "HELP002.NGO") + Item("First", "HELP001.NGO"))},
        {"HELP001.ASC", "!Short:a\r\ntext of a\r\n!Short:b\r\n!Seealso:\"a\"  HELP002.NGO:\"c\"  \r\n"},
        {"HELP002.ASC", "!Short:to one\r\n!File:HELP001.NGO\r\n!Short:c\r\nline\r\n!Seealso:HELP001.NGO:\"a\"  \"c\"  \r\n"},
        {"HELP003.ASC", "a long text\r\n!Seealso:HELP002.NGO:\"c\"  HELP001.NGO:\"b\"  \r\n"}}},
      {"no menu at all",
       {{"HELP.LCF", "!Name:      Guide\r\n"},
        {"HELP001.ASC", "!Short:x\r\nline\r\n!Short:to two\r\n!File:HELP002.NGO\r\n"},
        {"HELP002.ASC", "the second\r\n"}}},
      {"a first menu without items, items to nowhere",
       {{"HELP.LCF", Lcf("!Menu:      Empty\r\n\r\n!Menu:      Topics\r\n" + Item("Lost", "HELP999.NGO") +
                         Item("Two", "HELP002.NGO") + Item("Two again  ", "HELP002.NGO"))},
        {"HELP001.ASC", "!Short:only\r\n!File:HELP002.NGO\r\n"},
        {"HELP002.ASC", "!Short:y\r\n\r\n"}}},
      {"entries named twice, items by first column, to later files, to 999, with the file's own prefix",
       {{"HELP.LCF", Lcf("!Menu:      Topics\r\n" + Item("One", "HELP001.NGO"))},
        {"HELP001.ASC", "!Short: Undo         Taking back\r\nundo text\r\n!Short: Undo         Taking back\r\nagain\r\n"
                        "!Short:Copy  it\r\ncopy text\r\n!Short:Copy  that\r\n!File:HELP002.NGO\r\n"
                        "!Short:last\r\n!Seealso:\"Undo\"  \"Copy\"  HELP001.NGO:\"last\"  HELP002.NGO:\"Paste\"  "
                        "HELP999.NGO:\"gone\"  \"none\"  \r\n"},
        {"HELP002.ASC", "!Short:Paste   in\r\npaste\r\n!Seealso:HELP001.NGO:\" Undo         Taking back\"  "
                        "HELP003.NGO:\"x\"  \r\n!Short:Paste   in\r\n!File:HELP003.NGO\r\n"},
        {"HELP003.ASC", ""}}},
      {"files of no lines, a see-also line alone, empty lines",
       {{"HELP.LCF", Lcf("!Menu:      Topics\r\n" + Item("One", "HELP001.NGO") + Item("Three", "HELP003.NGO"))},
        {"HELP001.ASC", "!Seealso:HELP002.NGO:\"e\"  \r\n"},
        {"HELP002.ASC", "!Short:e\r\n\r\n\r\n!Short:f\r\n!Seealso:\"e\"  \r\n"},
        {"HELP003.ASC", ""}}},
      {"UTF-8 sources",
       {{"CAFE.LCF", "!Name:      Café\n!Credits:\nÉlan de carte\n!Menu:      Carte\n" + Spaces(12) + "Thé" + Spaces(38) + "CAFE001.NGO\n"},
        {"CAFE001.ASC", "!Short:Thé ♥\n┌──┐\n!Seealso:\"Thé ♥\"  \n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string lcf = c.sources.begin()->first.find(".LCF") != std::string::npos ? c.sources.begin()->first : "HELP.LCF";
    ExpectOutlineOfDatabase(BuildInProcess(dir, c.sources, lcf));
  }
}

// The outline of a build whose first item leads past the first file starts where a reader's
// index starts: the file of that item is the first of the outline.
TEST_F(BuildOutlineTest, StartsWhereTheIndexStarts) {
  ScratchDir dir;
  const Built b = BuildInProcess(
      dir,
      {{"HELP.LCF", Lcf("!Menu:      Topics\r\n" + Item("Second", "HELP002.NGO"))},
       {"HELP001.ASC", "!Short:a\r\ntext\r\n"},
       {"HELP002.ASC", "!Short:to one\r\n!File:HELP001.NGO\r\n"}},
      "HELP.LCF");
  ASSERT_EQ(b.outcome.Ended, BuildOutcome::End::Built);
  EXPECT_TRUE(b.outcome.FirstItemSkips);
  ASSERT_EQ(b.outline.Files.size(), 1u);
  EXPECT_EQ(b.outline.FileCount, 1u);
  ASSERT_EQ(b.outline.Entries.size(), 1u);
  // The file before the index is no file of it: its entry leads to a text there.
  EXPECT_EQ(b.outline.Entries[0].Leads, EntryLeads::ThisFile);
  EXPECT_EQ(b.outline.Files[0].Title.View(), "Topics: Second");
}

struct KitGuide {
  std::string what;
  std::string db;
  std::string name = "HELP.NG";
  // The sources of the database built are the original's, byte for byte.
  bool exact = false;
};

// Database, --sources, build: the build's outline leads where the database's led, as sources
// carry it, and is the outline of the database it wrote; only then are bytes compared.
void ExpectRoundTrip(const KitGuide& g) {
  SCOPED_TRACE(g.what);
  ScratchDir dir;
  dir.Put(g.name, g.db);
  const GuideOutline original = OutlineOfDatabase(dir.PathOf(g.name));
  ASSERT_FALSE(original.Stop.has_value());
  const Files sources = SourcesWritten(g.db, g.name);
  ScratchDir built;
  const Built b = BuildInProcess(built, sources, g.name.substr(0, 4) + ".LCF");
  ASSERT_EQ(b.outcome.Ended, BuildOutcome::End::Built) << b.outcome.Errors << " errors";
  const std::string carried = FirstDifference(CarriedShapeLines(original), ShapeLines(b.outline));
  ASSERT_EQ(carried, "") << "the build's outline leads elsewhere than the database's";
  const std::string read = FirstDifference(OutlineLines(OutlineOfDatabase(b.path)), OutlineLines(b.outline));
  ASSERT_EQ(read, "") << "the build's outline is not the outline of the database it wrote";
  if (g.exact) {
    EXPECT_EQ(SourcesWritten(b.db, g.name), sources) << "the sources of the database built differ";
  }
}

constexpr std::uint64_t kGuides = 320;
constexpr std::uint64_t kShards = 8;

class ShapedOutlines : public BuildOutlineTest, public testing::WithParamInterface<std::uint64_t> {};

TEST_P(ShapedOutlines, RoundTrip) {
  for (std::uint64_t seed = GetParam(); seed < kGuides; seed += kShards) {
    ExpectRoundTrip({.what = "guide " + std::to_string(seed), .db = MakeShapedGuide(seed).bytes});
    if (HasFailure() && std::getenv("ALLSEEDS") == nullptr) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ShapedOutlines, testing::Range<std::uint64_t>(0, kShards));

TEST_F(BuildOutlineTest, RoundTripOfTheDemoGuide) {
  ExpectRoundTrip({.what = "the demo guide", .db = DemoGuide().Build(), .name = "DEMO.NG", .exact = true});
}

#ifdef KIVRA_SAMPLE
TEST_F(BuildOutlineTest, RoundTripOfTheSample) {
  ExpectRoundTrip({.what = "the sample", .db = ReadFileBytes(KIVRA_SAMPLE), .name = "SAMPLE.NG", .exact = true});
}
#endif

TEST_F(BuildOutlineTest, RoundTripOfAThousandFiles) {
  ExpectRoundTrip({.what = "a guide of 1,003 files", .db = MakeShapedGuide(4242, {.files = 1003, .smallFiles = true}).bytes});
}

#ifdef KIVRA_MAKE_BENCH_DB
TEST_F(BuildOutlineTest, RoundTripOfTheBenchGuides) {
  for (const char* mb : {"1", "2"}) {
    const std::string db = BenchGuide(mb);
    ASSERT_FALSE(db.empty());
    ExpectRoundTrip({.what = std::string("the bench guide of ") + mb + " MB", .db = db, .name = "BENC.NG"});
  }
}
#endif

// The comparison names the first difference, and where it is, whatever part of the outline it
// is in: each case plants one in the outline of a database.
TEST_F(BuildOutlineTest, TheComparisonNamesTheFirstDifference) {
  ScratchDir dir;
  const Built b = BuildInProcess(
      dir,
      {{"HELP.LCF", Lcf("!Menu:      Topics\r\n" + Item("One", "HELP001.NGO") + Item("Two", "HELP002.NGO"))},
       {"HELP001.ASC", "!Short:a\r\ntext of a\r\n!Seealso:\"b\"  HELP002.NGO:\"c\"  \r\n!Short:b\r\nb\r\n!Short:to two\r\n!File:HELP002.NGO\r\n"},
       {"HELP002.ASC", "!Short:c\r\nc\r\n"}},
      "HELP.LCF");
  ASSERT_EQ(b.outcome.Ended, BuildOutcome::End::Built);
  struct Case {
    const char* what;
    void (*plant)(GuideOutline&);
    const char* within;  // the part the difference is named in (none: it is a part's own line)
    const char* want;    // the line wanted there, and the line got
    const char* got;
  };
  const Case cases[] = {
      {"an entry leads nowhere",
       [](GuideOutline& o) { o.Entries[1].Leads = EntryLeads::Nowhere; },
       "file 1 short \"Topics: One\"", " entry 1.1 \"b\" -> its text", " entry 1.1 \"b\" -> nowhere"},
      {"a see-also item leads to another entry's text",
       [](GuideOutline& o) { o.SeeAlsos[0].Target = o.Texts[0].Offset; },
       "file 1 short \"Topics: One\"", "  see also \"b\" -> the text of entry 1.1", "  see also \"b\" -> the text of entry 1.0"},
      {"a see-also item leads nowhere",
       [](GuideOutline& o) { o.SeeAlsos[1].Target = 0; },
       "file 1 short \"Topics: One\"", "  see also \"c\" -> the text of entry 2.0", "  see also \"c\" -> elsewhere"},
      {"an entry leads to another file",
       [](GuideOutline& o) { o.Entries[2].File = 1; },
       "file 1 short \"Topics: One\"", " entry 1.2 \"to two\" -> file 2", " entry 1.2 \"to two\" -> file 1"},
      {"a menu item leads elsewhere",
       [](GuideOutline& o) { o.Items[1].Target = o.Files[0].Offset; },
       "menu 0 \"Topics\", 2 items", "item 0.1 \"Two\" -> file 2", "item 0.1 \"Two\" -> file 1"},
      {"a file has lost its title",
       [](GuideOutline& o) { o.Files[1].Title.Clear(); },
       nullptr, "file 2 short \"Topics: Two\"", "file 2 short \"\""},
      {"a text is missing: the item that led to it leads nowhere now",
       [](GuideOutline& o) {
         o.Texts.pop_back();
         o.Files[1].FirstText = static_cast<std::uint32_t>(o.Texts.size());
       },
       "file 1 short \"Topics: One\"", "  see also \"c\" -> the text of entry 2.0", "  see also \"c\" -> elsewhere"},
  };
  const std::vector<std::string> want = ShapeLines(b.outline);
  EXPECT_EQ(FirstDifference(want, want), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuideOutline planted = b.outline;
    c.plant(planted);
    const std::string diff = FirstDifference(want, ShapeLines(planted));
    if (c.within != nullptr) {
      EXPECT_NE(diff.find(std::string("within ") + c.within), std::string::npos) << diff;
    } else {
      EXPECT_EQ(diff.find("within"), std::string::npos) << diff;
    }
    EXPECT_NE(diff.find(std::string("\n  want: ") + c.want), std::string::npos) << diff;
    EXPECT_NE(diff.find(std::string("\n  got:  ") + c.got), std::string::npos) << diff;
  }
}

}  // namespace
}  // namespace kivra
