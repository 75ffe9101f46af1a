// The build codes its source files ahead of their turn on threads of its own. With KIVRA_JOBS=1
// (no thread), 2, 3 and unset (as many as the cores give) it writes the same database, byte for
// byte, and tells the same progress and the same faults, in the order of the files and their
// lines, whichever thread read a file first.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// The job counts compared: the first is the one without threads, "" the machine's cores.
const char* const kJobs[] = {"1", "2", "3", ""};

struct Sources {
  std::string what;
  Files files;  // placed under src/
  std::string lcf;
  std::function<void(const std::string&)> prepare = {};
};

RunResult BuildWithJobs(const Sources& s, const std::string& jobs) {
  RunSetup o;
  for (const auto& [name, bytes] : s.files) o.files["src/" + name] = bytes;
  o.env["KIVRA_JOBS"] = jobs;
  o.prepare = s.prepare;
  o.timeout = std::chrono::seconds(120);
  return RunKivra({"--build", "-o", "OUT.NG", "src/" + s.lcf}, o);
}

// Every run gives what the run without threads gives: status, both streams, every file left.
void ExpectSameWithEveryJobs(const Sources& s) {
  SCOPED_TRACE(s.what);
  const RunResult alone = BuildWithJobs(s, kJobs[0]);
  ASSERT_TRUE(alone.Exited());
  for (const char* jobs : kJobs) {
    SCOPED_TRACE(std::string("KIVRA_JOBS=") + jobs);
    const RunResult r = BuildWithJobs(s, jobs);
    EXPECT_EQ(r.exitCode, alone.exitCode);
    EXPECT_EQ(r.out, alone.out);
    EXPECT_EQ(r.err, alone.err);
    EXPECT_TRUE(r.files == alone.files) << "the files left differ";
  }
}

// The sources a full run writes of db as name, and its link control file.
Sources SourcesOfGuide(const std::string& what, const std::string& db, const std::string& name) {
  return {what, SourcesOf(FullRun(db, name).files), name.substr(0, name.find('.')) + ".LCF"};
}

TEST(BuildJobs, TheSameDatabase) {
  std::vector<Sources> guides = {
      SourcesOfGuide("the demo guide", DemoGuide().Build(), "DEMO.NG"),
      SourcesOfGuide("a shaped guide", MakeShapedGuide(7).bytes, "HELP.NG"),
      SourcesOfGuide("a guide of 1,003 files", MakeShapedGuide(4242, {.files = 1003, .smallFiles = true}).bytes, "HELP.NG"),
  };
#ifdef KIVRA_MAKE_BENCH_DB
  const std::string bench = BenchGuide("4");
  ASSERT_FALSE(bench.empty());
  guides.push_back(SourcesOfGuide("the bench guide of 4 MB", bench, "BENC.NG"));
#endif
  for (const Sources& g : guides) {
    ExpectSameWithEveryJobs(g);
    const RunResult r = BuildWithJobs(g, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.files.count("OUT.NG"), 1u) << g.what;
  }
}

// Hand-written sources of 90 files, faults spread over them: a text too long in every tenth
// from the third, a directory in place of every tenth from the sixth, see-also items that lead
// nowhere into the file after and the file before. The errors come file after file, as without
// threads, and no database is written.
TEST(BuildJobs, FaultsInTheOrderOfTheFiles) {
  constexpr int kFiles = 90;
  Sources s{.what = "faults in many files", .files = {}, .lcf = "HELP.LCF"};
  std::string lcf = "!Name:      Faults\r\n!Menu:      Topics\r\n";
  for (int k = 1; k <= 8; ++k) lcf += Spaces(12) + "Item " + std::to_string(k) + Spaces(35) + "HELP" + N3(static_cast<std::uint64_t>(k)) + ".NGO\r\n";
  s.files["HELP.LCF"] = lcf;
  std::vector<std::string> errors;
  std::vector<std::string> directories;
  for (int k = 1; k <= kFiles; ++k) {
    const std::string name = "HELP" + N3(static_cast<std::uint64_t>(k));
    if (k % 10 == 6) {
      directories.push_back(name + ".ASC");
      errors.push_back("src/" + name + ".ASC: error: not a regular file");
      continue;
    }
    std::vector<std::string> lines = {"!Short:Entry " + std::to_string(k), "text of " + name};
    if (k % 10 == 3) {
      lines.push_back(Letters(141));
      errors.push_back("src/" + name + ".ASC:3: error: a text may have at most 140 characters");
    }
    if (k % 10 == 8 && k < kFiles) {
      lines.push_back("!Seealso:HELP" + N3(static_cast<std::uint64_t>(k + 1)) + ".NGO:\"Nope\"  HELP" +
                      N3(static_cast<std::uint64_t>(k - 1)) + ".NGO:\"Entry " + std::to_string(k - 1) + "\"  ");
    }
    s.files[name + ".ASC"] = Lines(lines);
  }
  s.prepare = [directories](const std::string& dir) {
    for (const std::string& d : directories) ASSERT_EQ(::mkdir((dir + "/src/" + d).c_str(), 0755), 0);
  };
  ExpectSameWithEveryJobs(s);

  const RunResult r = BuildWithJobs(s, "");
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.out, kBadSources);
  EXPECT_EQ(r.files.count("OUT.NG"), 0u) << "a database was written";
  std::vector<std::string> told;
  for (const std::string& line : FaultLinesOf(r.err)) {
    if (line.find(": error: ") != std::string::npos) told.push_back(line);
  }
  EXPECT_EQ(told, errors);
}

}  // namespace
}  // namespace kivra
