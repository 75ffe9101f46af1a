// A database that another process truncates or rewrites while a run reads it: the run never
// dies of a signal, it gives what the described rules give for the bytes the file holds when
// they are read (a file ending there, a structure of another kind), and everything written
// before the stop reached its file. The change is made in-process at a fixed point of the
// run: between the index pass and the source pass, or between two source files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "driver/options.h"
#include "driver/run_end.h"
#include "driver/startup.h"
#include "index/guide_index.h"
#include "index/index_pass.h"
#include "index/outline.h"
#include "index/source_walk.h"
#include "index/summary.h"
#include "io/console.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "test_kit.h"
#include "writers/sources/link_file.h"
#include "writers/sources/report.h"
#include "writers/sources/source_file.h"

namespace kivra {
namespace {

using namespace testkit;

// Where the test's hand comes in.
enum class At { AfterOpen, BeforeSources, BeforeSecondFile };

struct Outcome {
  int status = -1;
  std::string out;  // standard output
  Files files;      // the files of the run directory, the database among them
};

// Replaces the bytes of the file in place, as another process rewriting it would.
void Rewrite(const std::string& name, const std::string& bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::close(fd), 0);
}

// A full run of HELP.NG under /Q, the passes in the order of the run, with change() called
// at the point given; the run is finished as the entry finishes it.
Outcome RunChanging(const std::string& db, At at, const std::function<void()>& change) {
  ScratchDir scratch;
  WriteFileBytes("HELP.NG", db);
  Outcome o;
  std::fflush(stdout);
  char tmpl[] = "/tmp/kivra-change-out-XXXXXX";
  const int capture = ::mkstemp(tmpl);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(capture, STDOUT_FILENO);
  ResetRun();
  RunGuide run;
  const OutPlace here;
  Guide& guide = run.Opened;
  GuideIndex& index = run.Index;
  try {
    ParseCommandLine({"HELP.NG", "/Q"});
    if (!DatabaseOpen(guide.File, DatabasePath)) throw std::runtime_error("the database does not open");
    if (at == At::AfterOpen) change();
    OutProtect(DatabaseIdentity(guide.File));
    DeriveBaseName();
    OpenConsoleOut(true);
    OutCreate(Report, here, BaseName + ".RPT", 16384);
    ReadGuideHeader(guide);
    ReadMenus(guide);
    BuildIndex(guide, index);
    WriteSummary(ConsoleOut, guide, index);
    if (at == At::BeforeSources) change();
    SourceWalk walk{guide, guide.Cursor, index};
    for (std::size_t k = 0; k < index.Files().size(); ++k) {
      if (k == 1 && at == At::BeforeSecondFile) change();
      OutCreate(SourceOut, here, BaseName + "00" + std::to_string(k + 1) + ".ASC", 65536);
      WriteSourceFile(walk, SourceOut, index.Files()[k].Offset, index.Files()[k].FileNumber, true);
      OutClose(SourceOut);
    }
    const std::vector<OutlineItem> items = ResolveMenuItems(guide, index);
    WriteReport(guide, index);
    WriteLinkAndMake(here, guide, items, index.FileCount);
    index.Release();
    o.status = FinishRun(run, CodeDone);
  } catch (const RunStop& stop) {
    o.status = FinishStopped(run, stop);
  }
  DiscardOpenOuts();
  ResetRun();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(capture);
  o.out = ReadFileBytes(tmpl);
  ::unlink(tmpl);
  for (const auto& e : std::filesystem::directory_iterator(scratch.Path())) {
    o.files[e.path().filename().string()] = ReadFileBytes(e.path().string());
  }
  return o;
}

// Two source files: S1 with "a" -> L1, then S2 with "b" -> L2. Between S1's text and S2
// stand filler texts of S1 (never written: no entry shows them), longer together than the
// read-ahead of the database, so that S2 lies beyond the bytes read for file 1.
NgBuilder TwoFiles(bool far) {
  NgBuilder b;
  b.Title("Changing");
  b.Menu("M", "Topics").Item("First", Lbl("S1")).Item("Second", Lbl("S2"));
  b.Short("S1").Entry("a", Lbl("L1"));
  b.Long("L1").Parent(Lbl("S1")).Line("one").Line("two");
  if (far) {
    const std::size_t fillers = DatabaseReadAhead / 50000 + 1;
    for (std::size_t i = 0; i < fillers; ++i) {
      Struc& f = b.Long("F" + std::to_string(i)).Parent(Lbl("S1"));
      for (int line = 0; line < 400; ++line) f.Line(std::string(130, 'f'));
    }
  }
  b.Short("S2").Entry("b", Lbl("L2"));
  b.Long("L2").Parent(Lbl("S2")).Line("three").Line("four");
  return b;
}

TEST(ChangingDatabase, TruncatedOrRewrittenBetweenReads) {
  struct Case {
    const char* what;
    bool far;
    At at;
    // Makes the change from the database's bytes and its builder.
    std::function<std::string(const NgBuilder& b, const std::string& db)> changed;
    int status;
    std::string out;
    std::string second;  // HELP002.ASC as the run leaves it
    bool tableOnly;      // the report holds the file table alone (a stop on a damaged database)
  };
  const std::vector<Case> cases = {
      {.what = "cut inside the second file's text, between the passes",
       .far = false,
       .at = At::BeforeSources,
       .changed = [](const NgBuilder& b, const std::string& db) { return db.substr(0, static_cast<std::size_t>(b.OffsetOf("L2")) + 30); },
       .status = 8,
       .out = kUnexpectedEof,
       .second = "!Short:b\r\n",
       .tableOnly = true},
      {.what = "cut right before the second file, between the passes",
       .far = false,
       .at = At::BeforeSources,
       .changed = [](const NgBuilder& b, const std::string& db) { return db.substr(0, static_cast<std::size_t>(b.OffsetOf("S2"))); },
       // Nothing is read at the end of the file: the structure read last, file 1's text, is
       // taken for file 2's structure.
       .status = 0,
       .out = kDone,
       .second = "one\r\ntwo\r\n",
       .tableOnly = false},
      {.what = "the second file's structure rewritten as an unknown kind, between the passes",
       .far = false,
       .at = At::BeforeSources,
       .changed =
           [](const NgBuilder& b, const std::string& db) {
             std::string d = db;
             d[static_cast<std::size_t>(b.OffsetOf("S2"))] = static_cast<char>(7 ^ 0x1A);
             return d;
           },
       .status = 12,
       .out = UnknownId(7),
       .second = "",
       .tableOnly = true},
      {.what = "the second file's entry rewritten, between the passes",
       .far = false,
       .at = At::BeforeSources,
       .changed =
           [](const NgBuilder& b, const std::string& db) {
             std::string d = db;
             d[static_cast<std::size_t>(b.BodyOffsetOf("S2")) + 6] = static_cast<char>('z' ^ 0x1A);
             return d;
           },
       .status = 0,
       .out = kDone,
       .second = "!Short:z\r\nthree\r\nfour\r\n",
       .tableOnly = false},
      {.what = "cut inside the second file's structure, between two source files",
       .far = true,
       .at = At::BeforeSecondFile,
       .changed = [](const NgBuilder& b, const std::string& db) { return db.substr(0, static_cast<std::size_t>(b.OffsetOf("S2")) + 10); },
       .status = 8,
       .out = kUnexpectedEof,
       .second = "",
       .tableOnly = true},
      {.what = "the second file's entry rewritten, between two source files",
       .far = true,
       .at = At::BeforeSecondFile,
       .changed =
           [](const NgBuilder& b, const std::string& db) {
             std::string d = db;
             d[static_cast<std::size_t>(b.BodyOffsetOf("S2")) + 6] = static_cast<char>('z' ^ 0x1A);
             return d;
           },
       .status = 0,
       .out = kDone,
       .second = "!Short:z\r\nthree\r\nfour\r\n",
       .tableOnly = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NgBuilder b = TwoFiles(c.far);
    const std::string db = b.Build();
    const std::string changed = c.changed(b, db);
    const Outcome o = RunChanging(db, c.at, [&] { Rewrite("HELP.NG", changed); });
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.files.at("HELP.NG"), changed);
    // File 1 was complete before the change, and reached its file.
    EXPECT_EQ(o.files.at("HELP001.ASC"), "!Short:a\r\none\r\ntwo\r\n");
    ASSERT_EQ(o.files.count("HELP002.ASC"), 1u);
    EXPECT_EQ(o.files.at("HELP002.ASC"), c.second);
    const std::int32_t lastOfFirst = c.far ? b.OffsetOf("F" + std::to_string(DatabaseReadAhead / 50000)) : b.OffsetOf("L1");
    const std::string table =
        FileTable({{.offset = b.OffsetOf("S1"), .firstLong = b.OffsetOf("L1"), .lastLong = lastOfFirst, .number = 1},
                   {.offset = b.OffsetOf("S2"), .firstLong = b.OffsetOf("L2"), .lastLong = b.OffsetOf("L2"), .number = 2}});
    if (c.tableOnly) {
      EXPECT_EQ(o.files.at("HELP.RPT"), table);
      EXPECT_EQ(o.files.count("HELP.LCF"), 0u);
    } else {
      EXPECT_NE(o.files.at("HELP.RPT").find(table), std::string::npos);
      EXPECT_EQ(o.files.count("HELP.MAK"), 1u);
    }
  }
}

// The file shrinks, once the run has opened it, to end right where a structure begins, where
// the first read ahead of the file ended too: the index pass finds the end there when it reads
// on, and ends as for a file that ends there, counting each structure it met once.
TEST(ChangingDatabase, CutAtAStructureOnceOpened) {
  const auto guide = [](std::size_t pad) {
    NgBuilder b;
    b.Title("Changing");
    b.Menu("M", "Topics").Item("First", Lbl("S1"));
    b.Short("S1").Entry("a", Lbl("L1"));
    b.Long("L1").Parent(Lbl("S1")).Line("one").Line("two");
    for (int i = 0; i < 4; ++i) {
      Struc& f = b.Long("F" + std::to_string(i)).Parent(Lbl("S1"));
      for (int line = 0; line < 400; ++line) f.Line(std::string(130, 'f'));
    }
    // The last filler makes the second file begin right where the read ahead ends.
    Struc& last = b.Long("PAD").Parent(Lbl("S1"));
    for (; pad > 130; pad -= 131) last.Line(std::string(130, 'p'));
    last.Line(std::string(pad - 1, 'p'));
    b.Short("S2").Entry("b", Lbl("L2"));
    b.Long("L2").Parent(Lbl("S2")).Line("three");
    return b;
  };
  const std::size_t before = static_cast<std::size_t>(guide(1).OffsetOf("S2")) - 1;  // without the pad's one byte
  const NgBuilder b = guide(DatabaseReadAhead - before);
  ASSERT_EQ(static_cast<std::size_t>(b.OffsetOf("S2")), DatabaseReadAhead);
  const std::string db = b.Build();
  const std::string changed = db.substr(0, DatabaseReadAhead);
  const Outcome o = RunChanging(db, At::AfterOpen, [&] { Rewrite("HELP.NG", changed); });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kDone);
  EXPECT_EQ(o.files.at("HELP001.ASC"), "!Short:a\r\none\r\ntwo\r\n");
  EXPECT_EQ(o.files.count("HELP002.ASC"), 0u);
  const std::string& report = o.files.at("HELP.RPT");
  EXPECT_NE(report.find(SummaryBlock("HELP.NG", "Changing", db.size(), {.menus = 1, .shorts = 1, .longs = 6, .files = 1})),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace kivra
