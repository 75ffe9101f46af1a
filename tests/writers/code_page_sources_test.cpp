// The UTF-8 sources in a guide's code page (--sources --codepage N) and the build back through
// the same table: each guide of the code pages' table writes its language's letters and its
// box drawing, names its code page in the Makefile's build line and in .kivra-codepage, and
// builds again byte for byte, with or without --codepage; a character the code page lacks is
// an error that names it; auto picks each guide's own code page, and 437 for the demo guide,
// the sample and the benchmark's guides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "test_kit.h"

namespace kivra::writers {
namespace {

using namespace testkit;

std::string Number(const CodePageGuide& g) { return std::to_string(g.codePage); }

// The guide as a build writes it (the builder lays structures out otherwise): built from the
// sources of its full run, in the bytes of its code page.
std::string BuiltGuide(const CodePageGuide& g) {
  ScratchDir dir;
  RunSetup o = WithFiles({{"HELP.NG", g.Build()}});
  o.dir = dir.Path();
  EXPECT_EQ(RunKivra({"HELP.NG"}, o).exitCode, 0);
  const RunResult built = RunKivra({"--build", "-q", "-o", "BUILT.NG", "HELP.LCF"}, o);
  EXPECT_EQ(built.exitCode, 0) << built.err;
  return built.files.count("BUILT.NG") ? built.files.at("BUILT.NG") : std::string();
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : SplitLines(text, "\n")) {
    if (l == line) return true;
  }
  return false;
}

TEST(CodePageSources, EachGuideInItsLanguageAndBackByteForByte) {
  for (const CodePageGuide& g : CodePageGuides()) {
    SCOPED_TRACE(g.language);
    const std::string db = BuiltGuide(g);
    RunSetup o = WithFiles({{"HELP.NG", db}});
    ScratchDir dir;
    o.dir = dir.Path();
    const RunResult r = RunKivra({"--sources", "--codepage", Number(g), "OUT", "HELP.NG"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& source = r.files.at("OUT/HELP001.ASC");
    EXPECT_TRUE(HasLine(source, "!Short:" + g.heading)) << source;
    for (const std::string& line : g.Lines()) EXPECT_TRUE(HasLine(source, line)) << line << "\n" << source;
    EXPECT_TRUE(HasLine(source, "!Seealso:\"" + g.second + "\"  ")) << source;
    const std::string& link = r.files.at("OUT/HELP.LCF");
    EXPECT_TRUE(HasLine(link, "!Name:      " + g.title)) << link;
    EXPECT_TRUE(HasLine(link, g.language)) << link;
    EXPECT_NE(r.files.at("OUT/HELP.RPT").find(": " + g.heading + "\n"), std::string::npos) << r.files.at("OUT/HELP.RPT");
    EXPECT_EQ(r.files.at("OUT/.kivra-codepage"), Number(g) + "\n");
    EXPECT_TRUE(HasLine(r.files.at("OUT/Makefile"), "\t$(KIVRA) --build --codepage " + Number(g) +
                                                          " -o ./HELP.NG ./HELP.LCF"));
    EXPECT_TRUE(ListedFiles(r.files.at("OUT/.kivra-sources")).count(".kivra-codepage"));
    // The build takes the code page from the file beside the sources, or from the option.
    const RunResult plain = RunKivra({"--build", "-q", "-o", "PLAIN.NG", "OUT/HELP.LCF"}, o);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(plain.files.at("PLAIN.NG") == db) << "built back through the file's code page";
    const RunResult told = RunKivra({"--build", "-q", "--codepage=" + Number(g), "-o", "TOLD.NG", "OUT/HELP.LCF"}, o);
    ASSERT_EQ(told.exitCode, 0) << told.err;
    EXPECT_TRUE(told.files.at("TOLD.NG") == db);
    // make, with the Makefile's own line.
    if (::access("/usr/bin/make", X_OK) == 0) {
      RunSetup make;
      make.binary = "/usr/bin/make";
      make.dir = dir.Path();
      const RunResult made = RunKivra({"-s", "-C", "OUT", std::string("KIVRA=") + KIVRA_BINARY}, make);
      ASSERT_EQ(made.exitCode, 0) << made.err;
      EXPECT_TRUE(made.files.at("OUT/HELP.NG") == db) << "made back";
    }
    // 437 lacks letters of most of the languages: the build names the code page it read in.
    const RunResult wrong = RunKivra({"--build", "-q", "--codepage", "437", "-o", "WRONG.NG", "OUT/HELP.LCF"}, o);
    if (g.codePage != 850 && g.codePage != 865) {
      EXPECT_EQ(wrong.exitCode, 65) << wrong.err;
      EXPECT_NE(wrong.err.find(" is not in code page 437"), std::string::npos) << wrong.err;
      EXPECT_EQ(wrong.files.count("WRONG.NG"), 0u);
    }
  }
}

// The sources with the default after sources in 866: the default writes no file of the code
// page and its Makefile's line is as it was, and the earlier run's file goes, so that a plain
// build reads the new sources in 437 (in 866 it would find characters that 866 lacks).
TEST(CodePageSources, TheDefaultWritesNoCodePageFile) {
  RunSetup o = WithFiles({{"HELP.NG", CodePageGuides().back().Build()}});
  ScratchDir dir;
  o.dir = dir.Path();
  ASSERT_EQ(RunKivra({"--sources", "-q", "--codepage", "866", "OUT", "HELP.NG"}, o).exitCode, 0);
  const RunResult first = RunKivra({"--build", "-q", "-o", "FIRST.NG", "OUT/HELP.LCF"}, o);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const RunResult again = RunKivra({"--sources", "-q", "OUT", "HELP.NG"}, o);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.files.count("OUT/.kivra-codepage"), 0u);
  EXPECT_TRUE(HasLine(again.files.at("OUT/Makefile"), "\t$(KIVRA) --build -o ./HELP.NG ./HELP.LCF"));
  const RunResult built = RunKivra({"--build", "-q", "-o", "BACK.NG", "OUT/HELP.LCF"}, o);
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_TRUE(built.files.at("BACK.NG") == first.files.at("FIRST.NG"));
}

// Sources written by hand: a character that the code page lacks, and files of the code page
// that name none or are no regular file.
TEST(CodePageSources, FaultsOfTheCodePage) {
  const std::string lcf =
      "!Name:      Hand\n\n!Menu:      Topics\n" + std::string(12, ' ') + "Entry" + std::string(36, ' ') + "HAND001.NGO\n";
  const std::string asc = "!Short:Entry\nÉtat — ж\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string codePageFile = "";  // empty: none
    bool folder = false;       // .kivra-codepage a folder
    int status;
    std::string err;           // a part of standard error
  };
  const std::vector<Case> cases = {
      {.what = "é in 866", .args = {"--codepage", "866"}, .status = 65,
       .err = "HAND001.ASC:2: error: U+00C9 is not in code page 866"},
      {.what = "ж in 852", .args = {"--codepage=852"}, .status = 65, .err = "HAND001.ASC:2: error: U+2014 is not in code page 852"},
      {.what = "the file names 866", .args = {}, .codePageFile = "866\n", .status = 65,
       .err = "HAND001.ASC:2: error: U+00C9 is not in code page 866"},
      {.what = "the option wins over the file", .args = {"--codepage", "437"}, .codePageFile = "852\n", .status = 65,
       .err = "HAND001.ASC:2: error: U+2014 is not in code page 437"},
      {.what = "a number of no code page", .args = {}, .codePageFile = "855\n", .status = 65,
       .err = "src/.kivra-codepage:1: error: names no code page (437, 850, 852, 857, 860, 861, 863, 865, 866)"},
      {.what = "not a number", .args = {}, .codePageFile = "cp866\n", .status = 65, .err = "names no code page"},
      {.what = "two lines", .args = {}, .codePageFile = "866\n866\n", .status = 65, .err = "names no code page"},
      {.what = "empty", .args = {}, .codePageFile = "\n", .status = 65, .err = "names no code page"},
      {.what = "a folder", .args = {}, .folder = true, .status = 65, .err = "src/.kivra-codepage: error: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles({{"src/HAND.LCF", lcf}, {"src/HAND001.ASC", asc}});
    if (!c.codePageFile.empty()) o.files["src/.kivra-codepage"] = c.codePageFile;
    if (c.folder) o.files["src/.kivra-codepage/x"] = "866\n";
    std::vector<std::string> args = {"--build", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", "OUT.NG", "src/HAND.LCF"});
    const RunResult r = RunKivra(args, o);
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.files.count("OUT.NG"), 0u);
  }
  // Every character of the text in the code page: built.
  const RunResult fine = RunKivra({"--build", "-q", "--codepage", "866", "-o", "OUT.NG", "src/HAND.LCF"},
                                  WithFiles({{"src/HAND.LCF", lcf}, {"src/HAND001.ASC", "!Short:Entry\nжук ╬\n"}}));
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
}

// The shaped guides of the generator, which hold every byte: their sources in each code page
// build the database that their sources in 437 build, byte for byte.
// The build's warnings quote the texts of the sources in the build's code page, as they stand in
// the sources, not as code page 437 would show their bytes.
TEST(CodePageSources, WarningsQuoteTheTextsInTheCodePage) {
  const std::string lcf =
      "!Name:      Hand\n\n!Menu:      Topics\n" + std::string(12, ' ') + "Entry" + std::string(36, ' ') + "HAND001.NGO\n";
  const std::string asc =
      "!Short:Ключ\nтекст\n!Short:Ключ\nещё\n!Short:Окно  и его клавиши\nокно\n"
      "!Seealso:HAND001.NGO:\"Нет\" HAND001.NGO:\"Окно\"\n";
  RunSetup o = WithFiles({{"src/HAND.LCF", lcf}, {"src/HAND001.ASC", asc}});
  const RunResult r = RunKivra({"--build", "--codepage", "866", "-o", "OUT.NG", "src/HAND.LCF"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string no = "src/HAND001.ASC:7: warning: see-also leads nowhere: no entry of HAND001.ASC has the text ";
  for (const std::string& line : {
           std::string("src/HAND001.ASC:3: warning: entry \"Ключ\" is named twice; see-also items lead to the first, at line 1"),
           no + "\"Нет\"",
       }) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  }
}

TEST(CodePageSources, ShapedGuidesBuildAlikeInEveryCodePage) {
  for (const std::uint64_t seed : {2u, 5u, 11u}) {
    SCOPED_TRACE(seed);
    RunSetup o = WithFiles({{"HELP.NG", MakeShapedGuide(seed).bytes}});
    ScratchDir dir;
    o.dir = dir.Path();
    ASSERT_EQ(RunKivra({"--sources", "-q", "OUT437", "HELP.NG"}, o).exitCode, 0);
    const RunResult base = RunKivra({"--build", "-q", "-o", "B437.NG", "OUT437/HELP.LCF"}, o);
    ASSERT_EQ(base.exitCode, 0) << base.err;
    for (const CodePage& cp : CodePages) {
      SCOPED_TRACE(cp.Number);
      const std::string n = std::to_string(cp.Number);
      ASSERT_EQ(RunKivra({"--sources", "-q", "--codepage", n, "OUT" + n, "HELP.NG"}, o).exitCode, 0);
      const RunResult built = RunKivra({"--build", "-q", "-o", "B" + n + ".NG", "OUT" + n + "/HELP.LCF"}, o);
      ASSERT_EQ(built.exitCode, 0) << built.err;
      EXPECT_TRUE(built.files.at("B" + n + ".NG") == base.files.at("B437.NG"));
    }
  }
}

// auto: each guide of the table its own code page, said on the console, and the same sources
// as the code page named; 437 for the guides of English texts.
TEST(CodePageSources, AutoPicksEachGuidesCodePage) {
  for (const CodePageGuide& g : CodePageGuides()) {
    SCOPED_TRACE(g.language);
    RunSetup o = WithFiles({{"HELP.NG", g.Build()}});
    const RunResult a = RunKivra({"--sources", "--codepage", "auto", "OUT", "HELP.NG"}, o);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.err.find("Code page " + Number(g) + " (auto, score "), std::string::npos) << a.err;
    const RunResult named = RunKivra({"--sources", "--codepage", Number(g), "OUT", "HELP.NG"}, o);
    EXPECT_EQ(SiteOf(a, "OUT"), SiteOf(named, "OUT"));
  }
  std::vector<std::pair<std::string, std::string>> english = {{"the demo guide", DemoGuide().Build()}};
#ifdef KIVRA_SAMPLE
  english.emplace_back("the sample", ReadFileBytes(KIVRA_SAMPLE));
#endif
#ifdef KIVRA_MAKE_BENCH_DB
  RunSetup bench;
  bench.binary = KIVRA_MAKE_BENCH_DB;
  const RunResult made = RunKivra({"1", "BENCH.NG"}, bench);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  english.emplace_back("the bench guide", made.files.at("BENCH.NG"));
#endif
  for (const auto& [what, db] : english) {
    SCOPED_TRACE(what);
    RunSetup o = WithFiles({{"HELP.NG", db}});
    const RunResult a = RunKivra({"--sources", "--codepage", "auto", "OUT", "HELP.NG"}, o);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.err.find("Code page 437 (auto, score "), std::string::npos) << a.err;
    EXPECT_EQ(a.files.count("OUT/.kivra-codepage"), 0u);
    const RunResult plain = RunKivra({"--sources", "OUT", "HELP.NG"}, o);
    EXPECT_EQ(SiteOf(a, "OUT"), SiteOf(plain, "OUT"));
  }
}

}  // namespace
}  // namespace kivra::writers
