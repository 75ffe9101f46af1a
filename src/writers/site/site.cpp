#include "writers/site/site.h"

#include <string>
#include <vector>

#include "io/console.h"
#include "io/stop.h"
#include "writers/site/file_pages.h"
#include "writers/site/index_pages.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/search_index.h"
#include "writers/site/search_script.h"
#include "writers/site/site_search.h"
#include "writers/site/site_dir.h"
#include "writers/site/style.h"

namespace kivra {

bool WriteSite(Guide& guide, GuideIndex& index, bool* searchWhole) {
  MakePageHrefs();
  BeginSiteManifest();
  WriteStyleSheet();
  WriteSearchScript();
  SearchIndex search(PlannedSearchSite());
  search.Start();
  StartSortingEntries();
  bool indexPages = false;
  // From the pages on, an interrupt (or SIGTERM, SIGHUP) ends the pages at the next one, and
  // the index pages are still written: the caller ends the run with it once the site has its
  // start page and what goes with it.
  HoldInterrupt(true);
  try {
    WriteFilePages(guide, index, search);
    // The search's threads write its words and map while the index pages are written.
    search.EndTexts();
    try {
      WriteIndexPages();
      indexPages = true;
      // An interrupted site is left without its search, which would take long to finish.
      if (InterruptPending()) {
        search.Stop();
      } else {
        search.Finish();
      }
      FinishSiteManifest();
    } catch (const RunStop& stop) {
      // The first stop is the one the run ends with.
      if (stop.What == RunStop::Interrupt || !PagesStopped) throw;
    }
  } catch (...) {
    // No thread of the export outlives it.
    search.Stop();
    AbandonIndexPages();
    throw;
  }
  search.Stop();
  if (!indexPages) AbandonIndexPages();
  if (searchWhole != nullptr) *searchWhole = search.Whole();
  return indexPages;
}

}  // namespace kivra
