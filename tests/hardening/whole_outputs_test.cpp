// Outputs that appear whole or not at all, in every mode, through the binary: runs into one
// folder at once take turns and leave one run's whole output; a run killed at any moment
// leaves each file as the earlier run or the new one wrote it, and the next run cleans up
// after it; a reader of a site that is exported again never reads a cut page; a replaced
// file keeps its permission bits; a second run waits for the first.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "seeded_random.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// ---------------------------------------------------------------- the modes

// A mode as the tables run it: from the folder w, with its inputs beside w (db/, src/); "@"
// in args stands for the directory of the inputs, "../db" unless a table numbers them.
struct Mode {
  const char* name;
  std::vector<std::string> args;
  // Writes a site: a signal other than SIGKILL ends its pages as a stop does, with stubs and
  // index pages that say so.
  bool site = false;
  // Where its site stands inside w (its Documents for a docset), for the check of its links.
  std::string siteDir = {};
  // Its inputs are sources to build from, not a database.
  bool builds = false;
  // Runs each database in a process of its own, which a killed run's end stops as SIGTERM
  // does.
  bool workers = false;
};

std::vector<Mode> Modes() {
  return {
      {.name = "full", .args = {"@/HELP.NG"}},
      {.name = "report", .args = {"@/HELP.NG", "/R"}},
      {.name = "partial", .args = {"@/HELP.NG", "/P"}},
      {.name = "sources", .args = {"--sources", "OUT", "@/HELP.NG"}},
      {.name = "html", .args = {"--html", "OUT", "@/HELP.NG"}, .site = true, .siteDir = "OUT"},
      {.name = "shelf", .args = {"--html", "OUT", "@/HELP.NG", "@/TWO.NG"}, .site = true, .siteDir = "OUT",
       .workers = true},
      {.name = "docset", .args = {"--docset", "OUT", "@/HELP.NG"}, .site = true,
       .siteDir = "OUT/Table-HELP.docset/Contents/Resources/Documents"},
      {.name = "build", .args = {"--build", "-o", "OUT.NG", "@/HELP.LCF"}, .builds = true},
  };
}

// A guide of the tables: every guide has the same number of files and the same title, so that
// two runs of them write files of the same names (a docset is named by its title and file).
std::string TableGuide(std::uint64_t seed, std::size_t files) {
  fixture::ShapeLimits limits;
  limits.files = files;
  std::string bytes = fixture::MakeShapedGuide(seed, limits).bytes;
  // The header's title: 40 bytes from offset 8, zero padded.
  const std::string title = "Table";
  bytes.replace(8, 40, title + std::string(40 - title.size(), '\0'));
  return bytes;
}

// The offset of the structure that opens the first source file of db, for a partial run.
std::string FirstFileOffset(const std::string& db) {
  const RunResult r = FullRun(db, "HELP.NG");
  const std::string& report = r.files.at("HELP.RPT");
  const std::size_t table = report.find(kFileTableHeading);
  if (table == std::string::npos) throw std::runtime_error("no file table");
  return report.substr(table + kFileTableHeading.size() + 6, 8);
}

// The inputs of a mode's run of the guide seed (and, for a shelf, of seed + 1000), under dir.
Files Inputs(const Mode& mode, std::uint64_t seed, std::size_t files, const std::string& dir) {
  const std::string guide = TableGuide(seed, files);
  Files placed;
  if (mode.builds) {
    for (const auto& [name, bytes] : SourcesOf(FullRun(guide, "HELP.NG").files)) placed[dir + "/" + name] = bytes;
    return placed;
  }
  placed[dir + "/HELP.NG"] = guide;
  placed[dir + "/TWO.NG"] = TableGuide(seed + 1000, files);
  return placed;
}

// The mode's command line in the shell, for the inputs in dir ("$0" is kivra).
std::string CommandLine(const Mode& mode, const std::string& dir, const std::string& partialOffset) {
  std::string line = "\"$0\"";
  for (std::string arg : mode.args) {
    if (arg == "/P") arg += partialOffset;
    if (arg.rfind("@", 0) == 0) arg = dir + arg.substr(1);
    line += " " + arg;
  }
  return line;
}

// Runs the shell script with the files placed; "$0" is kivra.
RunResult RunScript(const std::string& script, const Files& placed) {
  RunSetup o = WithFiles(placed);
  o.binary = "/bin/sh";
  o.timeout = std::chrono::seconds(240);
  return RunKivra({"-c", script, KivraBinary()}, o);
}

// The files under prefix ("w/"), by their names inside it.
Files Under(const Files& files, const std::string& prefix) {
  Files under;
  for (const auto& [name, bytes] : files) {
    if (name.rfind(prefix, 0) == 0) under.emplace(name.substr(prefix.size()), bytes);
  }
  return under;
}

// What a run of the mode leaves in an empty w with the inputs placed; a run that does not end
// with "Done." is a fault of the table.
Files RunAlone(const std::string& line, const Files& inputs) {
  const RunResult r = RunScript("mkdir -p w; cd w || exit 1; " + line + " >../out 2>../err; echo $? >../status", inputs);
  if (r.files.at("status") != "0\n") {
    throw std::runtime_error("a run of the table failed: " + r.files.at("out") + r.files.at("err"));
  }
  return Under(r.files, "w/");
}

// The links of the site that dir of w holds resolve.
Problems SiteProblemsIn(const Files& w, const std::string& dir) { return SiteProblems(Under(w, dir + "/")); }

// ---------------------------------------------------------------- runs at once

// Two and eight runs at once into one folder, each of a different guide of one base name: the
// folder ends as one run's whole output, byte for byte what that run writes alone, with no
// temporary file left, and every link of its site resolves.
TEST(WholeOutputs, RunsAtOnceIntoOneFolderLeaveOneRunsOutput) {
  for (const Mode& mode : Modes()) {
    if (std::string(mode.name) == "report" || std::string(mode.name) == "partial" ||
        std::string(mode.name) == "shelf") {
      continue;
    }
    for (const std::size_t runs : {std::size_t{2}, std::size_t{8}}) {
      SCOPED_TRACE(std::string(mode.name) + " x" + std::to_string(runs));
      Files inputs;
      std::vector<Files> alone;
      std::string script = "mkdir -p w; cd w || exit 1; ";
      for (std::size_t k = 0; k < runs; ++k) {
        const std::string dir = "../in" + std::to_string(k);
        const Files own = Inputs(mode, 40 + k, 12, "in" + std::to_string(k));
        inputs.insert(own.begin(), own.end());
        const std::string line = CommandLine(mode, dir, "");
        alone.push_back(RunAlone(line, own));
        script += "( " + line + " >../out" + std::to_string(k) + " 2>&1; echo $? >../status" + std::to_string(k) +
                  " ) & ";
      }
      script += "wait";
      const RunResult r = RunScript(script, inputs);
      for (std::size_t k = 0; k < runs; ++k) {
        EXPECT_EQ(r.files.at("status" + std::to_string(k)), "0\n") << r.files.at("out" + std::to_string(k));
      }
      const Files w = Under(r.files, "w/");
      std::size_t matches = 0;
      // A list of written files records its run's own files (their inodes and times): lists
      // are compared by the names they hold.
      for (const Files& one : alone) matches += WithListNames(w) == WithListNames(one) ? 1u : 0u;
      EXPECT_GE(matches, 1u) << "the folder is no run's whole output";
      EXPECT_EQ(Temporaries(w), std::vector<std::string>{});
      if (mode.site) {
        EXPECT_EQ(SiteProblemsIn(w, mode.siteDir), Problems{});
      }
    }
  }
}

// ---------------------------------------------------------------- runs killed

// A page of a site that a signal ended: a stub, or an index page (or the shelf) that says the
// export is incomplete.
bool IsNotedPage(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(bytes.size() - 8, 8, "</html>\n") != 0) return false;
  for (const char* note : {"This page could not be written", "This export is incomplete", "Interrupted.",
                           "Ended by SIGTERM.", "Ended by SIGHUP."}) {
    if (bytes.find(note) != std::string::npos) return true;
  }
  return false;
}

struct Signal {
  const char* name;
  int number;
  std::set<std::string> statuses;  // as the shell's wait gives them, with a line end
};

const std::vector<Signal> kSignals = {
    {.name = "KILL", .number = SIGKILL, .statuses = {"0\n", "137\n"}},
    {.name = "TERM", .number = SIGTERM, .statuses = {"0\n", "143\n"}},
    {.name = "HUP", .number = SIGHUP, .statuses = {"0\n", "129\n"}},
    // Before the run has set its action, SIGINT ends it as the shell's default does (130).
    {.name = "INT", .number = SIGINT, .statuses = {"0\n", "255\n", "130\n"}},
};

class KillTable : public testing::TestWithParam<Mode> {};

// Each signal at 20 moments of a run over an earlier run's output (another guide of the same
// names), chosen from a seed over the run's length: every file left is whole (the earlier
// run's or the new run's, or for a site a stub or a page that says the export is incomplete,
// whose links all resolve); only SIGKILL leaves temporary files; and the next run leaves
// exactly what a run over the earlier output alone leaves, the killed run's temporary files
// gone.
TEST_P(KillTable, EveryFileWholeAndTheNextRunCleansUp) {
  if (std::system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "flock (util-linux) is not installed";
  const Mode& mode = GetParam();
  constexpr std::size_t kFiles = 40;
  // The earlier guide's inputs under e/, the new one's under n/; each run reads them as db/,
  // so that both have the same paths (a shelf keeps a database's folder by its path).
  Files placed = Inputs(mode, 7, kFiles, "e");
  const Files inputs = Inputs(mode, 8, kFiles, "n");
  placed.insert(inputs.begin(), inputs.end());
  const std::string offset = mode.builds ? "" : FirstFileOffset(inputs.at("n/HELP.NG"));
  const std::string line = CommandLine(mode, "../db", offset);
  // Each script begins with the earlier run's output in w, as that run left it (a list of
  // written files takes only files that are still as it wrote them), and the new inputs in db/.
  // The earlier guide at the offset of the new one's first file may well be damaged there.
  const std::string overEarlier = "mkdir -p w && cp -R e db && (cd w && " + line +
                                  " >/dev/null 2>&1); rm -rf db && cp -R n db && cd w || exit 1; ";
  const RunResult reference =
      RunScript(overEarlier + "cp -a ../w ../before && " + line + " >../out 2>../err; echo $? >../status", placed);
  ASSERT_EQ(reference.files.at("status"), "0\n") << reference.files.at("out") << reference.files.at("err");
  const Files earlier = Under(reference.files, "before/");
  const Files fresh = Under(reference.files, "w/");
  // The moments are spread over what the run takes here and now, as the shell sees it.
  const RunResult timed = RunScript(overEarlier + "s=$(date +%s%N); " + line +
                                        " >/dev/null 2>&1; e=$(date +%s%N); echo $((e - s)) >../ns",
                                    placed);
  const double seconds = std::stod(timed.files.at("ns")) / 1e9;
  fixture::Random random{0x5EED0000u + static_cast<std::uint64_t>(mode.args.size()) * 131 + std::string(mode.name).size()};
  std::size_t cut = 0;  // trials that the signal ended before the run did
  for (const Signal& signal : kSignals) {
    for (int trial = 0; trial < 20; ++trial) {
      char delay[32];
      std::snprintf(delay, sizeof delay, "%.4f", seconds * static_cast<double>(random.Range(0, 1000)) / 1000.0);
      SCOPED_TRACE(std::string(signal.name) + " after " + delay + " s");
      const std::string script = overEarlier + line + " >../out1 2>&1 & pid=$!; sleep " + delay +
                                 "; kill -" + signal.name + " $pid 2>/dev/null; wait $pid; echo $? >../status1; " +
                                 // The workers of a killed shelf may still end theirs: the
                                 // folder's lock says when they are done.
                                 "if [ -d OUT ]; then flock OUT true; fi; " +
                                 "cd .. && cp -a w snap && cd w && " + line + " >../out2 2>&1; echo $? >../status2";
      const RunResult r = RunScript(script, placed);
      EXPECT_EQ(signal.statuses.count(r.files.at("status1")), 1u) << r.files.at("status1") << r.files.at("out1");
      cut += r.files.at("status1") != "0\n" ? 1u : 0u;
      const Files snap = Under(r.files, "snap/");
      for (const auto& [name, bytes] : snap) {
        // A list of written files is put in place whole and then grows as the run goes, so
        // that a killed run leaves every file it made listed: it is checked below.
        if (IsWrittenList(name)) {
          EXPECT_EQ(bytes.rfind(kListHead, 0), 0u) << name << " is no list";
          continue;
        }
        if (IsTemporaryName(name)) {
          EXPECT_EQ(signal.number, SIGKILL) << name << " left by a run that ended by itself";
          continue;
        }
        const bool whole = (earlier.count(name) != 0 && earlier.at(name) == bytes) ||
                           (fresh.count(name) != 0 && fresh.at(name) == bytes) ||
                           (mode.site && (signal.number != SIGKILL || mode.workers) && IsNotedPage(bytes));
        EXPECT_TRUE(whole) << name << " is neither the earlier run's nor the new run's";
      }
      // Each file of ours that a run ended by a signal leaves beside a list is named there, as
      // the earlier run or the killed one wrote it (SIGKILL may come between a file's taking
      // its name and its line).
      if (signal.number != SIGKILL) {
        for (const auto& [list, listed] : snap) {
          if (!IsWrittenList(list)) continue;
          const std::string folder = list.substr(0, list.rfind('/') + 1);
          const std::set<std::string> named = ListedFiles(listed);
          // What the folder holds in either run's output is all of the runs' own.
          for (const auto& [name, bytes] : snap) {
            const bool inFolder = name.rfind(folder, 0) == 0 && name.find('/', folder.size()) == std::string::npos;
            if (!inFolder || IsWrittenList(name) || (earlier.count(name) == 0 && fresh.count(name) == 0)) continue;
            EXPECT_EQ(named.count(name.substr(folder.size())), 1u) << name << " is not in " << list;
          }
        }
      }
      if (mode.site && signal.number != SIGKILL) {
        Problems problems = SiteProblemsIn(snap, mode.siteDir);
        // A shelf stopped before a guide began names it without a link; its earlier folder
        // stays until a run of the whole shelf.
        if (mode.workers) std::erase_if(problems, [](const std::string& p) { return p.ends_with("not reachable from index.html"); });
        EXPECT_EQ(problems, Problems{});
      }
      EXPECT_EQ(r.files.at("status2"), "0\n") << r.files.at("out2");
      EXPECT_EQ(WithListNames(Under(r.files, "w/")), WithListNames(fresh));
      if (testing::Test::HasFailure()) return;
    }
  }
  // The moments fall inside the run, not all after it.
  EXPECT_GT(cut, 0u);
  RecordProperty("cut", static_cast<int>(cut));
}

// A mode is shown by its name.
void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

INSTANTIATE_TEST_SUITE_P(EveryMode, KillTable, testing::ValuesIn(Modes()),
                         [](const testing::TestParamInfo<Mode>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- a reader meanwhile

// Starts kivra with args in dir, its output to the null device; returns its process id.
pid_t StartKivra(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> store = {KivraBinary()};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A reader that reads every page of the site again and again while the site is exported
// twenty times over, of two guides in turn, never reads a cut page: each read is a page of
// one export or the other, whole.
TEST(WholeOutputs, ReaderDuringExportsNeverReadsACutPage) {
  ScratchDir dir;
  const Files guides = {{"a/HELP.NG", TableGuide(21, 30)}, {"b/HELP.NG", TableGuide(22, 30)}};
  std::map<std::string, Files> versions;
  for (const auto& [name, bytes] : guides) {
    std::filesystem::create_directories(dir.PathOf(name.substr(0, 1)));
    dir.Put(name, bytes);
    ASSERT_EQ(WaitFor(StartKivra({"--html", "--quiet", "site-" + name.substr(0, 1), name}, dir.Path())), 0);
    for (const auto& e : std::filesystem::directory_iterator(dir.PathOf("site-" + name.substr(0, 1)))) {
      versions[e.path().filename().string()][name] = ReadFileBytes(e.path().string());
    }
  }
  ASSERT_EQ(WaitFor(StartKivra({"--html", "--quiet", "site", "a/HELP.NG"}, dir.Path())), 0);
  std::atomic<bool> done{false};
  std::atomic<std::size_t> reads{0};
  std::vector<std::string> cut;
  std::thread reader([&] {
    while (!done) {
      for (const auto& [name, byGuide] : versions) {
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
        std::string bytes;
        try {
          bytes = ReadFileBytes(dir.PathOf("site/" + name));
        } catch (const std::runtime_error&) {
          continue;  // not there at this moment
        }
        ++reads;
        bool known = false;
        for (const auto& [guide, version] : byGuide) known = known || version == bytes;
        if (!known && cut.size() < 5) cut.push_back(name + " (" + std::to_string(bytes.size()) + " bytes)");
      }
    }
  });
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(WaitFor(StartKivra({"--html", "--quiet", "site", k % 2 == 0 ? "b/HELP.NG" : "a/HELP.NG"}, dir.Path())), 0);
  }
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0u);
  EXPECT_EQ(cut, std::vector<std::string>{});
}

// ---------------------------------------------------------------- what a replaced file keeps

// A file that a run replaces keeps its permission bits (a private database built again stays
// private); a new file gets the usual ones.
TEST(WholeOutputs, ReplacedFilesKeepTheirPermissionBits) {
  const std::string guide = kTinyGuide.Bytes();
  const Files sources = SourcesOf(FullRun(guide, "HELP.NG").files);
  Files placed;
  for (const auto& [name, bytes] : sources) placed["src/" + name] = bytes;
  placed["HELP.NG"] = guide;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string file;
    mode_t before;  // 0: no file there before
    mode_t after;
  };
  const std::vector<Case> cases = {
      {.what = "a private database built again", .args = {"--build", "--quiet", "-o", "mine.NG", "src/HELP.LCF"},
       .file = "mine.NG", .before = 0600, .after = 0600},
      {.what = "a database built anew", .args = {"--build", "--quiet", "-o", "new.NG", "src/HELP.LCF"},
       .file = "new.NG", .before = 0, .after = 0644},
      {.what = "a source file of a full run", .args = {"HELP.NG", "/Q"}, .file = "HELP001.ASC", .before = 0640,
       .after = 0640},
      {.what = "a report shown to all", .args = {"HELP.NG", "/Q"}, .file = "HELP.RPT", .before = 0664, .after = 0664},
      {.what = "a page of a site", .args = {"--html", "--quiet", "OUT", "HELP.NG"}, .file = "OUT/HELP001.html",
       .before = 0600, .after = 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles(placed);
    if (c.before != 0) o.files[c.file] = "an earlier file\n";
    mode_t got = 0;
    o.prepare = [&](const std::string& d) {
      ::umask(022);
      if (c.before != 0) {
        ASSERT_EQ(::chmod((d + "/" + c.file).c_str(), c.before), 0);
      }
    };
    o.binary = "/bin/sh";
    RunSetup run = o;
    std::string line = "umask 022; \"$0\"";
    for (const std::string& a : c.args) line += " " + a;
    line += "; s=$?; stat -c %a " + c.file + " >mode.txt; exit $s";
    const RunResult r = RunKivra({"-c", line, KivraBinary()}, run);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    got = static_cast<mode_t>(std::stoul(r.files.at("mode.txt"), nullptr, 8));
    EXPECT_EQ(got, c.after);
    EXPECT_NE(r.files.at(c.file), "an earlier file\n");
  }
}

// ---------------------------------------------------------------- temporary files of ended runs

// A process id that no process has: a child's, once it has ended and been waited for.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  (void)WaitFor(pid);
  return pid;
}

// The temporary files of a run that was killed (its process is gone) go when the next run
// writes into their folder: the current directory, an export's folder, a docset's folders, a
// shelf's guide folder (one that an earlier shelf made: a folder the shelf did not write is
// passed over for the next name), a build's folder. Those of a process that still exists
// stay, and so does a name that only looks like one.
TEST(WholeOutputs, TemporariesOfEndedRunsGo) {
  const std::string guide = kTinyGuide.Bytes();
  const std::string gone = ".kivra-" + std::to_string(EndedProcess()) + "-3.tmp";
  const std::string alive = ".kivra-" + std::to_string(::getpid()) + "-0.tmp";
  const std::string other = ".kivra-x-0.tmp";
  const Files sources = SourcesOf(FullRun(guide, "HELP.NG").files);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> folders;  // where the temporary files are planted
    bool again = false;                // into the folders of an earlier run of args
  };
  const std::vector<Case> cases = {
      {.what = "a full run", .args = {"HELP.NG", "/Q"}, .folders = {"."}},
      {.what = "a partial run", .args = {"HELP.NG", "/P1B5", "/Q"}, .folders = {"."}},
      {.what = "sources", .args = {"--sources", "--quiet", "OUT", "HELP.NG"}, .folders = {"OUT"}},
      {.what = "an export", .args = {"--html", "--quiet", "OUT", "HELP.NG"}, .folders = {"OUT"}},
      {.what = "a shelf", .args = {"--html", "--quiet", "OUT", "HELP.NG", "TWO.NG"}, .folders = {"OUT", "OUT/TWO"},
       .again = true},
      {.what = "a docset", .args = {"--docset", "--quiet", "OUT", "HELP.NG"},
       .folders = {"OUT", "OUT/Tiny_Guide-HELP.docset/Contents",
                   "OUT/Tiny_Guide-HELP.docset/Contents/Resources/Documents"}},
      {.what = "a build", .args = {"--build", "--quiet", "-o", "OUT/OUT.NG", "src/HELP.LCF"}, .folders = {"OUT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files placed = {{"HELP.NG", guide}, {"TWO.NG", guide}};
    for (const auto& [name, bytes] : sources) placed["src/" + name] = bytes;
    const auto in = [](const std::string& folder, const std::string& name) {
      return folder == "." ? name : folder + "/" + name;
    };
    for (const std::string& folder : c.folders) {
      for (const std::string& name : {gone, alive, other}) placed[in(folder, name)] = "left\n";
    }
    const ScratchDir run;
    RunSetup o = WithFiles(placed);
    if (c.again) {
      RunSetup earlier = WithFiles({{"HELP.NG", guide}, {"TWO.NG", guide}});
      earlier.dir = o.dir = run.Path();
      ASSERT_EQ(RunKivra(c.args, earlier).exitCode, 0);
    }
    const RunResult r = RunKivra(c.args, o);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const std::string& folder : c.folders) {
      EXPECT_EQ(r.files.count(in(folder, gone)), 0u) << folder;
      EXPECT_EQ(r.files.count(in(folder, alive)), 1u) << folder;
      EXPECT_EQ(r.files.count(in(folder, other)), 1u) << folder;
    }
  }
}

// ---------------------------------------------------------------- one run at a time

// A run into a folder that another run holds waits for it, saying so once on the console, and
// writes nothing meanwhile; then it runs as usual. The shell holds the folder's lock (flock)
// as a run would, until the waiting line has come.
TEST(WholeOutputs, SecondRunWaitsForTheFirst) {
  if (std::system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "flock (util-linux) is not installed";
  const std::string guide = kTinyGuide.Bytes();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string folder;  // the one locked
    std::string shown;   // as the waiting line names it
  };
  const std::vector<Case> cases = {
      {.what = "a full run", .args = {"HELP.NG"}, .folder = ".", .shown = "."},
      {.what = "an export", .args = {"--html", "OUT", "HELP.NG"}, .folder = "OUT", .shown = "OUT"},
      {.what = "a build", .args = {"--build", "-o", "OUT/X.NG", "src/HELP.LCF"}, .folder = "OUT", .shown = "OUT/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files placed = {{"HELP.NG", guide}, {"OUT/keep", "x"}};
    for (const auto& [name, bytes] : SourcesOf(FullRun(guide, "HELP.NG").files)) placed["src/" + name] = bytes;
    std::string line = "\"$0\"";
    for (const std::string& a : c.args) line += " " + a;
    const std::string script = "exec 9<" + c.folder + " && flock -x 9 && { " + line +
                               " 9<&- >out 2>err & pid=$!; " +
                               "for i in $(seq 3000); do grep -q Waiting err && break; sleep 0.01; done; " +
                               "ls -a " + c.folder + " >during; flock -u 9; wait $pid; }";
    const RunResult r = RunScript(script, placed);
    EXPECT_EQ(r.exitCode, 0) << r.files.at("out");
    EXPECT_EQ(r.files.at("out"), kDone);
    const std::string& err = r.files.at("err");
    const std::string waiting = "Waiting for another run into " + c.shown + "\r\n";
    EXPECT_NE(err.find(waiting), std::string::npos) << err;
    EXPECT_EQ(err.find(waiting), err.rfind(waiting)) << "said more than once";
    EXPECT_EQ(r.files.at("during").find(".kivra-"), std::string::npos) << r.files.at("during");
    EXPECT_EQ(r.files.at("during").find(".RPT"), std::string::npos) << r.files.at("during");
  }
}

}  // namespace
}  // namespace kivra
