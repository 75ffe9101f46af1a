// The source pass of full and report-only runs: the .ASC files, the progress letters on the
// console, the titles that entries give to source files and the report lines for cross
// references that lead nowhere. Every run goes through the kivra binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ngbuilder.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra::fixture {
namespace {

using namespace std::string_literals;
using namespace testkit;

// ---- expected text, spelled out ----

std::string SourceName(unsigned n) { return "HELP" + N3(n) + ".ASC"; }

// ---- picking the output apart ----

// The console text of the source pass: from the end of the summary block to the report
// pass's first line.
std::string SourceProgress(const std::string& err) {
  const std::string summaryEnd = " files.\r\n\r\n";
  const std::size_t from = err.find(summaryEnd);
  if (from == std::string::npos) return "<no summary block>";
  const std::size_t start = from + summaryEnd.size();
  const std::size_t end = err.find("Writing report file\r\n", start);
  return err.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The report lines before the summary block (warnings, unresolved see-also entries).
std::string ReportHead(const std::string& report, const std::string& summaryStart) {
  const std::size_t at = report.find(summaryStart);
  return at == std::string::npos ? "<no summary block>" : report.substr(0, at);
}

// The title lines: everything after the file table.
std::string TitleLines(const std::string& report) {
  const std::size_t head = report.find(kFileTableHeading);
  if (head == std::string::npos) return "<no file table>";
  const std::size_t end = report.find("\r\n\r\n", head + kFileTableHeading.size() - 2);
  return end == std::string::npos ? "<no end of file table>" : report.substr(end + 4);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::map<std::string, std::string> SourceFiles(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> asc;
  for (const auto& [name, bytes] : files) {
    if (EndsWith(name, ".ASC")) asc.emplace(name, bytes);
  }
  return asc;
}

std::string FileNames(const std::map<std::string, std::string>& files) {
  std::string s;
  for (const auto& [name, bytes] : files) s += name + " ";
  return s;
}

std::size_t OutputBytes(const RunResult& r) {
  std::size_t n = r.out.size() + r.err.size();
  for (const auto& [name, bytes] : r.files) {
    if (name != "HELP.NG") n += bytes.size();
  }
  return n;
}

// ---------------------------------------------------------------- the worked example

// The demo guide (demo_guide.h) as DEMO.NG: file 1 is S1 with its longs L1 and L2, file 2 is
// S2 with LC, file 3 is L3 without parent. LX names a parent that is no structure. Both menu
// items of Topics lead to files, so their titles win over the one S1's entry "Commands" gives
// file 2; Index leads to L1, inside file 1, which opens no file.
std::string DemoSummary(const NgBuilder& b) {
  return SummaryBlock("DEMO.NG", "Demo Guide", b.Size(), {.menus = 2, .shorts = 2, .longs = 5, .files = 3});
}

std::string DemoConsole(const NgBuilder& b, bool warning, bool reportOnly) {
  std::string s = warning ? MatchingFilesWarning("DEMO") : "";
  if (reportOnly) s += "Report only\r\n";
  // Seven structures: no dot; the data ends at the end of the file, so the line ends.
  s += "Indexing\r\n\r\n" + DemoSummary(b);
  s += "File : DEMO001.ASC\r\nslfl\r\nFile : DEMO002.ASC\r\nsl\r\nFile : DEMO003.ASC\r\nl\r\n";
  s += "Writing report file\r\n";
  if (!reportOnly) s += "Writing link and make files\r\n";
  return s;
}

std::string DemoReport(const NgBuilder& b) {
  const std::int32_t s1 = b.OffsetOf("S1"), l1 = b.OffsetOf("L1"), l2 = b.OffsetOf("L2");
  const std::int32_t s2 = b.OffsetOf("S2"), lc = b.OffsetOf("LC"), l3 = b.OffsetOf("L3");
  return ParentNotFound(b.OffsetOf("LX")) + "Unresolved S/A (file: 003)\r\n" + DemoSummary(b) +
         FileTable({{.id = 0, .offset = s1, .firstLong = l1, .lastLong = l2, .number = 1},
                    {.id = 0, .offset = s2, .firstLong = lc, .lastLong = lc, .number = 2},
                    {.id = 1, .offset = l3, .firstLong = l3, .lastLong = l3, .number = 3}}) +
         Lines({"DEMO001.ASC: Topics: Overview", "DEMO002.ASC: Topics: Commands", "DEMO003.ASC: "});
}

TEST(SourceFilesDemo, WorkedExampleByteForByte) {
  const NgBuilder b = DemoGuide();
  RunSetup o;
  o.files["DEMO.NG"] = b.Build();
  const RunResult r = RunKivra({"DEMO.NG"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(SourceFiles(r.files), kDemoSources);
  EXPECT_EQ(r.err, DemoConsole(b, false, false));
  EXPECT_EQ(r.files.at("DEMO.RPT"), DemoReport(b));
  EXPECT_EQ(FileNames(r.files), "DEMO.LCF DEMO.MAK DEMO.NG DEMO.RPT DEMO001.ASC DEMO002.ASC DEMO003.ASC ");
}

// A report-only run goes through the same source pass with every source file sent to the
// null device: the same letters, titles and report lines, and only the report is written.
TEST(SourceFilesDemo, ReportOnlyRunMatchesTheFullRun) {
  const NgBuilder b = DemoGuide();
  RunSetup o;
  o.files["DEMO.NG"] = b.Build();
  o.files["DEMO-OLD.TXT"] = "an older file that makes the warning show\n";
  const RunResult full = RunKivra({"DEMO.NG"}, o);
  const RunResult only = RunKivra({"DEMO.NG", "/R"}, o);

  ASSERT_EQ(full.exitCode, 0) << full.out << full.err;
  EXPECT_EQ(full.err, DemoConsole(b, true, false));
  ASSERT_EQ(only.exitCode, 0) << only.out;
  EXPECT_EQ(only.out, kDone);
  EXPECT_EQ(only.err, DemoConsole(b, true, true));
  EXPECT_EQ(FileNames(only.files), "DEMO-OLD.TXT DEMO.NG DEMO.RPT ");
  EXPECT_EQ(only.files.at("DEMO.RPT"), DemoReport(b));
  EXPECT_EQ(only.files.at("DEMO.RPT"), full.files.at("DEMO.RPT"));
  EXPECT_EQ(only.files.at("DEMO-OLD.TXT"), o.files.at("DEMO-OLD.TXT"));
}

// ---------------------------------------------------------------- tables of full runs

// Databases without menus: the index starts right after the header, and every title in the
// report comes from the source pass.
struct FileExpect {
  std::string asc;      // the whole source file
  std::string letters;  // its progress line, without the line end
  std::string title;    // its title in the report
};

struct SourceCase {
  const char* name;
  std::function<void(NgBuilder&)> build;
  std::vector<FileExpect> files;  // HELP001.ASC, HELP002.ASC, ...
  std::string reportHead;         // report lines before the summary block
};

void CheckFullRun(const SourceCase& c) {
  SCOPED_TRACE(c.name);
  NgBuilder b;
  b.Title("Edge guide");
  c.build(b);
  RunSetup o;
  o.files["HELP.NG"] = b.Build();
  const RunResult r = RunKivra({"HELP.NG"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kDone);

  std::map<std::string, std::string> want;
  std::string progress, titles;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    const std::string name = SourceName(static_cast<unsigned>(i + 1));
    want[name] = c.files[i].asc;
    progress += "File : " + name + "\r\n" + c.files[i].letters + "\r\n";
    titles += name + ": " + c.files[i].title + "\r\n";
  }
  EXPECT_EQ(SourceFiles(r.files), want);
  EXPECT_EQ(SourceProgress(r.err), progress);
  ASSERT_EQ(r.files.count("HELP.RPT"), 1u);
  const std::string& report = r.files.at("HELP.RPT");
  EXPECT_EQ(ReportHead(report, "HELP.NG\r\nEdge guide\r\n"), c.reportHead);
  EXPECT_EQ(TitleLines(report), titles);
  // Damaged counts must not blow a small database up into a large output.
  EXPECT_LT(OutputBytes(r), 8192u);
}

const std::string k140a(140, 'a');

const SourceCase kEntryCases[] = {
    {.name = "an entry without target gives only its !Short: line; no s when entry 0 has none",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("Gone", NoTarget).Entry("Here", Lbl("LA")).Entry("Also gone", NoTarget);
       b.Long("LA").Parent(Lbl("S1")).Line("Text of here");
     },
     .files = {{Lines({"!Short:Gone", "!Short:Here", "Text of here", "!Short:Also gone"}), "l", ""}}, .reportHead = ""},
    {.name = "no s when entry 0 leads to another file, even with later entries written in",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("Other", Lbl("S2")).Entry("Mine", Lbl("LA")).Entry("More", Lbl("LB"));
       b.Long("LA").Parent(Lbl("S1")).Line("A");
       b.Long("LB").Parent(Lbl("S1")).Line("B");
       b.Short("S2").Entry("Deep", Lbl("LC"));
       b.Long("LC").Parent(Lbl("S2")).Line("C");
     },
     .files = {{Lines({"!Short:Other", "!File:HELP002.NGO", "!Short:Mine", "A", "!Short:More", "B"}), "fll", ""},
               {Lines({"!Short:Deep", "C"}), "sl", "Other"}},
     .reportHead = ""},
    {.name = "an entry that leads to a long structure without parent gives a !File: line",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("Appendix", Lbl("L2"));
       b.Long("L2").Line("A");
     },
     .files = {{Lines({"!Short:Appendix", "!File:HELP002.NGO"}), "f", ""}, {Lines({"A"}), "l", "Appendix"}},
     .reportHead = ""},
    {.name = "the last entry that leads to a file gives its title, in one file and across files",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("One", Lbl("S3")).Entry("Two", Lbl("S4")).Entry("Three", Lbl("S3"));
       b.Short("S2").Entry("Four", Lbl("S4"));
       b.Short("S3").Entry("x", NoTarget);
       b.Short("S4").Entry("y", NoTarget);
     },
     .files = {{Lines({"!Short:One", "!File:HELP003.NGO", "!Short:Two", "!File:HELP004.NGO", "!Short:Three",
                       "!File:HELP003.NGO"}),
                "fff", ""},
               {Lines({"!Short:Four", "!File:HELP004.NGO"}), "f", ""}, {Lines({"!Short:x"}), "", "Three"},
               {Lines({"!Short:y"}), "", "Four"}},
     .reportHead = ""},
    {.name = "a 60-character entry text: the !Short: line keeps it, the title its first 55; 140 at most",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("Topic" + Blanks(50) + "Tail.", Lbl("S2")).Entry(std::string(150, 'e'), NoTarget);
       b.Short("S2").Entry("z", NoTarget);
     },
     .files = {{Lines({"!Short:Topic" + std::string(50, ' ') + "Tail.", "!File:HELP002.NGO",
                       "!Short:" + std::string(140, 'e')}),
                "f", ""},
               {Lines({"!Short:z"}), "", "Topic" + std::string(50, ' ')}},
     .reportHead = ""},
    {.name = "a long structure that two files' entries lead to is written into both, resolved for each",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("Shared", Lbl("LA")).Entry("Sibling", Lbl("LB"));
       b.Long("LA").Parent(Lbl("S1")).Line("Shared text").SeeAlso("Sibling", Lbl("LB"));
       b.Long("LB").Parent(Lbl("S1")).Line("B");
       b.Short("S2").Entry("Borrowed", Lbl("LA"));
     },
     .files = {{Lines({"!Short:Shared", "Shared text", "!Seealso:\"Sibling\"  ", "!Short:Sibling", "B"}), "sll", ""},
               {Lines({"!Short:Borrowed", "Shared text", "!Seealso:HELP001.NGO:\"Sibling\"  "}), "sl", ""}},
     .reportHead = ""},
    {.name = "an entry count of 0 writes nothing and shows an empty progress line",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("Hidden", Lbl("LB")).Count(0);
       b.Long("LB").Parent(Lbl("S1")).Line("never");
     },
     .files = {{"", "", ""}}, .reportHead = ""},
};

TEST(SourceFilesTable, ShortEntries) {
  for (const SourceCase& c : kEntryCases) CheckFullRun(c);
}

const SourceCase kLongCases[] = {
    {.name = "see-also position 0 and see-also count 0 give no !Seealso: line",
     .build = [](NgBuilder& b) {
       b.Long("LA").Line("No refs").SeeAlso("Hidden", Lbl("LA")).SeeAlsoPos(0);
       b.Long("LB").Line("None").SeeAlso("Hidden", Lbl("LB")).SeeAlsoCount(0);
     },
     .files = {{Lines({"No refs"}), "l", ""}, {Lines({"None"}), "l", ""}}, .reportHead = ""},
    {.name = "see-also into this file, another file and no file; one report line per unresolved entry",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("Here", Lbl("LA")).Entry("Sib", Lbl("LB"));
       b.Long("LA")
           .Parent(Lbl("S1"))
           .Line("Refs")
           .SeeAlso("Same", Lbl("LB"))
           .SeeAlso("Other", Lbl("LC"))
           .SeeAlso("Gone", Off(7))
           .SeeAlso("Self", Lbl("LA"))
           .SeeAlso("Lost", Off(0x7FFFFFF0));
       b.Long("LB").Parent(Lbl("S1")).Line("B");
       b.Short("S2").Entry("c", Lbl("LC"));
       b.Long("LC").Parent(Lbl("S2")).Line("C");
       b.Long("L4").Line("Four").SeeAlso("Back", Lbl("LB")).SeeAlso("Away", Off(9));
     },
     .files = {{Lines({"!Short:Here", "Refs",
                       "!Seealso:\"Same\"  HELP002.NGO:\"Other\"  HELP999.NGO:\"Gone\"  \"Self\"  HELP999.NGO:\"Lost\"  ",
                       "!Short:Sib", "B"}),
                "sll", ""},
               {Lines({"!Short:c", "C"}), "sl", ""},
               {Lines({"Four", "!Seealso:HELP001.NGO:\"Back\"  HELP999.NGO:\"Away\"  "}), "l", ""}},
     .reportHead = Lines({"Unresolved S/A (file: 001)", "Unresolved S/A (file: 001)", "Unresolved S/A (file: 003)"})},
    {.name = "a see-also target of -1 lies in the first file that holds no long structure",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("a", NoTarget);
       b.Long("L2").Line("L").SeeAlso("Minus", Off(-1));
     },
     .files = {{Lines({"!Short:a"}), "", ""}, {Lines({"L", "!Seealso:HELP001.NGO:\"Minus\"  "}), "l", ""}},
     .reportHead = ""},
    {.name = "a line count of 0 writes no text lines, the see-also block still counts",
     .build = [](NgBuilder& b) { b.Long("LA").Line("ghost1").Line("ghost2").SeeAlso("Ref", Lbl("LA")).Count(0); },
     .files = {{Lines({"!Seealso:\"Ref\"  "}), "l", ""}}, .reportHead = ""},
    {.name = "texts over 140 characters are cut; the next text begins after the long one's NUL",
     .build = [](NgBuilder& b) {
       b.Long("LA")
           .Line(std::string(200, 'a'))
           .Line("next")
           .Line(std::string(130, 'b') + Blanks(20) + "AB")
           .Line("after")
           .SeeAlso(std::string(150, 's'), Lbl("LA"))
           .SeeAlso("second", Lbl("LA"));
     },
     .files = {{Lines({k140a, "next", std::string(130, 'b') + std::string(9, ' ') + "A", "after",
                       "!Seealso:\"" + std::string(140, 's') + "\"  \"second\"  "}),
                "l", ""}},
     .reportHead = ""},
    {.name = "blank runs, 0xFF before the NUL and high bytes in lines and entry texts",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry(Blanks(2) + "Key" + Blanks(5) + "\xB3" + "end\xFF", Lbl("LA"));
       b.Long("LA")
           .Parent(Lbl("S1"))
           .Line("a" + Blanks(3) + "b")
           .Line(Blanks(255) + "z")
           .Line("x\xFF")
           .Line("\xFF")
           .Line("\xB3 box \xC4\xC4" + Blanks(1))
           .Line(Blanks(1) + "end" + Blanks(2))
           // 0xFF right before an inner NUL is the character 0xFF, and the NUL ends the line:
           // the rest of the stored text is the next line, and the last stored line is not
           // reached by the count.
           .Line("c" + Blanks(0) + "d")
           .Line("lost");
     },
     .files = {{Lines({"!Short:  Key     \xB3" "end\xFF", "a   b", std::string(139, ' ') + "z", "x\xFF", "\xFF",
                       "\xB3 box \xC4\xC4 ", " end  ", "c\xFF", "d"}),
                "sl", ""}},
     .reportHead = ""},
    {.name = "empty lines and an empty entry text",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("", Lbl("LA"));
       b.Long("LA").Parent(Lbl("S1")).Line("").Line("").Line("mid").Line("");
     },
     .files = {{Lines({"!Short:", "", "", "mid", ""}), "sl", ""}}, .reportHead = ""},
};

TEST(SourceFilesTable, LongTexts) {
  for (const SourceCase& c : kLongCases) CheckFullRun(c);
}

// Counts never reach past the body of the structure they count in.
const SourceCase kDamagedCountCases[] = {
    {.name = "a line count of 60000 over a body of 2 lines writes those 2",
     .build = [](NgBuilder& b) { b.Long("LA").Line("one").Line("two").Count(60000); },
     .files = {{Lines({"one", "two"}), "l", ""}}, .reportHead = ""},
    {.name = "an entry count of 60000 over a 12-byte body writes 2 entries",
     .build = [](NgBuilder& b) {
       Struc& s1 = b.Short("S1").RawBody(std::string(12, '\0')).Count(60000);
       b.Long("LA").Parent(Lbl("S1")).Line("Long A");
       b.Short("S2").Entry("two", NoTarget);
       // Each text position points at the zero high byte of its own word: empty texts.
       s1.RawBody("\x01\x00"s + Le32(b.OffsetOf("LA")) + "\x07\x00"s + Le32(b.OffsetOf("S2")));
     },
     .files = {{Lines({"!Short:", "Long A", "!Short:", "!File:HELP002.NGO"}), "slf", ""},
               {Lines({"!Short:two"}), "", ""}},
     .reportHead = ""},
    {.name = "a see-also count of 60000 in a small block: only the entries whose targets fit",
     .build = [](NgBuilder& b) {
       // Two targets and the two empty texts: room for 2 entries. Their texts are taken from
       // far beyond the buffer, where everything reads as zero.
       b.Long("LA").Line("Body").SeeAlso("", Lbl("LA")).SeeAlso("", Lbl("LZ")).SeeAlsoCount(60000);
       b.Long("LZ").Line("Z");
     },
     .files = {{Lines({"Body", "!Seealso:\"\"  HELP002.NGO:\"\"  "}), "l", ""}, {Lines({"Z"}), "l", ""}},
     .reportHead = ""},
    {.name = "see-also texts begin after the announced count of targets, not after those that fit",
     .build = [](NgBuilder& b) {
       // LSmall announces 3 entries in a 14-byte body with room for 2; its texts start at
       // body position 16, past its body, where LBig (read just before) left "Alpha" and
       // "Beta".
       b.Short("S1").Entry("big", Lbl("LBig")).Entry("small", Lbl("LSmall"));
       b.Long("LBig").Parent(Lbl("S1")).Line("0123456789abcde").Line("Alpha").Line("Beta");
       b.Long("LSmall").Parent(Lbl("S1")).Line("S").SeeAlso("", Lbl("LBig")).SeeAlso("", Lbl("LZ")).SeeAlsoCount(3);
       b.Long("LZ").Line("Z");
     },
     .files = {{Lines({"!Short:big", "0123456789abcde", "Alpha", "Beta", "!Short:small", "S",
                       "!Seealso:\"Alpha\"  HELP002.NGO:\"Beta\"  "}),
                "sll", ""},
               {Lines({"Z"}), "l", ""}},
     .reportHead = ""},
    {.name = "a see-also block whose count word does not fit the body gives no !Seealso: line",
     .build = [](NgBuilder& b) {
       // LA's body "Only" NUL has 5 bytes; its count word at 4 would take its high byte from
       // what LBig left behind it.
       b.Short("S1").Entry("big", Lbl("LBig")).Entry("only", Lbl("LA"));
       b.Long("LBig").Parent(Lbl("S1")).Line(std::string(60, 'x'));
       b.Long("LA").Parent(Lbl("S1")).Line("Only").SeeAlsoPos(4);
       b.Long("LB").Line("Far").SeeAlsoPos(60000);
       b.Long("LC").Line("Tight").SeeAlsoPos(4);  // count word "t" NUL: 116 entries, room for none
     },
     .files = {{Lines({"!Short:big", std::string(60, 'x'), "!Short:only", "Only"}), "sll", ""},
               {Lines({"Far"}), "l", ""}, {Lines({"Tight"}), "l", ""}},
     .reportHead = ""},
};

TEST(SourceFilesTable, CountsNeverReachPastTheBody) {
  for (const SourceCase& c : kDamagedCountCases) CheckFullRun(c);
}

// ---------------------------------------------------------------- runs that stop

struct StopCase {
  const char* name;
  std::function<void(NgBuilder&)> build;
  std::size_t cut;  // bytes taken off the end of the database
  int status;
  std::string out;
  std::vector<std::string> asc;  // what each source file holds when the run stops
  std::string progress;          // console text of the source pass
  std::string reportHead;        // report lines before the file table
  std::function<std::vector<TableRow>(const NgBuilder&)> rows;
};

const StopCase kStopCases[] = {
    {.name = "a long structure cut short in the middle of a source file",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("a", Lbl("L1"));
       b.Long("L1").Parent(Lbl("S1")).Line("one").SeeAlso("x", Off(3));
       b.Short("S2").Entry("b", Lbl("L2")).Entry("c", Lbl("L3"));
       b.Long("L2").Parent(Lbl("S2")).Line("two");
       b.Long("L3").Parent(Lbl("S2")).Line("three three three");
     },
     .cut = 5, .status = 8, .out = kUnexpectedEof,
     .asc = {Lines({"!Short:a", "one", "!Seealso:HELP999.NGO:\"x\"  "}), Lines({"!Short:b", "two", "!Short:c"})},
     .progress = "File : HELP001.ASC\r\nsl\r\nFile : HELP002.ASC\r\nsll",
     .reportHead = "Unresolved S/A (file: 001)\r\n",
     .rows = [](const NgBuilder& b) {
       const std::int32_t l1 = b.OffsetOf("L1"), l2 = b.OffsetOf("L2"), l3 = b.OffsetOf("L3");
       return std::vector<TableRow>{
           {.id = 0, .offset = b.OffsetOf("S1"), .firstLong = l1, .lastLong = l1, .number = 1},
           {.id = 0, .offset = b.OffsetOf("S2"), .firstLong = l2, .lastLong = l3, .number = 2}};
     }},
    {.name = "the structure that opens a source file cut short",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("a", NoTarget);
       b.Long("L2").Line("opening text");
     },
     .cut = 3, .status = 8, .out = kUnexpectedEof, .asc = {Lines({"!Short:a"}), ""},
     .progress = "File : HELP001.ASC\r\n\r\nFile : HELP002.ASC\r\n", .reportHead = "",
     .rows = [](const NgBuilder& b) {
       const std::int32_t l2 = b.OffsetOf("L2");
       return std::vector<TableRow>{{.id = 0, .offset = b.OffsetOf("S1"), .number = 1},
                                    {.id = 1, .offset = l2, .firstLong = l2, .lastLong = l2, .number = 2}};
     }},
    {.name = "the structure that opens a source file cut where only zero bytes were read: no more data",
     .build = [](NgBuilder& b) {
       b.Short("S1").Entry("a", NoTarget);
       b.Long("L2").Line("").Line("").Line("").Line("tail text");
     },
     .cut = 10, .status = 12, .out = UnknownId(99), .asc = {Lines({"!Short:a"}), ""},
     .progress = "File : HELP001.ASC\r\n\r\nFile : HELP002.ASC\r\n", .reportHead = "",
     .rows = [](const NgBuilder& b) {
       const std::int32_t l2 = b.OffsetOf("L2");
       return std::vector<TableRow>{{.id = 0, .offset = b.OffsetOf("S1"), .number = 1},
                                    {.id = 1, .offset = l2, .firstLong = l2, .lastLong = l2, .number = 2}};
     }},
};

// The index pass skips bodies and does not see the cut; the source pass reads it. The report
// ends with the table of every file and has no summary block; the source file being written
// keeps what was written before the stop.
TEST(SourceFilesStop, DatabaseCutShortDuringTheSourcePass) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.name);
    NgBuilder b;
    b.Title("Cut guide");
    c.build(b);
    RunSetup o;
    o.files["HELP.NG"] = b.Truncated(b.Size() - c.cut);
    const RunResult r = RunKivra({"HELP.NG"}, o);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    std::map<std::string, std::string> want;
    for (std::size_t i = 0; i < c.asc.size(); ++i) want[SourceName(static_cast<unsigned>(i + 1))] = c.asc[i];
    EXPECT_EQ(SourceFiles(r.files), want);
    EXPECT_EQ(SourceProgress(r.err), c.progress);
    ASSERT_EQ(r.files.count("HELP.RPT"), 1u);
    EXPECT_EQ(r.files.at("HELP.RPT"), c.reportHead + FileTable(c.rows(b)));
    EXPECT_EQ(r.files.count("HELP.LCF") + r.files.count("HELP.MAK"), 0u);
  }
}

// A target below -1 is a move to a negative position, which the file system refuses: an
// input/output failure. What was written before reaches its file.
TEST(SourceFilesStop, NegativeTargetIsASeekFailure) {
  NgBuilder b;
  b.Short("S1").Entry("a", Lbl("L1")).Entry("bad", Off(-2)).Entry("never", Lbl("L1"));
  b.Long("L1").Parent(Lbl("S1")).Line("one");
  RunSetup o;
  o.files["HELP.NG"] = b.Build();
  const RunResult r = RunKivra({"HELP.NG"}, o);
  EXPECT_EQ(r.exitCode, 162);
  EXPECT_EQ(r.out, "Runtime error 162 at seek HELP.NG (Invalid argument).\r\n");
  EXPECT_EQ(SourceFiles(r.files), (std::map<std::string, std::string>{
                                      {"HELP001.ASC", Lines({"!Short:a", "one", "!Short:bad"})}}));
  EXPECT_TRUE(EndsWith(r.err, " files.\r\n\r\nFile : HELP001.ASC\r\nsll")) << r.err;
  EXPECT_EQ(r.files.count("HELP.LCF") + r.files.count("HELP.MAK"), 0u);
}

// ---------------------------------------------------------------- many source files

// With 1000 source files the 999th is an ordinary file: entries lead to it, see-also entries
// into it resolve; a see-also entry into no file still shows 999. File 1000 gets four digits.
TEST(SourceFilesMany, ThousandFiles) {
  NgBuilder b;
  b.Reserve(1010);
  b.Short("S1").Entry("To999", Lbl("S999")).Entry("To1000", Lbl("S1000")).Entry("Doc", Lbl("L1"));
  b.Long("L1")
      .Parent(Lbl("S1"))
      .Line("Doc")
      .SeeAlso("In999", Lbl("L999"))
      .SeeAlso("In1000", Lbl("L1000"))
      .SeeAlso("Lost", Off(5))
      .SeeAlso("Self", Lbl("L1"));
  for (unsigned k = 2; k <= 998; ++k) b.Short("S" + std::to_string(k)).Entry("k", NoTarget);
  b.Short("S999").Entry("Page", Lbl("L999"));
  b.Long("L999").Parent(Lbl("S999")).Line("Nine nine nine");
  b.Short("S1000").Entry("Page", Lbl("L1000"));
  b.Long("L1000").Parent(Lbl("S1000")).Line("Thousand").SeeAlso("Back", Lbl("L999"));
  RunSetup o;
  o.files["HELP.NG"] = b.Build();
  const RunResult r = RunKivra({"HELP.NG"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  const auto asc = SourceFiles(r.files);
  EXPECT_EQ(asc.size(), 1000u);
  EXPECT_EQ(asc.count("HELP1001.ASC"), 0u);
  EXPECT_EQ(asc.at("HELP001.ASC"),
            Lines({"!Short:To999", "!File:HELP999.NGO", "!Short:To1000", "!File:HELP1000.NGO", "!Short:Doc", "Doc",
                   "!Seealso:HELP999.NGO:\"In999\"  HELP1000.NGO:\"In1000\"  HELP999.NGO:\"Lost\"  \"Self\"  "}));
  EXPECT_EQ(asc.at("HELP500.ASC"), Lines({"!Short:k"}));
  EXPECT_EQ(asc.at("HELP999.ASC"), Lines({"!Short:Page", "Nine nine nine"}));
  EXPECT_EQ(asc.at("HELP1000.ASC"), Lines({"!Short:Page", "Thousand", "!Seealso:HELP999.NGO:\"Back\"  "}));

  const std::string progress = SourceProgress(r.err);
  EXPECT_EQ(progress.substr(0, 30), "File : HELP001.ASC\r\nffl\r\nFile ");
  EXPECT_TRUE(EndsWith(progress, "File : HELP999.ASC\r\nsl\r\nFile : HELP1000.ASC\r\nsl\r\n")) << progress.substr(0, 200);

  const std::string& report = r.files.at("HELP.RPT");
  EXPECT_EQ(ReportHead(report, "HELP.NG\r\n"), "Unresolved S/A (file: 001)\r\n");
  EXPECT_TRUE(EndsWith(TitleLines(report), "HELP998.ASC: \r\nHELP999.ASC: To999\r\nHELP1000.ASC: To1000\r\n"));
}

}  // namespace
}  // namespace kivra::fixture
