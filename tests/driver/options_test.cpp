// The command line, the database name and the base of the output names, in-process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/options.h"
#include "io/format.h"
#include "io/outputs.h"

namespace kivra {
namespace {

// One command line and the settled options it gives.
struct ParseCase {
  const char* what = "";
  std::vector<std::string> params;
  std::string name;  // DatabaseName
  bool help = false;
  bool quiet = false;
  bool reportOnly = false;
  bool partial = false;
  bool bad = false;
  std::int32_t offset = 0;  // checked only for a usable partial run

  ParseCase& Help() { help = true; return *this; }
  ParseCase& Quiet() { quiet = true; return *this; }
  ParseCase& ReportOnly() { reportOnly = true; return *this; }
  ParseCase& Partial() { partial = true; return *this; }
  ParseCase& Bad() { bad = true; return *this; }
  ParseCase& Offset(std::int32_t v) { offset = v; return *this; }
};

ParseCase P(const char* what, std::vector<std::string> params, std::string name) {
  ParseCase c;
  c.what = what;
  c.params = std::move(params);
  c.name = std::move(name);
  return c;
}

std::vector<ParseCase> ParseCases() {
  // clang-format off
  return {
      P("no parameter", {}, "").Bad(),
      P("empty first parameter", {""}, "").Bad(),
      P("empty first parameter with a switch", {"", "/Q"}, "").Bad().Quiet(),
      P("plain database", {"HELP.NG"}, "HELP.NG"),
      P("lowercase database is uppercased", {"help.ng"}, "HELP.NG"),
      P("high bytes stay", {"h\xE9lp\x81.ng"}, "H\xE9LP\x81.NG"),
      // Help: a '?' anywhere in the first parameter or in the switches.
      P("slash question mark", {"/?"}, "/?").Help(),
      P("lone question mark", {"?"}, "?").Help(),
      P("wildcard in the database name", {"HELP?.NG"}, "HELP?.NG").Help(),
      P("help switch after the database", {"HELP.NG", "/?"}, "HELP.NG").Help(),
      P("help wins over a /P without digits", {"HELP.NG", "/P?"}, "HELP.NG").Help().Partial(),
      P("help wins over a separate /P", {"HELP.NG", "/P", "/?"}, "HELP.NG").Help().Partial(),
      P("help wins over a too large offset", {"HELP.NG", "/P80000000", "?"}, "HELP.NG").Help().Partial(),
      P("--help", {"--help"}, "--HELP").Help(),
      P("-h", {"-h"}, "-H").Help(),
      P("--help must be exact", {"--HELP"}, "--HELP"),
      P("-h only as the first parameter", {"HELP.NG", "-h"}, "HELP.NG"),
      P("--help only as the first parameter", {"HELP.NG", "--help"}, "HELP.NG"),
      P("? at the end of a long first parameter", {std::string(200, 'a') + "?"}, std::string(79, 'A')).Help(),
      // Switches, found anywhere after the first parameter, in either case.
      P("/Q", {"HELP.NG", "/Q"}, "HELP.NG").Quiet(),
      P("/q", {"HELP.NG", "/q"}, "HELP.NG").Quiet(),
      P("/r", {"HELP.NG", "/r"}, "HELP.NG").ReportOnly(),
      P("switch inside another parameter", {"HELP.NG", "x/qy"}, "HELP.NG").Quiet(),
      P("/p1a", {"HELP.NG", "/p1a"}, "HELP.NG").Partial().Offset(26),
      P("/P1A/Q in one parameter", {"HELP.NG", "/P1A/Q"}, "HELP.NG").Partial().Offset(26).Quiet(),
      P("/Q before /P", {"HELP.NG", "/Q", "/P1A"}, "HELP.NG").Partial().Offset(26).Quiet(),
      P("/P0", {"HELP.NG", "/P0"}, "HELP.NG").Partial().Offset(0),
      P("/P7FFFFFFF", {"HELP.NG", "/P7FFFFFFF"}, "HELP.NG").Partial().Offset(0x7FFFFFFF),
      P("/P000000001A", {"HELP.NG", "/P000000001A"}, "HELP.NG").Partial().Offset(26),
      P("many leading zeros", {"HELP.NG", "/P" + std::string(40, '0') + "7fffffff"}, "HELP.NG").Partial().Offset(0x7FFFFFFF),
      P("digits end at a non-hex letter", {"HELP.NG", "/P1G"}, "HELP.NG").Partial().Offset(1),
      P("the first /P counts", {"HELP.NG", "/P10", "/P20"}, "HELP.NG").Partial().Offset(16),
      P("/P", {"HELP.NG", "/P"}, "HELP.NG").Partial().Bad(),
      P("/PXYZ", {"HELP.NG", "/PXYZ"}, "HELP.NG").Partial().Bad(),
      P("/P 1A: the number is a parameter of its own", {"HELP.NG", "/P", "1A"}, "HELP.NG").Partial().Bad(),
      P("/P80000000", {"HELP.NG", "/P80000000"}, "HELP.NG").Partial().Bad(),
      P("/P100000000", {"HELP.NG", "/P100000000"}, "HELP.NG").Partial().Bad(),
      P("a value beyond 64 bits", {"HELP.NG", "/P10000000000000001"}, "HELP.NG").Partial().Bad(),
      P("/R /P", {"HELP.NG", "/R", "/P"}, "HELP.NG").ReportOnly().Partial().Bad(),
      P("/R /P100", {"HELP.NG", "/R", "/P100"}, "HELP.NG").ReportOnly().Partial().Offset(0x100),
      // '/' separates directories here: the first parameter is never searched for switches.
      P("absolute path", {"/root/projects/help.ng"}, "/ROOT/PROJECTS/HELP.NG"),
      P("a path holding /Q", {"D:/QUICK/HELP.NG"}, "D:/QUICK/HELP.NG"),
      P("a path holding /P", {"D:/PROJ/HELP.NG"}, "D:/PROJ/HELP.NG"),
      P("a path holding /R", {"/r/help.ng"}, "/R/HELP.NG"),
      P("/R as the database", {"/R", "HELP.NG"}, "/R"),
      P("/P1A as the database", {"/P1A"}, "/P1A"),
      P("/Q as the database, switch after it", {"/Q", "/Q"}, "/Q").Quiet(),
      // Lengths: the name keeps 79 characters; the switch line 127.
      P("100-character name", {std::string(100, 'n')}, std::string(79, 'N')),
      P("79-character name", {std::string(79, 'n')}, std::string(79, 'N')),
      P("switch ending at character 127", {"HELP.NG", std::string(124, 'x'), "/Q"}, "HELP.NG").Quiet(),
      P("switch cut at character 127", {"HELP.NG", std::string(125, 'x'), "/Q"}, "HELP.NG"),
      P("switch beyond character 127", {"HELP.NG", std::string(130, 'x'), "/R"}, "HELP.NG"),
      P("digits cut at character 127", {"HELP.NG", std::string(120, 'x'), "/P1A2B3C"}, "HELP.NG").Partial().Offset(0x1A2B),
      P("? beyond character 127 of the switches", {"HELP.NG", std::string(130, 'x') + "?"}, "HELP.NG"),
      P("a switch beyond 140 characters of one parameter", {"HELP.NG", std::string(141, 'x') + "/Q"}, "HELP.NG"),
  };
  // clang-format on
}

TEST(CommandLine, SettlesOptionsAndName) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.what);
    ResetOptions();
    ParseCommandLine(c.params);
    EXPECT_EQ(Options.Help, c.help);
    EXPECT_EQ(Options.Quiet, c.quiet);
    EXPECT_EQ(Options.ReportOnly, c.reportOnly);
    EXPECT_EQ(Options.Partial, c.partial);
    EXPECT_EQ(Options.BadArguments, c.bad);
    if (c.partial && !c.bad && !c.help) {
      EXPECT_EQ(Options.PartialOffset, c.offset);
    }
    EXPECT_EQ(DatabaseName, c.name);
  }
  ResetOptions();
}

// The database is opened under the name as typed, however long.
TEST(CommandLine, KeepsTheTypedPath) {
  const std::string typed = std::string(100, 'd') + "/Guide.ng";
  ResetOptions();
  ParseCommandLine({typed, "/q"});
  EXPECT_EQ(DatabasePath, typed);
  EXPECT_EQ(DatabaseName, std::string(79, 'D'));
  ResetOptions();
}

// The same parse after a different one: nothing of the earlier line remains.
TEST(CommandLine, ParseAfterParse) {
  ResetOptions();
  ParseCommandLine({"A.NG", "/P1A/Q", "/R"});
  ResetOptions();
  ParseCommandLine({"B.NG"});
  EXPECT_FALSE(Options.Quiet);
  EXPECT_FALSE(Options.ReportOnly);
  EXPECT_FALSE(Options.Partial);
  EXPECT_FALSE(Options.BadArguments);
  EXPECT_EQ(DatabaseName, "B.NG");
  ResetOptions();
}

TEST(UpperAscii, LettersOnlyAndTheWorkTextCut) {
  EXPECT_EQ(UpperAscii("abc xyz AZ az 09 @[`{"), "ABC XYZ AZ AZ 09 @[`{");
  EXPECT_EQ(UpperAscii("\xE4\xF6\xFC\xE1\xFE\x7F"), "\xE4\xF6\xFC\xE1\xFE\x7F");
  EXPECT_EQ(UpperAscii(""), "");
  EXPECT_EQ(UpperAscii(std::string(140, 'q')), std::string(140, 'Q'));
  EXPECT_EQ(UpperAscii(std::string(141, 'q')), std::string(140, 'Q'));
  EXPECT_EQ(UpperAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
}

struct BaseCase {
  std::string name;
  std::string base;
};

TEST(DeriveBaseName, FromTheWholeName) {
  const std::vector<BaseCase> cases = {
      {"HELP.NG", "HELP"},
      {"C:\\NG\\FUNCLIST.NG", "FUNC"},
      {"..\\A.NG", "A___"},
      {"C:NOTES.NG", "NOTE"},
      {"NG\\XY", "XY__"},
      {"C:\\NG.DIR\\TOOLS.NG", "TOOL"},
      {"README", "READ"},
      {"/home/u/NG/HELP.NG", "HELP"},
      {"help.ng", "HELP"},
      {"c:\\ng\\funclist.ng", "FUNC"},
      {"../ng.dir/tools.ng", "TOOL"},
      {"a:b\\c/d.ng", "D___"},
      {"HELPDESK.NG", "HELP"},
      {"x.y.z", "X___"},
      {".NG", "____"},
      {"dir/", "____"},
      {"ab", "AB__"},
      {"h\xE9lp.ng", "H\xE9LP"},
      // Characters that no DOS file name can hold become '_'; others stay as they are.
      {"my guide.ng", "MY_G"},
      {"a b.ng", "A_B_"},
      {"tab\there.ng", "TAB_"},
      {"x\"*+.ng", "X___"},
      {",;<=.ng", "____"},
      {">[]|.ng", "____"},
      {"a\x01\x1F\x20.ng", "A___"},
      {"a\x7F\xFF!.ng", "A\x7F\xFF!"},
      {"#%&'.ng", "#%&'"},
      // Longer than the 79 characters of DatabaseName: the file name stands beyond the cut.
      {std::string(90, 'd') + "/guide.ng", "GUID"},
      {std::string(78, 'd') + "\\xy.ng", "XY__"},
      {std::string(76, 'd') + "/abcdef", "ABCD"},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetOptions();
    ParseCommandLine({c.name});
    DeriveBaseName();
    EXPECT_EQ(BaseName, c.base);
  }
  ResetOptions();
}

}  // namespace
}  // namespace kivra
