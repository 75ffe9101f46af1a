#include "writers/site/spool.h"

#include "io/spool.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// The export's spool: its pages, into the site directory, each recorded by the site's list.
Spool PageSpool;

}  // namespace

void StartSpool() {
  SpoolPlace place;
  place.Dir = SiteDir;
  place.ShownPrefix = ShownSiteName("");
  place.Placed = NoteSiteFile;
  PageSpool.Start(std::move(place), Spool::WritersForRun());
}

void SpoolCreate(TextOut& out, std::uint32_t page, const std::string& name) { PageSpool.Create(out, page, name); }

void SpoolClose(TextOut& out) { PageSpool.Close(out); }

void SpoolDiscard(TextOut& out) { PageSpool.Discard(out); }

bool SpoolSettle(RunStop& stop, std::uint32_t& page) {
  SpoolFailure failure;
  if (PageSpool.Settle(failure)) return true;
  stop = failure.Stop;
  page = failure.Tag;
  return false;
}

void StopSpool() { PageSpool.Stop(); }

void ResetSpool() { PageSpool.Stop(); }

}  // namespace kivra
