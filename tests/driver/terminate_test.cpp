// The ways a run ends: the exit codes with their messages, input/output failures with their
// "Runtime error" line, and the user's interrupt.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "driver/options.h"
#include "driver/run_end.h"
#include "driver/startup.h"
#include "test_kit.h"
#include "io/console.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "ngdb/struc_reader.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIVRA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVRA_TEST_ASAN 1
#endif
#endif

namespace kivra::drivertest {
namespace {

using namespace testkit;

// The file table of the tiny guide as it stands after the index pass met only its short
// structure.
const std::string kShortOnlyTable = FileTable({{.id = 0, .offset = kTinyShort, .number = 1}});

// ---------------------------------------------------------------- exit codes

// Each code raised by a small database, with what the run shows and leaves.
TEST(ExitCodes, MessagesStatusesAndWhatIsLeft) {
  const std::string tiny = kTinyGuide.Bytes();

  NgBuilder tooFewMenus = kTinyGuide.Builder();
  tooFewMenus.MenuCount(2);

  NgBuilder menuInIndex;
  menuInIndex.MenuCount(1);
  menuInIndex.Menu("M", "Topics").Item("Start", Lbl("L"));
  menuInIndex.Long("L").Parent(Off(5)).Line("x");  // at 437, its parent is nowhere
  menuInIndex.Menu("M2", "Late").Item("y", Lbl("L"));

  NgBuilder unknownId = kTinyGuide.Builder();
  unknownId.RawStruc("X", 7, "ab");  // at 513
  NgBuilder largestId = kTinyGuide.Builder();
  largestId.RawStruc("X", 65535, "ab");
  NgBuilder zeroFilled = kTinyGuide.Builder();
  zeroFilled.ZeroFill(40);  // from 513

  NgBuilder negativeStart = kTinyGuide.Builder();
  negativeStart.Part("M").Retarget(0, Off(-2));

  const std::string cut = tiny.substr(0, 485);  // ends inside the long structure's header

  struct Case {
    const char* what;
    std::string db;
    std::vector<std::string> switches = {};
    int status;
    std::string out;
    std::string err;
    Files made;  // besides the database
  };
  const std::vector<Case> cases = {
      // A file that is no guide leaves no report.
      {.what = "not a guide", .db = TextFile(), .status = 5, .out = kNotDatabase, .err = "", .made = {}},
      {.what = "not a guide, report only", .db = TextFile(), .switches = {"/R"}, .status = 5, .out = kNotDatabase,
       .err = "Report only\r\n", .made = {}},
      {.what = "cut short in the index pass", .db = cut, .status = 8, .out = kUnexpectedEof, .err = "Indexing\r\n",
       .made = {{"HELP.RPT", kShortOnlyTable}}},
      {.what = "cut short in partial mode", .db = cut, .switches = {"/P1DB"}, .status = 8, .out = kUnexpectedEof,
       .err = "File : HELP112.ASC\r\n", .made = {{"HELP112.ASC", ""}}},
      {.what = "fewer menus than the header says", .db = tooFewMenus.Build(), .status = 9, .out = kBadMenu, .err = "",
       .made = {{"HELP.RPT", ""}}},
      // The report keeps the warning written before the stop, though nothing closes it.
      {.what = "a menu in the indexed area", .db = menuInIndex.Build(), .status = 9, .out = kBadMenu,
       .err = "Indexing\r\n", .made = {{"HELP.RPT", ParentNotFound(kTinyShort)}}},
      {.what = "an unknown structure id", .db = unknownId.Build(), .status = 12, .out = UnknownId(7),
       .err = "Indexing\r\n", .made = {{"HELP.RPT", TinyFileTable()}}},
      {.what = "the largest structure id", .db = largestId.Build(), .status = 12, .out = UnknownId(65535),
       .err = "Indexing\r\n", .made = {{"HELP.RPT", TinyFileTable()}}},
      {.what = "an unknown id in partial mode", .db = unknownId.Build(), .switches = {"/P201"}, .status = 12,
       .out = UnknownId(7), .err = "File : HELP112.ASC\r\n", .made = {{"HELP112.ASC", ""}}},
      {.what = "the end of the data in partial mode", .db = zeroFilled.Build(), .switches = {"/P201"}, .status = 12,
       .out = UnknownId(99), .err = "File : HELP112.ASC\r\n", .made = {{"HELP112.ASC", ""}}},
      {.what = "a first item before the start of the file", .db = negativeStart.Build(), .status = 13, .out = kBadSeek,
       .err = "", .made = {{"HELP.RPT", ""}}},
      {.what = "a quiet stop", .db = unknownId.Build(), .switches = {"/Q"}, .status = 12, .out = UnknownId(7),
       .err = "", .made = {{"HELP.RPT", TinyFileTable()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"HELP.NG"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const Files placed = {{"HELP.NG", c.db}};
    ExpectRun(RunKivra(args, WithFiles(placed)), c.status, c.out, c.err, Merge(placed, c.made));
  }
}

// The end of a run alone, with nothing open: the message, "Aborted." only above code 2, the status.
TEST(ExitCodes, FinishWritesTheMessage) {
  struct Case {
    ExitCode code;
    std::string out;
    int status;
  };
  const std::vector<Case> cases = {
      {CodeDone, kDone, 0},
      {CodeHelp, kHelp, 0},
      {CodeUsage, kUsage, 2},
      {CodeInputError, kInputError, 4},
      {CodeNotDatabase, kNotDatabase, 5},
      {CodeUnexpectedEof, kUnexpectedEof, 8},
      {CodeBadMenu, kBadMenu, 9},
      {CodeUnknownId, UnknownId(300), 12},
      {CodeBadSeek, kBadSeek, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    ResetRun();
    RunGuide run;
    int status = -1;
    std::string out;
    {
      CaptureFd capture(STDOUT_FILENO);
      status = FinishRun(run, c.code, 300);
      out = capture.Take();
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.out);
  }
  ResetRun();
}

// ---------------------------------------------------------------- input/output failures

// "Runtime error NNN at OP NAME (message).": the message is the system's and not pinned.
void ExpectRuntimeError(const std::string& out, const std::string& number, const std::string& where) {
  const std::string head = "Runtime error " + number + " at " + where + " (";
  EXPECT_EQ(out.substr(0, head.size()), head) << out;
  ASSERT_GE(out.size(), head.size() + 4) << out;
  EXPECT_EQ(out.substr(out.size() - 4), ").\r\n") << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

TEST(IoFailure, LineStatusAndTextAlreadyWritten) {
  ScratchDir dir;
  ResetRun();
  TextOut part;
  OutCreate(part, OutPlace{}, "PART.ASC", 8192);
  OutWrite(part, "kept in the buffer");
  const Outcome o = CatchRunEnd([] { IoFail(ENOSPC, "write", "HELP003.ASC"); });
  DiscardOpenOuts();
  ResetRun();
  EXPECT_EQ(o.status, 101);
  EXPECT_EQ(o.out, "Runtime error 101 at write HELP003.ASC (No space left on device).\r\n");
  EXPECT_EQ(dir.Contents(), (Files{{"PART.ASC", "kept in the buffer"}}));
}

TEST(IoFailure, ErrorNumbers) {
  struct Case {
    int err;
    int number;
  };
  const std::vector<Case> cases = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5},   {EISDIR, 5},       {EEXIST, 5},  {ETXTBSY, 5}, {EBADF, 6},
      {ENOSPC, 101}, {EFBIG, 101}, {EDQUOT, 101},   {EROFS, 150}, {ENOMEM, 203}, {EIO, 162},
      {EINVAL, 162}, {ENXIO, 162}, {EPIPE, 162},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumber(c.err), c.number) << "errno " << c.err;
}

// A full disk: the write that fails gives 101; the file it cut is not made, and the other
// files keep what they were given.
TEST(IoFailure, FullDisk) {
  const std::string tiny = kTinyGuide.Bytes();
  const Files placed = {{"HELP.NG", tiny}};
  const std::string indexed = "Indexing\r\n\r\n" + kTinyGuide.Summary("HELP.NG");
  struct Case {
    std::uint64_t limit;
    std::string out;
    std::string err;
    Files made;
  };
  const std::vector<Case> cases = {
      {.limit = 10, .out = "Runtime error 101 at write HELP001.ASC (File too large).\r\n",
       .err = indexed + "File : HELP001.ASC\r\nsl\r\n",
       .made = {{"HELP.RPT", ""}}},
      {.limit = 30, .out = "Runtime error 101 at write HELP.RPT (File too large).\r\n",
       .err = indexed + "File : HELP001.ASC\r\nsl\r\nWriting report file\r\n",
       .made = {{"HELP001.ASC", kTinySource}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    RunSetup o = WithFiles(placed);
    o.fileSizeLimit = c.limit;
    ExpectRun(RunKivra({"HELP.NG"}, o), 101, c.out, c.err, Merge(placed, c.made));
  }
}

// Output that can't be created. The tests run as root, whom a read-only directory does not
// stop; a directory standing under the output name fails the creation for everyone (EISDIR).
TEST(IoFailure, OutputCantBeCreated) {
  const std::string tiny = kTinyGuide.Bytes();
  const Files placed = {{"HELP.NG", tiny}};
  const Files outputs = kTinyGuide.Outputs("HELP.NG", "HELP");
  const std::string indexed = "Indexing\r\n\r\n" + kTinyGuide.Summary("HELP.NG");
  struct Case {
    const char* blocked;
    std::string err;
    Files made;
  };
  const std::vector<Case> cases = {
      {"HELP.RPT", "", {}},
      {"HELP001.ASC", indexed, {{"HELP.RPT", ""}}},
      {"HELP.LCF", kTinyGuide.Console("HELP.NG", "HELP"),
       {{"HELP.RPT", outputs.at("HELP.RPT")}, {"HELP001.ASC", kTinySource}}},
      {"HELP.MAK", kTinyGuide.Console("HELP.NG", "HELP"),
       {{"HELP.RPT", outputs.at("HELP.RPT")}, {"HELP001.ASC", kTinySource}, {"HELP.LCF", outputs.at("HELP.LCF")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    RunSetup o = WithFiles(placed);
    const std::string blocked = c.blocked;
    o.prepare = [blocked](const std::string& d) { ASSERT_EQ(::mkdir((d + "/" + blocked).c_str(), 0755), 0); };
    ExpectRun(RunKivra({"HELP.NG"}, o), 5, "Runtime error 005 at create " + blocked + " (Is a directory).\r\n", c.err,
              Merge(placed, c.made));
  }
  // Partial mode: its one source file.
  RunSetup o = WithFiles(placed);
  o.prepare = [](const std::string& d) { ASSERT_EQ(::mkdir((d + "/HELP112.ASC").c_str(), 0755), 0); };
  ExpectRun(RunKivra({"HELP.NG", "/P1B5"}, o), 5, "Runtime error 005 at create HELP112.ASC (Is a directory).\r\n", "",
            placed);
}

TEST(IoFailure, ReadOnlyDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  RunSetup o = WithFiles({{"HELP.NG", kTinyGuide.Bytes()}});
  o.prepare = [](const std::string& d) { ASSERT_EQ(::chmod(d.c_str(), 0555), 0); };
  ExpectRun(RunKivra({"HELP.NG"}, o), 5, "Runtime error 005 at create HELP.RPT (Permission denied).\r\n", "",
            {{"HELP.NG", kTinyGuide.Bytes()}});
}

// An output name that is the database itself is never created: the database stays as it was.
TEST(IoFailure, OutputWouldBeTheDatabase) {
  const std::string tiny = kTinyGuide.Bytes();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Files placed;
    std::function<void(const std::string&)> prepare = nullptr;
    std::string where;
    std::string err;
    Files made;
  };
  const std::vector<Case> cases = {
      {.what = "the report", .args = {"HELP.RPT"}, .placed = {{"HELP.RPT", tiny}}, .where = "create HELP.RPT",
       .err = MatchingFilesWarning("HELP"), .made = {}},
      {.what = "the partial source", .args = {"HELP112.ASC", "/P1B5"}, .placed = {{"HELP112.ASC", tiny}},
       .where = "create HELP112.ASC", .err = "", .made = {}},
      {.what = "the make file, written last", .args = {"HELP.MAK"}, .placed = {{"HELP.MAK", tiny}},
       .where = "create HELP.MAK", .err = MatchingFilesWarning("HELP") + kTinyGuide.Console("HELP.MAK", "HELP"),
       .made = {{"HELP.RPT", kTinyGuide.Report("HELP.MAK", "HELP")}, {"HELP001.ASC", kTinySource},
                {"HELP.LCF", kTinyGuide.LinkFile("HELP")}}},
      // The report name is a symbolic link to the database: creating it would truncate the database.
      {.what = "a report linked to the database", .args = {"HELP.NG"}, .placed = {{"HELP.NG", tiny}},
       .prepare = [](const std::string& d) { ASSERT_EQ(::symlink("HELP.NG", (d + "/HELP.RPT").c_str()), 0); },
       .where = "create HELP.RPT", .err = "", .made = {}},
      // Same file under another name: a hard link in the current directory.
      {.what = "a source file linked to the database", .args = {"NG/HELP.NG"}, .placed = {{"NG/HELP.NG", tiny}},
       .prepare =
           [](const std::string& d) {
             ASSERT_EQ(::link((d + "/NG/HELP.NG").c_str(), (d + "/HELP001.ASC").c_str()), 0);
           },
       .where = "create HELP001.ASC",
       .err = MatchingFilesWarning("HELP") + "Indexing\r\n\r\n" + kTinyGuide.Summary("NG/HELP.NG"),
       .made = {{"HELP001.ASC", tiny}, {"HELP.RPT", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles(c.placed);
    o.prepare = c.prepare;
    const RunResult r = RunKivra(c.args, o);
    EXPECT_TRUE(r.Exited());
    EXPECT_EQ(r.exitCode, 5);
    ExpectRuntimeError(r.out, "005", c.where);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files, Merge(c.placed, c.made));
  }
}

// Standard output that can't be written: the final message fails like any other write.
TEST(IoFailure, StandardOutputFull) {
  const std::string tiny = kTinyGuide.Bytes();
  const Files placed = {{"HELP.NG", tiny}};
  struct Case {
    std::vector<std::string> args;
    std::string err;
    Files files;
  };
  const std::vector<Case> cases = {
      {{"HELP.NG"}, kTinyGuide.Console("HELP.NG", "HELP"), Merge(placed, kTinyGuide.Outputs("HELP.NG", "HELP"))},
      {{}, "", placed},
      {{"/?"}, "", placed},
      {{"MISSING.NG"}, NotFound("MISSING.NG"), placed},
      {{"HELP.NG", "/P"}, "", placed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunSetup o = WithFiles(placed);
    o.stdoutPath = "/dev/full";
    ExpectRun(RunKivra(c.args, o), 101, "", c.err, c.files);
  }
}

// Running out of memory is failure 203. A guide of a million one-byte short structures, each
// opening a source file, under an address-space limit that can't hold their file list.
TEST(IoFailure, OutOfMemory) {
#ifdef KIVRA_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
#else
  std::string one = std::string(26, '\0') + std::string(1, '\0');
  one[2] = 1;                               // body length 1
  for (std::size_t i = 10; i < 14; ++i) one[i] = '\xFF';  // parent -1
  std::string many;
  const std::size_t count = 1000000;
  many.reserve(one.size() * count);
  for (std::size_t i = 0; i < count; ++i) many += one;
  NgBuilder b;
  b.Menu("M", "Many").Item("first", Lbl("S0"));
  b.Mark("S0").Scrambled(many);

  RunSetup o = WithFiles({{"MANY.NG", b.Build()}});
  o.binary = "/bin/sh";
  o.timeout = std::chrono::seconds(60);
  const RunResult r =
      RunKivra({"-c", "ulimit -v 65536 && exec \"$0\" \"$@\"", fixture::KivraBinary(), "MANY.NG", "/R"}, o);
  EXPECT_TRUE(r.Exited());
  EXPECT_EQ(r.exitCode, 203);
  const std::string head = "Runtime error 203 at ";
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  const std::string start = "Report only\r\nIndexing\r\n";
  EXPECT_EQ(r.err.substr(0, start.size()), start);
  EXPECT_EQ(r.err.find_first_not_of(".\r\n", start.size()), std::string::npos);
  EXPECT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files.count("MANY.RPT"), 1u);
#endif
}

// ---------------------------------------------------------------- the interrupt

int ForeignSignals = 0;
void ForeignHandler(int) { ++ForeignSignals; }

// Installs a harmless SIGINT action for the test's span, so a slip can't end the test program,
// and gives back the one that was there before.
class SigintGuard {
 public:
  SigintGuard() {
    struct sigaction sa {};
    sa.sa_handler = ForeignHandler;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &saved_);
    ForeignSignals = 0;
  }
  ~SigintGuard() { ::sigaction(SIGINT, &saved_, nullptr); }
  SigintGuard(const SigintGuard&) = delete;
  SigintGuard& operator=(const SigintGuard&) = delete;

  static void (*Current())(int) {
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
  }

 private:
  struct sigaction saved_ {};
};

TEST(Interrupt, EndsTheRunAtTheNextConsoleWrite) {
  ScratchDir dir;
  SigintGuard guard;
  ResetRun();
  int status = -1;
  bool reportWriteWentOn = false;
  std::string shown;
  {
    CaptureFd err(STDERR_FILENO);
    InstallInterrupt(false);
    OpenConsoleOut(false);
    OutCreate(Report, OutPlace{}, "HELP.RPT", 16384);
    ConsoleText("Indexing\r\n");
    ConsoleText("....");  // may still be held by the console
    OutWrite(Report, "WARNING: written before\r\n");
    std::raise(SIGINT);
    status = CatchRunEnd([&] {
               OutWrite(Report, "written after\r\n");  // not a console write: the run goes on
               reportWriteWentOn = true;
               ConsoleText("never shown\r\n");
             }).status;
    RestoreInterrupt();
    DiscardOpenOuts();
    ResetRun();
    shown = err.Take();
  }
  EXPECT_TRUE(reportWriteWentOn);
  EXPECT_EQ(status, 255);
  EXPECT_EQ(shown, "Indexing\r\n....");
  // The report was not whole: it is not made.
  EXPECT_EQ(dir.Contents(), Files{});
  EXPECT_EQ(ForeignSignals, 0);
  EXPECT_EQ(SigintGuard::Current(), &ForeignHandler);
}

TEST(Interrupt, ConsoleLineEndsTooBeforeItsText) {
  ScratchDir dir;
  SigintGuard guard;
  ResetRun();
  int status = -1;
  std::string shown;
  {
    CaptureFd err(STDERR_FILENO);
    InstallInterrupt(false);
    OpenConsoleOut(false);
    std::raise(SIGINT);
    status = CatchRunEnd([] { ConsoleLine("Writing report file"); }).status;
    RestoreInterrupt();
    DiscardOpenOuts();
    ResetRun();
    shown = err.Take();
  }
  EXPECT_EQ(status, 255);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(ForeignSignals, 0);
}

TEST(Interrupt, IgnoredUnderQuiet) {
  ScratchDir dir;
  SigintGuard guard;
  ResetRun();
  Options.Quiet = true;
  InstallInterrupt(true);
  EXPECT_EQ(SigintGuard::Current(), SIG_IGN);
  OpenConsoleOut(true);
  std::raise(SIGINT);
  EXPECT_NO_THROW(ConsoleText("Indexing\r\n"));
  EXPECT_NO_THROW(ConsoleLine("Writing report file"));
  RestoreInterrupt();
  DiscardOpenOuts();
  ResetRun();
  EXPECT_EQ(ForeignSignals, 0);
  EXPECT_EQ(SigintGuard::Current(), &ForeignHandler);
}

// Through the binary: standard error is a pipe that the shell reads only the first line of
// ("Indexing", so the run has set its handler by then) before it sends SIGINT, and drains
// only after. The progress text is far larger than a pipe holds, so the run is held at a
// console write when the signal comes and can't get past the next one. Under /Q, where the
// signal is ignored, the shell waits for the report instead and the run ends as usual.
TEST(Interrupt, BreakDuringARun) {
  constexpr int kFiles = 8000;  // some 180 KB of progress text
  NgBuilder b = kTinyGuide.Builder();
  for (int i = 0; i < kFiles; ++i) b.Short("").Entry("e", NoTarget);
  const Files placed = {{"HELP.NG", b.Build()}};
  const std::string script =
      "mkfifo console; \"$0\" HELP.NG $1 2>console & pid=$!; exec 3<console; "
      "if [ -z \"$1\" ]; then { dd bs=1 count=10 <&3 2>/dev/null; kill -INT $pid; cat <&3; } >console.txt; "
      "else until [ -e HELP.RPT ]; do :; done; kill -INT $pid 2>/dev/null; cat <&3 >console.txt; fi; wait $pid";
  auto run = [&](const std::string& switches) {
    RunSetup o = WithFiles(placed);
    o.binary = "/bin/sh";
    o.timeout = std::chrono::seconds(60);
    return RunKivra({"-c", script, fixture::KivraBinary(), switches}, o);
  };

  const RunResult broken = run("");
  EXPECT_TRUE(broken.Exited());
  EXPECT_EQ(broken.exitCode, 255);
  EXPECT_EQ(broken.out, "");
  const std::string shown = broken.files.count("console.txt") ? broken.files.at("console.txt") : "";
  EXPECT_EQ(shown.rfind("Indexing\r\n", 0), 0u) << shown.substr(0, 100);
  EXPECT_EQ(shown.find("Writing report file"), std::string::npos);
  // The source files finished before the signal (none, when it came during the index pass),
  // numbered from 1 without gaps, each whole; no report (it was not finished), no link
  // control or make file, and no temporary file.
  EXPECT_EQ(broken.files.count("HELP.RPT"), 0u);
  EXPECT_EQ(broken.files.count("HELP.LCF"), 0u);
  EXPECT_EQ(broken.files.count("HELP.MAK"), 0u);
  std::size_t sources = 0;
  for (const auto& [name, bytes] : broken.files) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ASC") == 0) ++sources;
    EXPECT_NE(name[0], '.') << name;
  }
  EXPECT_LT(sources, static_cast<std::size_t>(kFiles));
  if (sources > 1) {
    EXPECT_EQ(broken.files.at("HELP001.ASC"), kTinySource);
  }
  for (std::size_t n = 2; n <= sources; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, n < 1000 ? "HELP%03zu.ASC" : "HELP%zu.ASC", n);
    ASSERT_EQ(broken.files.count(name), 1u) << name;
    EXPECT_EQ(broken.files.at(name), "!Short:e\r\n") << name;
  }

  const RunResult quiet = run("/Q");
  EXPECT_TRUE(quiet.Exited());
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out, kDone);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.files.at("console.txt"), "");
  EXPECT_EQ(quiet.files.count("HELP.MAK"), 1u);
}

// SIGTERM and SIGHUP end a full run as the interrupt does, under /Q too: the files finished
// before it stay, whole, the one being written goes, no temporary file is left, nothing more
// is written, and the process ends by the signal. A SIGHUP that the run was started with
// ignored (nohup) stays ignored. The shell sends the signal once the first source file is
// there.
TEST(Interrupt, TermAndHupEndARunAlsoQuiet) {
  constexpr int kFiles = 8000;
  NgBuilder b = kTinyGuide.Builder();
  for (int i = 0; i < kFiles; ++i) b.Short("").Entry("e", NoTarget);
  const Files placed = {{"HELP.NG", b.Build()}, {"HELP.RPT", "an earlier report\r\n"}};
  struct Case {
    const char* signal;
    const char* quiet;
    bool ignored;  // started with the signal ignored
    int status;
  };
  const std::vector<Case> cases = {
      {.signal = "TERM", .quiet = "", .ignored = false, .status = 128 + SIGTERM},
      {.signal = "TERM", .quiet = "/Q", .ignored = false, .status = 128 + SIGTERM},
      {.signal = "HUP", .quiet = "", .ignored = false, .status = 128 + SIGHUP},
      {.signal = "HUP", .quiet = "/Q", .ignored = false, .status = 128 + SIGHUP},
      {.signal = "HUP", .quiet = "/Q", .ignored = true, .status = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " " + c.quiet + (c.ignored ? " ignored" : ""));
    const std::string script = std::string(c.ignored ? "trap '' HUP; " : "") +
                               "\"$0\" HELP.NG $1 >out 2>/dev/null & pid=$!; "
                               "until [ -e HELP001.ASC ]; do :; done; kill -$2 $pid; wait $pid";
    RunSetup o = WithFiles(placed);
    o.binary = "/bin/sh";
    o.timeout = std::chrono::seconds(60);
    const RunResult r = RunKivra({"-c", script, fixture::KivraBinary(), c.quiet, c.signal}, o);
    EXPECT_TRUE(r.Exited());
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(Temporaries(r.files), std::vector<std::string>{});
    if (c.status == 0) {
      EXPECT_EQ(r.files.at("out"), kDone);
      EXPECT_EQ(r.files.count("HELP.MAK"), 1u);
      continue;
    }
    EXPECT_EQ(r.files.at("out"), "");
    EXPECT_EQ(r.files.at("HELP.RPT"), "an earlier report\r\n");
    EXPECT_EQ(r.files.count("HELP.LCF"), 0u);
    std::size_t sources = 0;
    for (const auto& [name, bytes] : r.files) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ASC") == 0) {
        ++sources;
        EXPECT_EQ(bytes, name == "HELP001.ASC" ? kTinySource : "!Short:e\r\n") << name;
      }
    }
    EXPECT_GE(sources, 1u);
    EXPECT_LT(sources, static_cast<std::size_t>(kFiles) + 1);
  }
}

// A run gives back the action it found, however it ends.
TEST(Interrupt, ActionRestoredAfterARun) {
  ScratchDir dir;
  SigintGuard guard;
  dir.Put("HELP.NG", kTinyGuide.Bytes());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"MISSING.NG"}, {"HELP.NG", "/Q"}, {"HELP.NG", "/P1B5"}}) {
    SCOPED_TRACE(args[0]);
    int status = -1;
    {
      CaptureFd out(STDOUT_FILENO);
      CaptureFd err(STDERR_FILENO);
      status = KivraRun(args);
    }
    EXPECT_NE(status, -1);
    EXPECT_EQ(SigintGuard::Current(), &ForeignHandler);
  }
}

// SIGXFSZ is ignored only while a run lasts: the action found comes back, however the run ends.
TEST(FileSizeSignal, ActionRestoredAfterARun) {
  ScratchDir dir;
  dir.Put("HELP.NG", kTinyGuide.Bytes());
  struct sigaction mine {};
  mine.sa_handler = ForeignHandler;
  sigemptyset(&mine.sa_mask);
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &mine, &saved), 0);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"MISSING.NG"}, {"HELP.NG", "/Q"}, {"--help"}, {"HELP.NG", "/P"}}) {
    SCOPED_TRACE(args[0]);
    {
      CaptureFd out(STDOUT_FILENO);
      CaptureFd err(STDERR_FILENO);
      (void)KivraRun(args);
    }
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &ForeignHandler);
  }
  ::sigaction(SIGXFSZ, &saved, nullptr);
}

}  // namespace
}  // namespace kivra::drivertest
