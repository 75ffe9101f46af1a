// Damaged databases through the binary: one row per kind of damage, each with the exact
// standard output and exit status, and the files where they show the damage. Every run must
// end by itself, without a signal, a timeout or a sanitizer report (in the sanitizer build
// the binary has them). Each database is exported too, which must end as its full run does.
// Then every database of the table goes through the other modes too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "test_kit.h"
#include "view/reader.h"

namespace kivra::hardening {
namespace {

using namespace testkit;

struct Case {
  std::string what;
  std::string db;
  std::vector<std::string> args = {};  // after the database name; /Q is added
  int status;
  std::string out;
  Files files;    // files the run writes (besides the database), with their bytes
  bool allFiles;  // true: exactly these files; false: at least these
};

std::string Guided(const std::function<void(NgBuilder&)>& change) {
  NgBuilder b = kHardeningGuide.Builder();
  change(b);
  return b.Build();
}

std::string HexArg(std::uint32_t v) { return "/P" + H8(v); }

const std::string kEmptyTable = FileTable({});

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const std::string guide = kHardeningGuide.Bytes();
  const NgBuilder g = kHardeningGuide.Builder();

  // ---- cut short ----
  cases.push_back({.what = "cut inside the guide header", .db = g.Truncated(200), .status = 100,
                   .out = "Runtime error 100 at read HELP.NG (Read past end of file).\r\n", .files = {{"HELP.RPT", ""}},
                   .allFiles = true});
  cases.push_back({.what = "cut right after the guide header", .db = g.Truncated(378), .status = 9, .out = kBadMenu,
                   .files = {{"HELP.RPT", ""}}, .allFiles = true});
  cases.push_back({.what = "cut inside the menu's header", .db = g.Truncated(390), .status = 8, .out = kUnexpectedEof,
                   .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  cases.push_back({.what = "cut inside the menu's body", .db = g.Truncated(378 + 26 + 20), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  cases.push_back({.what = "cut inside the short's header", .db = g.Truncated(kTinyShort + 10), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  cases.push_back({.what = "the last body one byte short", .db = g.Truncated(kTinySize - 1), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  cases.push_back({.what = "the last body two bytes short", .db = g.Truncated(kTinySize - 2), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", "!Short:Hello\r\nHello worl\r\n"}}, .allFiles = false});
  cases.push_back({.what = "the last body three bytes short", .db = g.Truncated(kTinySize - 3), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", TinyFileTable()}, {"HELP001.ASC", "!Short:Hello\r\n"}},
                   .allFiles = true});
  cases.push_back({.what = "the file ends right after the last header", .db = g.Truncated(kTinyLong + 26), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", TinyFileTable()}, {"HELP001.ASC", "!Short:Hello\r\n"}},
                   .allFiles = true});
  {
    // The source pass stops in the second file, after the first.
    NgBuilder b = kHardeningGuide.Builder();
    b.Short("S2").Entry("Next", Lbl("L2"));
    b.Long("L2").Parent(Lbl("S2")).Line("Second page");
    cases.push_back({.what = "the second file's long three bytes short", .db = b.Truncated(b.Size() - 3), .status = 8,
                     .out = kUnexpectedEof,
                     .files = {{"HELP001.ASC", kTinySource}, {"HELP002.ASC", "!Short:Next\r\n"}},
                     .allFiles = false});
  }
  {
    // The body of the second file's long is cut short where the file holds zero fill, which
    // ends the data there: no file can be written of it.
    NgBuilder b = kHardeningGuide.Builder();
    b.Long("L2").Line("x").RawBody(std::string(40, '\0'));
    cases.push_back({.what = "the second file's body cut short in zero fill", .db = b.Truncated(b.Size() - 10),
                     .status = 12, .out = UnknownId(99), .files = {{"HELP001.ASC", kTinySource}, {"HELP002.ASC", ""}},
                     .allFiles = false});
  }
  cases.push_back({.what = "zero fill shorter than a header ends the data",
                   .db = Guided([](NgBuilder& b) { b.ZeroFill(7); }), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});

  // ---- body length 0 ----
  cases.push_back({.what = "a short with body length 0 and its data after it",
                   .db = Guided([](NgBuilder& b) { b.Short("S2").Entry("x", NoTarget).BodyLength(0); }), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", TinyFileTable()}}, .allFiles = true});
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S")).BodyLength(0);
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    cases.push_back({.what = "a menu with body length 0", .db = b.Build(), .status = 8, .out = kUnexpectedEof,
                     .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  }

  // ---- unknown ids, in each pass ----
  for (const std::uint16_t id : std::initializer_list<std::uint16_t>{3, 99, 256, 65535}) {
    const std::string n = std::to_string(id);
    {
      NgBuilder b;  // the menu pass, no menus announced: the first structure decides
      b.MenuCount(0);
      b.RawStruc("X", id, "body");
      b.Long("L").Line("l");
      cases.push_back({.what = "id " + n + " first, no menus", .db = b.Build(), .status = 12, .out = UnknownId(id),
                       .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
    }
    {
      NgBuilder b;  // the menu pass, one menu announced
      b.MenuCount(1);
      b.RawStruc("X", id, "body");
      b.Long("L").Line("l");
      cases.push_back({.what = "id " + n + " in place of the menu", .db = b.Build(), .status = 9, .out = kBadMenu,
                       .files = {{"HELP.RPT", ""}}, .allFiles = true});
    }
    const std::string indexed = Guided([id](NgBuilder& b) { b.RawStruc("X", id, "body"); });
    if (id == 99) {
      // The index pass takes the id 99 for the end of the data, as it reads it.
      cases.push_back({.what = "id 99 in the index pass ends the data", .db = indexed, .status = 0, .out = kDone,
                       .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
    } else {
      cases.push_back({.what = "id " + n + " in the index pass", .db = indexed, .status = 12, .out = UnknownId(id),
                       .files = {{"HELP.RPT", TinyFileTable()}}, .allFiles = true});
    }
    cases.push_back({.what = "id " + n + " at the offset of a partial run", .db = indexed, .args = {HexArg(kTinySize)},
                     .status = 12, .out = UnknownId(id), .files = {{"HELP112.ASC", ""}}, .allFiles = true});
    {
      // Before the indexed area, so only the source pass reads it: an entry's target is
      // written as a long structure whatever its id; this header counts no lines.
      NgBuilder b;
      b.Title("Hardening");
      b.Menu("M", "Topics").Item("Start", Lbl("S"));
      b.RawStruc("X", id, "body");
      b.Short("S").Entry("Hello", Lbl("L")).Entry("Odd", Lbl("X"));
      b.Long("L").Parent(Lbl("S")).Line("Hello world");
      cases.push_back({.what = "id " + n + " reached by an entry in the source pass", .db = b.Build(), .status = 0,
                       .out = kDone, .files = {{"HELP001.ASC", kTinySource + "!Short:Odd\r\n"}}, .allFiles = false});
    }
  }
  cases.push_back({.what = "a menu among the shorts",
                   .db = Guided([](NgBuilder& b) {
                     b.MenuCount(1);
                     b.Menu("X", "Late").Item("j", Lbl("S"));
                   }),
                   .status = 9, .out = kBadMenu, .files = {{"HELP.RPT", ""}}, .allFiles = true});
  cases.push_back({.what = "signature in lower case", .db = Guided([](NgBuilder& b) { b.Signature("ng"); }),
                   .status = 5, .out = kNotDatabase, .files = {{"HELP.RPT", ""}}, .allFiles = true});

  // ---- counts and positions beyond the body ----
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S")).Count(0);
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    cases.push_back({.what = "a menu whose count word is 0", .db = b.Build(), .status = 9, .out = kBadMenu,
                     .files = {{"HELP.RPT", ""}}, .allFiles = true});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S")).Count(200);
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    cases.push_back({.what = "a menu counting more items than its body holds", .db = b.Build(), .status = 9,
                     .out = kBadMenu, .files = {{"HELP.RPT", ""}}, .allFiles = true});
  }
  {
    // The item's text position points far beyond the body: an empty text.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S")).Patch(4, Le16(0xFFF0));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    const std::string lcf = "\r\n!Name:      Hardening\r\n\r\n!Credits:\r\n\r\n!Menu:      Topics\r\n" + std::string(53, ' ') +
                            "HELP001.NGO\r\n\r\n";
    cases.push_back({.what = "a menu item's text beyond the body", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource}, {"HELP.LCF", lcf}}, .allFiles = false});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world").Count(65535);
    cases.push_back({.what = "a long counting 65535 lines", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  }
  {
    // Two entries fit the 12-byte body; the second is made of the first one's text bytes:
    // text position 6548 hex (an empty text there) and target 006F6C6C, past the end of the
    // file, where nothing is read, so the long read last is written again.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L")).Count(60000);
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    cases.push_back({.what = "a short counting 60000 entries", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource + "!Short:\r\nHello world\r\n"}}, .allFiles = false});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L")).Patch(0, Le16(0xFFFF));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    cases.push_back({.what = "an entry's text position beyond the buffer", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", "!Short:\r\nHello world\r\n"}}, .allFiles = false});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world").SeeAlso("Self", Lbl("L")).SeeAlsoPos(60000);
    cases.push_back({.what = "a see-also block beyond the body", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  }
  {
    // Count 40000 in a block of 11 bytes at 12: room for two targets, the second made of the
    // text "Self" (666C6553, in no file); the texts would start far beyond the buffer.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world").SeeAlso("Self", Lbl("L")).SeeAlsoCount(40000);
    cases.push_back({.what = "a see-also count beyond the body", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource + "!Seealso:\"\"  HELP999.NGO:\"\"  \r\n"}},
                     .allFiles = false});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world").SeeAlsoAt(12).SeeAlsoCount(5);
    cases.push_back({.what = "a see-also count at the very end of the body", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  }

  // ---- texts without NUL ----
  {
    // The line runs to the end of the file; the buffer byte after it is the NUL that ended
    // the short's text, read just before.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world").RawBody("Hello world");
    cases.push_back({.what = "a long line without NUL up to the end of the file", .db = b.Build(), .status = 0,
                     .out = kDone, .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hi", NoTarget).RawBody(Le16(6) + Le32(-1) + "Hi");
    cases.push_back({.what = "an entry text without NUL up to the end of the file", .db = b.Build(), .status = 0,
                     .out = kDone, .files = {{"HELP001.ASC", "!Short:Hi\r\n"}}, .allFiles = false});
  }
  {
    // 65,535 bytes without a NUL fill the buffer to its end: the first line is cut at 140
    // characters, and no second line starts inside the body.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("x").RawBody(std::string(65535, 'x')).Count(2);
    cases.push_back({.what = "a body of 65,535 bytes without any NUL", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", "!Short:Hello\r\n" + std::string(140, 'x') + "\r\n"}},
                     .allFiles = false});
  }

  // ---- a body of 65,535 bytes ----
  {
    // 655 lines of 99 characters and one of 34: 65,500 + 35 bytes. A structure follows it,
    // so the index pass must skip the whole body.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L")).Entry("Next", Lbl("L2"));
    Struc& big = b.Long("L").Parent(Lbl("S"));
    std::string text;
    for (int i = 0; i < 655; ++i) {
      const std::string line(99, static_cast<char>('a' + i % 26));
      big.Line(line);
      text += line + "\r\n";
    }
    big.Line(std::string(34, 'Z'));
    text += std::string(34, 'Z') + "\r\n";
    b.Long("L2").Parent(Lbl("S")).Line("after");
    cases.push_back({.what = "a body of 65,535 bytes", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", "!Short:Hello\r\n" + text + "!Short:Next\r\nafter\r\n"}},
                     .allFiles = false});
  }

  // ---- targets that lead nowhere ----
  {
    // Two bytes into L: the header read there has L's body length 12 as its id and L's
    // see-also word (0) as its count, so nothing is written for it.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L", 2));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    cases.push_back({.what = "an entry's target inside a structure", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", "!Short:Hello\r\n"}}, .allFiles = false});
  }
  cases.push_back({.what = "a partial run two bytes into a structure", .db = guide, .args = {HexArg(kTinyLong + 2)},
                   .status = 12, .out = UnknownId(12), .files = {{"HELP112.ASC", ""}}, .allFiles = true});
  {
    // The guide header read as a structure: id 5D54 ("NG" descrambled), count 1A1A; the body
    // is still the short's (12 bytes: 06 00, a zero target, "Hello"), read as lines.
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Off(0));
    cases.push_back({.what = "an entry's target at the guide header", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", "!Short:Hello\r\n\x06\r\n\r\n\r\n\r\n\r\nHello\r\n"}},
                     .allFiles = false});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Off(0));
    b.Long("L").Line("l");
    cases.push_back({.what = "the first item's target at the guide header", .db = b.Build(), .status = 12,
                     .out = UnknownId(0x5D54), .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L")).Entry("Past", Off(100000));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    cases.push_back({.what = "an entry's target past the end", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource + "!Short:Past\r\nHello world\r\n"}}, .allFiles = false});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Off(100000));
    b.Long("L").Line("l");
    cases.push_back({.what = "the first item's target past the end", .db = b.Build(), .status = 9, .out = kBadMenu,
                     .files = {{"HELP.RPT", ""}}, .allFiles = true});
  }
  cases.push_back({.what = "a partial run past the end", .db = guide, .args = {HexArg(100000)}, .status = 0,
                   .out = kDone, .files = {{"HELP112.ASC", ""}}, .allFiles = true});
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Off(-2));
    cases.push_back({.what = "an entry's target negative", .db = b.Build(), .status = 162,
                     .out = "Runtime error 162 at seek HELP.NG (Invalid argument).\r\n",
                     .files = {{"HELP.RPT", ""}, {"HELP001.ASC", "!Short:Hello\r\n"}}, .allFiles = true});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Off(-5));
    b.Long("L").Line("l");
    cases.push_back({.what = "the first item's target negative", .db = b.Build(), .status = 13, .out = kBadSeek,
                     .files = {{"HELP.RPT", ""}}, .allFiles = true});
  }
  {
    NgBuilder b;
    b.Title("Hardening");
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world").SeeAlso("Neg", Off(-100));
    cases.push_back({.what = "a see-also target negative", .db = b.Build(), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", kTinySource + "!Seealso:HELP999.NGO:\"Neg\"  \r\n"}},
                     .allFiles = false});
  }
  return cases;
}

// The source files a full run left, by name, in the order of their numbers.
std::vector<std::string> SourceFiles(const RunResult& r) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : r.files) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ASC") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

// The line of an index page right after <body>.
std::string LineAfterBody(const std::string& page) {
  const std::size_t body = page.find("<body>\n");
  if (body == std::string::npos) return "";
  const std::size_t from = body + 7;
  return page.substr(from, page.find('\n', from) - from);
}

// The export of the database ends as its full run did: the same status and standard output,
// nothing written outside its directory. When the full run stopped before the source pass, no
// index page exists. Otherwise the site holds the pages of the source files the full run
// finished (all of them after "Done.", all but the one it stopped in otherwise), each holding
// what its source file holds, and the index pages, which begin with the note that the export
// is incomplete when the run did not end with "Done."; and every link resolves.
void ExpectExportLikeFullRun(const Case& c, const RunResult& full) {
  SCOPED_TRACE("the export");
  RunSetup o;
  o.files["HELP.NG"] = c.db;
  o.timeout = std::chrono::seconds(30);
  const RunResult r = RunKivra({"--html", "--quiet", "OUT", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(FilesOutside(r, o.files, "OUT"), std::vector<std::string>{});
  ASSERT_EQ(r.files.count("HELP.NG"), 1u);
  EXPECT_TRUE(r.files.at("HELP.NG") == c.db) << "the database changed";
  const Files site = SiteOf(r, "OUT");
  std::vector<std::string> sources = SourceFiles(full);
  if (c.status != 0 && sources.empty()) {
    EXPECT_EQ(site, Files{}) << "a site of a database that stopped the run before its source files";
    return;
  }
  if (c.status != 0) sources.pop_back();
  Files finished;
  std::set<std::string> pages = {"entries.html", "index.html", "kivra.css"};
  for (const std::string& name : sources) {
    finished[name] = full.files.at(name);
    pages.insert(name.substr(0, name.size() - 4) + ".html");
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : site) names.insert(name);
  EXPECT_EQ(names, pages);
  EXPECT_EQ(SiteProblems(site), Problems{});
  // Entries may show structures whose header counts no lines and no see-also entries.
  EXPECT_EQ(ContentProblems(finished, site, EmptyTexts::Possible), Problems{});
  for (const char* index : {"index.html", "entries.html"}) {
    if (site.count(index) == 0) continue;
    const std::string line = LineAfterBody(site.at(index));
    if (c.status == 0) {
      EXPECT_EQ(line.compare(0, 5, "<nav>"), 0) << index << ": " << line;
    } else {
      EXPECT_EQ(line.compare(0, 22, "<p class=\"incomplete\">"), 0) << index << ": " << line;
    }
  }
}

void ExpectNamesOfTheRun(const RunResult& r, const std::string& base) {
  for (const auto& [name, bytes] : r.files) {
    EXPECT_TRUE(name == "HELP.NG" || name.compare(0, base.size(), base) == 0) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
  }
}

TEST(DamagedDatabase, EachKindOfDamage) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = c.db;
    o.timeout = std::chrono::seconds(30);
    std::vector<std::string> args = {"HELP.NG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("/Q");
    const RunResult r = RunKivra(args, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    ASSERT_EQ(r.files.count("HELP.NG"), 1u);
    EXPECT_TRUE(r.files.at("HELP.NG") == c.db) << "the database changed";
    const Files written = Written(r, o.files);
    if (c.allFiles) {
      EXPECT_EQ(written, c.files);
    } else {
      for (const auto& [name, bytes] : c.files) {
        ASSERT_EQ(written.count(name), 1u) << name;
        EXPECT_EQ(written.at(name), bytes) << name;
      }
    }
    ExpectNamesOfTheRun(r, "HELP");
    // The rows with switches are partial runs; their databases are exported in other rows.
    if (c.args.empty()) ExpectExportLikeFullRun(c, r);
  }
}

// Every database of the table in the modes its row does not use: the report-only run ends
// like the full run, and partial runs at the offsets of the guide's short and long end with
// one of the statuses a damaged database may give. None may crash, hang or trip a sanitizer.
TEST(DamagedDatabase, EveryDatabaseInEveryMode) {
  const std::set<int> partialStatuses = {0, 8, 12, 162};
  for (const Case& c : Cases()) {
    if (!c.args.empty()) continue;
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = c.db;
    o.timeout = std::chrono::seconds(30);
    const RunResult report = RunKivra({"HELP.NG", "/R", "/Q"}, o);
    ExpectSane(report);
    EXPECT_EQ(report.exitCode, c.status);
    EXPECT_EQ(report.out, c.out);
    for (const auto& [name, bytes] : Written(report, o.files)) EXPECT_EQ(name, "HELP.RPT");
    for (const std::int32_t at : {kTinyShort, kTinyLong}) {
      const RunResult partial = RunKivra({"HELP.NG", HexArg(static_cast<std::uint32_t>(at)), "/Q"}, o);
      ExpectSane(partial);
      EXPECT_EQ(partialStatuses.count(partial.exitCode), 1u) << "at " << at << ": " << partial.exitCode;
      for (const auto& [name, bytes] : Written(partial, o.files)) EXPECT_EQ(name, "HELP112.ASC");
      EXPECT_TRUE(partial.files.at("HELP.NG") == c.db);
    }
  }
}

// The message of a stopped run as the reader's status line shows it: the first line of what
// standard output shows, without its line end.
std::string FirstLine(const std::string& out) { return out.substr(0, out.find("\r\n")); }

// Every database of the table in the terminal reader, without a terminal: the reader opens it,
// searches it (the walk goes as the index pass goes) and goes to every page its menus, entries
// and see-also entries lead to. None may crash; where the full run stops with a message, the
// reader shows that message on the way, and it still quits.
TEST(DamagedDatabase, EveryDatabaseInTheReader) {
  for (const Case& c : Cases()) {
    if (!c.args.empty()) continue;
    SCOPED_TRACE(c.what);
    ReaderOnGuide reader(c.db);
    const std::vector<std::string> notes = CrawlReader();
    if (c.status != 0) {
      EXPECT_NE(std::find(notes.begin(), notes.end(), FirstLine(c.out)), notes.end())
          << "never shown: " << FirstLine(c.out) << "; shown: " << testing::PrintToString(notes);
    }
    ReaderKey('q');
    EXPECT_TRUE(ReaderDone);
  }
}

// The same in a real terminal: the screen when the reader has opened the database, and after
// the search of the guide, is the one the model composes; q ends the reader cleanly.
TEST(DamagedDatabase, EveryDatabaseInTheReaderOnATerminal) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  constexpr std::uint32_t rows = 30;
  constexpr std::uint32_t cols = 120;
  for (const Case& c : Cases()) {
    if (!c.args.empty()) continue;
    SCOPED_TRACE(c.what);
    std::vector<std::string> opened;
    std::vector<std::string> searched;
    {
      ReaderOnGuide reader(c.db);
      opened = ComposedRows(rows, cols);
      PressKeys({'?', 'e', KeyEnter});
      FinishGuideSearch();
      searched = ComposedRows(rows, cols);
    }
    const Files placed = {{"HELP.NG", c.db}};
    ViewerInTmux v(placed, {"HELP.NG"}, cols, rows);
    const auto shows = [&v](const std::vector<std::string>& want) {
      if (v.Pane().WaitFor([&want](const std::vector<std::string>& screen) { return screen == want; })) return true;
      ADD_FAILURE() << "the screen is\n" << testing::PrintToString(v.Pane().Screen()) << "\nnot\n"
                    << testing::PrintToString(want);
      return false;
    };
    if (!shows(opened)) continue;
    v.Pane().Keys({"?", "e", "Enter"});
    if (!shows(searched)) continue;
    v.Pane().Keys({"q"});
    const ViewerEnd end = v.WaitEnd();
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.Status, 0);
    EXPECT_EQ(end.SttyAfter, end.SttyBefore);
    EXPECT_EQ(end.Flags, kPlainPaneFlags);
    EXPECT_EQ(v.DirFiles(), placed);
  }
}

}  // namespace
}  // namespace kivra::hardening
