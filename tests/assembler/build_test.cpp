// The build through the binary: its command line, what it shows and writes for the demo guide's
// sources (the database the demo guide is, but for the two targets that no source can name),
// where its output goes, and how it finds the link control file and the source files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// The demo guide as its sources build it: the Index item leads to a long text inside a file,
// which no item of a link control file can name, and the see-also "Missing" to an offset that no
// file holds; built, the one leads nowhere (-1), the other to the header (0).
std::string DemoAsBuilt() {
  NgBuilder b;
  b.Title("Demo Guide").Credit(0, "Demo Guide 1.0").Credit(1, "Written for testing");
  b.Menu("TOPICS", "Topics").Item("Overview", Lbl("S1")).Item("Commands", Lbl("S2"));
  b.Menu("INDEX", "Index").Item("All entries", NoTarget);
  b.Short("S1")
      .Entry("Getting started", Lbl("L1"))
      .Entry("Commands", Lbl("S2"))
      .Entry("Notes", NoTarget)
      .Entry("Limits", Lbl("L2"));
  b.Long("L1").Parent(Lbl("S1")).Line("Welcome.").Line("").SeeAlso("Limits", Lbl("L2")).SeeAlso("Copy", Lbl("LC"));
  b.Long("L2").Parent(Lbl("S1")).Line("At most ten menus.");
  b.Short("S2").Entry("Copy", Lbl("LC"));
  b.Long("LC").Parent(Lbl("S2")).Line("Copy" + Blanks(4) + "a block.").SeeAlso("Limits", Lbl("L2"));
  b.Long("L3").Line("Appendix").SeeAlso("Missing", Off(0));
  return b.Build();
}

Files DemoSources() { return SourcesOf(FullRun(DemoGuide().Build(), "DEMO.NG").files); }

// Read the Unix way: options among the operands, "--" ends them, one operand. Help wins over
// what follows it; anything malformed is the usage line and status 2, and nothing is made.
TEST(BuildCommandLine, UsageHelpAndOperands) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {.args = {"--build", "--help"}, .status = 0, .out = kBuildUsage},
      {.args = {"--build", "--quiet", "-o", "X.NG", "--help"}, .status = 0, .out = kBuildUsage},
      {.args = {"--build", "--help", "--bogus"}, .status = 0, .out = kBuildUsage},
      {.args = {"--build", "--bogus", "--help"}, .status = 2, .out = kBuildUsage},
      {.args = {"--build"}, .status = 2, .out = kBuildUsage},
      {.args = {"--build", "A.LCF", "B.LCF"}, .status = 2, .out = kBuildUsage},
      {.args = {"--build", "-o"}, .status = 2, .out = kBuildUsage},
      {.args = {"--build", "-o", "", "DEMO.LCF"}, .status = 2, .out = kBuildUsage},
      {.args = {"--build", "--bogus", "DEMO.LCF"}, .status = 2, .out = kBuildUsage},
      {.args = {"--build", "-x", "DEMO.LCF"}, .status = 2, .out = kBuildUsage},
      // Options after the operand are options: the link control file is looked for.
      {.args = {"--build", "DEMO.LCF", "-o", "X.NG"}, .status = 4, .out = kInputError},
      {.args = {"--build", "DEMO.LCF", "-q"}, .status = 4, .out = kInputError},
      {.args = {"--build", "--encoding=utf-8", "--encoding=cp437", "--help"}, .status = 0, .out = kBuildUsage},
      {.args = {"--build", ""}, .status = 2, .out = kBuildUsage},
      // After "--" a name that begins with '-' is the link control file.
      {.args = {"--build", "--", "-o"}, .status = 4, .out = kInputError},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "]";
    SCOPED_TRACE(line);
    const RunResult r = RunKivra(c.args);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(r.files.empty());
  }
}

// The demo guide's sources build the demo guide; the progress, the warnings, their totals and
// "Done." are these, the database is NEWNG.NG in the current directory, and nothing else is
// written.
TEST(Build, DemoGuide) {
  RunSetup o;
  for (const auto& [name, bytes] : DemoSources()) o.files["src/" + name] = bytes;
  const RunResult r = RunKivra({"--build", "src/DEMO.LCF"}, o);
  ExpectRun(r, 0, kDone,
            Lines({"src/DEMO.LCF:16: warning: DEMO999.NGO names no source file: the item leads nowhere",
                   "File : DEMO001.ASC", "File : DEMO002.ASC", "File : DEMO003.ASC",
                   "src/DEMO003.ASC:2: warning: see-also \"Missing\" leads nowhere: DEMO999.NGO names no source file",
                   "src/DEMO003.ASC: warning: nothing names this file; it is built as file 3", BuildTotals(0, 3, 2)}),
            Merge(o.files, {{"NEWNG.NG", DemoAsBuilt()}}));
}

// Under --quiet nothing but the errors shows, so a build of warnings alone shows nothing; -o
// names the database, in another directory too, and a file of that name is replaced.
TEST(Build, QuietAndTheOutputName) {
  const Files sources = DemoSources();
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--quiet", "-o", "out/HELP.NG"},
                                                  {"--quiet", "-oout/HELP.NG"}}) {
    RunSetup o;
    for (const auto& [name, bytes] : sources) o.files["src/" + name] = bytes;
    o.files["out/HELP.NG"] = "an old database";
    std::vector<std::string> args = {"--build"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("src/DEMO.LCF");
    const RunResult r = RunKivra(args, o);
    ExpectRun(r, 0, kDone, "", Merge(o.files, {{"out/HELP.NG", DemoAsBuilt()}}));
  }
}

// The link control file and the source files are found as a database is, without regard to
// case; a source file that nothing names is built too, with a warning, and one past a gap is a
// fault.
TEST(Build, FindsItsFiles) {
  Files lower;
  for (const auto& [name, bytes] : DemoSources()) {
    std::string l = name;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower[l] = bytes;
  }
  const RunResult r = BuildRun(lower, "DEMO.LCF", "OUT.NG", {"--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.files.at("OUT.NG"), DemoAsBuilt());

  // DEMO004.ASC: named by nothing, still a source file; its long text follows the others.
  Files more = DemoSources();
  more["DEMO004.ASC"] = "Nobody names me.\r\n";
  const RunResult four = BuildRun(more, "DEMO.LCF", "OUT.NG");
  ASSERT_EQ(four.exitCode, 0) << four.err;
  EXPECT_NE(four.err.find("\r\nsrc/DEMO004.ASC: warning: nothing names this file; it is built as file 4\r\n"),
            std::string::npos)
      << four.err;
  const std::vector<StrucOfDb> strucs = StrucsOf(four.files.at("OUT.NG"));
  ASSERT_FALSE(strucs.empty());
  EXPECT_EQ(strucs.back().id, 1u);
  EXPECT_EQ(strucs.back().parent, -1);
  EXPECT_EQ(LinesOfLong(strucs.back()), std::vector<std::string>{"Nobody names me."});
  EXPECT_EQ(SourcesOf(FullRun(four.files.at("OUT.NG"), "DEMO.NG").files).at("DEMO004.ASC"), more.at("DEMO004.ASC"));
}

}  // namespace
}  // namespace kivra

namespace kivra {
namespace {

using namespace testkit;

// On a terminal no name of a file and no text of the sources acts as a control: the faults'
// names show a control byte as "?", their texts are in UTF-8 with the graphic characters of
// control bytes; into a pipe the names keep their bytes.
TEST(Build, FaultsOnATerminal) {
  const std::string dir = "s\x1B[2J";
  const std::string source = Lines({"!Short:A", "text", "!Seealso:\"\x1B]0;x\x07\"  "});
  const std::string lcf = Lines({"!Name:      Guide", "!Menu:      Topics", Spaces(12) + "A  GUID001.NGO"});
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    RunSetup o;
    o.files[dir + "/GUID.LCF"] = lcf;
    o.files[dir + "/GUID001.ASC"] = source;
    o.stderrTerminal = terminal;
    const RunResult r = RunKivra({"--build", "-o", "OUT.NG", dir + "/GUID.LCF"}, o);
    const std::string shownDir = terminal ? "s?[2J" : dir;
    ExpectRun(r, 0, kDone,
              Lines({"File : GUID001.ASC",
                     shownDir + "/GUID001.ASC:3: warning: see-also leads nowhere: no entry of GUID001.ASC has the text "
                                "\"\u2190]0;x\u2022\"",
                     BuildTotals(0, 1, 1)}),
              r.files);
  }
}

}  // namespace
}  // namespace kivra

namespace kivra {
namespace {

using namespace testkit;

// The loop: the UTF-8 sources of a guide, one of them edited, built again by their Makefile
// (make -C src), and the edit is in the database: its full run shows it.
TEST(Build, TheLoopThroughMake) {
  RunSetup shell;
  shell.binary = "/bin/sh";
  if (RunKivra({"-c", "command -v make"}, shell).exitCode != 0) GTEST_SKIP() << "GNU make is not installed";
  RunSetup o;
  o.files["DEMO.NG"] = DemoGuide().Build();
  const RunResult sources = RunKivra({"--sources", "--quiet", "src", "DEMO.NG"}, o);
  ASSERT_EQ(sources.exitCode, 0) << sources.out;
  RunSetup loop;
  loop.binary = "/bin/sh";
  for (const auto& [name, bytes] : sources.files) {
    if (name.rfind("src/", 0) == 0) loop.files[name] = bytes;
  }
  const std::string appendix = loop.files.at("src/DEMO003.ASC");
  ASSERT_EQ(appendix.rfind("Appendix\n", 0), 0u);
  loop.files["src/DEMO003.ASC"] = "Appendix \u2500 edited\n" + appendix.substr(9);
  const RunResult made = RunKivra({"-c", "make -s -C src KIVRA=\"$0\" >/dev/null 2>&1 && echo built", KivraBinary()}, loop);
  ASSERT_EQ(made.out, "built\n") << made.err;
  ASSERT_EQ(made.files.count("src/DEMO.NG"), 1u);
  const RunResult full = FullRun(made.files.at("src/DEMO.NG"), "DEMO.NG");
  ASSERT_EQ(full.exitCode, 0);
  EXPECT_EQ(full.files.at("DEMO003.ASC").substr(0, 19), "Appendix \xC4 edited\r\n");
}

}  // namespace
}  // namespace kivra
