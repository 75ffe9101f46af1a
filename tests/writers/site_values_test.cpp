// An export is a value of its own (Site: its directory, plan, names, frame, titles, spool and
// lists): two exports on two threads of one process write the two sites byte for byte as two
// processes write them, and the page writer writes a page, or an index page, into a stream of
// the caller's (a memory stream) with the bytes the export gives that page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "demo_guide.h"
#include "driver/startup.h"
#include "index/guide_index.h"
#include "index/index_pass.h"
#include "index/outline.h"
#include "io/console.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "ngdb/guide.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "test_kit.h"
#include "writers/site/file_pages.h"
#include "writers/site/index_pages.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"
#include "writers/site/site_dir.h"

namespace kivra {
namespace {

using namespace testkit;

// A guide with what makes a site's pages differ: files without a title (titled by their first
// line), texts reached from several places, see-also links across pages, a file opened by a
// long structure and a long text in no file.
std::string MixedGuide() {
  NgBuilder b;
  b.Title("Mixed").Credit(0, "A guide of many parts");
  b.Menu("M", "Parts").Item("First", Lbl("S1")).Item("Lone", Lbl("L")).Item("Second", Lbl("S2"));
  b.Short("S1").Entry("alpha <&>", Lbl("A")).Entry("beta", Lbl("B")).Entry("to second", Lbl("S2"));
  b.Long("A").Parent(Lbl("S1")).Line("   Alpha's first line   ").Line("more").SeeAlso("gamma", Lbl("G"));
  b.Long("B").Parent(Lbl("S1")).Line("beta \xB3 box \xC4\xC4").SeeAlso("alpha", Lbl("A")).SeeAlso("lone", Lbl("L"));
  b.Short("S2").Entry("gamma", Lbl("G")).Entry("alpha again", Lbl("A"));
  b.Long("G").Parent(Lbl("S2")).Line(std::string(120, '=')).Line("").Line("gamma text");
  b.Long("L").Line("a file of its own").SeeAlso("beta", Lbl("B"));
  b.Long("U").Parent(Off(5)).Line("a text that no file holds");
  return b.Build();
}

struct Case {
  std::string name;  // the database's name, four letters and .NG: the pages' names begin with them
  std::string bytes;
};

std::vector<Case> Guides() {
  std::vector<Case> cases = {
      {"DEMO.NG", DemoGuide().Build()},
      {"MIXD.NG", MixedGuide()},
      {"SHPA.NG", MakeShapedGuide(3).bytes},
      {"SHPB.NG", MakeShapedGuide(11).bytes},
  };
#ifdef KIVRA_SAMPLE
  cases.push_back({"SAMP.NG", ReadFileBytes(KIVRA_SAMPLE)});
#endif
  return cases;
}

// The site an export by the binary leaves in OUT, its lists by their names alone.
Files ProcessSite(const Case& c) {
  RunSetup o;
  o.files[c.name] = c.bytes;
  const RunResult r = RunKivra({"--html", "--quiet", "OUT", c.name}, o);
  if (r.exitCode != 0) throw std::runtime_error(c.name + ": the export ends with " + std::to_string(r.exitCode) + r.out + r.err);
  return WithListNames(FilesUnder(r.files, "OUT"));
}

Files FilesOf(const std::string& dir) {
  Files files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path().string());
  }
  return WithListNames(files);
}

// A guide read in this process up to its index, as a run reads it before its export.
struct ReadGuide {
  Guide Opened;
  GuideIndex Index;
  explicit ReadGuide(const std::string& path) {
    if (!DatabaseOpen(Opened.File, path)) throw std::runtime_error(path + " does not open");
    ReadGuideHeader(Opened);
    ReadMenus(Opened);
    BuildIndex(Opened, Index);
  }
};

// The site of the guide named name, planned, as the run plans it.
std::unique_ptr<Site> PlannedSite(ReadGuide& guide, const std::string& name, bool search,
                                  std::size_t pieceBytes = SiteSettings{}.PieceBytes) {
  SiteSettings settings;
  settings.PieceBytes = pieceBytes;
  settings.BaseName = name.substr(0, 4);
  settings.DatabaseName = name;
  settings.Progress = false;
  settings.Search = search;
  auto site = std::make_unique<Site>(std::move(settings));
  PlanSite(*site, OutlineGuide(guide.Opened, guide.Index));
  return site;
}

void ExportInto(ReadGuide& guide, Site& site, const std::string& dir) {
  OpenSiteDir(site.Dir, dir);
  EXPECT_TRUE(WriteSite(site, guide.Opened, guide.Index));
  EXPECT_FALSE(site.Pages.Stopped);
  EXPECT_FALSE(site.Plan.PlanStopped());
  CloseSiteDir(site.Dir);
}

class SiteValues : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRun();
    OpenConsoleOut(true);
    OutOpenNull(Report, "NUL", 4096);
    for (const Case& c : Guides()) {
      dir_.Put(c.name, c.bytes);
      cases_.push_back(c);
      sites_.push_back(ProcessSite(c));
    }
  }
  void TearDown() override {
    DiscardOpenOuts();
    ResetRun();
  }

  ScratchDir dir_;
  std::vector<Case> cases_;
  std::vector<Files> sites_;
};

// One export in this process, with its search, is the process's site whole: the in-process
// export below is the run's. So is one whose pages are formatted in pieces of a text each,
// which the threads format in any order, and the process's with one job or two.
TEST_F(SiteValues, AnExportInThisProcessIsTheProcesssSite) {
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    for (const std::size_t pieceBytes : {SiteSettings{}.PieceBytes, std::size_t{1}}) {
      SCOPED_TRACE(cases_[k].name + " in pieces of " + std::to_string(pieceBytes));
      ReadGuide guide(dir_.PathOf(cases_[k].name));
      std::unique_ptr<Site> site = PlannedSite(guide, cases_[k].name, true, pieceBytes);
      const std::string out = dir_.PathOf("alone" + std::to_string(k) + "-" + std::to_string(pieceBytes));
      ExportInto(guide, *site, out);
      EXPECT_EQ(FilesOf(out), sites_[k]);
    }
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(cases_[k].name + " with KIVRA_JOBS=" + jobs);
      RunSetup o;
      o.files[cases_[k].name] = cases_[k].bytes;
      o.env["KIVRA_JOBS"] = jobs;
      const RunResult r = RunKivra({"--html", "--quiet", "OUT", cases_[k].name}, o);
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(WithListNames(FilesUnder(r.files, "OUT")), sites_[k]);
    }
  }
}

// Exports of different guides on threads of their own, several rounds each, all at once: each
// site is the process's, byte for byte, its search's index too.
TEST_F(SiteValues, ExportsOnThreadsOfTheirOwnWriteWhatProcessesWrite) {
  constexpr int Rounds = 3;
  // The index pass writes its progress on the console, which is the process's: it runs here.
  std::vector<std::vector<std::unique_ptr<ReadGuide>>> guides(cases_.size());
  std::vector<std::vector<std::unique_ptr<Site>>> sites(cases_.size());
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    for (int r = 0; r < Rounds; ++r) {
      guides[k].push_back(std::make_unique<ReadGuide>(dir_.PathOf(cases_[k].name)));
      sites[k].push_back(PlannedSite(*guides[k].back(), cases_[k].name, true));
    }
  }
  const auto dirOf = [&](std::size_t k, int r) { return dir_.PathOf("t" + std::to_string(k) + "-" + std::to_string(r)); };
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    threads.emplace_back([&, k] {
      for (int r = 0; r < Rounds; ++r) {
        ExportInto(*guides[k][static_cast<std::size_t>(r)], *sites[k][static_cast<std::size_t>(r)], dirOf(k, r));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    const Files& expected = sites_[k];
    for (int r = 0; r < Rounds; ++r) {
      SCOPED_TRACE(cases_[k].name + " round " + std::to_string(r));
      EXPECT_EQ(FilesOf(dirOf(k, r)), expected);
    }
  }
}

// Every file page, in the order of the site, then every index page, written into memory: each
// is the export's page byte for byte, and the site's directory gets no file.
TEST_F(SiteValues, PagesWrittenIntoMemoryAreTheExportsPages) {
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    SCOPED_TRACE(cases_[k].name);
    const Files& exported = sites_[k];
    ReadGuide guide(dir_.PathOf(cases_[k].name));
    std::unique_ptr<Site> site = PlannedSite(guide, cases_[k].name, false);
    std::vector<std::uint32_t> pages;
    for (std::uint32_t p = 1; p <= site->Plan.PagesPlanned; ++p) pages.push_back(p);
    if (!site->Plan.UnfiledTexts().empty()) pages.push_back(UnfiledPage);
    std::set<std::string> filePages;
    for (const std::uint32_t page : pages) {
      const std::string name = site->Names.PageName(page);
      filePages.insert(name);
      SCOPED_TRACE(name);
      std::string bytes;
      TextOut out;
      OutOpenMemory(out, bytes, 4096);
      WritePageInto(*site, guide.Opened, guide.Index, page, out);
      OutClose(out);
      ASSERT_EQ(exported.count(name), 1u);
      EXPECT_EQ(bytes, exported.at(name));
    }
    // The index pages take the titles that the pages gave; every page of the site that is no
    // file page is one of them.
    std::size_t indexPages = 0;
    for (const auto& [name, expected] : exported) {
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
      if (filePages.count(name) != 0) continue;
      SCOPED_TRACE(name);
      std::string bytes;
      TextOut out;
      OutOpenMemory(out, bytes, 4096);
      EXPECT_TRUE(WriteIndexPageInto(*site, name, out));
      OutClose(out);
      EXPECT_EQ(bytes, expected);
      ++indexPages;
    }
    EXPECT_GE(indexPages, 3u);
    std::string none;
    TextOut out;
    OutOpenMemory(out, none, 4096);
    EXPECT_FALSE(WriteIndexPageInto(*site, "nowhere.html", out));
    OutClose(out);
  }
}

}  // namespace
}  // namespace kivra
