// The export's command line, its directory, what stands under the names of its pages, a
// database on which the source files stop, and the interrupt, through the binary.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "link_checker.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// The files an export of a guide of pages 1 to pages writes into dir, and HELP.NG, by the names
// the runner gives them. Its search's index is one file each of words, of names and of records
// (a small guide's places fit in one).
std::set<std::string> SiteNames(const std::string& dir, int pages) {
  std::set<std::string> names = {"HELP.NG",
                                 dir + "/.kivra-files",
                                 dir + "/kivra.css",
                                 dir + "/search.js",
                                 dir + "/index.html",
                                 dir + "/entries.html",
                                 dir + "/search.html",
                                 dir + "/search-map.js",
                                 dir + "/search-n0.js",
                                 dir + "/search-r0.js",
                                 dir + "/search-w0.js"};
  for (int page = 1; page <= pages; ++page) names.insert(dir + "/HELP00" + std::to_string(page) + ".html");
  return names;
}

// The same for the tiny guide: one page, a menu item and an entry.
std::set<std::string> TinySiteNames(const std::string& dir) { return SiteNames(dir, 1); }

std::set<std::string> FileNames(const RunResult& r) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : r.files) names.insert(name);
  return names;
}

// Read the Unix way: options among the operands, "--" ends them. Help wins over what follows
// it; an option at fault is named on standard error, and anything malformed is the usage line
// and status 2; nothing is made either way.
TEST(ExportCommandLine, UsageHelpAndOperands) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err = "";
  };
  const std::vector<Case> cases = {
      {.args = {"--html", "--help"}, .status = 0, .out = kExportUsage},
      {.args = {"--html", "--quiet", "--help"}, .status = 0, .out = kExportUsage},
      {.args = {"--html", "--help", "site", "HELP.NG"}, .status = 0, .out = kExportUsage},
      {.args = {"--html", "--help", "--bogus"}, .status = 0, .out = kExportUsage},
      {.args = {"--html", "--bogus", "--help"}, .status = 2, .out = kExportUsage, .err = UnknownOption("--bogus")},
      {.args = {"--html"}, .status = 2, .out = kExportUsage},
      {.args = {"--html", "site"}, .status = 2, .out = kExportUsage},
      {.args = {"--html", "--quiet"}, .status = 2, .out = kExportUsage},
      {.args = {"--html", "--bogus", "site", "HELP.NG"}, .status = 2, .out = kExportUsage,
       .err = UnknownOption("--bogus")},
      {.args = {"--html", "-x", "site", "HELP.NG"}, .status = 2, .out = kExportUsage, .err = UnknownOption("-x")},
      {.args = {"--html", "", "HELP.NG"}, .status = 2, .out = kExportUsage},
      {.args = {"--html", "site", ""}, .status = 2, .out = kExportUsage},
      // "?" and the switches of a full run mean nothing here.
      {.args = {"--html", "site", "HELP?.NG"}, .status = 4, .out = kInputError, .err = NotFound("HELP?.NG")},
      // An option after the operands is an option all the same: one operand is too few.
      {.args = {"--html", "site", "--quiet"}, .status = 2, .out = kExportUsage},
      // After "--" it is an operand: the database "--quiet".
      {.args = {"--html", "site", "--", "--quiet"}, .status = 4, .out = kInputError, .err = NotFound("--quiet")},
  };
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectRun(RunKivra(c.args, WithFiles(placed)), c.status, c.out, c.err, placed);
  }
}

// "--" ends the options, so a directory may be called like one; --quiet silences progress.
TEST(ExportCommandLine, OptionsEndAtTheDoubleDash) {
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  const RunResult r = RunKivra({"--html", "--quiet", "--", "--quiet", "HELP.NG"}, WithFiles(placed));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FileNames(r), TinySiteNames("--quiet"));
}

// The directory is made with its parents when missing; one that is there is used; one that
// can't be made, or is no directory, is a runtime error of "create". A database that can't be
// opened stops the run first, before any directory is made.
TEST(ExportDirectory, MadeUsedOrRefused) {
  struct Case {
    const char* what;
    std::string dir;
    std::function<void(const std::string& run)> prepare;
    int status;
    std::string out;
    std::set<std::string> names;
  };
  const std::vector<Case> cases = {
      {.what = "missing, with its parents",
       .dir = "a/b/site",
       .prepare = nullptr,
       .status = 0,
       .out = kDone,
       .names = TinySiteNames("a/b/site")},
      {.what = "there already, holding a file",
       .dir = "site",
       .prepare =
           [](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/site").c_str(), 0755), 0);
             WriteFileBytes(d + "/site/notes.txt", "mine");
           },
       .status = 0,
       .out = kDone,
       .names = [] {
         auto n = TinySiteNames("site");
         n.insert("site/notes.txt");
         return n;
       }()},
      {.what = "a trailing slash",
       .dir = "site/",
       .prepare = nullptr,
       .status = 0,
       .out = kDone,
       .names = TinySiteNames("site")},
      {.what = "a symbolic link to a directory",
       .dir = "site",
       .prepare =
           [](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/real").c_str(), 0755), 0);
             ASSERT_EQ(::symlink("real", (d + "/site").c_str()), 0);
           },
       .status = 0,
       .out = kDone,
       .names = TinySiteNames("real")},
      {.what = "a regular file",
       .dir = "site",
       .prepare = [](const std::string& d) { WriteFileBytes(d + "/site", "x"); },
       .status = 3,
       .out = "Runtime error 003 at create site (Not a directory).\r\n",
       .names = {"HELP.NG", "site"}},
      {.what = "a parent that is a regular file",
       .dir = "file/site",
       .prepare = [](const std::string& d) { WriteFileBytes(d + "/file", "x"); },
       .status = 3,
       .out = "Runtime error 003 at create file/site (Not a directory).\r\n",
       .names = {"HELP.NG", "file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles({{"HELP.NG", kTinyGuide.Bytes()}});
    o.prepare = c.prepare;
    const RunResult r = RunKivra({"--html", "--quiet", c.dir, "HELP.NG"}, o);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(FileNames(r), c.names);
  }
  const RunResult missing = RunKivra({"--html", "site", "MISSING.NG"});
  EXPECT_EQ(missing.exitCode, 4);
  EXPECT_EQ(missing.out, kInputError);
  EXPECT_EQ(missing.err, NotFound("MISSING.NG"));
  EXPECT_TRUE(missing.files.empty());
  struct stat st {};
  EXPECT_NE(::stat((missing.dir + "/site").c_str(), &st), 0);
}

// Inside the directory, a page's name is never followed either: what stands there is
// replaced, and a file elsewhere keeps its bytes; a directory under a page's name, and the
// database under it, are refused.
TEST(ExportDirectory, NamesOfPagesNeverFollowed) {
  const std::string guide = kTinyGuide.Bytes();
  ScratchDir outside;
  outside.Put("victim.txt", "someone else's");
  struct Case {
    const char* what;
    std::function<void(const std::string& run)> prepare;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {.what = "a link to a file elsewhere under a page",
       .prepare =
           [&](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/site").c_str(), 0755), 0);
             ASSERT_EQ(::symlink(outside.PathOf("victim.txt").c_str(), (d + "/site/HELP001.html").c_str()), 0);
           },
       .status = 0,
       .out = kDone},
      {.what = "a second name of a file elsewhere under the index",
       .prepare =
           [&](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/site").c_str(), 0755), 0);
             ASSERT_EQ(::link(outside.PathOf("victim.txt").c_str(), (d + "/site/index.html").c_str()), 0);
           },
       .status = 0,
       .out = kDone},
      {.what = "a dangling link under the style sheet",
       .prepare =
           [&](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/site").c_str(), 0755), 0);
             ASSERT_EQ(::symlink(outside.PathOf("new.txt").c_str(), (d + "/site/kivra.css").c_str()), 0);
           },
       .status = 0,
       .out = kDone},
      {.what = "a FIFO under the entries page",
       .prepare =
           [&](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/site").c_str(), 0755), 0);
             ASSERT_EQ(::mkfifo((d + "/site/entries.html").c_str(), 0644), 0);
           },
       .status = 0,
       .out = kDone},
      {.what = "a directory under a page",
       .prepare =
           [&](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/site").c_str(), 0755), 0);
             ASSERT_EQ(::mkdir((d + "/site/HELP001.html").c_str(), 0755), 0);
           },
       .status = 5,
       .out = "Runtime error 005 at create site/HELP001.html (Is a directory).\r\n"},
      {.what = "a link to the database under a page",
       .prepare =
           [&](const std::string& d) {
             ASSERT_EQ(::mkdir((d + "/site").c_str(), 0755), 0);
             ASSERT_EQ(::symlink("../HELP.NG", (d + "/site/HELP001.html").c_str()), 0);
           },
       .status = 5,
       .out = "Runtime error 005 at create site/HELP001.html (Output file would replace the database).\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles({{"HELP.NG", guide}});
    o.prepare = c.prepare;
    const RunResult r = RunKivra({"--html", "--quiet", "site", "HELP.NG"}, o);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.files.at("HELP.NG"), guide);
    EXPECT_EQ(ReadFileBytes(outside.PathOf("victim.txt")), "someone else's");
    struct stat st {};
    EXPECT_EQ(::stat(outside.PathOf("victim.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_NE(::stat(outside.PathOf("new.txt").c_str(), &st), 0) << "a file was made elsewhere";
    if (c.status == 0) {
      EXPECT_EQ(FileNames(r), TinySiteNames("site"));
    }
  }
}

// Two source files, the second's text cut by the end of the file: the source pass of a full
// run stops there. The export writes the first page and the index pages, whose first line
// says why the second page is missing, and ends as the full run does. A stop before the
// pages (a bad menu) leaves no page at all.
TEST(ExportStops, PagesBeforeTheStopAndTheIndexPages) {
  const auto twoFiles = [] {
    NgBuilder b;
    b.Title("Two");
    b.Menu("M", "Topics").Item("First", Lbl("S1")).Item("Second", Lbl("S2"));
    b.Short("S1").Entry("a", Lbl("L1"));
    b.Long("L1").Parent(Lbl("S1")).Line("one");
    b.Short("S2").Entry("b", Lbl("L2"));
    b.Long("L2").Parent(Lbl("S2")).Line("a line of text cut short");
    return b;
  };
  const NgBuilder two = twoFiles();
  NgBuilder badMenu = kTinyGuide.Builder();
  badMenu.MenuCount(2);
  NgBuilder negative = twoFiles();
  negative.Part("S2").Retarget(0, Off(-2));
  struct Case {
    const char* what;
    std::string db;
    int status;
    std::string out;
    std::string why;  // the line the index pages begin with; empty: no index pages
  };
  const std::vector<Case> cases = {
      {.what = "the end of the file in the second file's text",
       .db = two.Truncated(two.Size() - 10),
       .status = 8,
       .out = kUnexpectedEof,
       .why = "<p class=\"incomplete\">This export is incomplete: source file 2 and those after it could not be "
              "read (\"Unexpected Eof.\"), so their pages are missing.</p>\n"},
      {.what = "the second file's entry leading before the start of the file",
       .db = negative.Build(),
       .status = 162,
       .out = "Runtime error 162 at seek HELP.NG (Invalid argument).\r\n",
       .why = "<p class=\"incomplete\">This export is incomplete: source file 2 and those after it could not be "
              "read (\"Runtime error 162\"), so their pages are missing.</p>\n"},
      {.what = "a bad menu, before the index pass", .db = badMenu.Build(), .status = 9, .out = kBadMenu, .why = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Files placed = {{"HELP.NG", c.db}};
    const RunResult full = RunKivra({"HELP.NG", "/Q"}, WithFiles(placed));
    const RunResult r = RunKivra({"--html", "--quiet", "site", "HELP.NG"}, WithFiles(placed));
    EXPECT_EQ(full.exitCode, c.status);
    EXPECT_EQ(full.out, c.out);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    if (c.why.empty()) {
      EXPECT_EQ(FileNames(r), std::set<std::string>{"HELP.NG"});
      continue;
    }
    EXPECT_EQ(FileNames(r), SiteNames("site", 1));
    for (const char* page : {"site/index.html", "site/entries.html", "site/search.html"}) {
      const std::string& html = r.files.at(page);
      EXPECT_EQ(LineAfterSkipLink(html) + "\n", c.why) << page;
      EXPECT_EQ(html.find("HELP002.html"), std::string::npos) << page << " links to the missing page";
    }
    EXPECT_EQ(r.files.at("site/HELP001.html").find("HELP002.html"), std::string::npos);
    ScratchDir site;
    for (const auto& [name, bytes] : r.files) {
      if (name.rfind("site/", 0) == 0) site.Put(name.substr(5), bytes);
    }
    EXPECT_EQ(fixture::CheckSite(site.Path()), std::vector<std::string>{});
  }
}

// SIGINT, SIGTERM and SIGHUP end an export as a stop in its pages does, under --quiet too:
// the page being written and those after it are stubs, the index pages are written with a
// note that names the signal, every link resolves, and no temporary file is left. The run
// then ends with status 255 for SIGINT, and by the signal itself for the others (128 + its
// number in the shell). The shell waits for the style sheet, written right before the first
// page, then sends the signal.
TEST(ExportInterrupt, EndsWithTheIndexPagesAndStubs) {
  constexpr int kFiles = 3000;
  NgBuilder b = kTinyGuide.Builder();
  for (int i = 0; i < kFiles; ++i) b.Short("").Entry("e", NoTarget);
  const Files placed = {{"HELP.NG", b.Build()}};
  const std::string script =
      "\"$0\" --html $1 site HELP.NG 2>/dev/null & pid=$!; "
      "until [ -e site/kivra.css ]; do :; done; kill -$2 $pid; wait $pid";
  struct Case {
    const char* signal;
    int status;
    const char* note;
  };
  const std::vector<Case> cases = {{.signal = "INT", .status = 255, .note = "Interrupted."},
                                   {.signal = "TERM", .status = 128 + SIGTERM, .note = "Ended by SIGTERM."},
                                   {.signal = "HUP", .status = 128 + SIGHUP, .note = "Ended by SIGHUP."}};
  for (const Case& c : cases) {
    for (const std::string quiet : {"--quiet", ""}) {
      SCOPED_TRACE(std::string(c.signal) + " " + quiet);
      RunSetup o = WithFiles(placed);
      o.binary = "/bin/sh";
      o.timeout = std::chrono::seconds(60);
      const RunResult r = RunKivra({"-c", script, KivraBinary(), quiet, c.signal}, o);
      EXPECT_TRUE(r.Exited());
      EXPECT_EQ(r.exitCode, c.status);
      EXPECT_EQ(r.out, "");
      const Files site = SiteOf(r, "site");
      ASSERT_EQ(site.count("index.html"), 1u);
      EXPECT_EQ(site.count("entries.html"), 1u);
      const std::string& index = site.at("index.html");
      const std::string lead = "This export is incomplete: the pages from source file ";
      const std::size_t at = index.find(lead);
      ASSERT_NE(at, std::string::npos);
      const int first = std::stoi(index.substr(at + lead.size()));
      EXPECT_NE(index.find("could not be written (\"" + std::string(c.note) + "\")"), std::string::npos);
      EXPECT_GE(first, 1);
      EXPECT_LT(first, kFiles);
      // The pages before the stop are whole ones, those from it on stubs.
      for (int page = 1; page <= kFiles; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, page < 1000 ? "HELP%03d.html" : "HELP%d.html", page);
        ASSERT_EQ(site.count(name), 1u) << name;
        const std::string& bytes = site.at(name);
        EXPECT_EQ(bytes.substr(bytes.size() - 8), "</html>\n") << name << " is cut";
        EXPECT_EQ(bytes.find("This page could not be written") != std::string::npos, page >= first) << name;
      }
      EXPECT_EQ(SiteProblems(site), Problems{});
      EXPECT_EQ(Temporaries(r.files), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace kivra
