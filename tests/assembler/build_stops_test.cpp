// A build that stops on the way leaves no database and no temporary file, and the old database
// as it was: on a full disk (a file-size limit), and on the interrupt, under --quiet too.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

const std::string kOld = "the old database";

// The demo guide's sources with a fourth file of many lines, under src/, and an old OUT.NG.
Files BigSources() {
  Files f;
  for (const auto& [name, bytes] : SourcesOf(FullRun(DemoGuide().Build(), "DEMO.NG").files)) f["src/" + name] = bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) lines.push_back("line " + N3(static_cast<std::uint64_t>(i)) + " of a long appendix");
  f["src/DEMO004.ASC"] = Lines(lines);
  f["OUT.NG"] = kOld;
  return f;
}

TEST(BuildStops, FullDisk) {
  const Files placed = BigSources();
  const RunResult clean = RunKivra({"--build", "--quiet", "-o", "NEW.NG", "src/DEMO.LCF"}, WithFiles(placed));
  ASSERT_EQ(clean.exitCode, 0);
  const std::size_t size = clean.files.at("NEW.NG").size();
  for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{size - 1}}) {
    SCOPED_TRACE(limit);
    RunSetup o = WithFiles(placed);
    o.fileSizeLimit = limit;
    const RunResult r = RunKivra({"--build", "--quiet", "-o", "OUT.NG", "src/DEMO.LCF"}, o);
    EXPECT_TRUE(r.Exited());
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.out, "Runtime error 101 at write OUT.NG (File too large).\r\n");
    EXPECT_EQ(r.files, placed) << "a file was left, or one changed";
  }
}

// SIGINT, once the build has taken it over (the shell waits for that), ends it with 255 before
// the next source file.
TEST(BuildStops, Interrupt) {
  Files placed = BigSources();
  std::string text;
  for (int i = 0; i < 50; ++i) text += "a line of text\r\n";
  for (int i = 5; i <= 20000; ++i) placed["src/DEMO" + N3(static_cast<std::uint64_t>(i)) + ".ASC"] = text;
  // The shell looks at the build's process with its own builtins, so that it sees the moment
  // the build (not the shell that is about to become it) has taken SIGINT over, well before the
  // build is through its files.
  const std::string script =
      "\"$0\" --build $1 -o OUT.NG src/DEMO.LCF 2>/dev/null & pid=$!; "
      "caught() { n=; while read -r k v; do case $k in Name:) n=$v ;; SigCgt:) [ \"$n\" = kivra ] || return 1; "
      "return $(( (0x$v & 2) == 0 )) ;; esac; done; return 1; }; "
      "until caught < /proc/$pid/status; do :; done 2>/dev/null; kill -INT $pid; wait $pid";
  for (const std::string quiet : {"--quiet", ""}) {
    SCOPED_TRACE(quiet);
    RunSetup o = WithFiles(placed);
    o.binary = "/bin/sh";
    o.timeout = std::chrono::seconds(60);
    const RunResult r = RunKivra({"-c", script, KivraBinary(), quiet}, o);
    EXPECT_TRUE(r.Exited());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.files == placed) << "a file was left, or one changed";
  }
}

}  // namespace
}  // namespace kivra
