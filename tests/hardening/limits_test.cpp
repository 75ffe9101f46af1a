// Runs under small limits, through the binary: an address space too small for threads, few
// descriptors, few processes, one job. Each ends by itself with its output or with the shortage
// of memory (203), never by a signal; a shelf fits its workers to what the limits leave; every
// guide that fails says why; and the export without threads writes the same bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "test_kit.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIVRA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KIVRA_TEST_SANITIZED 1
#endif
#endif

namespace kivra {
namespace {

using namespace testkit;

// A guide whose texts fill the search's blocks several times over, with texts that run from one
// block into the next: 200 files, each a long text of 60 lines of 100 characters.
std::string LargeGuide() {
  NgBuilder b;
  b.Title("Large");
  b.Menu("M", "Topics").Item("Start", Lbl("S0"));
  for (int f = 0; f < 200; ++f) {
    Struc& file = b.Short("S" + std::to_string(f));
    file.Entry("topic " + std::to_string(f), Lbl("L" + std::to_string(f)));
    Struc& text = b.Long("L" + std::to_string(f)).Parent(Lbl("S" + std::to_string(f)));
    for (int line = 0; line < 60; ++line) {
      std::string words;
      while (words.size() < 100) {
        words += "word" + std::to_string((static_cast<std::size_t>(f * 61 + line * 7) + words.size()) % 997) + " ";
      }
      text.Line(words.substr(0, 100));
    }
  }
  return b.Build();
}

// Runs kivra with args under the shell's limits (ulimit arguments, say "-v 60000").
RunResult RunLimited(const std::string& limits, const std::vector<std::string>& args, const Files& placed,
                     const std::map<std::string, std::string>& env = {}) {
  std::string line = "ulimit " + limits + " && exec \"$0\"";
  for (const std::string& a : args) line += " " + a;
  RunSetup o = WithFiles(placed);
  o.binary = "/bin/sh";
  o.env = env;
  o.timeout = std::chrono::seconds(240);
  return RunKivra({"-c", line, KivraBinary()}, o);
}

// Every line of a run over several guides names its guide and how it ended, with a reason
// when it did not end with "Done.".
void ExpectGuideLines(const std::string& out, std::size_t guides) {
  const std::vector<std::string> lines = SplitLines(out, "\r\n");
  std::size_t named = 0;
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(".NG: ");
    if (colon == std::string::npos) continue;
    ++named;
    const std::string end = line.substr(colon + 5);
    EXPECT_TRUE(end == "Done." || end.rfind("Runtime error ", 0) == 0) << line;
    EXPECT_GT(end.size(), 2u) << "a guide's line without its reason: " << line;
  }
  EXPECT_EQ(named, guides) << out;
}

// An address space too small for the export's threads (and, lower, for its work): every run
// ends by itself, never by a signal (no std::system_error, no abort), with "Done." and the
// bytes of a run without the limit, or with 203; a shelf names each guide's end.
TEST(Limits, SmallAddressSpaceGivesTheOutputOr203) {
#ifdef KIVRA_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limits allow";
#else
  const std::string guide = LargeGuide();
  const Files placed = {{"A.NG", guide}, {"B.NG", guide}, {"C.NG", guide}};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::size_t guides;  // lines of guides on standard output (a shelf)
  };
  const std::vector<Case> cases = {
      {.what = "an export", .args = {"--html", "--quiet", "OUT", "A.NG"}, .guides = 0},
      {.what = "a docset", .args = {"--docset", "--quiet", "OUT", "A.NG"}, .guides = 0},
      {.what = "a shelf", .args = {"--html", "--quiet", "OUT", "A.NG", "B.NG", "C.NG"}, .guides = 3},
      {.what = "a full run", .args = {"A.NG", "/Q"}, .guides = 0},
  };
  for (const Case& c : cases) {
    const RunResult free = RunKivra(c.args, WithFiles(placed));
    ASSERT_EQ(free.exitCode, 0) << c.what;
    bool someDone = false;
    for (const int kb : {9000, 10000, 12000, 16000, 24000, 32000, 48000, 60000, 90000}) {
      SCOPED_TRACE(std::string(c.what) + " under ulimit -v " + std::to_string(kb));
      const RunResult r = RunLimited("-v " + std::to_string(kb), c.args, placed);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.signal, 0);
      EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 203) << r.exitCode << " " << r.out << r.err;
      EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
      if (c.guides > 0) ExpectGuideLines(r.out, c.guides);
      if (r.exitCode == 0) {
        someDone = true;
        EXPECT_EQ(WithListNames(r.files), WithListNames(free.files));
      } else if (c.guides == 0) {
        EXPECT_EQ(r.out.rfind("Runtime error 203 at ", 0), 0u) << r.out;
      }
    }
    // The largest limit is enough for the run, without threads or with.
    EXPECT_TRUE(someDone) << c.what;
  }
#endif
}

// A limit of 20 open files runs a shelf of 200 guides, as many at once as the descriptors
// leave room for (on a machine of many cores, fewer than one a core): every guide ends with
// "Done." and the shelf names them all, as without it.
TEST(Limits, FewDescriptorsRunAShelfOf200Guides) {
  const std::string guide = kTinyGuide.Bytes();
  Files placed;
  std::vector<std::string> args = {"--html", "--quiet", "OUT"};
  for (int k = 0; k < 200; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "G%03d.NG", k);
    placed[name] = guide;
    args.emplace_back(name);
  }
  const RunResult r = RunLimited("-n 20", args, placed);
  EXPECT_EQ(r.exitCode, 0) << r.out.substr(0, 400);
  EXPECT_EQ(r.err, "");
  ExpectGuideLines(r.out, 200);
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out.substr(0, 400);
  const RunResult free = RunKivra(args, WithFiles(placed));
  ASSERT_EQ(free.exitCode, 0);
  EXPECT_EQ(WithListNames(r.files), WithListNames(free.files));
}

// A limit on the user's processes runs a shelf with as many workers as it leaves: the rest
// wait for one to end, none fails. Two other processes of the user take room that the run
// can't see in its limit, so its workers find it at their start. Root is not held by the
// limit: the run is another user's.
TEST(Limits, FewProcessesRunAShelf) {
  const std::string guide = kTinyGuide.Bytes();
  Files placed;
  std::vector<std::string> args = {"--html", "--quiet", "OUT"};
  for (int k = 0; k < 12; ++k) {
    const std::string name = "G" + std::to_string(k) + ".NG";
    placed[name] = guide;
    args.push_back(name);
  }
  const RunResult free = RunKivra(args, WithFiles(placed));
  ASSERT_EQ(free.exitCode, 0);
  std::string line = "sleep 60 & a=$!; sleep 60 & b=$!; ulimit -u 6 && \"$0\"";
  for (const std::string& a : args) line += " " + a;
  line += "; s=$?; kill $a $b; exit $s";
  RunSetup o = WithFiles(placed);
  o.binary = "/bin/bash";
  o.env["KIVRA_JOBS"] = "8";
  o.prepare = [](const std::string& d) { ASSERT_EQ(::chmod(d.c_str(), 0777), 0); };
  if (::geteuid() == 0) o.userId = 54321;
  RunResult r;
  try {
    r = RunKivra({"-c", line, KivraBinary()}, o);
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << "the binary can't be run as another user here: " << e.what();
  }
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  ExpectGuideLines(r.out, 12);
  EXPECT_EQ(WithListNames(r.files), WithListNames(free.files));
}

// With one job (KIVRA_JOBS=1) or too few descriptors for threads, an export, a docset and a
// shelf run without a thread of their own and write the same bytes, the search's index too.
TEST(Limits, WithoutThreadsTheSameBytes) {
  const std::string large = LargeGuide();
  const Files placed = {{"A.NG", large}, {"B.NG", fixture::MakeShapedGuide(5).bytes}};
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--html", "--quiet", "OUT", "A.NG"},
                                             {"--html", "--quiet", "OUT", "B.NG"},
                                             {"--docset", "--quiet", "OUT", "A.NG"},
                                             {"--html", "--quiet", "OUT", "A.NG", "B.NG"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult threads = RunKivra(args, WithFiles(placed));
    ASSERT_EQ(threads.exitCode, 0);
    RunSetup one = WithFiles(placed);
    one.env["KIVRA_JOBS"] = "1";
    const RunResult alone = RunKivra(args, one);
    EXPECT_EQ(alone.exitCode, 0);
    EXPECT_EQ(WithListNames(alone.files), WithListNames(threads.files));
    const RunResult few = RunLimited("-n 40", args, placed);
    EXPECT_EQ(few.exitCode, 0);
    EXPECT_EQ(WithListNames(few.files), WithListNames(threads.files));
  }
}

}  // namespace
}  // namespace kivra
