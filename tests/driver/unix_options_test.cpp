// Options the Unix way, through the binary: a first parameter that looks like an unknown long
// option, "--" before the database, and for every form read the Unix way its options before,
// between and after the operands, "--" before an operand that begins with '-', unknown
// options, near misses and values at fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// A first parameter that begins with "--" is an option: a known one, or else, when it names
// no file (as typed or without regard to case), an unknown one, named on standard error with
// the option it is a near miss of, then the usage line, status 2, nothing written. "--" makes
// the next parameter the database name; one dash never makes an option.
TEST(FirstParameter, UnknownOptionsAndTheDoubleDash) {
  const std::string tiny = kTinyGuide.Bytes();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Files placed = {};
    int status;
    std::string out;
    std::string err = "";
    Files written = {};
  };
  const std::vector<Case> cases = {
      {.what = "an unknown option", .args = {"--bogus"}, .status = 2, .out = kUsage, .err = UnknownOption("--bogus")},
      {.what = "under /Q too", .args = {"--bogus", "/Q"}, .status = 2, .out = kUsage, .err = UnknownOption("--bogus")},
      {.what = "a value stays in the name",
       .args = {"--bogus=1", "x"},
       .status = 2,
       .out = kUsage,
       .err = UnknownOption("--bogus=1")},
      {.what = "a form in another case",
       .args = {"--Html", "site", "HELP.NG"},
       .placed = {{"HELP.NG", tiny}},
       .status = 2,
       .out = kUsage,
       .err = UnknownOption("--Html", "--html")},
      {.what = "a letter short",
       .args = {"--htm", "site", "X.NG"},
       .status = 2,
       .out = kUsage,
       .err = UnknownOption("--htm", "--html")},
      {.what = "two letters swapped", .args = {"--versoin"}, .status = 2, .out = kUsage,
       .err = UnknownOption("--versoin", "--version")},
      {.what = "a letter changed", .args = {"--docsat", "OUT", "X.NG"}, .status = 2, .out = kUsage,
       .err = UnknownOption("--docsat", "--docset")},
      {.what = "a value after a near miss", .args = {"--biuld=x"}, .status = 2, .out = kUsage,
       .err = UnknownOption("--biuld=x", "--build")},
      {.what = "the start of two options", .args = {"--v"}, .status = 2, .out = kUsage,
       .err = UnknownOption("--v", "--view or --version")},
      {.what = "far from every option", .args = {"--frobnicate"}, .status = 2, .out = kUsage,
       .err = UnknownOption("--frobnicate")},
      // A "?" asks for the help text, also in an unknown option.
      {.what = "help after an unknown option", .args = {"--bogus", "/?"}, .status = 0, .out = kHelp},
      {.what = "help inside an unknown option", .args = {"--bogus?"}, .status = 0, .out = kHelp},
      // A file of that name is the database, also found without regard to case.
      {.what = "a file named like an option",
       .args = {"--odd.ng", "/Q"},
       .placed = {{"--odd.ng", tiny}},
       .status = 0,
       .out = kDone,
       .written = kTinyGuide.Outputs("--ODD.NG", "--OD")},
      {.what = "a file named like an option, in another case",
       .args = {"--ODD.NG", "/Q"},
       .placed = {{"--odd.ng", tiny}},
       .status = 0,
       .out = kDone,
       .written = kTinyGuide.Outputs("--ODD.NG", "--OD")},
      {.what = "a file like a form in another case",
       .args = {"--Html", "/Q"},
       .placed = {{"--HTML", tiny}},
       .status = 0,
       .out = kDone,
       .written = kTinyGuide.Outputs("--HTML", "--HT")},
      // "--" ends the options: the database follows it, then the switches.
      {.what = "the double dash",
       .args = {"--", "--odd.ng", "/R"},
       .placed = {{"--odd.ng", tiny}},
       .status = 0,
       .out = kDone,
       .err = "Report only\r\nIndexing\r\n\r\n" + kTinyGuide.Summary("--ODD.NG") + "File : --OD001.ASC\r\n"
              "sl\r\nWriting report file\r\n",
       .written = {{"--OD.RPT", kTinyGuide.Report("--ODD.NG", "--OD")}}},
      {.what = "the double dash, no such file",
       .args = {"--", "--odd.ng"},
       .status = 4,
       .out = kInputError,
       .err = NotFound("--odd.ng")},
      {.what = "the double dash before a known option", .args = {"--", "--help"}, .status = 4, .out = kInputError,
       .err = NotFound("--help")},
      {.what = "the double dash alone", .args = {"--"}, .status = 2, .out = kUsage},
      // One dash: a database name, whether or not there is such a file.
      {.what = "one dash, no such file", .args = {"-v"}, .status = 4, .out = kInputError, .err = NotFound("-v")},
      {.what = "one dash, a file",
       .args = {"-v", "/Q"},
       .placed = {{"-v", tiny}},
       .status = 0,
       .out = kDone,
       .written = kTinyGuide.Outputs("-V", "-V__")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRun(RunKivra(c.args, WithFiles(c.placed)), c.status, c.out, c.err, Merge(c.placed, c.written));
  }
}

// A directory named like an option is no option either: it is refused as a database.
TEST(FirstParameter, ADirectoryNamedLikeAnOption) {
  RunSetup o;
  o.prepare = [](const std::string& dir) { ASSERT_EQ(::mkdir((dir + "/--dir").c_str(), 0755), 0); };
  const RunResult r = RunKivra({"--dir"}, o);
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.out, kInputError);
  EXPECT_EQ(r.err, OpenFailure("--dir", "Is a directory"));
}

// One line of a form read the Unix way, after the form's word.
struct OptionCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err = "";
  // It writes what the form's reference line writes, with the reference's output directory
  // under this name when one is given; else it writes nothing.
  bool writes = false;
  std::string renamed = "";
};

// A form's table: its word and usage line, the files placed before each run, the line that the
// others are compared with (its output directory first), and its cases.
struct FormTable {
  std::string word;
  Files placed;
  std::vector<std::string> reference;
  std::string outDir;
  std::vector<OptionCase> cases;
};

// files with the directory from (a prefix of their names) under the name to.
Files Renamed(const Files& files, const std::string& from, const std::string& to) {
  Files out;
  for (const auto& [name, bytes] : files) {
    out.emplace(name.compare(0, from.size() + 1, from + "/") == 0 ? to + name.substr(from.size()) : name, bytes);
  }
  return out;
}

std::vector<std::string> WithWord(const std::string& word, const std::vector<std::string>& args) {
  std::vector<std::string> line = {word};
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

void RunFormTable(const FormTable& t) {
  SCOPED_TRACE(t.word);
  Files reference;
  if (!t.reference.empty()) {
    const RunResult r = RunKivra(WithWord(t.word, t.reference), WithFiles(t.placed));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    reference = Written(r, t.placed);
    ASSERT_FALSE(reference.empty());
  }
  for (const OptionCase& c : t.cases) {
    SCOPED_TRACE(c.what);
    const Files written = !c.writes          ? Files{}
                          : c.renamed.empty() ? reference
                                              : Renamed(reference, t.outDir, c.renamed);
    RunResult r = RunKivra(WithWord(t.word, c.args), WithFiles(t.placed));
    // A list of written files records each file's own identity, which no other run has.
    r.files = WithListNames(std::move(r.files));
    ExpectRun(r, c.status, c.out, c.err, Merge(t.placed, written));
  }
}

// The forms that write into a directory: --quiet anywhere among the operands, as --quiet or -q;
// the help wins over what follows it; options at fault and near misses.
FormTable OutDirTable(const std::string& word, const std::string& usage, const std::string& outDir) {
  const std::string tiny = kTinyGuide.Bytes();
  const std::string dashed = "-" + outDir;
  return {
      .word = word,
      .placed = {{"HELP.NG", tiny}},
      .reference = {"--quiet", outDir, "HELP.NG"},
      .outDir = outDir,
      .cases = {
          {.what = "between the operands", .args = {outDir, "--quiet", "HELP.NG"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "after the operands", .args = {outDir, "HELP.NG", "--quiet"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "the short form before", .args = {"-q", outDir, "HELP.NG"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "the short form after", .args = {outDir, "HELP.NG", "-q"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "twice", .args = {"-q", outDir, "--quiet", "HELP.NG", "-qq"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "an operand that begins with a dash, after the double dash",
           .args = {"--quiet", "--", dashed, "HELP.NG"}, .status = 0, .out = kDone, .writes = true,
           .renamed = dashed},
          {.what = "an option after the double dash is an operand",
           .args = {outDir, "--", "--quiet"}, .status = 4, .out = kInputError, .err = NotFound("--quiet")},
          {.what = "the help after the operands", .args = {outDir, "HELP.NG", "--help"}, .status = 0, .out = usage},
          {.what = "the short help", .args = {"-h"}, .status = 0, .out = usage},
          {.what = "the help and then a fault", .args = {"--help", "--bogus"}, .status = 0, .out = usage},
          {.what = "a fault and then the help", .args = {"--bogus", "--help"}, .status = 2, .out = usage,
           .err = UnknownOption("--bogus")},
          {.what = "a fault joined to the help", .args = {"-hx", outDir, "HELP.NG"}, .status = 2, .out = usage,
           .err = UnknownOption("-x")},
          {.what = "an unknown option after the operands", .args = {outDir, "HELP.NG", "--bogus"}, .status = 2,
           .out = usage, .err = UnknownOption("--bogus")},
          {.what = "an unknown short option", .args = {outDir, "-v", "HELP.NG"}, .status = 2, .out = usage,
           .err = UnknownOption("-v")},
          {.what = "an option of another form", .args = {"-o", "X", outDir, "HELP.NG"}, .status = 2, .out = usage,
           .err = UnknownOption("-o")},
          {.what = "a near miss", .args = {outDir, "HELP.NG", "--quite"}, .status = 2, .out = usage,
           .err = UnknownOption("--quite", "--quiet")},
          {.what = "a near miss of the help", .args = {"--hlep"}, .status = 2, .out = usage,
           .err = UnknownOption("--hlep", "--help")},
          {.what = "a long option with one dash", .args = {"-quiet", outDir, "HELP.NG"}, .status = 2, .out = usage,
           .err = UnknownOption("-quiet", "--quiet")},
          {.what = "a value for a switch", .args = {"--quiet=yes", outDir, "HELP.NG"}, .status = 2, .out = usage,
           .err = TakesNoValue("--quiet")},
      }};
}

TEST(UnixOptions, Html) { RunFormTable(OutDirTable("--html", kExportUsage, "site")); }
TEST(UnixOptions, Docset) { RunFormTable(OutDirTable("--docset", kDocsetUsage, "OUT")); }
TEST(UnixOptions, Sources) { RunFormTable(OutDirTable("--sources", kSourcesUsage, "src")); }

// The build: -o and --output with the value joined or apart, joined short options, --encoding,
// anywhere among the operands; a value missing or at fault.
TEST(UnixOptions, Build) {
  const Files sources = SourcesOf(kTinyGuide.Outputs("HELP.NG", "HELP"));
  const Files dashed = SourcesOf(kTinyGuide.Outputs("-T.NG", "-T__"));
  const std::string& u = kBuildUsage;
  RunFormTable({
      .word = "--build",
      .placed = Merge(sources, dashed),
      .reference = {"--quiet", "-o", "X.NG", "HELP.LCF"},
      .outDir = "",
      .cases = {
          {.what = "after the operand", .args = {"HELP.LCF", "-o", "X.NG", "--quiet"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "around the operand", .args = {"-q", "HELP.LCF", "-oX.NG"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "joined short options", .args = {"-qo", "X.NG", "HELP.LCF"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "joined short options and value", .args = {"HELP.LCF", "-qoX.NG"}, .status = 0, .out = kDone,
           .writes = true},
          {.what = "the long output option", .args = {"--output=X.NG", "HELP.LCF", "--quiet"}, .status = 0,
           .out = kDone, .writes = true},
          {.what = "the long output option, its value apart", .args = {"--output", "X.NG", "-q", "HELP.LCF"},
           .status = 0, .out = kDone, .writes = true},
          {.what = "the last output counts", .args = {"-o", "Y.NG", "-q", "HELP.LCF", "-o", "X.NG"}, .status = 0,
           .out = kDone, .writes = true},
          {.what = "a link control file that begins with a dash, after the double dash",
           .args = {"-q", "-o", "X.NG", "--", "-T__.LCF"}, .status = 0, .out = kDone, .writes = true},
          {.what = "the help after the operand", .args = {"HELP.LCF", "-h"}, .status = 0, .out = u},
          {.what = "an unknown option", .args = {"HELP.LCF", "--bogus"}, .status = 2, .out = u,
           .err = UnknownOption("--bogus")},
          {.what = "a near miss of output", .args = {"--ouptut=X.NG", "HELP.LCF"}, .status = 2, .out = u,
           .err = UnknownOption("--ouptut=X.NG", "--output")},
          {.what = "a near miss of the encoding", .args = {"HELP.LCF", "--encodng", "cp437"}, .status = 2, .out = u,
           .err = UnknownOption("--encodng", "--encoding")},
          {.what = "the output without a value", .args = {"HELP.LCF", "-o"}, .status = 2, .out = u,
           .err = NeedsValue("-o")},
          {.what = "the output with an empty value", .args = {"--output=", "HELP.LCF"}, .status = 2, .out = u,
           .err = NeedsValue("--output")},
          {.what = "joined options, the output last without a value", .args = {"HELP.LCF", "-qo"}, .status = 2,
           .out = u, .err = NeedsValue("-o")},
          {.what = "an unknown encoding", .args = {"--encoding=latin1", "HELP.LCF"}, .status = 2, .out = u,
           .err = UnknownEncoding("latin1")},
          {.what = "the encoding without a value", .args = {"HELP.LCF", "--encoding"}, .status = 2, .out = u,
           .err = NeedsValue("--encoding")},
          {.what = "an unknown code page", .args = {"--codepage=1252", "HELP.LCF"}, .status = 2, .out = u,
           .err = UnknownCodePage("1252")},
          {.what = "two operands", .args = {"HELP.LCF", "-q", "--", "-T__.LCF"}, .status = 2, .out = u},
      }});
}

// The reader: a well-formed line without a terminal says that one is needed (status 2),
// whatever the order of its parts; the help wins anywhere; the reader takes no --quiet.
TEST(UnixOptions, View) {
  const std::string needsTerminal = "A terminal is needed.\r\n";
  const std::string& u = kViewUsage;
  RunFormTable({
      .word = "--view",
      .placed = {{"HELP.NG", kTinyGuide.Bytes()}},
      .reference = {},
      .outDir = "",
      .cases = {
          {.what = "the help after the operand", .args = {"HELP.NG", "--help"}, .status = 0, .out = u},
          {.what = "the short help before it", .args = {"-h", "HELP.NG"}, .status = 0, .out = u},
          {.what = "an operand that begins with a dash, after the double dash", .args = {"--", "-x.ng"},
           .status = 2, .out = needsTerminal},
          {.what = "a lone dash is an operand", .args = {"-"}, .status = 2, .out = needsTerminal},
          {.what = "an unknown option after the operand", .args = {"HELP.NG", "--bogus"}, .status = 2, .out = u,
           .err = UnknownOption("--bogus")},
          {.what = "the short quiet", .args = {"-q", "HELP.NG"}, .status = 2, .out = u, .err = UnknownOption("-q")},
          {.what = "a near miss", .args = {"HELP.NG", "--hepl"}, .status = 2, .out = u,
           .err = UnknownOption("--hepl", "--help")},
          {.what = "two operands", .args = {"HELP.NG", "--", "-x.ng"}, .status = 2, .out = u},
      }});
}

// The lines of the first hour: an option after the operands is one, the short form is known.
TEST(UnixOptions, QuietAfterTheOperands) {
  const Files placed = {{"s.ng", kTinyGuide.Bytes()}};
  for (const auto& args : std::vector<std::vector<std::string>>{{"--html", "site", "s.ng", "--quiet"},
                                                                  {"--html", "-q", "site", "s.ng"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult r = RunKivra(args, WithFiles(placed));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files.count("site/index.html"), 1U);
    EXPECT_EQ(r.files.count("site/S___001.html"), 1U);
  }
}

}  // namespace
}  // namespace kivra
