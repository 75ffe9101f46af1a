// An exported site never breaks: whatever stops the pages (the database changed after the
// plan, a write failure), the index pages are written, with the note that the export is
// incomplete; a page that a failure cut short is gone, and each page from there on holds its
// frame, its entries and the ids of its sections, so that every link of the site, and every
// result of its search, still leads to a page that is whole. An export into the directory of an
// earlier one leaves exactly the new site: the earlier export's files that the new site lacks
// are removed, and no file that KIVRA did not write, nor anything behind a name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/options.h"
#include "driver/run_end.h"
#include "driver/startup.h"
#include "index/index_pass.h"
#include "index/outline.h"
#include "index/summary.h"
#include "io/console.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "link_checker.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "test_kit.h"
#include "writers/site/file_pages.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"
#include "writers/site/site_dir.h"
#include "writers/sources/report.h"

namespace kivra {
namespace {

using namespace testkit;

// Four source files, each a short structure with two entries that lead to long texts of
// their own; file 3's texts are long enough that a page of them passes 20,480 bytes.
NgBuilder FourFiles() {
  NgBuilder b;
  b.Title("Four");
  b.Menu("M", "Topics").Item("One", Lbl("S1")).Item("Two", Lbl("S2")).Item("Three", Lbl("S3")).Item("Four", Lbl("S4"));
  for (int f = 1; f <= 4; ++f) {
    const std::string n = std::to_string(f);
    b.Short("S" + n).Entry("alpha " + n, Lbl("A" + n)).Entry("beta " + n, Lbl("B" + n));
    for (const std::string& t : {"A" + n, "B" + n}) {
      Struc& l = b.Long(t).Parent(Lbl("S" + n)).Line("Text " + t).SeeAlso("Next", Lbl(f < 4 ? "A" + std::to_string(f + 1) : "A1"));
      const int lines = f == 3 ? 200 : 3;
      for (int k = 0; k < lines; ++k) l.Line("line " + std::to_string(k) + " of " + t + std::string(60, '.'));
    }
  }
  return b;
}

Files SiteFiles(const std::string& dir) {
  Files files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path().string());
  }
  return files;
}

struct Outcome {
  int status = -1;
  std::string out;
  Files site;
};

// An export of HELP.NG into "site" in this process, its steps in the order of the run, with
// change() called between the plan and the pages; the run is finished as the entry finishes it.
Outcome ExportChanging(const std::string& db, const std::function<void()>& change) {
  ScratchDir scratch;
  WriteFileBytes("HELP.NG", db);
  Outcome o;
  CaptureFd out(STDOUT_FILENO);
  ResetRun();
  RunGuide run;
  Guide& guide = run.Opened;
  try {
    ParseCommandLine({"--html", "--quiet", "site", "HELP.NG"});
    if (!DatabaseOpen(guide.File, DatabasePath)) throw std::runtime_error("the database does not open");
    OutProtect(DatabaseIdentity(guide.File));
    DeriveBaseName();
    OpenConsoleOut(true);
    run.Export = std::make_unique<Site>(SiteSettings{.BaseName = BaseName, .DatabaseName = DatabaseName});
    Site& site = *run.Export;
    OpenSiteDir(site.Dir, Options.OutDir);
    OutOpenNull(Report, "NUL", 16384);
    ReadGuideHeader(guide);
    ReadMenus(guide);
    BuildIndex(guide, run.Index);
    WriteSummary(ConsoleOut, guide, run.Index);
    PlanSite(site, OutlineGuide(guide, run.Index));
    change();
    WriteSite(site, guide, run.Index);
    // As the export ends: the stop that the pages met, else the one the plan met.
    if (site.Pages.Stopped) throw site.Pages.Stop;
    if (site.Plan.PlanStopped()) throw site.Plan.PlanStop();
    run.Index.Release();
    o.status = FinishRun(run, CodeDone);
  } catch (const RunStop& stop) {
    o.status = FinishStopped(run, stop);
  }
  DiscardOpenOuts();
  if (run.Export) CloseSiteDir(run.Export->Dir);
  ResetRun();
  o.out = out.Take();
  o.site = SiteFiles("site");
  return o;
}

void Rewrite(const std::string& name, const std::string& bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::close(fd), 0);
}

// What every stopped export must show: the index pages begin with the note, the pages from
// the stop on are stubs with a note of their own (every section id still there), every page
// before it is whole, and every link and every result of the search resolves.
void ExpectWholeSite(const Files& site, int firstStub, const std::string& why) {
  for (const char* index : {"index.html", "entries.html", "search.html"}) {
    ASSERT_EQ(site.count(index), 1u) << index;
    EXPECT_EQ(LineAfterSkipLink(site.at(index)),
              "<p class=\"incomplete\">This export is incomplete: the pages from source file " + std::to_string(firstStub) +
                  " on could not be written (\"" + why + "\"), so their texts are missing.</p>")
        << index;
  }
  for (int f = 1; f <= 4; ++f) {
    const std::string name = "HELP00" + std::to_string(f) + ".html";
    ASSERT_EQ(site.count(name), 1u) << name;
    const std::string& page = site.at(name);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n") << name << " is cut";
    const bool stub = f >= firstStub;
    EXPECT_EQ(LineAfterSkipLink(page) == "<p class=\"incomplete\">This page could not be written (\"" + why +
                                     "\"), so its texts are missing.</p>",
              stub)
        << name;
    EXPECT_EQ(page.find("<pre>") == std::string::npos, stub) << name;
  }
  EXPECT_EQ(SiteProblems(site), Problems{});
}

TEST(SiteNeverBreaks, DatabaseCutBetweenThePlanAndThePages) {
  const NgBuilder b = FourFiles();
  const std::string db = b.Build();
  // Cut inside the first text of file 2: pages 1 is read before, page 2 stops.
  const std::string cut = db.substr(0, static_cast<std::size_t>(b.OffsetOf("A2")) + 40);
  const Outcome o = ExportChanging(db, [&] { Rewrite("HELP.NG", cut); });
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.out, kUnexpectedEof);
  ExpectWholeSite(o.site, 2, "Unexpected Eof.");
  // The stub of page 2 keeps its entries and the ids and headings of its sections.
  const std::string& stub = o.site.at("HELP002.html");
  for (const std::int32_t offset : {b.OffsetOf("A2"), b.OffsetOf("B2")}) {
    char id[16];
    std::snprintf(id, sizeof id, "s%08X", static_cast<unsigned>(offset));
    EXPECT_NE(stub.find("<section id=\"" + std::string(id) + "\">\n<h2>"), std::string::npos) << id;
  }
  EXPECT_NE(stub.find("<li id=\"e0\"><a href=\"#"), std::string::npos);
}

TEST(SiteNeverBreaks, WriteFailureUnderAFileSizeLimit) {
  RunSetup o = WithFiles({{"HELP.NG", FourFiles().Build()}});
  o.fileSizeLimit = 28672;
  const RunResult r = RunKivra({"--html", "--quiet", "site", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at write site/HELP003.html (File too large).\r\n");
  const Files site = SiteOf(r, "site");
  for (const auto& [name, bytes] : site) EXPECT_LE(bytes.size(), 28672u) << name;
  ExpectWholeSite(site, 3, "Runtime error 101");
}

// A guide of n files, as FourFiles but small, under another title.
NgBuilder Files_(int n, const std::string& title) {
  NgBuilder b;
  b.Title(title);
  Struc& menu = b.Menu("M", "Topics");
  for (int f = 1; f <= n; ++f) menu.Item("Item " + std::to_string(f), Lbl("S" + std::to_string(f)));
  for (int f = 1; f <= n; ++f) {
    const std::string k = std::to_string(f);
    b.Short("S" + k).Entry(title + " entry " + k, Lbl("L" + k));
    b.Long("L" + k).Parent(Lbl("S" + k)).Line(title + " text " + k);
  }
  // A text that no file holds, so the first export has a page of them.
  if (n > 2) b.Long("LOOSE").Parent(Off(0x7FFFFF00)).Line("A loose text").SeeAlso("One", Lbl("L1"));
  return b;
}

TEST(SiteNeverBreaks, ExportOfASmallerGuideLeavesExactlyTheNewSite) {
  const std::string big = Files_(6, "Big").Build();
  const std::string small = Files_(2, "Small").Build();
  const std::vector<std::string> args = {"--html", "--quiet", "site", "HELP.NG"};
  // The small guide's site alone, for comparison.
  const Files fresh = SiteOf(RunKivra(args, WithFiles({{"HELP.NG", small}})), "site");
  ASSERT_EQ(fresh.count("HELP002.html"), 1u);

  // The big guide first, then, in the same directory, the user's own files beside its site, one
  // named like a page, and a stale page of the site turned into a link to a file elsewhere.
  ScratchDir outside;
  outside.Put("theirs.txt", "someone else's");
  const ScratchDir run;
  RunSetup o = WithFiles({{"HELP.NG", big}});
  o.dir = run.Path();
  const RunResult first = RunKivra(args, o);
  ASSERT_EQ(first.exitCode, 0);
  const Files bigSite = SiteOf(first, "site");
  for (const char* name : {"HELP006.html", "unfiled.html", "search-map.js"}) ASSERT_EQ(bigSite.count(name), 1u) << name;

  o.files = {{"HELP.NG", small}, {"site/notes.txt", "mine"}, {"site/HELP009.html", "my own page"}};
  o.prepare = [&](const std::string& d) {
    ASSERT_EQ(::unlink((d + "/site/HELP005.html").c_str()), 0);
    ASSERT_EQ(::symlink(outside.PathOf("theirs.txt").c_str(), (d + "/site/HELP005.html").c_str()), 0);
  };
  const RunResult second = RunKivra(args, o);
  ExpectSane(second);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, kDone);
  // The new site and the user's files (and the link, which is not the export's to remove and
  // which the runner does not list), nothing of the big guide's site.
  Files want = fresh;
  want["notes.txt"] = "mine";
  want["HELP009.html"] = "my own page";
  Files got = SiteOf(second, "site");
  EXPECT_EQ(got, want);
  EXPECT_EQ(ReadFileBytes(outside.PathOf("theirs.txt")), "someone else's");
  struct stat st {};
  EXPECT_EQ(::lstat(run.PathOf("site/HELP005.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was not left alone";
  // And its links resolve, the user's page aside.
  got.erase("HELP009.html");
  EXPECT_EQ(SiteProblems(got), Problems{});
}

// The list of an earlier export is trusted only when it is ours, a regular file of one name
// owned by the user who runs the export, in the list's form; a name in it is removed only when
// it is one that an export writes and its file is still what the list recorded (device, inode,
// size, time). Nothing else is ever removed.
TEST(SiteNeverBreaks, OnlyTheExportsOwnFilesAreRemoved) {
  // The files the earlier list names, and the list of them as they stand.
  const std::vector<std::string> named = {"HELP007.html", "entries-B.html", "search-w12.js", "notes.txt",
                                          "../up.html",   "sub/HELP008.html", ".hidden"};
  const std::set<std::string> exports = {"HELP007.html", "entries-B.html", "search-w12.js"};
  const auto listOf = [&](const std::string& site) {
    std::string list = kListHead;
    for (const std::string& name : named) list += ListLineOf(site + "/" + name, name);
    return list;
  };
  const auto put = [](const std::string& path, const std::string& bytes) { WriteFileBytes(path, bytes); };
  struct Case {
    const char* what;
    // Makes site/.kivra-files (or what stands there) in the run directory d.
    std::function<void(const std::string& d)> plant;
    std::set<std::string> gone;
    bool asRoot = false;  // the case needs root (a file of another owner)
  };
  const std::vector<Case> cases = {
      {.what = "a list of ours: the export's names go, the others stay",
       .plant = [&](const std::string& d) { put(d + "/site/.kivra-files", listOf(d + "/site")); },
       .gone = exports},
      {.what = "a list of the earlier form, names alone: it records no file",
       .plant =
           [&](const std::string& d) {
             put(d + "/site/.kivra-files",
                 "# The files that kivra --html wrote here; the next export removes those its site lacks.\n"
                 "HELP007.html\nentries-B.html\nsearch-w12.js\n");
           },
       .gone = {}},
      {.what = "a list of another owner",
       .plant =
           [&](const std::string& d) {
             put(d + "/site/.kivra-files", listOf(d + "/site"));
             ASSERT_EQ(::chown((d + "/site/.kivra-files").c_str(), 4321, 4321), 0);
           },
       .gone = {},
       .asRoot = true},
      {.what = "a link to a list of ours elsewhere",
       .plant =
           [&](const std::string& d) {
             put(d + "/list", listOf(d + "/site"));
             ASSERT_EQ(::symlink((d + "/list").c_str(), (d + "/site/.kivra-files").c_str()), 0);
           },
       .gone = {}},
      {.what = "a list of ours with a second name",
       .plant =
           [&](const std::string& d) {
             put(d + "/list", listOf(d + "/site"));
             ASSERT_EQ(::link((d + "/list").c_str(), (d + "/site/.kivra-files").c_str()), 0);
           },
       .gone = {}},
      {.what = "files no longer as the list recorded them: another time, another file, another size",
       .plant =
           [&](const std::string& d) {
             const std::string site = d + "/site";
             put(site + "/.kivra-files", listOf(site));
             const timespec times[2] = {{.tv_sec = 1000000000, .tv_nsec = 0}, {.tv_sec = 1000000000, .tv_nsec = 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, (site + "/HELP007.html").c_str(), times, 0), 0);
             ASSERT_EQ(::rename((site + "/notes.txt").c_str(), (site + "/held.txt").c_str()), 0);
             put(site + "/entries-B.html", "old");
             ASSERT_EQ(::unlink((site + "/held.txt").c_str()), 0);
             put(site + "/notes.txt", "old");
             struct stat st {};
             ASSERT_EQ(::stat((site + "/search-w12.js").c_str(), &st), 0);
             put(site + "/search-w12.js", "older");
             const timespec kept[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, (site + "/search-w12.js").c_str(), kept, 0), 0);
           },
       .gone = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) {
      std::printf("skipped: %s needs root\n", c.what);
      continue;
    }
    RunSetup o = WithFiles({{"HELP.NG", kTinyGuide.Bytes()}});
    for (const char* name : {"HELP007.html", "entries-B.html", "search-w12.js", "notes.txt", ".hidden"}) {
      o.files[std::string("site/") + name] = "old";
    }
    o.files["up.html"] = "above";
    o.files["site/sub/HELP008.html"] = "deeper";
    o.prepare = c.plant;
    const RunResult r = RunKivra({"--html", "--quiet", "site", "HELP.NG"}, o);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* name : {"HELP007.html", "entries-B.html", "search-w12.js", "notes.txt", ".hidden", "sub/HELP008.html"}) {
      const bool gone = c.gone.count(name) == 1;
      EXPECT_EQ(r.files.count(std::string("site/") + name), gone ? 0u : 1u) << name;
    }
    EXPECT_EQ(r.files.at("up.html"), "above");
    // A list elsewhere stays as it was; the new list names the new site alone.
    if (r.files.count("list") != 0) {
      EXPECT_EQ(r.files.at("list").rfind(kListHead, 0), 0u);
    }
    const std::set<std::string> listed = ListedFiles(r.files.at("site/.kivra-files"));
    EXPECT_EQ(listed.count("notes.txt"), 0u);
    EXPECT_EQ(listed.count("HELP007.html"), 0u);
    EXPECT_EQ(listed.count("HELP001.html"), 1u);
  }
}

// A site exported into a folder that others may write (a shared one) by a user who is not
// root: a list that someone else planted there, naming the user's own files of the site's
// name patterns with exactly what they are, removes none of them. In a folder of mode 0777 the
// export replaces the planted list and ends with "Done."; in one of mode 1777 it may not
// replace another's file and stops at the list. The user's own list of those files does remove
// them (so the check would see a removal).
TEST(SiteNeverBreaks, APlantedListInASharedFolderRemovesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as two other users";
  constexpr unsigned kUser = 4242;
  constexpr unsigned kOther = 4343;
  const std::vector<std::string> theirs = {"HELP007.html", "entries-C.html", "search-w9.js", "search-r40.js"};
  struct Case {
    const char* what;
    unsigned listOwner;
    mode_t folderMode;
    std::string out;
    bool removed;
  };
  const std::vector<Case> cases = {
      {.what = "a list planted by another user, folder 0777", .listOwner = kOther, .folderMode = 0777, .out = kDone,
       .removed = false},
      {.what = "a list planted by another user, folder 1777", .listOwner = kOther, .folderMode = 01777,
       .out = "Runtime error 005 at create shared/.kivra-files (Operation not permitted).\r\n", .removed = false},
      {.what = "the user's own list", .listOwner = kUser, .folderMode = 0777, .out = kDone, .removed = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup o = WithFiles({{"HELP.NG", kTinyGuide.Bytes()}});
    for (const std::string& name : theirs) o.files["shared/" + name] = "the user's " + name;
    o.userId = kUser;
    o.prepare = [&](const std::string& d) {
      ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
      ASSERT_EQ(::chmod((d + "/shared").c_str(), c.folderMode), 0);
      std::string list = kListHead;
      for (const std::string& name : theirs) {
        ASSERT_EQ(::chown((d + "/shared/" + name).c_str(), kUser, kUser), 0);
        list += ListLineOf(d + "/shared/" + name, name);
      }
      WriteFileBytes(d + "/shared/.kivra-files", list);
      ASSERT_EQ(::chown((d + "/shared/.kivra-files").c_str(), c.listOwner, c.listOwner), 0);
    };
    const RunResult r = RunKivra({"--html", "--quiet", "shared", "HELP.NG"}, o);
    EXPECT_EQ(r.out, c.out);
    for (const std::string& name : theirs) {
      if (c.removed) {
        EXPECT_EQ(r.files.count("shared/" + name), 0u) << name;
        continue;
      }
      ASSERT_EQ(r.files.count("shared/" + name), 1u) << name << " was removed";
      EXPECT_EQ(r.files.at("shared/" + name), "the user's " + name);
    }
  }
}

}  // namespace
}  // namespace kivra
