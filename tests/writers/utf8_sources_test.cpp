// The UTF-8 sources (kivra --sources OUTDIR NGFILE): the full run's source files, report and
// link control file with the same names and lines, every byte through the code page 437
// table and every line ended by LF alone; a Makefile for GNU make in place of the DOS make
// file; the same progress, stops, messages and statuses as the full run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "io/cp437.h"
#include "test_kit.h"

namespace kivra::writers {
namespace {

using namespace testkit;

// A code page 437 file of the full run in the UTF-8 form: its CR LF line ends as LF, every
// other byte (a lone CR or LF inside a text among them) through the table.
std::string Utf8Form(const std::string& cp437) {
  std::string out;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') {
      out += '\n';
      ++i;
      continue;
    }
    AppendCp437Utf8(out, cp437.substr(i, 1));
  }
  return out;
}

// What --sources must leave in OUT for a database: the full run's files but the make file, in
// the UTF-8 form; the Makefile is checked apart.
Files ExpectedFromFullRun(const RunResult& full, const std::string& db) {
  Files expected;
  for (const auto& [name, bytes] : full.files) {
    if (name == db || name.size() < 4 || name.substr(name.size() - 4) == ".MAK") continue;
    expected[name] = Utf8Form(bytes);
  }
  return expected;
}

void ExpectLikeTheFullRun(const std::string& db, const std::string& what) {
  SCOPED_TRACE(what);
  const RunSetup o = WithFiles({{"HELP.NG", db}});
  const RunResult full = RunKivra({"HELP.NG"}, o);
  const RunResult utf8 = RunKivra({"--sources", "OUT", "HELP.NG"}, o);
  ASSERT_TRUE(utf8.Exited());
  EXPECT_EQ(utf8.exitCode, full.exitCode);
  EXPECT_EQ(utf8.out, full.out);
  EXPECT_EQ(utf8.err, full.err) << "the same progress";
  Files got = SiteOf(utf8, "OUT");
  // The list of what the run wrote names every other file there, also when it stopped; a
  // database whose header can't be read (the full run leaves no report) writes nothing there.
  if (full.files.count("HELP.RPT") == 0) {
    EXPECT_EQ(got, Files{});
    return;
  }
  ASSERT_EQ(got.count(".kivra-sources"), 1u);
  std::set<std::string> written;
  for (const auto& [name, bytes] : got) {
    if (name != ".kivra-sources") written.insert(name);
  }
  EXPECT_EQ(ListedFiles(got.at(".kivra-sources")), written);
  got.erase(".kivra-sources");
  if (full.exitCode == 0) {
    ASSERT_EQ(got.count("Makefile"), 1u);
    got.erase("Makefile");
  }
  const Files expected = ExpectedFromFullRun(full, "HELP.NG");
  std::set<std::string> gotNames, expectedNames;
  for (const auto& [name, bytes] : got) gotNames.insert(name);
  for (const auto& [name, bytes] : expected) expectedNames.insert(name);
  ASSERT_EQ(gotNames, expectedNames);
  for (const auto& [name, bytes] : expected) EXPECT_EQ(got.at(name), bytes) << name;
}

TEST(Utf8Sources, EveryFileAsTheFullRunsInUtf8) {
  ExpectLikeTheFullRun(DemoGuide().Build(), "the demo guide");
  ExpectLikeTheFullRun(kHardeningGuide.Bytes(), "the tiny guide");
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    ExpectLikeTheFullRun(MakeShapedGuide(seed).bytes, "shaped guide " + std::to_string(seed));
  }
}

// Box drawing, accented letters and every control byte as the table shows them, through the
// block path of the lines and through the texts written whole (entries, see-also texts, the
// title in the link control file).
TEST(Utf8Sources, TextsThroughTheTable) {
  NgBuilder b;
  b.Title("Caf\x82 \xC9\xCD\xBB");
  b.Menu("M", "Men\x81").Item("\x10 Start", Lbl("S"));
  b.Short("S").Entry("Entr\x82\x01", Lbl("L"));
  std::string every;
  for (int c = 1; c < 256; ++c) {
    if (c != 0xFF) every += static_cast<char>(c);
  }
  b.Long("L")
      .Parent(Lbl("S"))
      .Line("\xDA\xC4\xC4\xBF plain text, then " + every.substr(0, 100))
      .Line(every.substr(100, 100))
      .Line(every.substr(200))
      .Line("A\xFF")
      .SeeAlso("\x1B[2J", Lbl("L"));
  const RunResult r = RunKivra({"--sources", "OUT", "HELP.NG"}, WithFiles({{"HELP.NG", b.Build()}}));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string lines = "!Short:Entr\xC3\xA9\xE2\x98\xBA\n";
  lines += Utf8Form("\xDA\xC4\xC4\xBF plain text, then " + every.substr(0, 100)) + "\n";
  lines += Utf8Form(every.substr(100, 100)) + "\n";
  lines += Utf8Form(every.substr(200)) + "\n";
  lines += "A\xC2\xA0\n";
  lines += "!Seealso:\"\xE2\x86\x90[2J\"  \n";
  EXPECT_EQ(r.files.at("OUT/HELP001.ASC"), lines);
  const std::string lcf = r.files.at("OUT/HELP.LCF");
  EXPECT_NE(lcf.find("!Name:      Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n"), std::string::npos) << lcf;
  EXPECT_NE(lcf.find("!Menu:      Men\xC3\xBC\n            \xE2\x96\xBA Start"), std::string::npos) << lcf;
  EXPECT_EQ(lcf.find('\r'), std::string::npos);
}

// The Makefile: every source file in its object list, four to a line, and one rule that
// builds the database beside them with kivra --build.
TEST(Utf8Sources, MakefileForGnuMake) {
  NgBuilder b;
  b.Title("Five");
  b.Menu("M", "Topics").Item("One", Lbl("L1"));
  for (int i = 1; i <= 5; ++i) b.Long("L" + std::to_string(i)).Line("Text " + std::to_string(i));
  const RunResult r = RunKivra({"--sources", "OUT", "HELP.NG"}, WithFiles({{"HELP.NG", b.Build()}}));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.files.at("OUT/Makefile"),
            "# Rebuilds HELP.NG from the sources beside this file: make, or make -C with this folder.\n"
            "# KIVRA names the program that builds it: make KIVRA=/path/to/kivra\n"
            "\n"
            "KIVRA ?= kivra\n"
            "\n"
            "SOURCES = HELP001.ASC HELP002.ASC HELP003.ASC HELP004.ASC \\\n"
            "          HELP005.ASC\n"
            "\n"
            "HELP.NG: HELP.LCF $(SOURCES)\n"
            "\t$(KIVRA) --build -o ./HELP.NG ./HELP.LCF\n");
}

// Names that mean something to make or to the shell stay plain file names: GNU make, with a
// program that prints its arguments in place of kivra, hands the rule's command exactly the
// names of the files.
TEST(Utf8Sources, MakefileNamesAreNeverCode) {
  RunSetup shell;
  shell.binary = "/bin/sh";
  if (RunKivra({"-c", "command -v make"}, shell).exitCode != 0) {
    GTEST_SKIP() << "GNU make is not installed";
  }
  struct Case {
    std::string db;
    std::string base;
  };
  const std::vector<Case> cases = {
      {.db = "$(x).ng", .base = "$(X)"},
      {.db = "a#b.ng", .base = "A#B_"},
      {.db = "%ab.ng", .base = "%AB_"},
      {.db = "~ab.ng", .base = "~AB_"},
      {.db = "a'b.ng", .base = "A'B_"},
      {.db = "-ab.ng", .base = "-AB_"},
      {.db = "`id`.ng", .base = "`ID`"},
      {.db = "&&x.ng", .base = "&&X_"},
  };
  const std::string db = kHardeningGuide.Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.db);
    const RunResult sources = RunKivra({"--sources", "--quiet", "--", "OUT", c.db}, WithFiles({{c.db, db}}));
    ASSERT_EQ(sources.exitCode, 0) << sources.out;
    ASSERT_EQ(sources.files.count("OUT/Makefile"), 1u);
    RunSetup o;
    o.binary = "/bin/sh";
    o.files["OUT/Makefile"] = sources.files.at("OUT/Makefile");
    o.files["OUT/" + c.base + ".LCF"] = "";
    o.files["OUT/" + c.base + "001.ASC"] = "";
    o.files["args.sh"] = "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";
    const RunResult made =
        RunKivra({"-c", "chmod +x args.sh && make -s -C OUT KIVRA=\"$PWD/args.sh\""}, o);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.out, "[--build]\n[-o]\n[./" + c.base + ".NG]\n[./" + c.base + ".LCF]\n") << made.err;
  }
}

// The damaged guides stop as the full run does, with the files written so far in UTF-8.
TEST(Utf8Sources, StopsAsTheFullRun) {
  const NgBuilder g = kHardeningGuide.Builder();
  ExpectLikeTheFullRun(g.Truncated(kTinySize - 3), "the last body three bytes short");
  ExpectLikeTheFullRun(g.Truncated(378), "cut right after the header");
  ExpectLikeTheFullRun(g.Truncated(200), "cut inside the header");
  NgBuilder b = kHardeningGuide.Builder();
  b.RawStruc("X", 7, "body");
  ExpectLikeTheFullRun(b.Build(), "an unknown id in the index pass");
}

// A stale folder: --sources of a larger guide, then of a smaller one of the same base name
// into the same OUTDIR. The second run removes what the first wrote and does not write again
// (by its list, .kivra-sources), so the build reads exactly the smaller guide: the database
// built there equals, byte for byte, the one built from a fresh OUTDIR. A file the user made
// there, or one of the first run's that the user changed since, stays; a list that is not the
// run's own (a link in its place, a file of another owner) is not read, so nothing goes.
TEST(Utf8Sources, AStaleFolderBuildsTheNewGuideAlone) {
  const std::string big = MakeShapedGuide(1).bytes;
  const std::string small = MakeShapedGuide(3).bytes;
  const std::vector<std::string> sources = {"--sources", "--quiet", "OUT", "HELP.NG"};
  const std::vector<std::string> build = {"--build", "--quiet", "-o", "OUT/HELP.NG", "OUT/HELP.LCF"};
  // The smaller guide from a fresh OUTDIR.
  const ScratchDir freshDir;
  RunSetup fresh = WithFiles({{"HELP.NG", small}});
  fresh.dir = freshDir.Path();
  ASSERT_EQ(RunKivra(sources, fresh).exitCode, 0);
  fresh.files.clear();
  const RunResult freshBuilt = RunKivra(build, fresh);
  ASSERT_EQ(freshBuilt.exitCode, 0) << freshBuilt.out << freshBuilt.err;
  const Files freshOut = SiteOf(freshBuilt, "OUT");
  ASSERT_EQ(freshOut.count("HELP003.ASC"), 0u) << "the smaller guide is not smaller";

  struct Case {
    const char* what;
    // After the first run, in the run directory d.
    std::function<void(const std::string& d)> prepare;
    Files mine;                       // files of the user's that stay, by their bytes
    std::vector<std::string> stale;   // files of the first run that stay
    bool asRoot = false;
  };
  const std::vector<std::string> beyond = {"HELP003.ASC", "HELP004.ASC", "HELP005.ASC", "HELP006.ASC",
                                           "HELP007.ASC"};
  const std::vector<Case> cases = {
      {.what = "the earlier run's list", .prepare = [](const std::string&) {}, .mine = {}, .stale = {}},
      {.what = "the user's own files",
       .prepare =
           [](const std::string& d) {
             WriteFileBytes(d + "/OUT/notes.txt", "mine");
             WriteFileBytes(d + "/OUT/HELP.TXT", "my own text");
           },
       .mine = {{"notes.txt", "mine"}, {"HELP.TXT", "my own text"}},
       .stale = {}},
      {.what = "a file of the earlier run that the user edited since",
       .prepare = [](const std::string& d) { WriteFileBytes(d + "/OUT/HELP005.ASC", "!Short:edited by hand\n"); },
       .mine = {{"HELP005.ASC", "!Short:edited by hand\n"}},
       .stale = {}},
      {.what = "a link in the list's place, to the earlier list elsewhere",
       .prepare =
           [](const std::string& d) {
             ASSERT_EQ(::rename((d + "/OUT/.kivra-sources").c_str(), (d + "/list").c_str()), 0);
             ASSERT_EQ(::symlink((d + "/list").c_str(), (d + "/OUT/.kivra-sources").c_str()), 0);
           },
       .mine = {},
       .stale = beyond},
      {.what = "a list of another owner",
       .prepare =
           [](const std::string& d) { ASSERT_EQ(::chown((d + "/OUT/.kivra-sources").c_str(), 4321, 4321), 0); },
       .mine = {},
       .stale = beyond,
       .asRoot = true},
  };
  // The earlier run's files go before the run writes: also when the smaller guide stops on
  // the way (a database cut short), none of the larger one's is left.
  {
    SCOPED_TRACE("a smaller guide that stops");
    const ScratchDir dir;
    RunSetup o = WithFiles({{"HELP.NG", big}});
    o.dir = dir.Path();
    ASSERT_EQ(RunKivra(sources, o).exitCode, 0);
    o.files = {{"HELP.NG", small.substr(0, small.size() - 10)}};
    const RunResult cut = RunKivra(sources, o);
    EXPECT_EQ(cut.exitCode, 8) << cut.out;
    const Files out = SiteOf(cut, "OUT");
    for (const char* name : {"HELP003.ASC", "HELP004.ASC", "HELP005.ASC", "HELP006.ASC", "HELP007.ASC",
                                    "Makefile"}) {
      EXPECT_EQ(out.count(name), 0u) << name;
    }
    ASSERT_EQ(out.count(".kivra-sources"), 1u);
    std::set<std::string> written;
    for (const auto& [name, bytes] : out) {
      if (name != ".kivra-sources") written.insert(name);
    }
    EXPECT_EQ(ListedFiles(out.at(".kivra-sources")), written);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) {
      std::printf("skipped: %s needs root\n", c.what);
      continue;
    }
    const ScratchDir dir;
    RunSetup o = WithFiles({{"HELP.NG", big}});
    o.dir = dir.Path();
    const RunResult first = RunKivra(sources, o);
    ASSERT_EQ(first.exitCode, 0);
    const Files bigOut = SiteOf(first, "OUT");
    for (const std::string& name : beyond) ASSERT_EQ(bigOut.count(name), 1u) << name;
    c.prepare(dir.Path());
    const bool linked = ::access(dir.PathOf("list").c_str(), F_OK) == 0;
    const std::string listBefore = linked ? ReadFileBytes(dir.PathOf("list")) : std::string();

    o.files = {{"HELP.NG", small}};
    const RunResult second = RunKivra(sources, o);
    ExpectSane(second);
    EXPECT_EQ(second.exitCode, 0);
    // OUTDIR holds the smaller guide's files, the user's, and what stays of the first run.
    Files want = Merge(freshOut, c.mine);
    want.erase("HELP.NG");
    for (const std::string& name : c.stale) want[name] = bigOut.at(name);
    EXPECT_EQ(SiteOf(second, "OUT"), want);
    if (linked) {
      EXPECT_EQ(ReadFileBytes(dir.PathOf("list")), listBefore) << "the list behind the link changed";
      struct stat st {};
      ASSERT_EQ(::lstat(dir.PathOf("OUT/.kivra-sources").c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is still there";
    }
    // Where nothing numbered stays but the guide's own, the build is the fresh one's.
    bool numbered = false;
    for (const auto& [name, bytes] : c.mine) numbered = numbered || name.rfind("HELP0", 0) == 0;
    if (!c.stale.empty() || numbered) continue;
    o.files.clear();
    const RunResult built = RunKivra(build, o);
    EXPECT_EQ(built.exitCode, 0) << built.out << built.err;
    ASSERT_EQ(built.files.count("OUT/HELP.NG"), 1u);
    EXPECT_TRUE(built.files.at("OUT/HELP.NG") == freshBuilt.files.at("OUT/HELP.NG")) << "another database";
  }
}

// A file that is no guide, or a guide whose header is cut, given to --sources over an earlier
// run's folder, ends as the full run does and leaves the folder as it was, byte for byte, its
// list and its report too: the earlier files go only once the database is a guide.
TEST(Utf8Sources, NoGuideLeavesTheEarlierFolder) {
  const std::vector<std::string> sources = {"--sources", "--quiet", "OUT", "HELP.NG"};
  const std::string guide = kHardeningGuide.Bytes();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a text file", "Plain words, no guide at all.\r\n"},
      {"a guide cut inside its header", kHardeningGuide.Builder().Truncated(200)},
  };
  for (const auto& [what, db] : cases) {
    SCOPED_TRACE(what);
    const ScratchDir dir;
    RunSetup o = WithFiles({{"HELP.NG", guide}});
    o.dir = dir.Path();
    const RunResult first = RunKivra(sources, o);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    o.files = {{"HELP.NG", db}};
    const RunResult again = RunKivra(sources, o);
    EXPECT_NE(again.exitCode, 0);
    EXPECT_EQ(again.out, RunKivra({"HELP.NG", "/Q"}, WithFiles({{"HELP.NG", db}})).out);
    EXPECT_EQ(SiteOf(again, "OUT"), SiteOf(first, "OUT"));
    EXPECT_EQ(again.files.at("OUT/.kivra-sources"), first.files.at("OUT/.kivra-sources"));
  }
}

// The command line is read the Unix way, like the export's.
TEST(Utf8Sources, CommandLine) {
  const std::string usage = "Usage: KIVRA --sources [--quiet] outdir ngfile.ng\r\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {.args = {"--sources"}, .status = 2, .out = usage},
      {.args = {"--sources", "OUT"}, .status = 2, .out = usage},
      {.args = {"--sources", "OUT", "HELP.NG", "more"}, .status = 2, .out = usage},
      {.args = {"--sources", "--loud", "OUT", "HELP.NG"}, .status = 2, .out = usage},
      {.args = {"--sources", "", "HELP.NG"}, .status = 2, .out = usage},
      {.args = {"--sources", "--help"}, .status = 0, .out = usage},
      {.args = {"--sources", "--quiet", "OUT", "MISSING.NG"}, .status = 4, .out = kInputError},
      {.args = {"--sources", "--quiet", "OUT", "HELP.NG"}, .status = 0, .out = kDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult r = RunKivra(c.args, WithFiles({{"HELP.NG", kHardeningGuide.Bytes()}}));
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
  }
}

// A file planted under a name of the run's is never followed: the file outside keeps its
// bytes, and the name ends as the run's own file.
TEST(Utf8Sources, PlantedNamesAreNotFollowed) {
  for (const std::string name : {"HELP001.ASC", "HELP.RPT", "HELP.LCF", "Makefile", ".kivra-sources"}) {
    SCOPED_TRACE(name);
    RunSetup o = WithFiles({{"HELP.NG", kHardeningGuide.Bytes()}, {"outside", "mine"}});
    o.prepare = [name](const std::string& dir) {
      ASSERT_EQ(::mkdir((dir + "/OUT").c_str(), 0777), 0);
      ASSERT_EQ(::symlink((dir + "/outside").c_str(), (dir + "/OUT/" + name).c_str()), 0);
    };
    const RunResult r = RunKivra({"--sources", "--quiet", "OUT", "HELP.NG"}, o);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.files.at("outside"), "mine");
    EXPECT_NE(r.files.at("OUT/" + name), "mine");
  }
}

// A full disk (a file-size limit) ends the run with the runtime error of the file it was
// writing, the directory named as given: the list of the files it writes, which it makes
// first, or a source file.
TEST(Utf8Sources, FullDisk) {
  struct Case {
    std::uint64_t limit;
    std::string failing;
  };
  for (const Case& c : {Case{.limit = 100, .failing = "OUT/.kivra-sources"}, Case{.limit = 512, .failing = "OUT/HELP"}}) {
    SCOPED_TRACE(c.limit);
    RunSetup o = WithFiles({{"HELP.NG", MakeShapedGuide(3).bytes}});
    o.fileSizeLimit = c.limit;
    const RunResult r = RunKivra({"--sources", "--quiet", "OUT/", "HELP.NG"}, o);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.out.rfind("Runtime error 101 at write " + c.failing, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("(File too large)."), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace kivra::writers
