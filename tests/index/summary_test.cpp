// The summary block after the index pass, on standard error and in the report.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_kit.h"
#include "ngbuilder.h"
#include "runner.h"

namespace kivra::indextest {
namespace {

using namespace testkit;

TEST(IndexSummary, SmallDatabaseByteForByte) {
  NgBuilder b;
  b.Title("Small \xB0 Guide\xFF");
  b.Menu("M1", "Main").Item("A", Lbl("S1"));
  b.Menu("M2", "More").Item("B", Lbl("S2"));
  b.Short("S1").RawBody(std::string(1, '\0'));
  b.Long("L1").Parent(Lbl("S1")).Line("");
  b.Short("S2").RawBody(std::string(1, '\0'));
  b.Long("L2").Parent(Lbl("S2")).Line("");
  b.Long("O").Line("x");
  b.Long("L3").Parent(Lbl("O")).Line("");
  b.Short("S3").RawBody(std::string(1, '\0'));
  // Zero fill up to 1000 bytes: the pass ends on it, after fewer than ten structures, so the
  // block follows "Indexing" directly.
  ASSERT_LT(b.Size(), 1000u);
  b.ZeroFill(1000 - b.Size());
  RunSetup o;
  o.files["Sub/Guide.Ng"] = b.Build();
  const RunResult r = RunKivra({"Sub/Guide.Ng"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string block =
      "SUB/GUIDE.NG\r\n"
      "Small \xB0 Guide\xFF\r\n"
      "\r\n"
      "File size: 000003E8  (1000d)\r\n"
      "       2 menus\r\n"
      "       3 short strucs\r\n"
      "       4 long strucs\r\n"
      " -->   4 files.\r\n"
      "\r\n";
  const std::string console = "Indexing\r\n" + block + "File : GUID001.ASC\r\n";
  EXPECT_EQ(r.err.substr(0, console.size()), console);
  EXPECT_EQ(r.files.at("GUID.RPT").substr(0, block.size() + 2), block + "\r\n");
}

// 1234 long structures that each open a file: the long count fills its field and the file
// count is wider than its three columns, so both are written whole.
TEST(IndexSummary, CountsWiderThanTheirFields) {
  NgBuilder b;
  b.Title("Wide").Reserve(1240);
  for (int i = 0; i < 1234; ++i) b.Long(i == 1233 ? "Last" : "").Line("x");
  const std::string db = b.Build();
  RunSetup o;
  o.files["wide.ng"] = db;
  const RunResult r = RunKivra({"wide.ng", "/R"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto size = static_cast<std::int64_t>(db.size());
  const std::string block = "WIDE.NG\r\nWide\r\n\r\nFile size: " + H8(size) + "  (" + std::to_string(size) + "d)\r\n" +
                            "       0 menus\r\n"
                            "       0 short strucs\r\n"
                            "    1234 long strucs\r\n"
                            " --> 1234 files.\r\n"
                            "\r\n";
  const std::string progress = DotLines(2) + Dots(23) + CrLf;
  const std::string console = "Report only\r\nIndexing\r\n" + progress + block;
  EXPECT_EQ(r.err.substr(0, console.size()), console);
  const std::string& report = r.files.at("WIDE.RPT");
  EXPECT_EQ(report.substr(0, block.size()), block);
  // The last row and title line of the report show file number 1234 in four digits.
  const std::string last = H8(b.OffsetOf("Last"));
  const std::string tail = "0001  " + last + "  " + last + "  " + last + "  1234  FFFFFFFF\r\n\r\n";
  ASSERT_NE(report.find(tail), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 16), "WIDE1234.ASC: \r\n");
}

}  // namespace
}  // namespace kivra::indextest
