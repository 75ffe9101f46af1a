// Database paths with "..", "/", "\" and ":": whatever the path, every file a run writes
// lands in the current directory, named after the part of the name past the last separator,
// and the directory that holds the database keeps nothing but the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "test_kit.h"

namespace kivra::hardening {
namespace {

using namespace testkit;

TEST(DatabasePath, OutputOnlyInTheCurrentDirectory) {
  struct Case {
    std::string arg;     // as typed
    std::string placed;  // where the database is, relative to the run directory
    std::string base;
    std::vector<std::string> dirs = {};  // directories made before the run
  };
  const std::vector<Case> cases = {
      {.arg = "sub/../HELP.NG", .placed = "HELP.NG", .base = "HELP", .dirs = {"sub"}},
      {.arg = "db/HELP.NG", .placed = "db/HELP.NG", .base = "HELP"},
      {.arg = "db/deeper/../HELP.NG", .placed = "db/HELP.NG", .base = "HELP", .dirs = {"db/deeper"}},
      {.arg = "./db//./HELP.NG", .placed = "db/HELP.NG", .base = "HELP"},
      {.arg = "/proc/self/cwd/db/HELP.NG", .placed = "db/HELP.NG", .base = "HELP"},
      {.arg = "a\\b.NG", .placed = "a\\b.NG", .base = "B___"},
      {.arg = "db/..\\A.NG", .placed = "db/..\\A.NG", .base = "A___"},
      {.arg = "c:HELP.NG", .placed = "c:HELP.NG", .base = "HELP"},
      {.arg = "db/x:y\\help.ng", .placed = "db/x:y\\help.ng", .base = "HELP"},
      {.arg = "db/HELP.NG:", .placed = "db/HELP.NG:", .base = "____"},
      {.arg = "db/readme", .placed = "db/readme", .base = "READ"},
  };
  const std::string guide = kHardeningGuide.Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    RunSetup o;
    o.files[c.placed] = guide;
    o.prepare = [&c](const std::string& d) {
      for (const std::string& sub : c.dirs) {
        std::string path = d;
        for (std::size_t from = 0; from <= sub.size();) {
          const std::size_t slash = std::min(sub.find('/', from), sub.size());
          path += "/" + sub.substr(from, slash - from);
          ::mkdir(path.c_str(), 0755);
          from = slash + 1;
        }
      }
    };
    const RunResult r = RunKivra({c.arg, "/Q"}, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDone);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : r.files) names.push_back(name);
    const std::vector<std::string> expected = [&] {
      std::vector<std::string> v = {c.base + ".LCF", c.base + ".MAK", c.base + ".RPT", c.base + "001.ASC", c.placed};
      std::sort(v.begin(), v.end());
      return v;
    }();
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(r.files.at(c.placed) == guide);
    const auto source = r.files.find(c.base + "001.ASC");
    if (source != r.files.end()) {
      EXPECT_EQ(source->second, kTinySource);
    }
    const auto report = r.files.find(c.base + ".RPT");
    if (report != r.files.end()) {
      EXPECT_EQ(report->second.substr(0, c.arg.size() + 2), Upper(c.arg) + "\r\n");
    }
  }
}

// Report-only and partial runs of a database in a subdirectory write their one file here.
TEST(DatabasePath, OtherModesWriteHereToo) {
  const std::string guide = kHardeningGuide.Bytes();
  RunSetup o;
  o.files["db/sub/HELP.NG"] = guide;
  const RunResult report = RunKivra({"db/sub/../sub/HELP.NG", "/R", "/Q"}, o);
  ExpectSane(report);
  EXPECT_EQ(report.exitCode, 0);
  EXPECT_EQ(Written(report, o.files), (Files{{"HELP.RPT", kHardeningGuide.Report("DB/SUB/../SUB/HELP.NG", "HELP")}}));
  const RunResult partial = RunKivra({"db/sub/HELP.NG", "/P1DB", "/Q"}, o);
  ExpectSane(partial);
  EXPECT_EQ(partial.exitCode, 0);
  EXPECT_EQ(Written(partial, o.files), (Files{{"HELP112.ASC", "Hello world\r\n"}}));
}

}  // namespace
}  // namespace kivra::hardening
