// The make file: the compile rule, the object list four names to a line, the link rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "driver/options.h"
#include "io/outputs.h"
#include "driver/startup.h"
#include "index/guide_index.h"
#include "ngbuilder.h"
#include "runner.h"
#include "test_kit.h"
#include "writers/sources/make_file.h"

namespace kivra {
namespace {

using namespace testkit;

// WriteMakeFile in-process for a base name and a number of source files.
std::string MakeFileFor(const std::string& base, std::uint32_t files) {
  ScratchDir scratch;
  ResetRun();
  BaseName = base;
  WriteMakeFile(OutPlace{}, files);
  const std::string text = fixture::ReadFileBytes(base + ".MAK");
  ResetRun();
  return text;
}

const std::string kHead =
    "# Type:  MAKE -fDEMO.MAK\r\n"
    "\r\n"
    ".ASC.NGO:\r\n"
    "            NGC $<\r\n"
    "\r\n";
const std::string kTail =
    "\r\n"
    "NEWNG.NG:   $(OBJECTS)\r\n"
    "         NGML DEMO.LCF\r\n";

// The make file of five source files, line by line.
const std::string kTenLineExample =
    "# Type:  MAKE -fDEMO.MAK\r\n"
    "\r\n"
    ".ASC.NGO:\r\n"
    "            NGC $<\r\n"
    "\r\n"
    "OBJECTS= DEMO001.NGO   DEMO002.NGO   DEMO003.NGO   DEMO004.NGO   \\\r\n"
    "         DEMO005.NGO   \r\n"
    "\r\n"
    "NEWNG.NG:   $(OBJECTS)\r\n"
    "         NGML DEMO.LCF\r\n";

TEST(MakeFileWriter, FiveFilesIsTheTenLineExample) { EXPECT_EQ(MakeFileFor("DEMO", 5), kTenLineExample); }

TEST(MakeFileWriter, ObjectListForSmallCounts) {
  struct Case {
    std::uint32_t files;
    std::string list;  // the object-list lines, from "OBJECTS= " on
  };
  const Case cases[] = {
      // No source file: "OBJECTS= " alone, with its trailing blank; nine lines in all.
      {0, "OBJECTS= \r\n"},
      {1, "OBJECTS= DEMO001.NGO   \r\n"},
      {2, "OBJECTS= DEMO001.NGO   DEMO002.NGO   \r\n"},
      {3, "OBJECTS= DEMO001.NGO   DEMO002.NGO   DEMO003.NGO   \r\n"},
      // A multiple of four: the backslash ends the last full line, then a line of 9 blanks.
      {4,
       "OBJECTS= DEMO001.NGO   DEMO002.NGO   DEMO003.NGO   DEMO004.NGO   \\\r\n"
       "         \r\n"},
      {8,
       "OBJECTS= DEMO001.NGO   DEMO002.NGO   DEMO003.NGO   DEMO004.NGO   \\\r\n"
       "         DEMO005.NGO   DEMO006.NGO   DEMO007.NGO   DEMO008.NGO   \\\r\n"
       "         \r\n"},
      {9,
       "OBJECTS= DEMO001.NGO   DEMO002.NGO   DEMO003.NGO   DEMO004.NGO   \\\r\n"
       "         DEMO005.NGO   DEMO006.NGO   DEMO007.NGO   DEMO008.NGO   \\\r\n"
       "         DEMO009.NGO   \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("files " + std::to_string(c.files));
    EXPECT_EQ(MakeFileFor("DEMO", c.files), kHead + c.list + kTail);
  }
}

TEST(MakeFileWriter, BaseNameWithUnderscores) {
  EXPECT_EQ(MakeFileFor("A___", 2),
            "# Type:  MAKE -fA___.MAK\r\n"
            "\r\n"
            ".ASC.NGO:\r\n"
            "            NGC $<\r\n"
            "\r\n"
            "OBJECTS= A___001.NGO   A___002.NGO   \r\n"
            "\r\n"
            "NEWNG.NG:   $(OBJECTS)\r\n"
            "         NGML A___.LCF\r\n");
}

// Splits at CR LF; a text that ends with CR LF gives an empty last piece.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  lines.push_back(text.substr(at));
  return lines;
}

// Every count: 9 + count div 4 lines, each name in the columns 10, 24, 38, 52, all of them
// in order, and no bare LF anywhere.
TEST(MakeFileWriter, EveryNameInItsColumn) {
  for (std::uint32_t files = 0; files <= 41; ++files) {
    SCOPED_TRACE("files " + std::to_string(files));
    const std::string text = MakeFileFor("DEMO", files);
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.back(), "");  // the file ends with CR LF
    ASSERT_EQ(lines.size() - 1, 9 + files / 4);
    std::uint32_t next = 1;
    // lines: five head lines, the object list, the empty line, two rule lines, the end piece.
    for (std::size_t k = 5; k < lines.size() - 4; ++k) {
      const std::string& line = lines[k];
      EXPECT_EQ(line.substr(0, 9), k == 5 ? "OBJECTS= " : "         ");
      std::size_t col = 9;
      while (col < line.size() && line[col] != '\\') {
        EXPECT_EQ(line.substr(col, 14), "DEMO" + N3(next) + ".NGO   ");
        ++next;
        col += 14;
      }
      if (col < line.size()) {
        EXPECT_EQ(col, 65u);
        EXPECT_EQ(line.size(), 66u);
      }
    }
    EXPECT_EQ(next, files + 1);
    std::size_t lf = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++lf;
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r');
      }
    }
    EXPECT_EQ(lf, lines.size() - 1);
  }
}

// Past 999 the names grow a digit; padding to 14 still keeps the four columns.
TEST(MakeFileWriter, FourDigitNumbersKeepTheColumns) {
  const std::string text = MakeFileFor("HELP", 1001);
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_EQ(lines.size() - 1, 9u + 250u);
  EXPECT_EQ(lines[5], "OBJECTS= HELP001.NGO   HELP002.NGO   HELP003.NGO   HELP004.NGO   \\");
  EXPECT_EQ(lines[5 + 249], "         HELP997.NGO   HELP998.NGO   HELP999.NGO   HELP1000.NGO  \\");
  EXPECT_EQ(lines[5 + 250], "         HELP1001.NGO  ");
  EXPECT_EQ(lines[5 + 251], "");
  EXPECT_EQ(lines[5 + 252], "NEWNG.NG:   $(OBJECTS)");
  EXPECT_EQ(lines[5 + 253], "         NGML HELP.LCF");
}

// An earlier make file of the same name is replaced, not appended to.
TEST(MakeFileWriter, ReplacesAnOlderFile) {
  ScratchDir scratch;
  ResetRun();
  fixture::WriteFileBytes("DEMO.MAK", std::string(5000, 'x'));
  BaseName = "DEMO";
  WriteMakeFile(OutPlace{}, 1);
  EXPECT_EQ(fixture::ReadFileBytes("DEMO.MAK"), kHead + "OBJECTS= DEMO001.NGO   \r\n" + kTail);
  ResetRun();
}

// A whole run over five source files writes the ten-line example.
TEST(MakeFileWriter, FiveFilesThroughARun) {
  NgBuilder b;
  b.Title("Five");
  b.Menu("M", "Files").Item("One", Lbl("L1"));
  for (int i = 1; i <= 5; ++i) b.Long("L" + std::to_string(i)).Line("Text " + std::to_string(i));
  fixture::RunSetup setup;
  setup.files["DEMO.NG"] = b.Build();
  const fixture::RunResult r = fixture::RunKivra({"DEMO.NG"}, setup);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, kDone);
  ASSERT_EQ(r.files.count("DEMO.MAK"), 1u);
  EXPECT_EQ(r.files.at("DEMO.MAK"), kTenLineExample);
}

}  // namespace
}  // namespace kivra
