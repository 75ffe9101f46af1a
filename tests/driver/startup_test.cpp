// The start of a run through the binary: help and usage, opening the database, the kinds of
// run, the overwrite warning, a closed standard error; and runs repeated in one process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "driver/startup.h"
#include "test_kit.h"

namespace kivra::drivertest {
namespace {

using namespace testkit;

// ---------------------------------------------------------------- usage and help

TEST(Usage, WrittenWhenTheLineCantBeUsed) {
  // The rows cover three grounds for refusal: no database name (no parameter, or an empty first
  // one), a /P without hexadecimal digits, and an offset out of range. 80000000 is 2147483648, one
  // above the largest offset 7FFFFFFF, and 100000000 is 2 to the 32nd, which a 32-bit value would
  // wrap to 0. The digits must follow /P in the same parameter, so "/P", "1A" is refused too.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {""},
      {"", "/Q"},
      {"", "HELP.NG"},
      {"HELP.NG", "/P"},
      {"HELP.NG", "/PXYZ"},
      {"HELP.NG", "/P", "1A"},
      {"HELP.NG", "/P80000000"},
      {"HELP.NG", "/P100000000"},
      {"HELP.NG", "/R", "/P"},
      {"HELP.NG", "/q", "/p"},
  };
  // The guide is there and readable, so a refusal can come from the parameters alone. A missing
  // file would end with 4 instead of 2.
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const auto& args : lines) {
    SCOPED_TRACE(testing::PrintToString(args));
    // Giving placed as the expected files too proves that the refusal comes before any report or
    // source file is made.
    ExpectRun(RunKivra(args, WithFiles(placed)), 2, kUsage, "", placed);
  }
}

// A '?' in any parameter asks for help and outranks what else is wrong with the line: "/P80000000"
// alone ends with usage and status 2, but with "?" after it the run prints the help and ends with
// 0.
TEST(Help, NineLinesAndNothingElse) {
  // The '?' counts wherever it stands: inside a file name (HELP?.NG), behind a /P without digits,
  // after an empty database name. MISSING.NG with /? shows that help is decided before the
  // database is looked for, as no open failure is reported.
  const std::vector<std::vector<std::string>> lines = {
      {"/?"},
      {"?"},
      {"HELP?.NG"},
      {"HELP.NG", "/?"},
      {"HELP.NG", "/P?"},
      {"HELP.NG", "/P", "/?"},
      {"HELP.NG", "/P80000000", "?"},
      {"HELP.NG", "/R", "/Q", "/?"},
      {"MISSING.NG", "/?"},
      {"", "?"},
      // Only as the first parameter are these the Linux user's words for help.
      {"HELP.NG", "--help", "/?"},
      {"--HELP", "?"},
  };
  // With a usable guide in place, a run that overlooked the '?' would go on to convert it and
  // leave files that the comparison finds.
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const auto& args : lines) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectRun(RunKivra(args, WithFiles(placed)), 0, kHelp, "", placed);
  }
}

// --help and -h as the first parameter: the help text, then the forms read the Unix way.
TEST(Help, LongFormsAddTheUnixForms) {
  const std::vector<std::vector<std::string>> lines = {
      {"--help"}, {"-h"}, {"--help", "HELP.NG"}, {"-h", "/R"}, {"--help", "/?"}, {"-h", "--version"},
  };
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const auto& args : lines) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectRun(RunKivra(args, WithFiles(placed)), 0, kLongHelp, "", placed);
  }
  // Anything else that begins with one dash is a database name; with two, and naming no file,
  // an unknown option.
  ExpectRun(RunKivra({"-H"}, WithFiles(placed)), 4, kInputError, NotFound("-H"), placed);
  ExpectRun(RunKivra({"--helpme"}, WithFiles(placed)), 2, kUsage, UnknownOption("--helpme"), placed);
}

// --version as the first parameter prints the version line alone, whatever follows; the
// same word anywhere else, or in another case, is no option.
TEST(Version, OneLineAndNothingElse) {
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"--version", "HELP.NG"}, {"--version", "/?"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectRun(RunKivra(args, WithFiles(placed)), 0, "KIVRA 1.0.0\r\n", "", placed);
  }
  ExpectRun(RunKivra({"--VERSION"}, WithFiles(placed)), 2, kUsage, UnknownOption("--VERSION", "--version"), placed);
  ExpectRun(RunKivra({"HELP.NG", "--version", "/Q"}, WithFiles(placed)), 0, kDone, "",
            Merge(placed, kTinyGuide.Outputs("HELP.NG", "HELP")));
}

// ---------------------------------------------------------------- opening the database

TEST(OpenDatabase, RefusedWithErrorOnInput) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Gets the path of the run directory and makes there what a map of names to bytes can't
    // describe: a directory, a FIFO, a symbolic link. Null where the placed files are enough.
    std::function<void(const std::string&)> prepare;
    std::string reason;
  };
  // Each reason is the system's text for the failure or the program's own "Not a regular file". A
  // row's first argument is also the name expected in the message, so it has to be the database as
  // typed, even where it looks like a switch.
  const std::vector<Case> cases = {
      {"missing", {"NOPE.NG"}, nullptr, "No such file or directory"},
      {"missing, also uppercased", {"nope.ng"}, nullptr, "No such file or directory"},
      {"the first parameter is the database even when it looks like a switch", {"/R", "HELP.NG"}, nullptr,
       "No such file or directory"},
      {"a missing directory", {"nodir/HELP.NG"}, nullptr, "No such file or directory"},
      {"a path through a file", {"HELP.NG/x"}, nullptr, "Not a directory"},
      {"a directory", {"GUIDE.NG"}, [](const std::string& d) { ASSERT_EQ(::mkdir((d + "/GUIDE.NG").c_str(), 0755), 0); },
       "Is a directory"},
      {"a FIFO", {"PIPE.NG"}, [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/PIPE.NG").c_str(), 0644), 0); },
       "Not a regular file"},
      {"a dangling symbolic link", {"LINK.NG"},
       [](const std::string& d) { ASSERT_EQ(::symlink("nowhere", (d + "/LINK.NG").c_str()), 0); },
       "No such file or directory"},
      {"a device", {"/dev/null"}, nullptr, "Not a regular file"},
      {"the current directory", {"."}, nullptr, "Is a directory"},
  };
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles(placed);
    o.prepare = c.prepare;
    // Opening a FIFO to read blocks until something opens it to write, and nothing here does. The
    // short limit turns such a hang into a failure of the test.
    o.timeout = std::chrono::seconds(10);
    // The expected files are the placed ones alone, although prepare may have added an entry: a
    // directory, a FIFO or a dangling link isn't counted among them.
    ExpectRun(RunKivra(c.args, o), 4, kInputError, OpenFailure(c.args[0], c.reason), placed);
  }
}

// The database that can't be had is named on standard error with the reason, before the
// messages on standard output, in every kind of run and under /Q; nothing is made.
TEST(OpenDatabase, NamedOnStandardError) {
  // Declared before the cases because the "too large" row captures it by reference and links to
  // its file. It has to live until the last run has ended.
  ScratchDir side;
  {
    const int fd = ::open(side.PathOf("big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // One byte above the largest offset, 2147483647. ftruncate sets the length without writing
    // data, and the braces make the compiler reject an off_t too narrow for the value.
    ASSERT_EQ(::ftruncate(fd, off_t{2147483648}), 0);
    ::close(fd);
  }
  using Prepare = std::function<void(const std::string&)>;
  // Makes a socket file that outlasts its descriptor: bind creates the name in the directory, and
  // close doesn't remove it. The run then meets an entry that exists but can't be read as a file.
  const Prepare socket = [](const std::string& d) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = d + "/SOCK.NG";
    // sun_path is a short fixed array, and the copy below takes the ending zero byte too, so the
    // path has to be strictly shorter than the array. A deep temporary directory stops here
    // instead of writing past the end.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);
  };
  // Unlike the case of the test before, this one keeps the name apart from the arguments, since in
  // an export or a UTF-8 source run the database comes after the mode, its options and the output
  // directory.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string typed;  // the database's name as the line shows it
    std::string reason;
    Prepare prepare = nullptr;
    // By default a good guide lies beside the name that can't be had, so a run that fell back to
    // some other database would be noticed by its output.
    Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  };
  // The same failures go through full, quiet, report-only, partial and export runs, because /Q and
  // --quiet silence the progress but must not silence this line. The name is shown as typed even
  // where another spelling was found: DIR.NG is the directory, "dir.ng" the name in the message.
  const std::vector<Case> cases = {
      {.what = "missing", .args = {"NOPE.NG"}, .typed = "NOPE.NG", .reason = "No such file or directory"},
      {.what = "missing, quiet", .args = {"nope.ng", "/Q"}, .typed = "nope.ng", .reason = "No such file or directory"},
      {.what = "missing, report only", .args = {"NOPE.NG", "/R/Q"}, .typed = "NOPE.NG",
       .reason = "No such file or directory"},
      {.what = "missing, partial", .args = {"./NOPE.NG", "/P1B5"}, .typed = "./NOPE.NG",
       .reason = "No such file or directory"},
      {.what = "missing, export", .args = {"--html", "site", "NOPE.NG"}, .typed = "NOPE.NG",
       .reason = "No such file or directory"},
      {.what = "missing, quiet export", .args = {"--html", "--quiet", "site", "nope.ng"}, .typed = "nope.ng",
       .reason = "No such file or directory"},
      {.what = "missing, UTF-8 sources", .args = {"--sources", "--quiet", "src", "NOPE.NG"}, .typed = "NOPE.NG",
       .reason = "No such file or directory"},
      {.what = "a directory", .args = {"DIR.NG"}, .typed = "DIR.NG", .reason = "Is a directory",
       .prepare = [](const std::string& d) { ASSERT_EQ(::mkdir((d + "/DIR.NG").c_str(), 0755), 0); }},
      {.what = "a directory found without regard to case", .args = {"dir.ng", "/Q"}, .typed = "dir.ng",
       .reason = "Is a directory",
       .prepare = [](const std::string& d) { ASSERT_EQ(::mkdir((d + "/DIR.NG").c_str(), 0755), 0); }},
      {.what = "a FIFO", .args = {"PIPE.NG"}, .typed = "PIPE.NG", .reason = "Not a regular file",
       .prepare = [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/PIPE.NG").c_str(), 0644), 0); }},
      {.what = "a socket", .args = {"SOCK.NG"}, .typed = "SOCK.NG", .reason = "Not a regular file", .prepare = socket},
      {.what = "a socket, export", .args = {"--html", "site", "SOCK.NG"}, .typed = "SOCK.NG",
       .reason = "Not a regular file", .prepare = socket},
      {.what = "too large", .args = {"BIG.NG", "/Q"}, .typed = "BIG.NG", .reason = "File too large",
       .prepare = [&](const std::string& d) {
         ASSERT_EQ(::symlink(side.PathOf("big").c_str(), (d + "/BIG.NG").c_str()), 0);
       }},
      {.what = "several names without regard to case", .args = {"HELP.ng"}, .typed = "HELP.ng",
       .reason = "Several files match without regard to case",
       .placed = {{"Help.ng", kTinyGuide.Bytes()}, {"help.NG", TextFile()}}},
      {.what = "the same under /Q, export", .args = {"--html", "--quiet", "site", "HELP.ng"}, .typed = "HELP.ng",
       .reason = "Several files match without regard to case",
       .placed = {{"Help.ng", kTinyGuide.Bytes()}, {"help.NG", TextFile()}}},
      {.what = "a name through a file", .args = {"HELP.NG/"}, .typed = "HELP.NG/", .reason = "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles(c.placed);
    o.prepare = c.prepare;
    o.timeout = std::chrono::seconds(10);
    // "Error on input." stays on standard output with status 4 in each kind of run. Only the line
    // on standard error tells the reasons apart.
    ExpectRun(RunKivra(c.args, o), 4, kInputError, OpenFailure(c.typed, c.reason), c.placed);
  }
}

// A database that the user may not read: as root the run drops to another user, whom the
// file's mode stops.
TEST(OpenDatabase, NamedWhenNotPermitted) {
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}, {"LOCKED.NG", kTinyGuide.Bytes()},
                        {"shut/HELP.NG", kTinyGuide.Bytes()}};
  struct Case {
    const char* what;
    std::string arg;
  };
  const std::vector<Case> cases = {
      {"a file the user may not read", "LOCKED.NG"},
      {"the same found without regard to case", "locked.ng"},
      {"a file in a directory the user may not enter", "shut/HELP.NG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles(placed);
    // The run directory itself is opened to other users first. Without that, the run as another
    // user could be refused at the directory, and the cases would pass without testing the modes
    // of LOCKED.NG and shut.
    o.prepare = [](const std::string& d) {
      ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
      ASSERT_EQ(::chmod((d + "/LOCKED.NG").c_str(), 0), 0);
      ASSERT_EQ(::chmod((d + "/shut").c_str(), 0), 0);
    };
    // Root may read a file whatever its mode, so a run as root would open LOCKED.NG and finish.
    // Any other user is already stopped by mode 0, even as the file's owner.
    if (::geteuid() == 0) o.userId = 65534;
    RunResult r;
    // Starting the binary under another user can fail for reasons of the machine, such as a build
    // directory which that user can't enter. That says nothing about the program, so the test is
    // skipped, not failed.
    try {
      r = RunKivra({c.arg}, o);
    } catch (const std::runtime_error& e) {
      GTEST_SKIP() << "the binary can't be run as another user here: " << e.what();
    }
    ExpectRun(r, 4, kInputError, OpenFailure(c.arg, "Permission denied"), placed);
  }
}

// A database can't be larger than the largest offset: one byte more is refused, the largest
// size is taken (and found not to be a guide). Sparse files, reached through links, so that
// the run directory's files stay small.
TEST(OpenDatabase, SizeLimit) {
  ScratchDir side;
  auto sparse = [&](const std::string& name, off_t size) {
    const std::string path = side.Path() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  };
  sparse("big", off_t{2147483648});
  sparse("largest", off_t{2147483647});
  RunSetup o;
  o.prepare = [&](const std::string& d) {
    ASSERT_EQ(::symlink((side.Path() + "/big").c_str(), (d + "/BIG.NG").c_str()), 0);
    ASSERT_EQ(::symlink((side.Path() + "/largest").c_str(), (d + "/LARGEST.NG").c_str()), 0);
  };
  ExpectRun(RunKivra({"BIG.NG"}, o), 4, kInputError, OpenFailure("BIG.NG", "File too large"), {});
  // Read, and found no guide: no report is left.
  ExpectRun(RunKivra({"LARGEST.NG"}, o), 5, kNotDatabase, "", {});
}

// The name as typed is tried first; only when no such file exists, its capitals.
TEST(OpenDatabase, AsTypedThenWithoutRegardToCase) {
  const std::string tiny = kTinyGuide.Bytes();
  const std::string text = TextFile();
  struct Case {
    const char* what;
    Files placed;
    std::string arg;
    bool found;  // the tiny guide is read (else: the text file, or nothing)
    std::string reason = "No such file or directory";  // when nothing is read
  };
  const std::vector<Case> cases = {
      {.what = "lowercase file as typed", .placed = {{"help.ng", tiny}}, .arg = "help.ng", .found = true},
      {.what = "capitals found for a lowercase name", .placed = {{"HELP.NG", tiny}}, .arg = "help.ng", .found = true},
      {.what = "capitals found for a mixed-case name", .placed = {{"HELP.NG", tiny}}, .arg = "Help.Ng", .found = true},
      {.what = "the typed name wins", .placed = {{"help.ng", tiny}, {"HELP.NG", text}}, .arg = "help.ng",
       .found = true},
      {.what = "capitals as typed", .placed = {{"help.ng", tiny}, {"HELP.NG", text}}, .arg = "HELP.NG", .found = false},
      {.what = "the directory stays as typed", .placed = {{"DB/HELP.NG", tiny}}, .arg = "db/help.ng", .found = false},
      {.what = "capitals found in a lowercase directory", .placed = {{"db/HELP.NG", tiny}}, .arg = "db/help.ng",
       .found = true},
      {.what = "a capital name finds the one lowercase file", .placed = {{"help.ng", tiny}}, .arg = "HELP.NG",
       .found = true},
      {.what = "a mixed-case file for a lowercase name", .placed = {{"Help.Ng", tiny}}, .arg = "help.ng", .found = true},
      {.what = "two names that differ only in case", .placed = {{"Help.ng", tiny}, {"help.NG", text}}, .arg = "HELP.ng",
       .found = false, .reason = "Several files match without regard to case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = RunKivra({c.arg}, WithFiles(c.placed));
    const std::string name = Upper(c.arg);
    if (c.found) {
      ExpectRun(r, 0, kDone, kTinyGuide.Console(name, "HELP"), Merge(c.placed, kTinyGuide.Outputs(name, "HELP")));
    } else if (c.placed.count(c.arg) != 0) {
      ExpectRun(r, 5, kNotDatabase, "", c.placed);
    } else {
      ExpectRun(r, 4, kInputError, OpenFailure(c.arg, c.reason), c.placed);
    }
  }
}

// A symbolic link to a regular file is a database.
TEST(OpenDatabase, ThroughASymbolicLink) {
  RunSetup o = WithFiles({{"store/guide.bin", kTinyGuide.Bytes()}});
  // The link's target is relative and so resolves from the directory that holds the link, which is
  // the run directory.
  o.prepare = [](const std::string& d) { ASSERT_EQ(::symlink("store/guide.bin", (d + "/HELP.NG").c_str()), 0); };
  const RunResult r = RunKivra({"HELP.NG"}, o);
  // The names come from the link and not from its target: the base name is HELP, where guide.bin
  // would have given GUID, and the output lands beside the link, not in store.
  ExpectRun(r, 0, kDone, kTinyGuide.Console("HELP.NG", "HELP"),
            Merge({{"store/guide.bin", kTinyGuide.Bytes()}}, kTinyGuide.Outputs("HELP.NG", "HELP")));
}

// ---------------------------------------------------------------- the kinds of run

TEST(Run, FullRunWritesEveryFile) {
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  ExpectRun(RunKivra({"HELP.NG"}, WithFiles(placed)), 0, kDone, kTinyGuide.Console("HELP.NG", "HELP"),
            Merge(placed, kTinyGuide.Outputs("HELP.NG", "HELP")));
}

// /Q changes what is shown, not what is made: the expected files are those of the full run, and
// "Done." still goes to standard output.
TEST(Run, QuietRunShowsNoProgress) {
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  // The last row, "x/Qy", shows that a switch is found in the middle of a parameter, with other
  // characters on both sides of it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"HELP.NG", "/Q"}, {"HELP.NG", "/q"}, {"HELP.NG", "x/Qy"}}) {
    SCOPED_TRACE(args[1]);
    ExpectRun(RunKivra(args, WithFiles(placed)), 0, kDone, "", Merge(placed, kTinyGuide.Outputs("HELP.NG", "HELP")));
  }
  // Quiet and report only.
  ExpectRun(RunKivra({"HELP.NG", "/R/Q"}, WithFiles(placed)), 0, kDone, "",
            Merge(placed, {{"HELP.RPT", kTinyGuide.Report("HELP.NG", "HELP")}}));
}

// Report only: the same passes, the same report, and no other file; a valid /P beside /R is
// dropped.
TEST(Run, ReportOnlyWritesTheReportAlone) {
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  // The report is expected to be byte for byte the one of a full run. Only the other outputs are
  // absent.
  const Files want = Merge(placed, {{"HELP.RPT", kTinyGuide.Report("HELP.NG", "HELP")}});
  // In "/P1B5/R" the offset ends at the second '/', which begins the next switch. An invalid /P
  // isn't dropped beside /R: "/R", "/P" ends with usage.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"HELP.NG", "/R"}, {"HELP.NG", "/r"}, {"HELP.NG", "/R", "/P100"},
                                             {"HELP.NG", "/P1B5/R"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectRun(RunKivra(args, WithFiles(placed)), 0, kDone, kTinyGuide.ReportOnlyConsole("HELP.NG", "HELP"), want);
  }
}

// Partial mode writes one source file, leaves earlier output alone and shows no warning.
TEST(Run, PartialRunWritesOneSourceFile) {
  const std::string tiny = kTinyGuide.Bytes();
  // Each old output holds text that no run writes, so a file that a partial run touched would
  // differ. HELPDESK.TXT begins with the base name HELP and would bring up the overwrite warning
  // in a full run.
  const Files placed = {{"HELP.NG", tiny},
                        {"HELP.RPT", "old report"},
                        {"HELP.LCF", "old link file"},
                        {"HELP.MAK", "old make file"},
                        {"HELP112.ASC", "old partial source"},
                        {"HELPDESK.TXT", "would warn"}};
  struct Case {
    std::vector<std::string> args;
    std::string console;
    std::string source;
  };
  // Offsets are hexadecimal, in either case and with leading zeros allowed: 1B5 is 437, and 1db
  // and 00001DB are both 475. The output name is HELP112.ASC whatever the offset. 7FFFFFFF is the
  // largest one accepted, though it lies far past the end of this small guide.
  const std::vector<Case> cases = {
      {{"HELP.NG", "/P1B5"}, "File : HELP112.ASC\r\nsl\r\n", kTinySource},
      {{"HELP.NG", "/p1db"}, "File : HELP112.ASC\r\nl\r\n", "Hello world\r\n"},
      {{"HELP.NG", "/P00001DB"}, "File : HELP112.ASC\r\nl\r\n", "Hello world\r\n"},
      {{"HELP.NG", "/P1B5/Q"}, "", kTinySource},
      // At the end of the file nothing is read: a short structure without entries.
      {{"HELP.NG", "/P201"}, "File : HELP112.ASC\r\n\r\n", ""},
      {{"HELP.NG", "/P7FFFFFFF"}, "File : HELP112.ASC\r\n\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // Starting from the placed files and replacing one entry states both halves of the rule:
    // HELP112.ASC is overwritten, even by an empty text, and all others keep their old bytes.
    Files want = placed;
    want["HELP112.ASC"] = c.source;
    ExpectRun(RunKivra(c.args, WithFiles(placed)), 0, kDone, c.console, want);
  }
}

// '/' separates directories: a path full of "/Q", "/P" and "/R" is a plain full run, with its
// output in the current directory.
TEST(Run, PathsHoldNoSwitches) {
  // The database lies outside the run directory, so output written next to it instead of in the
  // current directory would be missing from the comparison.
  ScratchDir side;
  std::filesystem::create_directories(side.Path() + "/q/p/r");
  side.Put("q/p/r/help.ng", kTinyGuide.Bytes());
  const std::string path = side.Path() + "/q/p/r/help.ng";
  // The summary shows at most 79 characters of the path. Under a longer temporary directory the
  // expected name below would be wrong, so the test stops here with a clear cause.
  ASSERT_LE(path.size(), 79u);
  const std::string name = Upper(path);
  // In the argument list "/q/p/r" would be three switches if the first parameter were searched for
  // them: quiet, an offset without digits and report only. A full run with its progress proves
  // that it isn't.
  ExpectRun(RunKivra({path}, {}), 0, kDone, kTinyGuide.Console(name, "HELP"), kTinyGuide.Outputs(name, "HELP"));
}

// A long path: the summary shows the first 79 characters of its capitals, and the base name
// comes from the file name at its end.
TEST(Run, LongPathIsCutForTheSummaryOnly) {
  const std::string path = std::string(91, 'd') + "/guide.ng";
  // 91 characters of directory and 9 of "/guide.ng" make 100, so the cut at 79 falls inside the
  // directory and the shown name is 79 times 'D', with no part of the file name left.
  ASSERT_EQ(path.size(), 100u);
  const std::string name = std::string(79, 'D');
  // Opening the file and forming GUID both need the whole path. A path cut before those steps
  // would find no file, or would take its base name from the directory.
  ExpectRun(RunKivra({path}, WithFiles({{path, kTinyGuide.Bytes()}})), 0, kDone, kTinyGuide.Console(name, "GUID"),
            Merge({{path, kTinyGuide.Bytes()}}, kTinyGuide.Outputs(name, "GUID")));
}

// ---------------------------------------------------------------- the overwrite warning

// The database is a text file here: the run stops right after creating the (empty) report,
// so the console holds exactly what the start-up wrote.
TEST(OverwriteWarning, FirstMatchingEntryDecides) {
  const std::string text = TextFile();
  auto mk = [](const char* name, bool fifo = false) {
    return [name, fifo](const std::string& d) {
      const std::string p = d + "/" + name;
      ASSERT_EQ(fifo ? ::mkfifo(p.c_str(), 0644) : ::mkdir(p.c_str(), 0755), 0);
    };
  };
  auto link = [](const char* target, const char* name) {
    return [target, name](const std::string& d) { ASSERT_EQ(::symlink(target, (d + "/" + name).c_str()), 0); };
  };
  struct Case {
    const char* what;
    std::string db;       // the database's path, also the parameter
    Files others = {};    // besides the database
    std::function<void(const std::string&)> prepare = nullptr;
    bool warns;
  };
  const std::vector<Case> cases = {
      {.what = "a file of other output", .db = "db/HELP.NG", .others = {{"HELPDESK.TXT", "x"}}, .warns = true},
      {.what = "the database sorts first", .db = "HELP.NG", .others = {{"HELP.RPT", "old"}, {"HELP001.ASC", "old"}},
       .warns = false},
      {.what = "a link control file sorts before the database", .db = "HELP.NG",
       .others = {{"HELP.RPT", "old"}, {"HELP.LCF", "old"}}, .warns = true},
      {.what = "a name sorting before the database", .db = "HELP.NG", .others = {{"HELP.ABC", "x"}}, .warns = true},
      {.what = "byte order: '-' before '.'", .db = "HELP.NG", .others = {{"HELP-X.TXT", "x"}}, .warns = true},
      {.what = "byte order: '_' after '.'", .db = "HELP.NG", .others = {{"HELP_X.TXT", "x"}}, .warns = false},
      {.what = "names compare in capitals", .db = "HELP.NG", .others = {{"help.abc", "x"}}, .warns = true},
      {.what = "a lowercase file of other output", .db = "db/HELP.NG", .others = {{"help.txt", "x"}}, .warns = true},
      {.what = "the lowercase database sorts first", .db = "help.ng", .others = {{"HELP.RPT", "old"}}, .warns = false},
      {.what = "an object file sorts first", .db = "db/HELP.NG", .others = {{"HELP001.NGO", "x"}, {"HELP002.TXT", "x"}},
       .warns = false},
      {.what = "a name of four characters", .db = "db/HELP.NG", .others = {{"HELP", "x"}}, .warns = true},
      {.what = "shorter names don't match", .db = "db/HELP.NG", .others = {{"HEL.TXT", "x"}, {"HEL", "x"}},
       .warns = false},
      {.what = "a directory does not count", .db = "HELP.NG", .prepare = mk("HELP.ABC"), .warns = false},
      {.what = "only a directory matches", .db = "db/HELP.NG", .prepare = mk("HELPDIR"), .warns = false},
      {.what = "a FIFO does not count", .db = "HELP.NG", .prepare = mk("HELP.ABC", true), .warns = false},
      {.what = "a dot-file does not count", .db = "db/HELP.NG", .others = {{".HELP.TXT", "x"}}, .warns = false},
      {.what = "a link to a file counts", .db = "HELP.NG", .others = {{"x/t", "x"}}, .prepare = link("x/t", "HELP.ABC"),
       .warns = true},
      {.what = "a dangling link does not count", .db = "HELP.NG", .prepare = link("nowhere", "HELP.ABC"),
       .warns = false},
      {.what = "no other entry", .db = "db/HELP.NG", .warns = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Files placed = Merge(c.others, {{c.db, text}});
    RunSetup o = WithFiles(placed);
    o.prepare = c.prepare;
    // A file that is no guide leaves no report; an earlier one stays as it was.
    ExpectRun(RunKivra({c.db}, o), 5, kNotDatabase, c.warns ? MatchingFilesWarning("HELP") : "", placed);
  }
}

// The pattern is built from the base name, underscores included.
TEST(OverwriteWarning, PatternIsTheBaseName) {
  const Files placed = {{"db/A.NG", TextFile()}, {"A.TXT", "x"}, {"A___X.TXT", "x"}};
  ExpectRun(RunKivra({"db/A.NG"}, WithFiles(placed)), 5, kNotDatabase, MatchingFilesWarning("A___"), placed);
}

TEST(OverwriteWarning, QuietAndReportOnly) {
  const Files placed = {{"db/HELP.NG", TextFile()}, {"HELPDESK.TXT", "x"}};
  const Files want = placed;
  ExpectRun(RunKivra({"db/HELP.NG", "/Q"}, WithFiles(placed)), 5, kNotDatabase, "", want);
  ExpectRun(RunKivra({"db/HELP.NG", "/R"}, WithFiles(placed)), 5, kNotDatabase,
            MatchingFilesWarning("HELP") + "Report only\r\n", want);
  ExpectRun(RunKivra({"db/HELP.NG", "/R/Q"}, WithFiles(placed)), 5, kNotDatabase, "", want);
}

// The warning does not stop the run: a full run goes on and replaces the files.
TEST(OverwriteWarning, RunGoesOn) {
  // HELP.ASC sorts before HELP001.ASC ('.' before '0') and is the match that warns. HELP001.ASC
  // holds old text that the run has to replace without asking.
  const Files placed = {{"db/HELP.NG", kTinyGuide.Bytes()}, {"HELP.ASC", "x"}, {"HELP001.ASC", "old source"}};
  ExpectRun(RunKivra({"db/HELP.NG"}, WithFiles(placed)), 0, kDone,
            MatchingFilesWarning("HELP") + kTinyGuide.Console("DB/HELP.NG", "HELP"),
            Merge(placed, kTinyGuide.Outputs("DB/HELP.NG", "HELP")));
}

// ---------------------------------------------------------------- a closed standard error

TEST(ClosedStandardError, NoConsoleOutsideQuiet) {
  const std::string tiny = kTinyGuide.Bytes();
  const Files placed = {{"HELP.NG", tiny}, {"HELPDESK.TXT", "x"}};
  // The message goes to standard output, the only stream left, and the process ends with the same
  // number: 006 in the text, 6 as the status.
  const std::string failed = "Runtime error 006 at open standard error (Bad file descriptor).\r\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    Files files;
  };
  // A run opens its console only after the parameters are read and the database is found. So usage
  // ends with 2, help with 0 and a missing database with 4 even here, and a quiet run never needs
  // the console. Only a run that would show progress ends with 6, before it makes any file.
  const std::vector<Case> cases = {
      {.args = {"HELP.NG"}, .status = 6, .out = failed, .files = placed},
      {.args = {"HELP.NG", "/R"}, .status = 6, .out = failed, .files = placed},
      {.args = {"HELP.NG", "/P1B5"}, .status = 6, .out = failed, .files = placed},
      {.args = {"HELP.NG", "/Q"}, .status = 0, .out = kDone,
       .files = Merge(placed, kTinyGuide.Outputs("HELP.NG", "HELP"))},
      {.args = {"HELP.NG", "/P1DB/Q"}, .status = 0, .out = kDone,
       .files = Merge(placed, {{"HELP112.ASC", "Hello world\r\n"}})},
      // These end before the console is opened.
      {.args = {"HELP.NG", "/?"}, .status = 0, .out = kHelp, .files = placed},
      {.args = {"HELP.NG", "/P"}, .status = 2, .out = kUsage, .files = placed},
      // The line that names the database is lost with standard error; standard output still tells.
      {.args = {"MISSING.NG"}, .status = 4, .out = kInputError, .files = placed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunSetup o = WithFiles(placed);
    // With descriptor 2 closed, the next file opened would get that number, and messages meant for
    // the console could end up inside it. The exact comparison of the files would show such stray
    // text.
    o.closeStderr = true;
    ExpectRun(RunKivra(c.args, o), c.status, c.out, "", c.files);
  }
}

// ---------------------------------------------------------------- runs in one process

// Two guides that differ in everything a run keeps: menus, files, titles, warnings.
std::string OtherGuide() {
  using namespace fixture;
  // It has two menus, a menu item that leads straight to a long text, an entry without a target, a
  // see-also and a parent whose offsets are no structure's start, and trailing zero bytes. All of
  // it is odd but accepted: the run ends with 0. State left over from this guide would therefore
  // show in the smaller ones read after it.
  NgBuilder b;
  b.Title("Other").Credit(2, "Third line");
  b.Menu("M1", "First menu").Item("One", Lbl("S1")).Item("Two", Lbl("L2"));
  b.Menu("M2", "Second").Item("Three", Lbl("S3"));
  b.Short("S1").Entry("Alpha", Lbl("A")).Entry("Beta", Lbl("S3")).Entry("None", NoTarget);
  b.Long("A").Parent(Lbl("S1")).Line("alpha").SeeAlso("Two", Lbl("L2")).SeeAlso("Lost", Off(5));
  b.Long("L2").Line("two").Line("");
  b.Long("Orphan").Parent(Off(12345)).Line("orphan");
  b.Short("S3").Entry("Gamma", Lbl("G"));
  b.Long("G").Parent(Lbl("S3")).Line("gamma");
  b.ZeroFill(12);
  return b.Build();
}

// A first menu without items: the index pass starts right after the menus.
std::string NoItemsGuide() {
  using namespace fixture;
  // The only menu gets no Item call, so nothing in the menus leads to the short structure S, and
  // the run still has to end with "Done.".
  NgBuilder b;
  b.Title("No items");
  b.Menu("M", "Empty");
  b.Short("S").Entry("Only", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("only");
  return b.Build();
}

// Holds the same four results as a run of the binary, so that both can be compared field by field.
// The status starts at -1, which no expected result here has.
struct InProcessRun {
  int status = -1;
  std::string out;
  std::string err;
  Files files;
};

// One whole run in a fresh directory of this process.
InProcessRun RunHere(const std::vector<std::string>& args, const Files& placed) {
  // The arguments name the database without a directory, so this scratch directory has to be the
  // current one while KivraRun works, and it has to last until its contents are read below.
  ScratchDir dir;
  for (const auto& [name, bytes] : placed) dir.Put(name, bytes);
  InProcessRun r;
  {
    // The block limits both captures to the run itself. Once it ends, the test's own messages are
    // out of their reach.
    CaptureFd out(STDOUT_FILENO);
    CaptureFd err(STDERR_FILENO);
    // The run shares this process with the test, so it has to return its status, even after a
    // failure. A call to exit in it would end every test that is still to come.
    r.status = KivraRun(args);
    r.err = err.Take();
    r.out = out.Take();
  }
  r.files = dir.Contents();
  return r;
}

// The run of the binary is the measure, since a new process has no state from before. Any
// difference in status, output, messages or files comes from something an earlier run in this
// process left behind.
void ExpectSame(const InProcessRun& a, const RunResult& b) {
  EXPECT_EQ(a.status, b.exitCode);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(a.files, b.files);
}

// First come reference runs, each in a process of its own, then eight runs in a row inside this
// one, and only then the checks. The order of the eight is the point of the test: each follows a
// run that differs from it in guide, switches or way of ending.
TEST(RepeatedRuns, EachRunStartsFresh) {
  const Files other = {{"OTHER.NG", OtherGuide()}};
  const Files tiny = {{"HELP.NG", kTinyGuide.Bytes()}};
  fixture::NgBuilder broken = kTinyGuide.Builder();
  // The extra structure with Id(7) makes the run end with 12. An error takes another way out than
  // "Done.", and what it leaves open or unset must not reach the next run.
  broken.Long("Z").Parent(fixture::Lbl("S")).Line("z").Id(7);
  const Files damaged = {{"BAD.NG", broken.Build()}};

  const RunResult otherAlone = RunKivra({"OTHER.NG"}, WithFiles(other));
  // A reference that failed would make the comparisons below meaningless, so the test stops here
  // and shows what the run printed.
  ASSERT_EQ(otherAlone.exitCode, 0) << otherAlone.out;
  const RunResult damagedAlone = RunKivra({"BAD.NG", "/R"}, WithFiles(damaged));
  ASSERT_EQ(damagedAlone.exitCode, 12) << damagedAlone.out;
  const Files noItems = {{"EMPTY.NG", NoItemsGuide()}};
  const RunResult noItemsAlone = RunKivra({"EMPTY.NG"}, WithFiles(noItems));
  ASSERT_EQ(noItemsAlone.exitCode, 0) << noItemsAlone.out;

  const InProcessRun first = RunHere({"OTHER.NG"}, other);
  const InProcessRun second = RunHere({"BAD.NG", "/R"}, damaged);
  // The tiny guide comes right after the run that failed, and without /R: neither the error nor
  // report only may carry over. It is checked against the fixture's own expected texts, not
  // against a reference run.
  const InProcessRun third = RunHere({"HELP.NG"}, tiny);
  // Quiet here and not in the next run, on the same guide: the fourth must show nothing, and the
  // fifth must show the whole progress again, which it can't if /Q is remembered.
  const InProcessRun fourth = RunHere({"OTHER.NG", "/Q"}, other);
  const InProcessRun fifth = RunHere({"OTHER.NG"}, other);
  // A partial run after full ones, followed by a full run again: neither the mode nor the offset
  // 1B5 may outlast the run that was given them.
  const InProcessRun sixth = RunHere({"HELP.NG", "/P1B5"}, tiny);
  const InProcessRun seventh = RunHere({"EMPTY.NG"}, noItems);
  // Nothing is read at the end of the file: what the run before left in the buffers is gone.
  const InProcessRun eighth = RunHere({"HELP.NG", "/P201"}, tiny);

  {
    SCOPED_TRACE("first");
    ExpectSame(first, otherAlone);
  }
  {
    SCOPED_TRACE("second");
    ExpectSame(second, damagedAlone);
  }
  {
    SCOPED_TRACE("third");
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.out, kDone);
    EXPECT_EQ(third.err, kTinyGuide.Console("HELP.NG", "HELP"));
    EXPECT_EQ(third.files, Merge(tiny, kTinyGuide.Outputs("HELP.NG", "HELP")));
  }
  {
    SCOPED_TRACE("fourth");
    EXPECT_EQ(fourth.status, 0);
    EXPECT_EQ(fourth.out, kDone);
    EXPECT_EQ(fourth.err, "");
    // Compared with the files of the reference run that wasn't quiet, since /Q changes no byte of
    // the output.
    EXPECT_EQ(fourth.files, otherAlone.files);
  }
  {
    SCOPED_TRACE("fifth");
    ExpectSame(fifth, otherAlone);
  }
  {
    SCOPED_TRACE("sixth");
    EXPECT_EQ(sixth.status, 0);
    EXPECT_EQ(sixth.out, kDone);
    EXPECT_EQ(sixth.err, "File : HELP112.ASC\r\nsl\r\n");
    EXPECT_EQ(sixth.files, Merge(tiny, {{"HELP112.ASC", kTinySource}}));
  }
  {
    SCOPED_TRACE("seventh");
    ExpectSame(seventh, noItemsAlone);
  }
  {
    SCOPED_TRACE("eighth");
    EXPECT_EQ(eighth.status, 0);
    EXPECT_EQ(eighth.out, kDone);
    EXPECT_EQ(eighth.err, "File : HELP112.ASC\r\n\r\n");
    // The file has to exist and be empty. Text in it would be that of a structure read by an
    // earlier run, written out again because this one read nothing over it.
    EXPECT_EQ(eighth.files, Merge(tiny, {{"HELP112.ASC", ""}}));
  }
}

}  // namespace
}  // namespace kivra::drivertest
