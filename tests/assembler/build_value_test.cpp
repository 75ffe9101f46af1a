// A build is a value: builds in one process, one after another or at once on threads of their
// own, each write the database that a process of its own writes from the same sources, and
// neither sees the other: the faults of one keep only its own database from being written, and
// no temporary file is left anywhere.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "assembler/build.h"
#include "io/stop.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// Sources of a guide, the database a build of them writes in a process of its own, and the
// folder of the scratch directory that holds them for the builds in this process.
struct BuiltGuide {
  std::string folder;
  std::string lcf;
  Files sources;
  std::string built;
};

// The sources of a full run of db (in UTF-8 when utf8), built once by the binary.
BuiltGuide GuideOf(const std::string& folder, const std::string& db, const std::string& name, bool utf8) {
  BuiltGuide g;
  g.folder = folder;
  g.lcf = name.substr(0, 4) + ".LCF";
  const Files sources = SourcesOf(FullRun(db, name).files);
  g.sources = utf8 ? Utf8Sources(sources) : sources;
  const fixture::RunResult r = BuildRun(g.sources, g.lcf, "OUT.NG", {"--quiet"});
  EXPECT_EQ(r.exitCode, 0) << folder << ": " << r.err;
  const auto out = r.files.find("OUT.NG");
  if (out != r.files.end()) g.built = out->second;
  return g;
}

// Two guides unlike each other: a shaped guide of many files in code page 437 with CR LF, and
// the demo guide's sources in UTF-8.
std::vector<BuiltGuide> TwoGuides() {
  std::vector<BuiltGuide> guides;
  guides.push_back(GuideOf("a", fixture::MakeShapedGuide(7, {.files = 300}).bytes, "SHAPE.NG", false));
  guides.push_back(GuideOf("b", DemoGuide().Build(), "DEMO.NG", true));
  EXPECT_NE(guides[0].built, guides[1].built);
  return guides;
}

// The sources of each guide placed in its folder of dir.
void Place(const ScratchDir& dir, const std::vector<BuiltGuide>& guides) {
  for (const BuiltGuide& g : guides) {
    std::filesystem::create_directory(dir.PathOf(g.folder));
    for (const auto& [name, bytes] : g.sources) dir.Put(g.folder + "/" + name, bytes);
  }
}

// A build in this process of a guide's sources into OUT.NG beside them, quiet and without
// progress lines, as a thread that is no run of its own builds; with a latch, once every
// thread of the latch is there.
BuildOutcome BuildInProcess(const ScratchDir& dir, const BuiltGuide& g, std::latch* start = nullptr) {
  if (start != nullptr) start->arrive_and_wait();
  BuildSettings settings;
  settings.LinkFile = dir.PathOf(g.folder + "/" + g.lcf);
  settings.OutFile = dir.PathOf(g.folder + "/OUT.NG");
  settings.Quiet = true;
  settings.Progress = false;
  return BuildGuide(settings);
}

// The files of a guide's folder are its sources and the database built, nothing else.
void ExpectBuilt(const ScratchDir& dir, const BuiltGuide& g, const BuildOutcome& outcome) {
  SCOPED_TRACE(g.folder);
  EXPECT_EQ(outcome.Ended, BuildOutcome::End::Built);
  EXPECT_EQ(outcome.Errors, 0u);
  Files expected = g.sources;
  expected["OUT.NG"] = g.built;
  Files found;
  for (const auto& e : std::filesystem::directory_iterator(dir.PathOf(g.folder))) {
    found[e.path().filename().string()] = fixture::ReadFileBytes(e.path().string());
  }
  EXPECT_EQ(found.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(found.count(name), 1u);
    EXPECT_TRUE(found[name] == bytes) << "differs";
  }
}

void RemoveBuilt(const ScratchDir& dir, const BuiltGuide& g) { std::filesystem::remove(dir.PathOf(g.folder + "/OUT.NG")); }

// One after another, with nothing reset between them: each as alone, again and again.
TEST(BuildValue, OneAfterAnotherInOneProcess) {
  const std::vector<BuiltGuide> guides = TwoGuides();
  ScratchDir dir;
  Place(dir, guides);
  CaptureFd err(STDERR_FILENO);
  for (const std::size_t k : std::vector<std::size_t>{0, 1, 0, 1, 1}) {
    const BuildOutcome outcome = BuildInProcess(dir, guides[k]);
    ExpectBuilt(dir, guides[k], outcome);
    RemoveBuilt(dir, guides[k]);
  }
  EXPECT_EQ(err.Take(), "");
}

// At once, on two threads: each database as a process of its own writes it.
TEST(BuildValue, TwoAtOnceOnTwoThreads) {
  const std::vector<BuiltGuide> guides = TwoGuides();
  ScratchDir dir;
  Place(dir, guides);
  CaptureFd err(STDERR_FILENO);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<BuildOutcome> outcomes(guides.size());
    std::vector<std::thread> threads;
    std::latch start(static_cast<std::ptrdiff_t>(guides.size()));
    for (std::size_t k = 0; k < guides.size(); ++k) {
      threads.emplace_back([&, k] { outcomes[k] = BuildInProcess(dir, guides[k], &start); });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < guides.size(); ++k) {
      ExpectBuilt(dir, guides[k], outcomes[k]);
      RemoveBuilt(dir, guides[k]);
    }
  }
  EXPECT_EQ(err.Take(), "");
}

// A build whose sources have an error, beside one whose sources have none: the one writes
// nothing and tells its own error alone, the other writes its database whole.
TEST(BuildValue, TheFaultsOfOneAreItsOwn) {
  std::vector<BuiltGuide> guides = TwoGuides();
  BuiltGuide bad = guides[1];
  bad.folder = "bad";
  bad.sources[bad.lcf] = "stray\n" + bad.sources[bad.lcf];
  guides.push_back(bad);
  ScratchDir dir;
  Place(dir, guides);
  std::string shown;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    BuildOutcome good;
    BuildOutcome failed;
    CaptureFd err(STDERR_FILENO);
    std::latch start(2);
    std::thread first([&] { good = BuildInProcess(dir, guides[0], &start); });
    std::thread second([&] { failed = BuildInProcess(dir, guides[2], &start); });
    first.join();
    second.join();
    shown = err.Take();
    ExpectBuilt(dir, guides[0], good);
    RemoveBuilt(dir, guides[0]);
    EXPECT_EQ(failed.Ended, BuildOutcome::End::BadSources);
    EXPECT_EQ(failed.Errors, 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("bad/OUT.NG")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.PathOf("bad")), {}),
              static_cast<std::ptrdiff_t>(bad.sources.size()));
    EXPECT_EQ(shown, dir.PathOf("bad/" + bad.lcf) + ":1: error: this line belongs to no menu\r\n");
  }
}

// A link control file that can't be had is refused with the reason, as a database is, and
// nothing is written.
TEST(BuildValue, NoLinkControlFile) {
  ScratchDir dir;
  BuildSettings settings;
  settings.LinkFile = dir.PathOf("NONE.LCF");
  settings.OutFile = dir.PathOf("OUT.NG");
  settings.Progress = false;
  const BuildOutcome outcome = BuildGuide(settings);
  EXPECT_EQ(outcome.Ended, BuildOutcome::End::NoLinkControl);
  EXPECT_EQ(outcome.Refusal, "No such file or directory");
  EXPECT_TRUE(dir.Contents().empty());
}

}  // namespace
}  // namespace kivra
