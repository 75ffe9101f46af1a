#include "writers/site/site.h"

#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "io/console.h"
#include "io/stop.h"
#include "writers/site/search_index.h"
#include "writers/site/search_script.h"
#include "writers/site/site_search.h"
#include "writers/site/style.h"

namespace kivra {

Site::Site(SiteSettings settings) : Settings(std::move(settings)) { Names.BaseName = Settings.BaseName; }

Site::~Site() {
  // A stream left open (by a failure that did not get as far as the end of the run) leaves the
  // run's list of open streams, and its file goes.
  if (Out.IsOpen) OutDiscard(Out);
  if (Entries.ListOut.IsOpen) OutDiscard(Entries.ListOut);
}

void PlanSite(Site& site, GuideOutline outline) {
  site.Plan = PlanSite(std::move(outline));
  MakePageHrefs(site.Names, site.Plan.PagesPlanned);
  site.Frame = MakeSiteFrame(site.Plan.Outline, site.Settings.DatabaseName);
  site.LineTitles.assign(static_cast<std::size_t>(site.Plan.PagesPlanned) + 1, FixedText<FileTitleCapacity>{});
}

bool WriteSite(Site& site, Guide& guide, GuideIndex& index) {
  BeginSiteManifest(site.Dir);
  WriteStyleSheet(site.Dir, site.Out);
  WriteSearchScript(site.Dir);
  std::optional<SearchIndex> search;
  site.Search = nullptr;
  site.SearchWhole = false;
  if (site.Settings.Search) {
    search.emplace(PlannedSearchSite(site));
    search->Start();
    site.Search = &*search;
  }
  StartSortingEntries(site);
  site.IndexPagesWritten = false;
  try {
    WriteFilePages(site, guide, index);
    // The search's threads write its words and map while the index pages are written.
    if (search) search->EndTexts();
    try {
      WriteIndexPages(site);
      site.IndexPagesWritten = true;
      // An interrupted site is left without its search, which would take long to finish.
      if (search && InterruptPending()) {
        search->Stop();
      } else if (search) {
        search->Finish();
      }
      FinishSiteManifest(site.Dir);
    } catch (const RunStop& stop) {
      // The first stop is the one the run ends with.
      if (stop.What == RunStop::Interrupt || !site.Pages.Stopped) throw;
    }
  } catch (...) {
    // No thread of the export outlives it.
    if (search) search->Stop();
    site.Search = nullptr;
    AbandonIndexPages(site);
    throw;
  }
  if (search) {
    search->Stop();
    site.SearchWhole = search->Whole();
  }
  site.Search = nullptr;
  if (!site.IndexPagesWritten) AbandonIndexPages(site);
  return site.IndexPagesWritten;
}

}  // namespace kivra
