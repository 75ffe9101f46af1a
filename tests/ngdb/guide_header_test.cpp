// The database header through whole runs: what is refused as no database, a file shorter
// than the header, and the title and credit lines as the link control file and the summary
// block show them.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "ngbuilder.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace std::string_literals;
using namespace testkit;

// The tiny guide without title or credit lines: a run of it makes HELP001.ASC.
NgBuilder Guide() { return kBareTinyGuide.Builder(); }

std::string GuideMenus() {
  return "!Menu:      Topics\r\n" + std::string(12, ' ') + "Start" + std::string(36, ' ') + "HELP001.NGO\r\n\r\n";
}

RunResult RunGuide(const std::string& db, const std::map<std::string, std::string>& others = {}) {
  RunSetup setup;
  setup.files = others;
  setup.files["HELP.NG"] = db;
  return RunKivra({"HELP.NG"}, setup);
}

// The report of an earlier run, which a run that finds no guide leaves as it was.
const std::map<std::string, std::string> kEarlierReport = {{"HELP.RPT", "an earlier run's report\r\n"}};

std::string PlainText400() {
  std::string s;
  while (s.size() < 400) s += "Plain words on a line, nothing else.\r\n";
  return s.substr(0, 400);
}

TEST(GuideHeaderRun, NotAnNgDatabase) {
  const auto signature = [](const std::string& sig) {
    NgBuilder b = Guide();
    b.Signature(sig);
    return b.Build();
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a text file of 400 bytes", PlainText400()},
      {"signature ng", signature("ng")},
      {"signature Ng", signature("Ng")},
      {"signature nG", signature("nG")},
      {"signature GN", signature("GN")},
      {"signature N and NUL", signature("N\0"s)},
      {"378 zero bytes", std::string(378, '\0')},
  };
  for (const auto& [name, db] : cases) {
    SCOPED_TRACE(name);
    const RunResult r = RunGuide(db);
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.out, kNotDatabase);
    EXPECT_EQ(r.err, "");
    // The report was begun before the header was read, and is not left: no file but the
    // database, and an earlier report stays as it was.
    const std::map<std::string, std::string> files = {{"HELP.NG", db}};
    EXPECT_EQ(r.files, files);
    std::map<std::string, std::string> withEarlier = kEarlierReport;
    withEarlier["HELP.NG"] = db;
    EXPECT_EQ(RunGuide(db, kEarlierReport).files, withEarlier);
  }
}

TEST(GuideHeaderRun, BytesTwoToFiveChangeNothing) {
  NgBuilder base = Guide();
  base.Credit(0, "By nobody");
  const RunResult ref = RunGuide(base.Build());
  ASSERT_EQ(ref.exitCode, 0);
  ASSERT_EQ(ref.out, kDone);
  EXPECT_EQ(ref.files.at("HELP.LCF"),
            "\r\n!Name:      \r\n\r\n!Credits:\r\nBy nobody\r\n\r\n\r\n\r\n\r\n\r\n" + GuideMenus());
  for (const std::string& bytes : {"\xFF\xFF\xFF\xFF"s, "ABCD"s, "\x01\x80\x00\x7F"s, "NGNG"s}) {
    SCOPED_TRACE(bytes);
    NgBuilder b = Guide();
    b.Credit(0, "By nobody").HeaderIgnored(bytes);
    const std::string db = b.Build();
    const RunResult r = RunGuide(db);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, ref.out);
    EXPECT_EQ(r.err, ref.err);
    std::map<std::string, std::string> files = ref.files;
    files["HELP.NG"] = db;
    EXPECT_EQ(r.files, files);
  }
}

// A file shorter than the header fails as a short read: error 100 on one line, no "Aborted.",
// the signature never looked at.
TEST(GuideHeaderRun, FileShorterThanTheHeader) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty file", ""},
      {"one byte", "N"},
      {"100 bytes", PlainText400().substr(0, 100)},
      {"a guide cut to 377 bytes", Guide().Truncated(377)},
  };
  const std::string prefix = "Runtime error 100 at read HELP.NG (";
  for (const auto& [name, db] : cases) {
    SCOPED_TRACE(name);
    const RunResult r = RunGuide(db);
    EXPECT_EQ(r.exitCode, 100);
    EXPECT_EQ(r.out.substr(0, prefix.size()), prefix);
    ASSERT_GE(r.out.size(), 4u);
    EXPECT_EQ(r.out.substr(r.out.size() - 4), ").\r\n");
    EXPECT_EQ(r.out.find("\r\n"), r.out.size() - 2) << "one line only";
    EXPECT_EQ(r.out.find("Aborted."), std::string::npos);
    EXPECT_EQ(r.err, "");
    // The header was not read whole: no report, and an earlier one stays.
    EXPECT_EQ(r.files.count("HELP.RPT"), 0u);
    EXPECT_EQ(RunGuide(db, kEarlierReport).files.at("HELP.RPT"), kEarlierReport.at("HELP.RPT"));
  }
}

TEST(GuideHeaderRun, ExactlyTheHeaderWithOneMenuAnnounced) {
  NgBuilder b;
  b.MenuCount(1).Title("Only a header");
  const std::string db = b.Build();
  ASSERT_EQ(db.size(), 378u);
  const RunResult r = RunGuide(db);
  EXPECT_EQ(r.exitCode, 9);
  EXPECT_EQ(r.out, kBadMenu);
  EXPECT_EQ(r.files.at("HELP.RPT"), "");
}

// Header texts are plain bytes up to their NUL, at most 65 of them, the title cut to 40.
struct TextCase {
  const char* name;
  std::string title;                    // the title field, from byte 8 (at most 40 bytes used)
  std::array<std::string, 5> credits;   // the credit fields (at most 66 bytes used)
  std::string guideTitle;
  std::array<std::string, 5> guideCredits;
};

const std::vector<TextCase> kTexts = {
    {.name = "title filling its field without a NUL", .title = Letters(40, 'A'),
     .credits = {"By nobody", "", "", "", ""}, .guideTitle = Letters(40, 'A'),
     .guideCredits = {"By nobody", "", "", "", ""}},
    {.name = "title ends at its NUL, bytes after it ignored", .title = "Short\0junk after the end"s,
     .credits = {"x", "", "", "", ""}, .guideTitle = "Short", .guideCredits = {"x", "", "", "", ""}},
    {.name = "0xFF and high bytes in the title are plain", .title = "A\xFF\x05" "B\xFF\x80\xFE"s,
     .credits = {"c", "", "", "", ""}, .guideTitle = "A\xFF\x05" "B\xFF\x80\xFE"s,
     .guideCredits = {"c", "", "", "", ""}},
    {.name = "credit filling its field without a NUL keeps 65", .title = "T",
     .credits = {Letters(66, 'a'), "Second", "", "", ""}, .guideTitle = "T",
     .guideCredits = {Letters(65, 'a'), "Second", "", "", ""}},
    {.name = "credit with its NUL at the 66th byte", .title = "T", .credits = {"", "", Letters(65, 'a'), "", ""},
     .guideTitle = "T", .guideCredits = {"", "", Letters(65, 'a'), "", ""}},
    {.name = "last credit filling the end of the header", .title = "T", .credits = {"", "", "", "", Letters(66, 'k')},
     .guideTitle = "T", .guideCredits = {"", "", "", "", Letters(65, 'k')}},
    {.name = "0xFF and high bytes in a credit are plain", .title = "T",
     .credits = {"\xFF\x03\xB0\xFF"s, "", "", "", ""}, .guideTitle = "T",
     .guideCredits = {"\xFF\x03\xB0\xFF"s, "", "", "", ""}},
    {.name = "credit beginning with NUL is empty", .title = "T", .credits = {"first", "\0hidden"s, "", "", "last"},
     .guideTitle = "T", .guideCredits = {"first", "", "", "", "last"}},
};

TEST(GuideHeaderRun, TitleAndCredits) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    NgBuilder b = Guide();
    b.Title(c.title);
    for (std::size_t i = 0; i < 5; ++i) b.Credit(i, c.credits[i]);
    const RunResult r = RunGuide(b.Build());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string credits;
    for (const std::string& line : c.guideCredits) credits += line + "\r\n";
    EXPECT_EQ(r.files.at("HELP.LCF"),
              "\r\n!Name:      " + c.guideTitle + "\r\n\r\n!Credits:\r\n" + credits + "\r\n" + GuideMenus());
    // The summary block names the database and then shows the title.
    EXPECT_NE(r.err.find("\r\nHELP.NG\r\n" + c.guideTitle + "\r\n\r\nFile size: "), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kivra
