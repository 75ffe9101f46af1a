// Failures around a run, through the binary: a full disk while each output file is written,
// databases that can't be read, output names that are the database itself, and standard
// output that can't take the final message. Each ends with its line and status, and what
// was written before the failure reached its file.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "test_kit.h"

namespace kivra::hardening {
namespace {

using namespace testkit;

using Prepare = std::function<void(const std::string& dir)>;

Prepare Symlink(const std::string& target, const std::string& name) {
  return [target, name](const std::string& d) { ASSERT_EQ(::symlink(target.c_str(), (d + "/" + name).c_str()), 0) << name; };
}

std::string TooLarge(const std::string& name) { return "Runtime error 101 at write " + name + " (File too large).\r\n"; }
std::string ReplacesDatabase(const std::string& name) {
  return "Runtime error 005 at create " + name + " (Output file would replace the database).\r\n";
}

// ---------------------------------------------------------------- a full disk

// A file-size limit below the size of each output file in turn: the run stops with 101
// naming that file, which is not made (no cut file is left), and every file written before
// it is complete; the report, when open, keeps what it was given. (The link control and make files are never the first to outgrow a limit with
// this guide, since the report is larger and comes first; the test below gives them guides
// of their own.)
TEST(FullDisk, WhileWritingEachFile) {
  const std::string guide = kHardeningGuide.Bytes();
  struct Case {
    std::string full;  // the file that outgrows the limit
    std::vector<std::string> args;
    std::uint64_t limit;
    Files files;       // what is there when the run stops
  };
  const std::string report = kHardeningGuide.Report("HELP.NG", "HELP");
  ASSERT_GT(report.size(), 100u);
  const std::vector<Case> cases = {
      // The report is created first but holds nothing yet when the source file fails.
      {.full = "HELP001.ASC", .args = {}, .limit = 10, .files = {{"HELP.RPT", ""}}},
      {.full = "HELP.RPT", .args = {}, .limit = 100, .files = {{"HELP001.ASC", kTinySource}}},
      {.full = "HELP.RPT", .args = {"/R"}, .limit = 100, .files = {}},
      {.full = "HELP112.ASC", .args = {"/P1B5"}, .limit = 10, .files = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full + " " + testing::PrintToString(c.args));
    RunSetup o;
    o.files["HELP.NG"] = guide;
    o.fileSizeLimit = c.limit;
    std::vector<std::string> args = {"HELP.NG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("/Q");
    const RunResult r = RunKivra(args, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.out, TooLarge(c.full));
    EXPECT_EQ(Written(r, o.files), c.files);
    EXPECT_TRUE(r.files.at("HELP.NG") == guide);
  }
}

// A file-size limit makes the wanted file the first one too large for the disk: the run
// stops with 101 naming it, it is not made, and everything written earlier (the report's
// warning line included) reached its file.
TEST(FullDisk, FileSizeLimitHitsTheWantedFile) {
  // Source file 2 is the largest file: 20 lines of 60 characters. A long with a parent that
  // is no structure puts a warning line into the report first.
  NgBuilder sources;
  sources.Title("T");
  sources.Menu("M", "m").Item("i", Lbl("S1"));
  sources.Short("S1").Entry("a", Lbl("L1"));
  sources.Long("L1").Parent(Lbl("S1")).Line("one");
  sources.Short("S2").Entry("b", Lbl("L2"));
  fixture::Struc& big = sources.Long("L2").Parent(Lbl("S2"));
  std::string bigText = "!Short:b\r\n";
  for (int i = 0; i < 20; ++i) {
    big.Line(std::string(60, static_cast<char>('A' + i)));
    bigText += std::string(60, static_cast<char>('A' + i)) + "\r\n";
  }
  sources.Long("Lost").Parent(Off(12345)).Line("lost");
  const std::string lost = ParentNotFound(sources.OffsetOf("Lost"));

  // Twelve short structures: the report, with a table row and a title line for each, is the
  // largest file.
  NgBuilder reports;
  reports.Title("T");
  reports.Menu("M", "m").Item("i", Lbl("S1"));
  for (int i = 1; i <= 12; ++i) reports.Short("S" + std::to_string(i)).Entry("e", NoTarget);
  std::string report =
      SummaryBlock("HELP.NG", "T", reports.Size(), {.menus = 1, .shorts = 12, .longs = 0, .files = 12});
  std::vector<TableRow> rows;
  for (unsigned i = 1; i <= 12; ++i) {
    rows.push_back({.id = 0, .offset = reports.OffsetOf("S" + std::to_string(i)), .number = i});
  }
  report += FileTable(rows);
  report += "HELP001.ASC: m: i\r\n";
  for (unsigned i = 2; i <= 12; ++i) report += "HELP" + N3(i) + ".ASC: \r\n";
  Files reportSources;
  for (unsigned i = 1; i <= 12; ++i) reportSources["HELP" + N3(i) + ".ASC"] = "!Short:e\r\n";

  // Thirty menu items: the link control file is the largest file.
  NgBuilder links;
  links.Title("T");
  fixture::Struc& menu = links.Menu("M", "m");
  std::string lcf = "\r\n!Name:      T\r\n\r\n!Credits:\r\n\r\n!Menu:      m\r\n";
  for (int i = 0; i < 30; ++i) {
    const std::string text = "i" + std::to_string(i);
    menu.Item(text, Lbl("S"));
    lcf += Spaces(12) + text + Spaces(41 - text.size()) + "HELP001.NGO\r\n";
  }
  lcf += "\r\n";
  links.Short("S").Entry("e", NoTarget);
  const std::string linksReport =
      SummaryBlock("HELP.NG", "T", links.Size(), {.menus = 1, .shorts = 1, .longs = 0, .files = 1}) +
      FileTable({{.id = 0, .offset = links.OffsetOf("S"), .number = 1}}) + "HELP001.ASC: m: i29\r\n";

  struct Case {
    const char* what;
    std::string db;
    std::uint64_t limit;
    std::string failing;
    Files files;
  };
  const std::vector<Case> cases = {
      {.what = "a source file", .db = sources.Build(), .limit = 600, .failing = "HELP002.ASC",
       .files = {{"HELP.RPT", lost}, {"HELP001.ASC", "!Short:a\r\none\r\n"}}},
      {.what = "the report", .db = reports.Build(), .limit = 400, .failing = "HELP.RPT", .files = reportSources},
      {.what = "the link control file", .db = links.Build(), .limit = 1000, .failing = "HELP.LCF",
       .files = {{"HELP.RPT", linksReport}, {"HELP001.ASC", "!Short:e\r\n"}}},
  };
  ASSERT_GT(bigText.size(), 600u);
  ASSERT_GT(report.size(), 400u);
  ASSERT_GT(lcf.size(), 1000u);
  ASSERT_LT(linksReport.size(), 1000u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = c.db;
    o.fileSizeLimit = c.limit;
    const RunResult r = RunKivra({"HELP.NG", "/Q"}, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.out, TooLarge(c.failing));
    EXPECT_EQ(Written(r, o.files), c.files);
  }
}

// Under a shell's file-size limit (SIGXFSZ at its default action, which would end the process
// with no word) every kind of run ends with its runtime error line and status 101: the
// first write past the limit fails like one on a full disk.
TEST(FullDisk, FileSizeLimitGivesTheLineNotASignal) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::string indexed = "Indexing\r\n\r\n" + kHardeningGuide.Summary("HELP.NG");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::uint64_t limit;
    std::string out;
    std::string err;
    Files files;  // what the run writes
    bool outToFile = false;
  };
  const std::vector<Case> cases = {
      {.what = "a full run", .args = {"HELP.NG"}, .limit = 10, .out = TooLarge("HELP001.ASC"),
       .err = indexed + "File : HELP001.ASC\r\nsl\r\n", .files = {{"HELP.RPT", ""}}},
      {.what = "an export", .args = {"--html", "site", "HELP.NG"}, .limit = 100, .out = TooLarge("site/.kivra-files"),
       .err = indexed, .files = {}},
      {.what = "a quiet export", .args = {"--html", "--quiet", "site", "HELP.NG"}, .limit = 100,
       .out = TooLarge("site/.kivra-files"), .err = "", .files = {}},
      {.what = "UTF-8 sources", .args = {"--sources", "--quiet", "src", "HELP.NG"}, .limit = 10,
       .out = TooLarge("src/.kivra-sources"), .err = "", .files = {}},
      // Standard output in a file under the limit: the line itself can't be written.
      {.what = "the help text into a file", .args = {"-h"}, .limit = 100, .out = "", .err = "",
       .files = {{"out.txt", kLongHelp.substr(0, 100)}}, .outToFile = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = guide;
    o.fileSizeLimit = c.limit;
    if (c.outToFile) o.stdoutPath = "out.txt";
    const RunResult r = RunKivra(c.args, o);
    EXPECT_EQ(r.signal, 0) << "the run was ended by a signal";
    EXPECT_TRUE(r.Exited());
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // The site's first file is the list of the files it writes, made whole under another
    // name and then put in place: the one it can't write leaves nothing.
    EXPECT_EQ(Written(r, o.files), c.files);
  }
}

// ---------------------------------------------------------------- databases that can't be read

// Ways for a database to be unreadable that hold for root too: none is a regular file that
// can be opened. Nothing is created; standard error names the database and the reason.
TEST(UnreadableDatabase, ErrorOnInput) {
  const std::string longName(PATH_MAX + 10, 'a');
  const std::string longComponent = std::string(NAME_MAX + 1, 'b') + ".NG";
  struct Case {
    const char* what;
    std::string arg;
    Prepare prepare;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a socket", "SOCK.NG",
       [](const std::string& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(s, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string path = d + "/SOCK.NG";
         ASSERT_LT(path.size(), sizeof addr.sun_path);
         std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
         ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
         ::close(s);
       },
       "Not a regular file"},
      {"a symbolic link loop", "LOOP.NG",
       [](const std::string& d) {
         ASSERT_EQ(::symlink("LOOP2.NG", (d + "/LOOP.NG").c_str()), 0);
         ASSERT_EQ(::symlink("LOOP.NG", (d + "/LOOP2.NG").c_str()), 0);
       },
       "Too many levels of symbolic links"},
      {"a link to a directory", "DIR.NG",
       [](const std::string& d) {
         ASSERT_EQ(::mkdir((d + "/real").c_str(), 0755), 0);
         ASSERT_EQ(::symlink("real", (d + "/DIR.NG").c_str()), 0);
       },
       "Is a directory"},
      {"a link to a FIFO", "PIPE.NG",
       [](const std::string& d) {
         ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
         ASSERT_EQ(::symlink("fifo", (d + "/PIPE.NG").c_str()), 0);
       },
       "Not a regular file"},
      {"a directory named with a trailing slash", "DB/",
       [](const std::string& d) { ASSERT_EQ(::mkdir((d + "/DB").c_str(), 0755), 0); }, "Is a directory"},
      {"a character device that never ends", "/dev/zero", nullptr, "Not a regular file"},
      {"a path longer than the system takes", longName, nullptr, "File name too long"},
      {"a name longer than a directory entry", longComponent, nullptr, "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = kHardeningGuide.Bytes();
    o.prepare = c.prepare;
    o.timeout = std::chrono::seconds(10);
    const RunResult r = RunKivra({c.arg}, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out, kInputError);
    EXPECT_EQ(r.err, OpenFailure(c.arg, c.reason));
    EXPECT_EQ(Written(r, o.files), Files{});
  }
}

// ---------------------------------------------------------------- an output name that is the database

// The output file that would be the database (the same file, by any name) is never created:
// the run stops with 5 there, and the database keeps every byte.
TEST(OutputIsTheDatabase, NeverReplaced) {
  const std::string guide = kHardeningGuide.Bytes();
  struct Case {
    const char* what;
    std::string db;          // the database's name in the run directory
    std::vector<std::string> args;
    Prepare prepare = nullptr;
    std::string refused;
    Files files;             // what the run writes
  };
  const auto hardlink = [](const std::string& name) -> Prepare {
    return [name](const std::string& d) { ASSERT_EQ(::link((d + "/HELP.NG").c_str(), (d + "/" + name).c_str()), 0); };
  };
  const std::vector<Case> cases = {
      {.what = "the database named as the report", .db = "HELP.RPT", .args = {"HELP.RPT"}, .refused = "HELP.RPT",
       .files = {}},
      {.what = "the same under report only", .db = "HELP.RPT", .args = {"HELP.RPT", "/R"}, .refused = "HELP.RPT",
       .files = {}},
      {.what = "the database named as a source file", .db = "HELP001.ASC", .args = {"HELP001.ASC"},
       .refused = "HELP001.ASC", .files = {{"HELP.RPT", ""}}},
      {.what = "the database named as the link control file", .db = "HELP.LCF", .args = {"HELP.LCF"},
       .refused = "HELP.LCF",
       .files = {{"HELP.RPT", kHardeningGuide.Report("HELP.LCF", "HELP")}, {"HELP001.ASC", kTinySource}}},
      {.what = "the database named as the make file", .db = "HELP.MAK", .args = {"HELP.MAK"}, .refused = "HELP.MAK",
       .files = {{"HELP.RPT", kHardeningGuide.Report("HELP.MAK", "HELP")}, {"HELP001.ASC", kTinySource},
                 {"HELP.LCF", kHardeningGuide.LinkFile("HELP")}}},
      {.what = "the database named as the partial source file", .db = "HELP112.ASC", .args = {"HELP112.ASC", "/P1DB"},
       .refused = "HELP112.ASC", .files = {}},
      {.what = "a symbolic link from the report to the database", .db = "HELP.NG", .args = {"HELP.NG"},
       .prepare = Symlink("HELP.NG", "HELP.RPT"), .refused = "HELP.RPT", .files = {}},
      {.what = "a symbolic link from a source file to the database", .db = "HELP.NG", .args = {"HELP.NG"},
       .prepare = Symlink("HELP.NG", "HELP001.ASC"), .refused = "HELP001.ASC", .files = {{"HELP.RPT", ""}}},
      {.what = "a hard link from the report to the database", .db = "HELP.NG", .args = {"HELP.NG"},
       .prepare = hardlink("HELP.RPT"), .refused = "HELP.RPT", .files = {{"HELP.RPT", guide}}},
      {.what = "a hard link from the make file to the database", .db = "HELP.NG", .args = {"HELP.NG"},
       .prepare = hardlink("HELP.MAK"), .refused = "HELP.MAK",
       .files = {{"HELP.RPT", kHardeningGuide.Report("HELP.NG", "HELP")}, {"HELP001.ASC", kTinySource},
                 {"HELP.LCF", kHardeningGuide.LinkFile("HELP")}, {"HELP.MAK", guide}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files[c.db] = guide;
    o.prepare = c.prepare;
    std::vector<std::string> args = c.args;
    args.push_back("/Q");
    const RunResult r = RunKivra(args, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.out, ReplacesDatabase(c.refused));
    EXPECT_TRUE(r.files.at(c.db) == guide) << "the database changed";
    EXPECT_EQ(Written(r, o.files), c.files);
  }
}

// ---------------------------------------------------------------- standard output

// Standard output on a full device: the final message can't be written, and neither can the
// "Runtime error" line about it; the status says 101. Everything before it is complete.
TEST(StandardOutput, FullDevice) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::string console = kHardeningGuide.Console("HELP.NG", "HELP");
  struct Case {
    const char* what;
    std::string db;
    std::vector<std::string> args;
    std::string err;
    Files files;
  };
  const std::vector<Case> cases = {
      {.what = "a full run", .db = guide, .args = {"HELP.NG"}, .err = console,
       .files = {{"HELP.RPT", kHardeningGuide.Report("HELP.NG", "HELP")}, {"HELP001.ASC", kTinySource},
                 {"HELP.LCF", kHardeningGuide.LinkFile("HELP")}, {"HELP.MAK", TinyMakeFile("HELP")}}},
      {.what = "a run that stops on a database cut short", .db = kHardeningGuide.Builder().Truncated(kTinySize - 3),
       .args = {"HELP.NG", "/Q"}, .err = "",
       .files = {{"HELP.RPT", TinyFileTable()}, {"HELP001.ASC", "!Short:Hello\r\n"}}},
      {.what = "a partial run", .db = guide, .args = {"HELP.NG", "/P1DB", "/Q"}, .err = "",
       .files = {{"HELP112.ASC", "Hello world\r\n"}}},
      {.what = "a database that can't be opened", .db = guide, .args = {"MISSING.NG"}, .err = NotFound("MISSING.NG"),
       .files = {}},
      {.what = "the help text", .db = guide, .args = {"HELP.NG", "/?"}, .err = "", .files = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = c.db;
    o.stdoutPath = "/dev/full";
    const RunResult r = RunKivra(c.args, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Written(r, o.files), c.files);
  }
}

// A closed standard output takes no write either: EBADF, status 6, the files complete.
TEST(StandardOutput, Closed) {
  const std::string guide = kHardeningGuide.Bytes();
  RunSetup o;
  o.files["HELP.NG"] = guide;
  o.binary = "/bin/sh";
  o.argv0 = "sh";
  const std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >&-", fixture::KivraBinary(), "HELP.NG", "/Q"};
  const RunResult r = RunKivra(args, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 6);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Written(r, o.files), (Files{{"HELP.RPT", kHardeningGuide.Report("HELP.NG", "HELP")},
                                        {"HELP001.ASC", kTinySource},
                                        {"HELP.LCF", kHardeningGuide.LinkFile("HELP")},
                                        {"HELP.MAK", TinyMakeFile("HELP")}}));
}

// Under /Q a closed standard error is never written: a damaged database still ends with its
// message on standard output.
TEST(StandardError, ClosedUnderQuietWithADamagedDatabase) {
  RunSetup o;
  o.files["HELP.NG"] = kHardeningGuide.Builder().Truncated(kTinySize - 3);
  o.closeStderr = true;
  const RunResult r = RunKivra({"HELP.NG", "/Q"}, o);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 8);
  EXPECT_EQ(r.out, kUnexpectedEof);
  EXPECT_EQ(Written(r, o.files), (Files{{"HELP.RPT", TinyFileTable()}, {"HELP001.ASC", "!Short:Hello\r\n"}}));
}

}  // namespace
}  // namespace kivra::hardening
