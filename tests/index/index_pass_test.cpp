// The index pass, through the kivra binary: progress on standard error, the file list as the
// report's file table shows it, where the pass starts, and the runs it stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "test_kit.h"
#include "ngbuilder.h"
#include "runner.h"

namespace kivra::indextest {
namespace {

using namespace testkit;

// Builds small guides with NgBuilder, runs kivra on each as GUIDE.NG and compares its exit code,
// its streams and GUID.RPT with texts put together here. Structures carry labels: a test builds
// the bytes first, then asks the builder for the offsets of the labels, which the report is
// expected to show. A short structure, or a long one without a parent, opens a source file; other
// long structures join the file that stands at their parent's offset. The tests go from progress
// output over the file list and the runs that stop to one large guide. A guide is built anew for
// each case, so no case depends on another.
const std::string Title = "Index Test";

// A short structure with no entries and a one-byte body: opens a source file, writes nothing.
Struc& EmptyShort(NgBuilder& b, const std::string& label) { return b.Short(label).RawBody(std::string(1, '\0')); }
// A long structure of one empty line (a one-byte body), attached to parent.
Struc& Child(NgBuilder& b, const std::string& label, const std::string& parent) {
  // With the 26-byte header the structure takes 27 bytes. Two tests count on this: one steps back
  // 27 bytes from the next structure to find the last child, the other cuts a single byte off the
  // file to take away the whole last body.
  return b.Long(label).Parent(Lbl(parent)).Line("");
}
// A long structure without parent: opens a source file of its own.
Struc& Opener(NgBuilder& b, const std::string& label) { return b.Long(label).Line("x"); }

// The database is stored as GUIDE.NG, so output names begin with GUID, the first four characters,
// and the expected texts can hold that name fixed.
RunResult RunGuide(const std::string& db, std::vector<std::string> args = {"GUIDE.NG"}) {
  RunSetup o;
  o.files["GUIDE.NG"] = db;
  return RunKivra(args, o);
}

// ------------------------------------------------------------------ progress on the console

enum class Ending { AtEnd, ZeroFill, ShortZeroFill, Id99, BodyPastEnd };

// One guide size with one way of ending it. The way it ends decides whether a last line end
// follows the dots.
struct ProgressCase {
  const char* name;
  // The short is included, so the summary must count strucs - 1 long structures.
  std::size_t strucs;  // structures in the indexed area: one short, the rest its children
  Ending end;
  std::string progress;  // what follows "Indexing" and its line end
};

// A dot stands for 10 structures and a line end follows 50 dots, so 500 structures fill a line.
// 1234 structures give two full lines (1000), 23 dots (up to 1230) and nothing for the last 4.
// Reaching the end of the file adds one more line end, even when no dot was written (9 structures)
// or a line was just closed (1000, which leaves an empty line). Ending at zero fill or at id 99
// adds none, so the summary follows straight after the dots.
TEST(IndexProgress, DotsAndLineEnds) {
  const std::string d23 = Dots(23);
  const ProgressCase cases[] = {
      {.name = "1234 structures to the end of the file", .strucs = 1234, .end = Ending::AtEnd,
       .progress = DotLines(2) + d23 + CrLf},
      {.name = "1234 structures, then zero fill", .strucs = 1234, .end = Ending::ZeroFill,
       .progress = DotLines(2) + d23},
      {.name = "1234 structures, then a zero fill shorter than a header", .strucs = 1234, .end = Ending::ShortZeroFill,
       .progress = DotLines(2) + d23},
      {.name = "1234 structures, then a structure with id 99", .strucs = 1234, .end = Ending::Id99,
       .progress = DotLines(2) + d23},
      {.name = "1234 structures, the last body running past the end", .strucs = 1234, .end = Ending::BodyPastEnd,
       .progress = DotLines(2) + d23 + CrLf},
      {.name = "exactly 1000 structures to the end", .strucs = 1000, .end = Ending::AtEnd,
       .progress = DotLines(2) + CrLf},
      {.name = "exactly 1000 structures, then zero fill", .strucs = 1000, .end = Ending::ZeroFill,
       .progress = DotLines(2)},
      {.name = "500 structures to the end", .strucs = 500, .end = Ending::AtEnd, .progress = DotLines(1) + CrLf},
      {.name = "10 structures to the end", .strucs = 10, .end = Ending::AtEnd, .progress = Dots(1) + CrLf},
      {.name = "9 structures to the end", .strucs = 9, .end = Ending::AtEnd, .progress = CrLf},
      {.name = "9 structures, then zero fill", .strucs = 9, .end = Ending::ZeroFill, .progress = ""},
      {.name = "one structure to the end", .strucs = 1, .end = Ending::AtEnd, .progress = CrLf},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    NgBuilder b;
    b.Title(Title).Reserve(c.strucs + 4);
    // The item leads to the short, so the pass starts there and the menu is not counted in the
    // progress.
    b.Menu("M", "Main").Item("Start", Lbl("S"));
    EmptyShort(b, "S");
    for (std::size_t i = 1; i < c.strucs; ++i) Child(b, "", "S");
    switch (c.end) {
      case Ending::AtEnd:
      case Ending::BodyPastEnd: break;
      case Ending::ZeroFill: b.ZeroFill(26); break;
      // Five zero bytes are too few for a header, yet they end the pass as a full zero header
      // does, without the line end that the end of the file brings.
      case Ending::ShortZeroFill: b.ZeroFill(5); break;
      // Id 99 ends the pass quietly: the run still exits with 0 and the structure is not counted.
      // Other unknown ids stop the run with status 12, as a later test checks.
      case Ending::Id99: b.RawStruc("", 99, "zz"); break;
    }
    // Cutting one byte leaves the last child's header whole and takes its one-byte body. The
    // structure must still be counted, and the progress must end as at the end of the file.
    const std::string db = c.end == Ending::BodyPastEnd ? b.Truncated(b.Size() - 1) : b.Build();
    const RunResult r = RunGuide(db);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, kDone);
    const std::string summary = SummaryBlock(
        "GUIDE.NG", Title, db.size(),
        {.menus = 1, .shorts = 1, .longs = static_cast<std::int64_t>(c.strucs) - 1, .files = 1});
    EXPECT_EQ(r.err, "Indexing\r\n" + c.progress + summary +
                         "File : GUID001.ASC\r\n\r\nWriting report file\r\nWriting link and make files\r\n");
    // The report gets the same block, first, as nothing was warned about.
    EXPECT_EQ(r.files.at("GUID.RPT").substr(0, summary.size()), summary);
  }
}

// The pass starts on the fill and so finds no structure at all. This is a normal run: it exits
// with 0, its counts are zero, the file table has no rows, and the link and make files are still
// written.
TEST(IndexProgress, FirstItemLeadsToZeroFill) {
  NgBuilder b;
  b.Title(Title);
  b.Menu("M", "Main").Item("Start", Lbl("Z"));
  EmptyShort(b, "S");  // stands before the first item's target: not indexed
  // A zeroed header holds id 0, which is also the id of a short structure. The expected count of 0
  // shorts shows that the fill is not taken for one.
  b.Mark("Z").ZeroFill(26);
  const std::string db = b.Build();
  const RunResult r = RunGuide(db);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, kDone);
  const std::string summary =
      SummaryBlock("GUIDE.NG", Title, db.size(), {.menus = 1, .shorts = 0, .longs = 0, .files = 0});
  EXPECT_EQ(r.err, "Indexing\r\n" + summary + "Writing report file\r\nWriting link and make files\r\n");
  EXPECT_EQ(r.files.at("GUID.RPT"), summary + FileTable({}));
  EXPECT_EQ(Names(r), (std::set<std::string>{"GUIDE.NG", "GUID.RPT", "GUID.LCF", "GUID.MAK"}));
}

// The progress counter is 16 bits: the 65536th structure finds it at 0 again, writes a dot and
// a line end, and the dots after it count from there. The long count is not held to 16 bits.
TEST(IndexProgress, CounterWrapsAtThe65536thStructure) {
  // Past 65536 on purpose, for both counts. A wider progress counter would give 140 full lines
  // here instead of the break after 65536, and a 16-bit long count would show 4464 instead of
  // 70000.
  constexpr std::size_t kStrucs = 70001;  // one short and 70000 children
  NgBuilder b;
  b.Title(Title).Reserve(kStrucs + 2);
  b.Menu("M", "Main").Item("Start", Lbl("S"));
  EmptyShort(b, "S");
  for (std::size_t i = 1; i < kStrucs; ++i) Child(b, "", "S");
  const std::string db = b.Build();
  const RunResult r = RunGuide(db);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // 131 full lines take 65500 structures; 65510, 65520, 65530 and the wrap at 65536 give four
  // dots and the line end; the 4465 structures after the wrap give 8 lines and 46 dots.
  const std::string progress = DotLines(131) + Dots(4) + CrLf + DotLines(8) + Dots(46) + CrLf;
  const std::string summary =
      SummaryBlock("GUIDE.NG", Title, db.size(), {.menus = 1, .shorts = 1, .longs = 70000, .files = 1});
  EXPECT_EQ(r.err, "Indexing\r\n" + progress + summary +
                       "File : GUID001.ASC\r\n\r\nWriting report file\r\nWriting link and make files\r\n");
  EXPECT_EQ(r.files.at("GUID.RPT").substr(0, summary.size()), summary);
}

// ------------------------------------------------------------------ the file list

// A row of the expected file table, by labels. Empty first/last: -1. Empty parent: rawParent.
struct ExpectedRow {
  // 0 for a file opened by a short structure, 1 for one opened by a long structure.
  unsigned id;
  std::string at;
  std::string first = "";
  std::string last = "";
  std::string parent = "";
  // The parent field as the structure holds it, for values that are not the offset of a label; -1
  // is a structure without a parent.
  std::int32_t rawParent = -1;
  std::string title = "";  // the title line's text after "GUIDnnn.ASC: "
};

// A guide, given as the calls that build it, and what its report must hold. The counts cover
// warned structures too: a long structure that finds no file is still counted.
struct ListCase {
  const char* name;
  std::function<void(NgBuilder&)> build;
  std::vector<std::string> warned;  // long structures whose parent is not found, in order
  std::vector<ExpectedRow> rows;
  Counts counts;
};

// Puts the report together in the order the run writes it: warnings during the pass, then the
// summary, the file table and one title line per file. Files are numbered from 1 in the order of
// the rows, so the rows must stand in the order in which the files are opened. The size must be
// that of the same built bytes that b's offsets refer to.
std::string ExpectedReport(const NgBuilder& b, const ListCase& c, std::size_t size) {
  // An empty label stands for "no such structure", which the table holds as -1: a file that no
  // long structure joined has -1 at both ends of its range.
  auto at = [&b](const std::string& label) -> std::int64_t { return label.empty() ? -1 : b.OffsetOf(label); };
  std::string report;
  for (const std::string& w : c.warned) report += ParentNotFound(b.OffsetOf(w));
  std::vector<TableRow> rows;
  std::string titles;
  for (std::size_t k = 0; k < c.rows.size(); ++k) {
    const ExpectedRow& r = c.rows[k];
    rows.push_back({.id = r.id,
                    .offset = at(r.at),
                    .firstLong = at(r.first),
                    .lastLong = at(r.last),
                    .number = k + 1,
                    .parent = r.parent.empty() ? r.rawParent : at(r.parent)});
    titles += "GUID" + N3(k + 1) + ".ASC: " + r.title + CrLf;
  }
  return report + SummaryBlock("GUIDE.NG", Title, size, c.counts) + FileTable(rows) + titles;
}

// Compares the whole report, so a warning too many, a wrong order or a wrong title line fails the
// case as a wrong row does.
TEST(IndexFileList, TableAndWarningsInTheReport) {
  const ListCase cases[] = {
      {.name = "a short structure opens a file whatever its parent field holds",
       .build = [](NgBuilder& b) {
         // No structure stands at this offset, and S2 below names a real file. Neither matters for
         // a short: it opens its own file, no warning is written, and the parent field is only
         // copied to the table.
         EmptyShort(b, "S1").Parent(Off(0x12345678));
         EmptyShort(b, "S2").Parent(Lbl("S1"));
         Child(b, "L1", "S2");
       },
       .warned = {},
       .rows = {{.id = 0, .at = "S1", .rawParent = 0x12345678},
                {.id = 0, .at = "S2", .first = "L1", .last = "L1", .parent = "S1"}},
       .counts = {.menus = 0, .shorts = 2, .longs = 1, .files = 2}},
      {.name = "a long structure without parent opens a file, its range is itself",
       .build = [](NgBuilder& b) {
         Opener(b, "L1");
         // Naming NoTarget as the parent must give the same result as L1, which sets no parent.
         Opener(b, "L2").Parent(NoTarget);
       },
       .warned = {},
       .rows = {{.id = 1, .at = "L1", .first = "L1", .last = "L1"}, {.id = 1, .at = "L2", .first = "L2", .last = "L2"}},
       .counts = {.menus = 0, .shorts = 0, .longs = 2, .files = 2}},
      {.name = "children widen the range of their file",
       .build = [](NgBuilder& b) {
         Opener(b, "O");
         Child(b, "L1", "O");
         EmptyShort(b, "S");
         // The child joins O although S was opened in between: the parent's offset decides, not
         // the file opened last. O's range began as O to O, grew to L1 and now ends at L2, while S
         // starts its range with L3.
         Child(b, "L2", "O");
         Child(b, "L3", "S");
         Child(b, "L4", "S");
       },
       .warned = {},
       .rows = {{.id = 1, .at = "O", .first = "O", .last = "L2"}, {.id = 0, .at = "S", .first = "L3", .last = "L4"}},
       .counts = {.menus = 0, .shorts = 1, .longs = 5, .files = 2}},
      {.name = "interleaved children give overlapping ranges",
       .build = [](NgBuilder& b) {
         EmptyShort(b, "S1");
         EmptyShort(b, "S2");
         Child(b, "A", "S1");
         Child(b, "B", "S2");
         // S1's range now runs from A to C and so spans B, which belongs to S2. A range gives only
         // the first and last long structure of a file, not the sole owner of what lies between.
         Child(b, "C", "S1");
       },
       .warned = {},
       .rows = {{.id = 0, .at = "S1", .first = "A", .last = "C"}, {.id = 0, .at = "S2", .first = "B", .last = "B"}},
       .counts = {.menus = 0, .shorts = 2, .longs = 3, .files = 2}},
      {.name = "a child before any file",
       .build = [](NgBuilder& b) {
         Child(b, "L1", "L1");  // its parent is itself, and no file exists yet
         EmptyShort(b, "S");
         Child(b, "L2", "S");
       },
       .warned = {"L1"}, .rows = {{.id = 0, .at = "S", .first = "L2", .last = "L2"}},
       .counts = {.menus = 0, .shorts = 1, .longs = 2, .files = 1}},
      {.name = "a child whose parent stands later",
       .build = [](NgBuilder& b) {
         EmptyShort(b, "S1");
         // The parent is looked up among the files opened so far. S2 comes later, so L1 gets a
         // warning and is not attached afterwards, while L2, with the same parent, is found.
         Child(b, "L1", "S2");
         EmptyShort(b, "S2");
         Child(b, "L2", "S2");
       },
       .warned = {"L1"}, .rows = {{.id = 0, .at = "S1"}, {.id = 0, .at = "S2", .first = "L2", .last = "L2"}},
       .counts = {.menus = 0, .shorts = 2, .longs = 2, .files = 2}},
      {.name = "a child of a child",
       .build = [](NgBuilder& b) {
         EmptyShort(b, "S");
         Child(b, "L1", "S");
         // L1 joined S's file but opened none, so its offset is no valid parent. L2 is warned
         // about and not passed on to S; the same happens to G below C. S's range still grows to
         // L3.
         Child(b, "L2", "L1");
         Opener(b, "O");
         Child(b, "C", "O");
         Child(b, "G", "C");
         Child(b, "L3", "S");
       },
       .warned = {"L2", "G"},
       .rows = {{.id = 0, .at = "S", .first = "L1", .last = "L3"}, {.id = 1, .at = "O", .first = "O", .last = "C"}},
       .counts = {.menus = 0, .shorts = 1, .longs = 6, .files = 2}},
      {.name = "a parent must be a file's offset exactly",
       .build = [](NgBuilder& b) {
         EmptyShort(b, "S");
         // One byte after and one before S, then the body of O right behind its 26-byte header:
         // none is rounded to the structure nearby. The last, -2, shows that only -1 means "no
         // parent"; another negative value is looked up and warned about.
         b.Long("L1").Parent(Lbl("S", 1)).Line("");
         b.Long("L2").Parent(Lbl("S", -1)).Line("");
         Opener(b, "O");
         b.Long("L3").Parent(Lbl("O", 26)).Line("");
         b.Long("L4").Parent(Off(-2)).Line("");
       },
       .warned = {"L1", "L2", "L3", "L4"},
       .rows = {{.id = 0, .at = "S"}, {.id = 1, .at = "O", .first = "O", .last = "O"}},
       .counts = {.menus = 0, .shorts = 1, .longs = 5, .files = 2}},
      // Where the pass starts.
      {.name = "no menus: the pass starts right after the header",
       .build = [](NgBuilder& b) {
         EmptyShort(b, "S");
         Child(b, "L", "S");
       },
       .warned = {}, .rows = {{.id = 0, .at = "S", .first = "L", .last = "L"}},
       .counts = {.menus = 0, .shorts = 1, .longs = 1, .files = 1}},
      {.name = "no menus and a long structure first",
       .build = [](NgBuilder& b) {
         Opener(b, "O");
         Child(b, "L", "O");
       },
       .warned = {}, .rows = {{.id = 1, .at = "O", .first = "O", .last = "L"}},
       .counts = {.menus = 0, .shorts = 0, .longs = 2, .files = 1}},
      {.name = "a first menu without items: the pass starts after the menus",
       .build = [](NgBuilder& b) {
         b.Menu("M1", "First");
         // This item leads to S2 but has no say in where the pass starts, since only the first
         // menu's first item counts. S1 and L1 before S2 are therefore indexed. The item still
         // gives S2 its title line.
         b.Menu("M2", "Second").Item("Go", Lbl("S2"));
         EmptyShort(b, "S1");
         Child(b, "L1", "S1");
         EmptyShort(b, "S2");
       },
       .warned = {},
       .rows = {{.id = 0, .at = "S1", .first = "L1", .last = "L1"}, {.id = 0, .at = "S2", .title = "Second: Go"}},
       .counts = {.menus = 2, .shorts = 2, .longs = 1, .files = 2}},
      {.name = "a single menu without items",
       .build = [](NgBuilder& b) {
         b.Menu("M1", "Only");
         Opener(b, "O");
       },
       .warned = {}, .rows = {{.id = 1, .at = "O", .first = "O", .last = "O"}},
       .counts = {.menus = 1, .shorts = 0, .longs = 1, .files = 1}},
      {.name = "the first item skips what stands before its target",
       .build = [](NgBuilder& b) {
         b.Menu("M", "Main").Item("Go", Lbl("S2"));
         EmptyShort(b, "S1");
         Child(b, "L1", "S1");
         EmptyShort(b, "S2");
         Child(b, "L2", "S1");  // its parent was never indexed
         Child(b, "L3", "S2");
       },
       .warned = {"L2"}, .rows = {{.id = 0, .at = "S2", .first = "L3", .last = "L3", .title = "Main: Go"}},
       .counts = {.menus = 1, .shorts = 1, .longs = 2, .files = 1}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    NgBuilder b;
    b.Title(Title);
    c.build(b);
    const std::string db = b.Build();
    const RunResult r = RunGuide(db);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.files.at("GUID.RPT"), ExpectedReport(b, c, db.size()));
  }
}

// ------------------------------------------------------------------ runs the pass stops

struct StopCase {
  const char* name;
  std::function<void(NgBuilder&)> build;
  std::vector<std::string> warned;
};

TEST(IndexStops, BadMenuStructure) {
  const StopCase cases[] = {
      {"a menu among the indexed structures",
       [](NgBuilder& b) {
         // Holds the menu count at 1 so that the late menu is not read with the menus but met by
         // the pass among the structures.
         b.MenuCount(1);
         b.Menu("M", "Main").Item("Go", Lbl("S"));
         EmptyShort(b, "S");
         // Offset 0x10 lies inside the file header, where no source file can stand. The warning
         // this causes comes before the stop and must be found in the report.
         b.Long("L").Parent(Off(0x10)).Line("");
         b.Menu("Late", "Late").Item("Back", Lbl("S"));
         EmptyShort(b, "After");
       },
       {"L"}},
      {"the first item leads to its own menu",
       [](NgBuilder& b) {
         b.Menu("M", "Main").Item("Go", Lbl("M"));
         EmptyShort(b, "S");
       },
       {}},
      {"the first item leads to the end of the file",
       [](NgBuilder& b) {
         // The end of the file is a normal end only after a structure has been read. As the
         // starting point it is a bad menu structure.
         b.Menu("M", "Main").Item("Go", Lbl("End"));
         EmptyShort(b, "S");
         b.Mark("End");
       },
       {}},
      {"the first item leads beyond the end of the file",
       [](NgBuilder& b) {
         b.Menu("M", "Main").Item("Go", Lbl("End", 1));
         EmptyShort(b, "S");
         b.Mark("End");
       },
       {}},
      {"the first item leads to the last offset there is",
       [](NgBuilder& b) {
         // The largest signed 32-bit offset. It is still positive, so it counts as beyond the end
         // (status 9) and not as a bad seek (status 13), which negative targets give.
         b.Menu("M", "Main").Item("Go", Off(0x7FFFFFFF));
         EmptyShort(b, "S");
       },
       {}},
      {"a first menu without items and nothing after the menus",
       [](NgBuilder& b) {
         // Without items the pass starts after the menus, which here is the end of the file. M2's
         // item does not help, as it is not in the first menu.
         b.Menu("M1", "First");
         b.Menu("M2", "Second").Item("Go", Lbl("M1"));
       },
       {}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    NgBuilder b;
    b.Title(Title);
    c.build(b);
    const RunResult r = RunGuide(b.Build());
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.out, kBadMenu);
    EXPECT_EQ(r.err, "Indexing\r\n");
    // The warnings written before the stop reach the report; nothing else is added.
    std::string report;
    for (const std::string& w : c.warned) report += ParentNotFound(b.OffsetOf(w));
    EXPECT_EQ(r.files.at("GUID.RPT"), report);
    // The stop comes before the summary and the source files, so neither sources nor link and make
    // files are left behind.
    EXPECT_EQ(Names(r), (std::set<std::string>{"GUIDE.NG", "GUID.RPT"}));
  }
}

TEST(IndexStops, UnknownStructureIdWithTheFileTableSoFar) {
  // 256 has a low byte of 0, the id of a short structure, so looking at one byte only would accept
  // it; 65535 is the largest id and would be -1 if read as signed. 99 is left out because it ends
  // the pass without an error.
  for (const std::uint16_t id : {std::uint16_t{3}, std::uint16_t{256}, std::uint16_t{65535}}) {
    SCOPED_TRACE(id);
    NgBuilder b;
    b.Title(Title);
    b.Menu("M", "Main").Item("Go", Lbl("S1"));
    EmptyShort(b, "S1");
    for (int i = 0; i < 20; ++i) Child(b, i == 0 ? "L1" : "", "S1");
    Opener(b, "O");
    // S2 stands behind the structure that stops the run, so it was never opened. L2 is warned
    // about and leaves O's range as O to O.
    Child(b, "L2", "S2");
    b.RawStruc("X", id, "body");
    EmptyShort(b, "S2");
    const RunResult r = RunGuide(b.Build());
    EXPECT_EQ(r.exitCode, 12);
    EXPECT_EQ(r.out, UnknownId(id));
    // 23 structures before the stop: two dots.
    EXPECT_EQ(r.err, "Indexing\r\n..");
    const std::int64_t s1 = b.OffsetOf("S1"), o = b.OffsetOf("O");
    // 27 bytes are the 26-byte header and the one-byte body of a child.
    const std::int64_t last = b.OffsetOf("O") - 27;  // the 20th child stands right before O
    // The file table is written even though the run stops, but without the summary block before it
    // or the title lines after it.
    EXPECT_EQ(r.files.at("GUID.RPT"),
              ParentNotFound(b.OffsetOf("L2")) +
                  FileTable({{.id = 0, .offset = s1, .firstLong = b.OffsetOf("L1"), .lastLong = last, .number = 1},
                             {.id = 1, .offset = o, .firstLong = o, .lastLong = o, .number = 2}}));
    EXPECT_EQ(Names(r), (std::set<std::string>{"GUIDE.NG", "GUID.RPT"}));
  }
}

TEST(IndexStops, NegativeFirstTargetIsABadSeek) {
  // The first value is -16. -1 is here too: as a structure's parent it means none, but as the
  // first item's target it is a bad seek like the others.
  for (const std::int32_t target : {static_cast<std::int32_t>(0xFFFFFFF0u), INT32_MIN, -1}) {
    SCOPED_TRACE(target);
    NgBuilder b;
    b.Title(Title);
    b.Menu("M", "Main").Item("Go", Off(target));
    EmptyShort(b, "S");
    const RunResult r = RunGuide(b.Build());
    EXPECT_EQ(r.exitCode, 13);
    EXPECT_EQ(r.out, kBadSeek);
    // The run stops before "Indexing" is written. The report has been created by then and stays
    // empty.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files.at("GUID.RPT"), "");
    EXPECT_EQ(Names(r), (std::set<std::string>{"GUIDE.NG", "GUID.RPT"}));
  }
}

// ------------------------------------------------------------------ a large database

// 5,000 short structures, each with 19 entries leading to its own children, and every child
// with a see-also entry into the next file: 100,000 structures. The report-only run completes,
// and its report shows every file with its range and no unresolved cross reference.
TEST(IndexLargeDatabase, ManyFilesAndStructures) {
  constexpr int kFiles = 5000;
  constexpr int kChildren = 19;
  auto child = [](int f, int j) { return "L" + std::to_string(f) + "_" + std::to_string(j); };
  NgBuilder b;
  b.Title(Title).Reserve(kFiles * (kChildren + 1) + 2);
  b.Menu("M", "Main").Item("Start", Lbl("S1"));
  for (int f = 1; f <= kFiles; ++f) {
    const std::string s = "S" + std::to_string(f);
    Struc& shortStruc = b.Short(s);
    // The entries name children that are added only below; labels may be used before their
    // structure exists.
    for (int j = 0; j < kChildren; ++j) shortStruc.Entry("e", Lbl(child(f, j)));
    for (int j = 0; j < kChildren; ++j) {
      // Leads to the first child of the next file. The modulo closes the ring: f = 1 gives file 2,
      // f = 5000 gives file 1, so no reference is left without a target.
      b.Long(child(f, j)).Parent(Lbl(s)).Line("t").SeeAlso("n", Lbl(child(f % kFiles + 1, 0)));
    }
  }
  const std::string db = b.Build();
  RunSetup o;
  o.files["GUIDE.NG"] = db;
  const RunResult r = RunKivra({"GUIDE.NG", "/R"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, kDone);
  std::vector<TableRow> rows;
  std::string titles;
  for (int f = 1; f <= kFiles; ++f) {
    const auto n = static_cast<std::uint64_t>(f);
    rows.push_back({.id = 0,
                    .offset = b.OffsetOf("S" + std::to_string(f)),
                    .firstLong = b.OffsetOf(child(f, 0)),
                    .lastLong = b.OffsetOf(child(f, kChildren - 1)),
                    .number = n});
    // The single menu item leads to S1, so only the first file has a title.
    titles += "GUID" + N3(n) + ".ASC: " + (f == 1 ? "Main: Start" : "") + CrLf;
  }
  const Counts counts{.menus = 1, .shorts = kFiles, .longs = kFiles * kChildren, .files = kFiles};
  EXPECT_EQ(r.files.at("GUID.RPT"),
            SummaryBlock("GUIDE.NG", Title, db.size(), counts) + FileTable(rows) + titles);
  // With /R neither source files nor link and make files may appear, although 5000 files were
  // indexed.
  EXPECT_EQ(Names(r), (std::set<std::string>{"GUIDE.NG", "GUID.RPT"}));
}

}  // namespace
}  // namespace kivra::indextest
