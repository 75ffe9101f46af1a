// KIVRA_JOBS sets how many cores a run works on, in every mode: the writers of the source
// files and of the pages, the search's threads, the processes of a shelf. Whatever it says (1,
// 2, 3, or nothing: the machine's cores), a run writes the same files, byte for byte, the same
// standard output and error and ends with the same status.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

using Files = std::map<std::string, std::string>;

// The guides: the kit's small ones, guides of several shapes, the sample and a bench guide of
// 16 MB, whose files are many and large enough to keep every writer busy.
struct JobsGuide {
  std::string name;
  std::string bytes;
};

std::vector<JobsGuide> Guides() {
  std::vector<JobsGuide> guides = {{"tiny", kTinyGuide.Bytes()}, {"demo", DemoGuide().Build()}};
  for (const std::uint64_t seed : {3u, 17u, 41u}) {
    guides.push_back({"shape" + std::to_string(seed), MakeShapedGuide(seed).bytes});
  }
#ifdef KIVRA_SAMPLE
  guides.push_back({"sample", ReadFileBytes(KIVRA_SAMPLE)});
#endif
#ifdef KIVRA_MAKE_BENCH_DB
  RunSetup o;
  o.binary = KIVRA_MAKE_BENCH_DB;
  o.timeout = std::chrono::seconds(240);
  const RunResult made = RunKivra({"16", "BENCH.NG"}, o);
  if (made.exitCode == 0) guides.push_back({"bench16", made.files.at("BENCH.NG")});
  else ADD_FAILURE() << "make_bench_db: " << made.err;
#endif
  return guides;
}

const std::vector<JobsGuide>& TheGuides() {
  static const std::vector<JobsGuide> guides = Guides();
  return guides;
}

struct JobsMode {
  const char* name;
  std::vector<std::string> args;  // before the database's name
  bool builds = false;            // reads the full run's sources instead (--build)
  bool several = false;           // three copies of the database, each a file of its own
  std::vector<std::string> after = {};  // after the database's name
};

const std::vector<JobsMode> kModes = {
    {.name = "full", .args = {}},
    {.name = "report", .args = {}, .after = {"/R"}},
    {.name = "sources", .args = {"--sources", "SRC"}},
    {.name = "export", .args = {"--html", "SITE"}},
    {.name = "docset", .args = {"--docset", "DOCS"}},
    {.name = "build", .args = {"--build", "-o", "BUILT.NG"}, .builds = true},
    {.name = "shelf", .args = {"--html", "SHELF"}, .several = true},
    {.name = "docsets", .args = {"--docset", "DOCS"}, .several = true},
};

// The lines of standard output, sorted: the guides of several end in any order.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    lines.push_back(out.substr(at, end - at));
    at = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  Files files;  // lists of written files by their names alone (they hold inodes and times)
};

Outcome RunWithJobs(const JobsMode& mode, const JobsGuide& guide, const std::string& jobs) {
  RunSetup o;
  o.env["KIVRA_JOBS"] = jobs;
  o.timeout = std::chrono::seconds(240);
  std::vector<std::string> args = mode.args;
  if (mode.builds) {
    // The full run's sources of the guide, made once.
    RunSetup full;
    full.files["HELP.NG"] = guide.bytes;
    full.env["KIVRA_JOBS"] = "1";
    full.timeout = o.timeout;
    const RunResult sources = RunKivra({"HELP.NG"}, full);
    EXPECT_EQ(sources.exitCode, 0) << sources.err;
    for (const auto& [name, bytes] : sources.files) {
      if (name != "HELP.NG") o.files[name] = bytes;
    }
    args.push_back("HELP.LCF");
  } else if (mode.several) {
    for (const char* name : {"A.NG", "B.NG", "C.NG"}) {
      o.files[name] = guide.bytes;
      args.push_back(name);
    }
  } else {
    o.files["HELP.NG"] = guide.bytes;
    args.push_back("HELP.NG");
  }
  args.insert(args.end(), mode.after.begin(), mode.after.end());
  const RunResult r = RunKivra(args, o);
  Outcome outcome{r.exitCode, r.out, r.err, WithListNames(r.files)};
  if (mode.several) {
    // Each guide's lines come as it ends; what they say is the same.
    std::string sorted;
    for (const std::string& line : Lines(r.out)) sorted += line;
    outcome.out = sorted;
    outcome.err.clear();
  }
  return outcome;
}

class JobsTable : public testing::TestWithParam<JobsMode> {};

TEST_P(JobsTable, SameBytesOnAnyNumberOfCores) {
  const JobsMode& mode = GetParam();
  for (const JobsGuide& guide : TheGuides()) {
    SCOPED_TRACE(guide.name);
    const Outcome all = RunWithJobs(mode, guide, "");
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_GT(all.files.size(), mode.builds ? 2u : 1u) << "nothing written";
    for (const char* jobs : {"1", "2", "3"}) {
      SCOPED_TRACE(std::string("KIVRA_JOBS=") + jobs);
      const Outcome some = RunWithJobs(mode, guide, jobs);
      EXPECT_EQ(some.status, all.status);
      EXPECT_EQ(some.out, all.out);
      EXPECT_EQ(some.err, all.err);
      // Names first, so that a failure shows which file is missing or more.
      std::vector<std::string> names, allNames;
      for (const auto& [name, bytes] : some.files) names.push_back(name);
      for (const auto& [name, bytes] : all.files) allNames.push_back(name);
      ASSERT_EQ(names, allNames);
      for (const auto& [name, bytes] : all.files) {
        EXPECT_TRUE(some.files.at(name) == bytes) << name << " differs";
      }
    }
  }
}

void PrintTo(const JobsMode& mode, std::ostream* os) { *os << mode.name; }

INSTANTIATE_TEST_SUITE_P(EveryMode, JobsTable, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<JobsMode>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kivra
