// Partial mode: one source file, HELP112.ASC, for the structure at a hexadecimal offset,
// written with an empty file list, and nothing else. Every run goes through the kivra binary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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

std::string HexSwitch(std::int64_t offset) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "/P%llX", static_cast<unsigned long long>(offset));
  return buf;
}

const std::string kFileLine = "File : HELP112.ASC\r\n";

struct PartialCase {
  const char* name;
  // Lays out the database and gives the offset to disassemble.
  std::function<std::int64_t(NgBuilder&)> build;
  int status;
  std::string out;
  std::string asc;  // HELP112.ASC
  std::string err;  // the whole console
  std::size_t cut = 0;  // bytes taken off the end of the database
  std::vector<std::string> extraArgs = {};
};

// A database of shorts and longs used by several cases: in a full run S1 opens file 1 with
// L1 and L2, S2 file 2 with L4, L3 file 3.
void Guide(NgBuilder& b) {
  b.Title("Partial guide");
  b.Menu("M", "Topics").Item("Start", Lbl("S1"));
  b.Short("S1")
      .Entry("One", Lbl("L1"))
      .Entry("Two", Lbl("L2"))
      .Entry("None", NoTarget)
      .Entry("Three", Lbl("L3"))
      .Entry("Four", Lbl("L4"));
  b.Long("L1").Parent(Lbl("S1")).Line("First").Line("").SeeAlso("Second", Lbl("L2")).SeeAlso("Gone", Off(9));
  b.Long("L2").Parent(Lbl("S1")).Line("Second").SeeAlso("Appendix", Lbl("L3"));
  b.Short("S2").Entry("Other", Lbl("L4"));
  b.Long("L4").Parent(Lbl("S2")).Line("Fourth" + Blanks(3) + "text");
  b.Long("L3").Line("Appendix").SeeAlso("First", Lbl("L1"));
}

const PartialCase kCases[] = {
    {.name = "a long structure: its lines, no !Seealso: line although it has a block",
     .build = [](NgBuilder& b) {
       Guide(b);
       return b.OffsetOf("L1");
     },
     .status = 0, .out = kDone, .asc = Lines({"First", ""}), .err = kFileLine + "l\r\n"},
    {.name = "a short structure: every target is written in with its !Short: line",
     .build = [](NgBuilder& b) {
       Guide(b);
       return b.OffsetOf("S1");
     },
     .status = 0, .out = kDone,
     .asc = Lines({"!Short:One", "First", "", "!Short:Two", "Second", "!Short:None", "!Short:Three", "Appendix",
                   "!Short:Four", "Fourth   text"}),
     .err = kFileLine + "sllll\r\n"},
    {.name = "a short entry that leads to a short structure: that one is written as if long",
     .build = [](NgBuilder& b) {
       // S2's body: 0C 00 | 41 42 43 44 | 0F 00 | FF FF FF FF | "Xy" 00 | "Zw" 00, count 2.
       // As two lines from its start: 0C up to the NUL, then "ABCD" 0F up to the next NUL.
       b.Short("S1").Entry("Next", Lbl("S2"));
       b.Short("S2").Entry("Xy", Off(0x44434241)).Entry("Zw", NoTarget);
       return b.OffsetOf("S1");
     },
     .status = 0, .out = kDone, .asc = Lines({"!Short:Next", "\x0C", "ABCD\x0F"}), .err = kFileLine + "sl\r\n"},
    {.name = "an entry whose target lies beyond the end: the structure still held is written as long",
     .build = [](NgBuilder& b) {
       b.Short("S2").Entry("Xy", Off(0x44434241)).Entry("Zw", NoTarget);
       return b.OffsetOf("S2");
     },
     .status = 0, .out = kDone, .asc = Lines({"!Short:Xy", "\x0C", "ABCD\x0F", "!Short:Zw"}),
     .err = kFileLine + "sl\r\n"},
    {.name = "a menu at the offset: its body read as 6-byte entries",
     .build = [](NgBuilder& b) {
       // Body of the one-item menu: target 16 00 00 00 | record 0: 16 00, then its ignored
       // bytes 14 00 and L's offset | record 1 | "T" 00 | "It" 00.
       // Entry 0: text at 0x16 ("It"), target 0x00160000, beyond the end: the menu itself is
       // then written as long, two lines: 16, and the empty text at position 2.
       // Entry 1: text at 0x14 ("T"), target L.
       Struc& m = b.Menu("M", "T").Item("It", Off(0x16));
       b.Long("L").Line("Long L");
       m.Patch(6, "\x14\x00"s + Le32(b.OffsetOf("L")));
       return b.OffsetOf("M");
     },
     .status = 0, .out = kDone, .asc = Lines({"!Short:It", "\x16", "", "!Short:T", "Long L"}),
     .err = kFileLine + "sll\r\n"},
    {.name = "an offset at the end of the database",
     .build = [](NgBuilder& b) {
       Guide(b);
       return static_cast<std::int64_t>(b.Size());
     },
     .status = 0, .out = kDone, .asc = "", .err = kFileLine + "\r\n"},
    {.name = "an offset far beyond the end",
     .build = [](NgBuilder& b) {
       Guide(b);
       return std::int64_t{0x7FFFFFFF};
     },
     .status = 0, .out = kDone, .asc = "", .err = kFileLine + "\r\n"},
    {.name = "an unknown structure id at the offset",
     .build = [](NgBuilder& b) {
       Guide(b);
       b.RawStruc("X", 7, "abc");
       return b.OffsetOf("X");
     },
     .status = 12, .out = UnknownId(7), .asc = "", .err = kFileLine},
    {.name = "zero fill at the offset: no further structure",
     .build = [](NgBuilder& b) {
       Guide(b);
       b.Mark("Z").ZeroFill(40);
       return b.OffsetOf("Z");
     },
     .status = 12, .out = UnknownId(99), .asc = "", .err = kFileLine},
    {.name = "the signature is not checked",
     .build = [](NgBuilder& b) {
       b.Signature("XX");
       b.Long("L").Line("Still read");
       return b.OffsetOf("L");
     },
     .status = 0, .out = kDone, .asc = Lines({"Still read"}), .err = kFileLine + "l\r\n"},
    {.name = "a target cut short by the end of the database",
     .build = [](NgBuilder& b) {
       b.Short("S").Entry("a", Lbl("L1")).Entry("b", Lbl("L2"));
       b.Long("L1").Parent(Lbl("S")).Line("one");
       b.Long("L2").Parent(Lbl("S")).Line("two two two");
       return b.OffsetOf("S");
     },
     .status = 8, .out = kUnexpectedEof, .asc = Lines({"!Short:a", "one", "!Short:b"}), .err = kFileLine + "sll",
     .cut = 5},
    {.name = "a target below -1 is a seek the file system refuses",
     .build = [](NgBuilder& b) {
       b.Short("S").Entry("a", Lbl("L1")).Entry("bad", Off(-2)).Entry("never", Lbl("L1"));
       b.Long("L1").Parent(Lbl("S")).Line("one");
       return b.OffsetOf("S");
     },
     .status = 162, .out = "Runtime error 162 at seek HELP.NG (Invalid argument).\r\n",
     .asc = Lines({"!Short:a", "one", "!Short:bad"}), .err = kFileLine + "sll"},
    {.name = "quiet: nothing on the console",
     .build = [](NgBuilder& b) {
       Guide(b);
       return b.OffsetOf("L2");
     },
     .status = 0, .out = kDone, .asc = Lines({"Second"}), .err = "", .extraArgs = {"/Q"}},
};

// Each case runs twice: in a directory holding only the database, and beside the output of
// an earlier run, which partial mode leaves byte for byte as it was (no warning either, though
// HELP.LCF is the first matching name); only HELP112.ASC is replaced.
TEST(PartialMode, Cases) {
  const std::map<std::string, std::string> old = {
      {"HELP.RPT", "old report\r\n"},
      {"HELP.LCF", "old link file\r\n"},
      {"HELP.MAK", "old make file\r\n"},
      {"HELP001.ASC", "old source\r\n"},
      {"HELP112.ASC", "old partial source, longer than any new one\r\n"},
  };
  for (const PartialCase& c : kCases) {
    SCOPED_TRACE(c.name);
    NgBuilder b;
    const std::int64_t offset = c.build(b);
    const std::string db = b.Truncated(b.Size() - c.cut);
    std::vector<std::string> args = {"HELP.NG", HexSwitch(offset)};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    for (const bool beside : {false, true}) {
      SCOPED_TRACE(beside ? "beside earlier output" : "alone");
      RunSetup o;
      o.files["HELP.NG"] = db;
      if (beside) o.files.insert(old.begin(), old.end());
      const RunResult r = RunKivra(args, o);
      EXPECT_EQ(r.exitCode, c.status);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      std::map<std::string, std::string> want = o.files;
      want["HELP112.ASC"] = c.asc;
      EXPECT_EQ(r.files, want);
    }
  }
}

}  // namespace
}  // namespace kivra::fixture
