// The command line, the database name and the base of the output names, in-process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"
#include "io/format.h"
#include "io/outputs.h"

namespace kivra {
namespace {

// One command line and the settled options it gives.
struct ParseCase {
  // Shown by SCOPED_TRACE when a check of the row fails, since the loop's line number alone would
  // not tell the rows apart.
  const char* what = "";
  // The parameters as ParseCommandLine takes them, without the program's own name: element 0 is
  // the database, and the switches are looked for from element 1 on.
  std::vector<std::string> params;
  // Compared for every row, bad and help rows included, so even "--help" has a name here,
  // "--HELP". It is the first parameter with a-z uppercased and cut to 79 characters.
  std::string name;  // DatabaseName
  // A '?' is found in the first parameter even beyond the cut of the name: 200 letters and a '?'
  // give help although the name keeps only 79. In the switches it has to lie within the first 127
  // characters. "--help" counts as the first parameter only and in lower case; "--HELP" makes a
  // bad line.
  bool help = false;
  // Independent of whether the line is usable: an empty database name followed by /Q expects both
  // quiet and bad.
  bool quiet = false;
  // Does not exclude partial: "/R" with "/P100" expects both flags and the offset 0x100, while
  // "/R" with a bare "/P" is bad.
  bool reportOnly = false;
  // Set as soon as a /P is found, before its number proves usable. A bare "/P", "/PXYZ" and
  // "/P80000000" therefore expect partial and bad together.
  bool partial = false;
  // Help takes precedence: "/P80000000" alone is bad, but with a "?" after it the row expects help
  // and partial with bad left false.
  bool bad = false;
  // The digits after /P are hexadecimal and end at the first character that is no hex digit:
  // "/P1A" is 26 and "/P1G" is 1. Leading zeros don't count towards the size, so forty of them
  // before 7fffffff still fit; 80000000 is one more than the type holds.
  std::int32_t offset = 0;  // checked only for a usable partial run
};

// The rows on length rest on the switches being joined with one character between parameters, then
// cut at 127. 124 x's, the separator and "/Q" make exactly 127, so the switch is seen; with 125
// x's only its '/' is left. 120 x's, the separator and "/P1A2B3C" make 129, so the last two digits
// go and the offset is 0x1A2B. A new row near the limit has to count the separator too.
std::vector<ParseCase> ParseCases() {
  // clang-format off
  return {
      {.what = "no parameter", .params = {}, .name = "", .bad = true},
      {.what = "empty first parameter", .params = {""}, .name = "", .bad = true},
      {.what = "empty first parameter with a switch", .params = {"", "/Q"}, .name = "", .quiet = true, .bad = true},
      {.what = "plain database", .params = {"HELP.NG"}, .name = "HELP.NG"},
      {.what = "lowercase database is uppercased", .params = {"help.ng"}, .name = "HELP.NG"},
      {.what = "high bytes stay", .params = {"h\xE9lp\x81.ng"}, .name = "H\xE9LP\x81.NG"},
      // Help: a '?' anywhere in the first parameter or in the switches.
      {.what = "slash question mark", .params = {"/?"}, .name = "/?", .help = true},
      {.what = "lone question mark", .params = {"?"}, .name = "?", .help = true},
      {.what = "wildcard in the database name", .params = {"HELP?.NG"}, .name = "HELP?.NG", .help = true},
      {.what = "help switch after the database", .params = {"HELP.NG", "/?"}, .name = "HELP.NG", .help = true},
      {.what = "help wins over a /P without digits", .params = {"HELP.NG", "/P?"}, .name = "HELP.NG", .help = true,
       .partial = true},
      {.what = "help wins over a separate /P", .params = {"HELP.NG", "/P", "/?"}, .name = "HELP.NG", .help = true,
       .partial = true},
      {.what = "help wins over a too large offset", .params = {"HELP.NG", "/P80000000", "?"}, .name = "HELP.NG",
       .help = true, .partial = true},
      {.what = "--help", .params = {"--help"}, .name = "--HELP", .help = true},
      {.what = "-h", .params = {"-h"}, .name = "-H", .help = true},
      {.what = "--help must be exact", .params = {"--HELP"}, .name = "--HELP", .bad = true},
      {.what = "-h only as the first parameter", .params = {"HELP.NG", "-h"}, .name = "HELP.NG"},
      {.what = "--help only as the first parameter", .params = {"HELP.NG", "--help"}, .name = "HELP.NG"},
      {.what = "? at the end of a long first parameter", .params = {std::string(200, 'a') + "?"},
       .name = std::string(79, 'A'), .help = true},
      // Switches, found anywhere after the first parameter, in either case.
      {.what = "/Q", .params = {"HELP.NG", "/Q"}, .name = "HELP.NG", .quiet = true},
      {.what = "/q", .params = {"HELP.NG", "/q"}, .name = "HELP.NG", .quiet = true},
      {.what = "/r", .params = {"HELP.NG", "/r"}, .name = "HELP.NG", .reportOnly = true},
      {.what = "switch inside another parameter", .params = {"HELP.NG", "x/qy"}, .name = "HELP.NG", .quiet = true},
      {.what = "/p1a", .params = {"HELP.NG", "/p1a"}, .name = "HELP.NG", .partial = true, .offset = 26},
      {.what = "/P1A/Q in one parameter", .params = {"HELP.NG", "/P1A/Q"}, .name = "HELP.NG", .quiet = true,
       .partial = true, .offset = 26},
      {.what = "/Q before /P", .params = {"HELP.NG", "/Q", "/P1A"}, .name = "HELP.NG", .quiet = true, .partial = true,
       .offset = 26},
      {.what = "/P0", .params = {"HELP.NG", "/P0"}, .name = "HELP.NG", .partial = true, .offset = 0},
      {.what = "/P7FFFFFFF", .params = {"HELP.NG", "/P7FFFFFFF"}, .name = "HELP.NG", .partial = true,
       .offset = 0x7FFFFFFF},
      {.what = "/P000000001A", .params = {"HELP.NG", "/P000000001A"}, .name = "HELP.NG", .partial = true, .offset = 26},
      {.what = "many leading zeros", .params = {"HELP.NG", "/P" + std::string(40, '0') + "7fffffff"}, .name = "HELP.NG",
       .partial = true, .offset = 0x7FFFFFFF},
      {.what = "digits end at a non-hex letter", .params = {"HELP.NG", "/P1G"}, .name = "HELP.NG", .partial = true,
       .offset = 1},
      {.what = "the first /P counts", .params = {"HELP.NG", "/P10", "/P20"}, .name = "HELP.NG", .partial = true,
       .offset = 16},
      {.what = "/P", .params = {"HELP.NG", "/P"}, .name = "HELP.NG", .partial = true, .bad = true},
      {.what = "/PXYZ", .params = {"HELP.NG", "/PXYZ"}, .name = "HELP.NG", .partial = true, .bad = true},
      {.what = "/P 1A: the number is a parameter of its own", .params = {"HELP.NG", "/P", "1A"}, .name = "HELP.NG",
       .partial = true, .bad = true},
      {.what = "/P80000000", .params = {"HELP.NG", "/P80000000"}, .name = "HELP.NG", .partial = true, .bad = true},
      {.what = "/P100000000", .params = {"HELP.NG", "/P100000000"}, .name = "HELP.NG", .partial = true, .bad = true},
      {.what = "a value beyond 64 bits", .params = {"HELP.NG", "/P10000000000000001"}, .name = "HELP.NG",
       .partial = true, .bad = true},
      {.what = "/R /P", .params = {"HELP.NG", "/R", "/P"}, .name = "HELP.NG", .reportOnly = true, .partial = true,
       .bad = true},
      {.what = "/R /P100", .params = {"HELP.NG", "/R", "/P100"}, .name = "HELP.NG", .reportOnly = true, .partial = true,
       .offset = 0x100},
      // '/' separates directories here: the first parameter is never searched for switches.
      {.what = "absolute path", .params = {"/root/projects/help.ng"}, .name = "/ROOT/PROJECTS/HELP.NG"},
      {.what = "a path holding /Q", .params = {"D:/QUICK/HELP.NG"}, .name = "D:/QUICK/HELP.NG"},
      {.what = "a path holding /P", .params = {"D:/PROJ/HELP.NG"}, .name = "D:/PROJ/HELP.NG"},
      {.what = "a path holding /R", .params = {"/r/help.ng"}, .name = "/R/HELP.NG"},
      {.what = "/R as the database", .params = {"/R", "HELP.NG"}, .name = "/R"},
      {.what = "/P1A as the database", .params = {"/P1A"}, .name = "/P1A"},
      {.what = "/Q as the database, switch after it", .params = {"/Q", "/Q"}, .name = "/Q", .quiet = true},
      // Lengths: the name keeps 79 characters; the switch line 127.
      {.what = "100-character name", .params = {std::string(100, 'n')}, .name = std::string(79, 'N')},
      {.what = "79-character name", .params = {std::string(79, 'n')}, .name = std::string(79, 'N')},
      {.what = "switch ending at character 127", .params = {"HELP.NG", std::string(124, 'x'), "/Q"}, .name = "HELP.NG",
       .quiet = true},
      {.what = "switch cut at character 127", .params = {"HELP.NG", std::string(125, 'x'), "/Q"}, .name = "HELP.NG"},
      {.what = "switch beyond character 127", .params = {"HELP.NG", std::string(130, 'x'), "/R"}, .name = "HELP.NG"},
      {.what = "digits cut at character 127", .params = {"HELP.NG", std::string(120, 'x'), "/P1A2B3C"},
       .name = "HELP.NG", .partial = true, .offset = 0x1A2B},
      {.what = "? beyond character 127 of the switches", .params = {"HELP.NG", std::string(130, 'x') + "?"},
       .name = "HELP.NG"},
      {.what = "a switch beyond 140 characters of one parameter", .params = {"HELP.NG", std::string(141, 'x') + "/Q"},
       .name = "HELP.NG"},
  };
  // clang-format on
}

// ParseCommandLine returns its result in the globals Options and DatabaseName, which all rows
// share. Since the rows run one after another in one process, a flag that a parse fails to reset
// shows up as a failure of a later row.
TEST(CommandLine, SettlesOptionsAndName) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.what);
    ParseCommandLine(c.params);
    EXPECT_EQ(Options.Help, c.help);
    EXPECT_EQ(Options.Quiet, c.quiet);
    EXPECT_EQ(Options.ReportOnly, c.reportOnly);
    EXPECT_EQ(Options.Partial, c.partial);
    EXPECT_EQ(Options.BadArguments, c.bad);
    // PartialOffset is left open where the line gives no usable number or help takes precedence.
    // Those rows leave offset at 0, which is no expectation.
    if (c.partial && !c.bad && !c.help) {
      EXPECT_EQ(Options.PartialOffset, c.offset);
    }
    EXPECT_EQ(DatabaseName, c.name);
  }
}

// The database is opened under the name as typed, however long.
TEST(CommandLine, KeepsTheTypedPath) {
  // 109 characters in mixed case, so that both a cut at 79 and an uppercased letter would show in
  // DatabasePath.
  const std::string typed = std::string(100, 'd') + "/Guide.ng";
  ParseCommandLine({typed, "/q"});
  EXPECT_EQ(DatabasePath, typed);
  // The file name starts at character 102, so the shortened name holds only the directory. Code
  // that needs the file itself has to go by DatabasePath.
  EXPECT_EQ(DatabaseName, std::string(79, 'D'));
}

// The same parse after a different one: nothing of the earlier line remains.
TEST(CommandLine, ParseAfterParse) {
  // Sets Quiet, Partial and ReportOnly, the first two from a single parameter, so that the next
  // parse has something to clear.
  ParseCommandLine({"A.NG", "/P1A/Q", "/R"});
  ParseCommandLine({"B.NG"});
  // "B.NG" comes with no switch, so a flag still set here could only stem from the line before.
  EXPECT_FALSE(Options.Quiet);
  EXPECT_FALSE(Options.ReportOnly);
  EXPECT_FALSE(Options.Partial);
  EXPECT_FALSE(Options.BadArguments);
  EXPECT_EQ(DatabaseName, "B.NG");
}

// A form read the Unix way and what it settles: operands in their order wherever the options
// stand, option values, and for a line at fault the option named and the one meant.
struct UnixCase {
  // The form, such as --html or --build, comes first; its options and operands follow in any
  // order. A "--" ends the options: in "--html -- -a --quiet" both words after it are operands,
  // and a second "--" is an operand as well. A lone "-" is an operand too.
  std::vector<std::string> params;
  std::string outDir = "";
  // Filled by the forms that take an output directory first (--html, --docset, --sources). For
  // --build and --view it stays empty and the operand is found in path alone.
  std::vector<std::string> databases = {};
  // The first of databases where there are any, otherwise the one operand of --build or --view. It
  // is empty for a --view without an operand, which is a valid line.
  std::string path = "";  // DatabasePath
  // Only --build sets it: "NEWNG.NG" unless -o or --output names another. The value is taken as it
  // stands, even if it looks like an option: "-o --" gives a file named "--".
  std::string outFile = "";
  // The last --encoding on the line counts: utf8 followed by cp437 gives Bytes. A bare "437" is no
  // encoding, though it is a valid code page.
  SourceEncoding encoding = SourceEncoding::Detect;
  // 0 when no page was given or it is to be found automatically. The number has to be written
  // plainly: "866", "cp866" in either case, but not "+866", "0866" or " 866".
  std::uint16_t codePage = 0;
  // Goes with a codePage of 0. A later number takes it back: "--codepage=auto --codepage=865"
  // expects 865 and false.
  bool codePageAuto = false;
  bool quiet = false;
  // Reading ends at the help option: in "--docset a b -h --bogus" the unknown option after it is
  // no fault.
  bool help = false;
  // Can be true with fault None: a wrong number of operands or an empty one, as in "--sources a b
  // c", has no option to name.
  bool bad = false;
  ArgumentFault fault = ArgumentFault::None;
  // The smallest part that is at fault: "-x" out of "-qx", the option without its '=' when a value
  // is missing or not allowed, and the value alone when it is a bad one ("437"). An unknown long
  // option is kept whole with its value, as "--e=x", and so is a short group with a byte that is
  // not ASCII, so no character is split.
  std::string typed = "";
  // Only an option that the form accepts is proposed: "--quiet" under --view expects nothing, as
  // --view has no such option. A beginning is enough ("--b" for --build), but "--bb" is near to
  // none and leaves this empty.
  std::string meant = "";
};

TEST(CommandLine, UnixFormsSettle) {
  using enum ArgumentFault;
  // Short options can be grouped, and one that takes a value ends the group: in "-qo X.NG" the q
  // is quiet and o takes the next parameter, while in "-output=X.NG" the rest of the same
  // parameter is the value.
  const std::vector<UnixCase> cases = {
      {.params = {"--html", "a", "b", "--quiet", "c"}, .outDir = "a", .databases = {"b", "c"}, .path = "b",
       .quiet = true},
      {.params = {"--html", "-", "-q", "b"}, .outDir = "-", .databases = {"b"}, .path = "b", .quiet = true},
      {.params = {"--html", "--", "-a", "--quiet"}, .outDir = "-a", .databases = {"--quiet"}, .path = "--quiet"},
      {.params = {"--html", "a", "--", "--", "-b"}, .outDir = "a", .databases = {"--", "-b"}, .path = "--"},
      {.params = {"--docset", "a", "b", "-h", "--bogus"}, .help = true},
      {.params = {"--sources", "a", "b", "-qqq"}, .outDir = "a", .databases = {"b"}, .path = "b", .quiet = true},
      {.params = {"--sources", "a", "b", "c"}, .bad = true},
      {.params = {"--sources", "a", ""}, .bad = true},
      {.params = {"--build", "A.LCF"}, .path = "A.LCF", .outFile = "NEWNG.NG"},
      {.params = {"--build", "-qo", "X.NG", "--encoding", "cp437", "A.LCF"}, .path = "A.LCF", .outFile = "X.NG",
       .encoding = SourceEncoding::Bytes, .quiet = true},
      {.params = {"--build", "A.LCF", "--encoding=UTF-8"}, .path = "A.LCF", .outFile = "NEWNG.NG",
       .encoding = SourceEncoding::Utf8},
      {.params = {"--build", "--encoding=utf8", "--encoding=cp437", "A.LCF"}, .path = "A.LCF",
       .outFile = "NEWNG.NG", .encoding = SourceEncoding::Bytes},
      {.params = {"--build", "-o", "-x", "A.LCF"}, .path = "A.LCF", .outFile = "-x"},
      {.params = {"--build", "-o", "--", "A.LCF"}, .path = "A.LCF", .outFile = "--"},
      {.params = {"--build", "--output=a=b", "A.LCF"}, .path = "A.LCF", .outFile = "a=b"},
      {.params = {"--build", "--encoding=", "A.LCF"}, .bad = true, .fault = NeedsValue, .typed = "--encoding"},
      {.params = {"--build", "--encoding", "437", "A.LCF"}, .bad = true, .fault = BadEncoding, .typed = "437"},
      {.params = {"--build", "-qx"}, .bad = true, .fault = UnknownOption, .typed = "-x"},
      // A short option that takes a value takes the rest of its parameter, as getopt has it.
      {.params = {"--build", "-output=X.NG", "A.LCF"}, .path = "A.LCF", .outFile = "utput=X.NG"},
      {.params = {"--build", "-encoding", "A.LCF"}, .bad = true, .fault = UnknownOption, .typed = "-encoding",
       .meant = "--encoding"},
      {.params = {"--build", "-q\xC3\xA9"}, .bad = true, .fault = UnknownOption, .typed = "-q\xC3\xA9"},
      {.params = {"--build", "--QUIET", "A.LCF"}, .bad = true, .fault = UnknownOption, .typed = "--QUIET",
       .meant = "--quiet"},
      {.params = {"--build", "--quiet=", "A.LCF"}, .bad = true, .fault = TakesNoValue, .typed = "--quiet"},
      {.params = {"--build", "--e=x", "A.LCF"}, .bad = true, .fault = UnknownOption, .typed = "--e=x",
       .meant = "--encoding"},
      // The code page: a number of the tables, "cp" before it or not, or auto; every form but --web.
      {.params = {"--html", "--codepage", "866", "a", "b"}, .outDir = "a", .databases = {"b"}, .path = "b",
       .codePage = 866},
      {.params = {"--docset", "a", "--codepage=CP852", "b"}, .outDir = "a", .databases = {"b"}, .path = "b",
       .codePage = 852},
      {.params = {"--sources", "a", "b", "--codepage=Auto"}, .outDir = "a", .databases = {"b"}, .path = "b",
       .codePageAuto = true},
      {.params = {"--build", "--codepage", "437", "A.LCF"}, .path = "A.LCF", .outFile = "NEWNG.NG", .codePage = 437},
      {.params = {"--view", "--codepage=857", "x"}, .path = "x", .codePage = 857},
      {.params = {"--html", "--codepage=auto", "--codepage=865", "a", "b"}, .outDir = "a", .databases = {"b"},
       .path = "b", .codePage = 865},
      {.params = {"--build", "--codepage", "855", "A.LCF"}, .bad = true, .fault = BadCodePage, .typed = "855"},
      {.params = {"--build", "--codepage=+866", "A.LCF"}, .bad = true, .fault = BadCodePage, .typed = "+866"},
      {.params = {"--build", "--codepage=0866", "A.LCF"}, .bad = true, .fault = BadCodePage, .typed = "0866"},
      {.params = {"--html", "--codepage= 866", "a", "b"}, .bad = true, .fault = BadCodePage, .typed = " 866"},
      {.params = {"--html", "a", "b", "--codepage"}, .bad = true, .fault = NeedsValue, .typed = "--codepage"},
      {.params = {"--sources", "--codepage=", "a", "b"}, .bad = true, .fault = NeedsValue, .typed = "--codepage"},
      {.params = {"--web", "--codepage", "866", "d"}, .bad = true, .fault = UnknownOption, .typed = "--codepage"},
      {.params = {"--view", "--codpage=866"}, .bad = true, .fault = UnknownOption, .typed = "--codpage=866",
       .meant = "--codepage"},
      {.params = {"--view"}},
      {.params = {"--view", "-", "--help"}, .help = true},
      {.params = {"--view", "--quiet"}, .bad = true, .fault = UnknownOption, .typed = "--quiet"},
      {.params = {"--view", "--q"}, .bad = true, .fault = UnknownOption, .typed = "--q"},
      {.params = {"--view", "--he"}, .bad = true, .fault = UnknownOption, .typed = "--he", .meant = "--help"},
      // The first parameter: a near miss of a form or of the other first words.
      {.params = {"--HTML", "a", "b"}, .path = "--HTML", .bad = true, .fault = UnknownOption, .typed = "--HTML",
       .meant = "--html"},
      {.params = {"--sorces"}, .path = "--sorces", .bad = true, .fault = UnknownOption, .typed = "--sorces",
       .meant = "--sources"},
      {.params = {"--hepl"}, .path = "--hepl", .bad = true, .fault = UnknownOption, .typed = "--hepl",
       .meant = "--help"},
      {.params = {"--vew"}, .path = "--vew", .bad = true, .fault = UnknownOption, .typed = "--vew",
       .meant = "--view"},
      {.params = {"--b"}, .path = "--b", .bad = true, .fault = UnknownOption, .typed = "--b", .meant = "--build"},
      {.params = {"--bb"}, .path = "--bb", .bad = true, .fault = UnknownOption, .typed = "--bb"},
  };
  for (const UnixCase& c : cases) {
    // These rows have no label of their own, so the parameters themselves identify the one that
    // failed.
    SCOPED_TRACE(testing::PrintToString(c.params));
    ParseCommandLine(c.params);
    EXPECT_EQ(Options.Help, c.help);
    EXPECT_EQ(Options.BadArguments, c.bad);
    // The three fault fields are compared for good and help rows too, where they must be None and
    // empty. This also catches a fault left over from the row before.
    EXPECT_EQ(Options.Fault, c.fault);
    EXPECT_EQ(Options.FaultTyped, c.typed);
    EXPECT_EQ(Options.FaultMeant, c.meant);
    // After help or a fault the remaining settings are not specified, because reading may have
    // stopped midway. Whatever a row states for them is not compared.
    if (c.help || c.bad) continue;
    EXPECT_EQ(Options.OutDir, c.outDir);
    EXPECT_EQ(Options.Databases, c.databases);
    EXPECT_EQ(DatabasePath, c.path);
    EXPECT_EQ(Options.OutFile, c.outFile);
    EXPECT_EQ(Options.Encoding, c.encoding);
    EXPECT_EQ(Options.CodePage, c.codePage);
    EXPECT_EQ(Options.CodePageAuto, c.codePageAuto);
    EXPECT_EQ(Options.Quiet, c.quiet);
  }
}

TEST(UpperAscii, LettersOnlyAndTheWorkTextCut) {
  // '@' and '[' stand directly before 'A' and after 'Z', '`' and '{' directly around 'a' to 'z'. A
  // range that is off by one would change one of them.
  EXPECT_EQ(UpperAscii("abc xyz AZ az 09 @[`{"), "ABC XYZ AZ AZ 09 @[`{");
  // Bytes from 0x80 on stay as they are whatever letter a code page puts there, so the bytes of a
  // UTF-8 character are not altered.
  EXPECT_EQ(UpperAscii("\xE4\xF6\xFC\xE1\xFE\x7F"), "\xE4\xF6\xFC\xE1\xFE\x7F");
  EXPECT_EQ(UpperAscii(""), "");
  EXPECT_EQ(UpperAscii(std::string(140, 'q')), std::string(140, 'Q'));
  // 140 characters pass whole in the line above; the 141st is dropped without an error, so a
  // caller with longer text loses its end.
  EXPECT_EQ(UpperAscii(std::string(141, 'q')), std::string(140, 'Q'));
  // The length is given because a string built from the bare literal would end at the zero byte,
  // and the check would then cover only the "a". The zero byte must neither end the text nor
  // change.
  EXPECT_EQ(UpperAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
}

// The name as typed and the four characters expected from it. Shorter names are filled up with
// '_', so "ab" gives "AB__".
struct BaseCase {
  std::string name;
  std::string base;
};

// The base comes from what follows the last '\', '/' or ':', up to the first dot there: "x.y.z"
// gives "X___", and the dot in "C:\NG.DIR\TOOLS.NG" is ignored because it belongs to a directory.
// If nothing is left, as for ".NG" or "dir/", the base is "____".
TEST(DeriveBaseName, FromTheWholeName) {
  // The long rows would fail if the base were taken from the shortened DatabaseName: after 76 d's
  // and a '/', only "ab" lies within 79 characters, giving "AB__" instead of "ABCD". One literal
  // is split after "\xB1" because a hex escape runs on over every hex digit, and the following 'a'
  // would become part of it.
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
      {"a:bc.ng", "BC__"},
      {"HELPDESK.NG", "HELP"},
      {"x.y.z", "X___"},
      {".NG", "____"},
      {"dir/", "____"},
      {"ab", "AB__"},
      // Characters that no DOS file name can hold become '_'; others stay as they are.
      {"my guide.ng", "MY_G"},
      {"a b.ng", "A_B_"},
      {"tab\there.ng", "TAB_"},
      {"x\"*+.ng", "X___"},
      {",;<=.ng", "____"},
      {">[]|.ng", "____"},
      {"a\x01\x1F\x20.ng", "A___"},
      {"a\x7F!.ng", "A\x7F!_"},
      // So does every byte from 0x80 on: a UTF-8 name is never cut inside a character.
      {"h\xE9lp.ng", "H_LP"},
      {"a\xFF!.ng", "A_!_"},
      {"\xC3\xB1" "a\xC3\xB1.ng", "__A_"},
      {"dir/\xE2\x94\x80x.ng", "___X"},
      {"#%&'.ng", "#%&'"},
      // Longer than the 79 characters of DatabaseName: the file name stands beyond the cut.
      {std::string(90, 'd') + "/guide.ng", "GUID"},
      {std::string(78, 'd') + "\\xy.ng", "XY__"},
      {std::string(76, 'd') + "/abcdef", "ABCD"},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // DeriveBaseName takes no parameter and works on what the last parse stored, so the parse has
    // to come first for each row.
    ParseCommandLine({c.name});
    DeriveBaseName();
    EXPECT_EQ(BaseName, c.base);
  }
}

}  // namespace
}  // namespace kivra
