// A guide written by hand in UTF-8 (tests/assembler/cafe: box drawing, accents, the graphic
// characters of control bytes) builds without a fault; the full run of the database shows
// exactly what was written, its sources taken to UTF-8 giving back the very files, and its
// export shows the texts as they were written, every link resolving.
#include <gtest/gtest.h>

#include <string>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

Files CafeSources() {
  Files f;
  for (const char* name : {"CAFE.LCF", "CAFE001.ASC", "CAFE002.ASC", "CAFE003.ASC"}) {
    f[name] = ReadFileBytes(std::string(KIVRA_TEST_DATA) + "/assembler/cafe/" + name);
  }
  return f;
}

TEST(HandGuide, BuildsAndShowsWhatWasWritten) {
  const Files sources = CafeSources();
  const RunResult built = BuildRun(sources, "CAFE.LCF", "CAFE.NG", {"--quiet"});
  ExpectRun(built, 0, kDone, "", built.files);
  const std::string db = built.files.at("CAFE.NG");
  EXPECT_EQ(db.substr(8, 10), "Caf\x82 Guide") << "the title in code page 437";

  const RunResult full = FullRun(db, "CAFE.NG");
  ASSERT_EQ(full.exitCode, 0);
  EXPECT_EQ(Utf8Sources(SourcesOf(full.files)), sources);
  EXPECT_EQ(full.files.at("CAFE.RPT").substr(full.files.at("CAFE.RPT").rfind("CAFE001.ASC: ")),
            Lines({"CAFE001.ASC: Menu: Drinks", "CAFE002.ASC: Menu: Pastries", "CAFE003.ASC: About: This guide"}));

  RunSetup o;
  o.files["CAFE.NG"] = db;
  const RunResult exported = RunKivra({"--html", "--quiet", "site", "CAFE.NG"}, o);
  ASSERT_EQ(exported.exitCode, 0) << exported.out;
  const Files site = SiteOf(exported, "site");
  EXPECT_EQ(ContentProblems(full.files, site), Problems{});
  EXPECT_EQ(SiteProblems(site), Problems{});
  const std::string& drinks = site.at("CAFE001.html");
  for (const char* text : {"  ┌──────────┬────────┐", "  │ Single   │  £1.80 │", "Made with ♥ and ☺ at 65°C ± 5°."}) {
    EXPECT_NE(drinks.find(text), std::string::npos) << text;
  }
  EXPECT_NE(site.at("CAFE003.html").find("║ hand, in UTF-8: ¿Qué tal?    ║"), std::string::npos);
  EXPECT_NE(site.at("index.html").find("Café Guide 1.0 · written by hand"), std::string::npos);
}

}  // namespace
}  // namespace kivra
