// One whole run of the demo guide (tests/support/demo_guide.h), every byte it leaves behind
// written out by hand.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "demo_guide.h"
#include "ngbuilder.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra::fixture {
namespace {

using namespace testkit;


const std::string kSummary =
    "DEMO.NG\r\n"
    "Demo Guide\r\n"
    "\r\n"
    "File size: 00000376  (886d)\r\n"
    "       2 menus\r\n"
    "       2 short strucs\r\n"
    "       5 long strucs\r\n"
    " -->   3 files.\r\n"
    "\r\n";

// The index pass warns of LX, whose parent is no structure; the source pass of L3's see-also
// entry that leads into no file.
const std::string kReport =
    "WARNING: Parent not found 00000358\r\n"
    "Unresolved S/A (file: 003)\r\n" +
    kSummary +
    "\r\n"
    "Numbers in hex, except target file #\r\n"
    "\r\n"
    "ID    FileOffs  1stptr    Lastptr   Tgt  Parent\r\n"
    "0000  0000020D  00000265  0000029F  001  FFFFFFFF\r\n"
    "0000  000002CC  000002F1  000002F1  002  FFFFFFFF\r\n"
    "0001  00000327  00000327  00000327  003  FFFFFFFF\r\n"
    "\r\n"
    "DEMO001.ASC: Topics: Overview\r\n"
    "DEMO002.ASC: Topics: Commands\r\n"
    "DEMO003.ASC: \r\n";

// Progress up to the report; the index pass reads seven structures and meets the end of the
// file, so "Indexing" is followed by one empty line.
const std::string kConsoleToReport = "Indexing\r\n"
                                     "\r\n" +
                                     kSummary +
                                     "File : DEMO001.ASC\r\n"
                                     "slfl\r\n"
                                     "File : DEMO002.ASC\r\n"
                                     "sl\r\n"
                                     "File : DEMO003.ASC\r\n"
                                     "l\r\n"
                                     "Writing report file\r\n";

TEST(GoldenRun, DemoGuideEveryByte) {
  const NgBuilder b = DemoGuide();
  // The hand layout above is the one the database has.
  EXPECT_EQ(b.OffsetOf("INDEX"), 461);
  EXPECT_EQ(b.OffsetOf("S1"), 0x20D);
  EXPECT_EQ(b.OffsetOf("L1"), 0x265);
  EXPECT_EQ(b.OffsetOf("L2"), 0x29F);
  EXPECT_EQ(b.OffsetOf("S2"), 0x2CC);
  EXPECT_EQ(b.OffsetOf("LC"), 0x2F1);
  EXPECT_EQ(b.OffsetOf("L3"), 0x327);
  EXPECT_EQ(b.OffsetOf("LX"), 0x358);
  EXPECT_EQ(b.Size(), 886u);

  const std::string db = b.Build();
  RunSetup setup;
  setup.files["DEMO.NG"] = db;
  const RunResult r = RunKivra({"DEMO.NG"}, setup);

  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, kConsoleToReport + "Writing link and make files\r\n");

  // The source files as the kit writes them out (demo_guide.h), and the other files here.
  std::map<std::string, std::string> expected = kDemoSources;
  expected["DEMO.NG"] = db;
  expected["DEMO.RPT"] = kReport;
  expected["DEMO.LCF"] = "\r\n"
                         "!Name:      Demo Guide\r\n"
                         "\r\n"
                         "!Credits:\r\n"
                         "Demo Guide 1.0\r\n"
                         "Written for testing\r\n"
                         "\r\n"
                         "\r\n"
                         "\r\n"
                         "\r\n"
                         "!Menu:      Topics\r\n" +
                         Spaces(12) + "Overview" + Spaces(33) + "DEMO001.NGO\r\n" +
                         Spaces(12) + "Commands" + Spaces(33) + "DEMO002.NGO\r\n" +
                         "\r\n"
                         "!Menu:      Index\r\n" +
                         Spaces(12) + "All entries" + Spaces(30) + "DEMO999.NGO\r\n" +
                         "\r\n";
  expected["DEMO.MAK"] =
      "# Type:  MAKE -fDEMO.MAK\r\n"
      "\r\n"
      ".ASC.NGO:\r\n"
      "            NGC $<\r\n"
      "\r\n"
      "OBJECTS= DEMO001.NGO   DEMO002.NGO   DEMO003.NGO   \r\n"
      "\r\n"
      "NEWNG.NG:   $(OBJECTS)\r\n"
      "         NGML DEMO.LCF\r\n";
  EXPECT_EQ(r.files, expected);
  // The same, file by file, for a readable message when one differs.
  for (const auto& [name, bytes] : expected) {
    const auto it = r.files.find(name);
    ASSERT_NE(it, r.files.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
}

// /R goes through the same passes: the same report, the same console up to it, and nothing
// else in the directory.
TEST(GoldenRun, ReportOnlyWritesTheSameReport) {
  const std::string db = DemoGuide().Build();
  RunSetup setup;
  setup.files["DEMO.NG"] = db;
  const RunResult r = RunKivra({"DEMO.NG", "/R"}, setup);

  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "Report only\r\n" + kConsoleToReport);
  const std::map<std::string, std::string> expected{{"DEMO.NG", db}, {"DEMO.RPT", kReport}};
  EXPECT_EQ(r.files, expected);
}

}  // namespace
}  // namespace kivra::fixture
