#include "writers/site/site.h"

#include <string>
#include <vector>

#include "io/stop.h"
#include "writers/site/file_pages.h"
#include "writers/site/index_pages.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/search_index.h"
#include "writers/site/search_script.h"
#include "writers/site/site_dir.h"
#include "writers/site/style.h"

namespace kivra {

bool WriteSite(Guide& guide, GuideIndex& index) {
  MakePageHrefs();
  BeginSiteManifest();
  WriteStyleSheet();
  WriteSearchScript();
  StartSearchIndex();
  StartSortingEntries();
  bool indexPages = false;
  try {
    WriteFilePages(guide, index);
    // The search's threads write its words and map while the index pages are written.
    EndSearchTexts();
    try {
      WriteIndexPages();
      indexPages = true;
      FinishSearchIndex();
      FinishSiteManifest();
    } catch (const RunStop& stop) {
      // The first stop is the one the run ends with.
      if (stop.What == RunStop::Interrupt || !PagesStopped) throw;
    }
  } catch (...) {
    // No thread of the export outlives it.
    StopSearchIndex();
    AbandonIndexPages();
    throw;
  }
  StopSearchIndex();
  if (!indexPages) AbandonIndexPages();
  return indexPages;
}

}  // namespace kivra
