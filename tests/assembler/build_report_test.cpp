// A build reports, not floods: a file shows at most 20 faults of one kind, then one line that
// says how many more of that kind it had (at the line of the last one shown), and the last line
// gives the totals; under --quiet the errors alone show, capped the same way.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

#ifdef KIVRA_MAKE_BENCH_DB
// The kind of a fault line, read apart from the product: its message with every quoted text,
// name of a file and number taken out, and cut before what it adds after "; ".
std::string KindOf(const std::string& message) {
  std::string kind = std::regex_replace(message, std::regex("\"[^\"]*\""), "Q");
  kind = std::regex_replace(kind, std::regex("[A-Z_]{4}[0-9]{3,}\\.(ASC|NGO)"), "F");
  kind = std::regex_replace(kind, std::regex("[0-9][0-9,]*"), "N");
  return kind.substr(0, kind.find("; "));
}

struct FaultLine {
  std::string file;
  std::uint32_t line = 0;
  std::string severity;  // "error" or "warning"
  std::string message;
};

FaultLine Parse(const std::string& text) {
  FaultLine f;
  const std::size_t sev = text.find(": warning: ") != std::string::npos ? text.find(": warning: ") : text.find(": error: ");
  f.severity = text.compare(sev, 11, ": warning: ") == 0 ? "warning" : "error";
  f.message = text.substr(text.find(' ', sev + 2) + 1);
  const std::string place = text.substr(0, sev);
  const std::size_t colon = place.find(':');
  f.file = place.substr(0, colon);
  if (colon != std::string::npos) f.line = static_cast<std::uint32_t>(std::stoul(place.substr(colon + 1)));
  return f;
}

// The bench guide's sources, with a file of 25 errors of one kind after the last, named so.
Files BenchSources(bool withErrors, std::string& errorsFile) {
  RunSetup o;
  o.binary = KIVRA_MAKE_BENCH_DB;
  const RunResult made = RunKivra({"1", "BENCH.NG"}, o);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  Files sources = SourcesOf(FullRun(made.files.at("BENCH.NG"), "BENC.NG").files);
  std::size_t files = 0;
  while (sources.count("BENC" + N3(files + 1) + ".ASC") == 1) ++files;
  EXPECT_GT(files, 10u);
  errorsFile = "BENC" + N3(files + 1) + ".ASC";
  if (withErrors) {
    for (int i = 0; i < 25; ++i) sources[errorsFile] += "a\xFF" "b\r\n";
  }
  return sources;
}

// The checks of a report: per file and kind at most 20 faults shown; each "… and N more like
// it" line at the line of the 20th of its kind, after which none of that kind shows; the totals
// count them all.
void ExpectReport(const std::vector<std::string>& lines, std::uint64_t errors) {
  ASSERT_FALSE(lines.empty());
  std::map<std::pair<std::string, std::string>, std::vector<std::uint32_t>> shown;  // (file, kind) -> lines
  std::set<std::string> files;
  std::uint64_t counted[2] = {0, 0};  // warnings, errors
  std::size_t more = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const FaultLine f = Parse(lines[i]);
    files.insert(f.file);
    const bool error = f.severity == "error";
    static const std::regex moreLine("\u2026 and ([0-9,]+) more like it");
    std::smatch m;
    if (std::regex_match(f.message, m, moreLine)) {
      ++more;
      std::string n = m[1];
      std::erase(n, ',');
      counted[error] += std::stoull(n);
      // The 20th shown of some kind of that file stands at that line.
      bool found = false;
      for (const auto& [key, at] : shown) {
        if (key.first == f.file && at.size() == 20 && at.back() == f.line) found = true;
      }
      EXPECT_TRUE(found) << lines[i];
      continue;
    }
    ++counted[error];
    std::vector<std::uint32_t>& at = shown[{f.file, f.severity + " " + KindOf(f.message)}];
    at.push_back(f.line);
    EXPECT_LE(at.size(), 20u) << lines[i];
  }
  EXPECT_GT(more, 0u) << "no file had more than 20 of a kind";
  EXPECT_EQ(counted[1], errors);
  EXPECT_EQ(lines.back(), BuildTotals(counted[1], counted[0], files.size()));
}

TEST(BuildReport, TheBenchGuide) {
  {
    SCOPED_TRACE("warnings alone");
    std::string errorsFile;
    const Files sources = BenchSources(false, errorsFile);
    const RunResult r = BuildRun(sources, "BENC.LCF", "OUT.NG");
    EXPECT_EQ(r.exitCode, 0);
    ExpectReport(FaultLinesOf(r.err), 0);
    const RunResult quiet = BuildRun(sources, "BENC.LCF", "OUT.NG", {"--quiet"});
    ExpectRun(quiet, 0, kDone, "", quiet.files);
    EXPECT_EQ(quiet.files.at("OUT.NG"), r.files.at("OUT.NG"));
  }
  {
    SCOPED_TRACE("with errors");
    std::string errorsFile;
    const Files sources = BenchSources(true, errorsFile);
    const RunResult r = BuildRun(sources, "BENC.LCF", "OUT.NG");
    EXPECT_EQ(r.exitCode, 65);
    ExpectReport(FaultLinesOf(r.err), 25);
    // Under --quiet: the first 20 errors, and how many more there are.
    std::vector<std::string> want;
    for (std::size_t i = 1; i <= 20; ++i) {
      want.push_back("src/" + errorsFile + ":" + std::to_string(i) +
                     ": error: the character 0xFF (a no-break space) may only end a text");
    }
    want.push_back("src/" + errorsFile + ":20: error: \u2026 and 5 more like it");
    const RunResult quiet = BuildRun(sources, "BENC.LCF", "OUT.NG", {"--quiet"});
    EXPECT_EQ(quiet.exitCode, 65);
    EXPECT_EQ(quiet.out, kBadSources);
    EXPECT_EQ(quiet.err, Lines(want));
  }
}
#endif

}  // namespace
}  // namespace kivra
