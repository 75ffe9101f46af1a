/*
 * Ties the spool to the site's open directory and list, and hands a failure's tag back as its page
 * number.
 */
#include "writers/site/spool.h"

#include <utility>

#include "writers/site/site_dir.h"

namespace kivra {

void SiteSpool::Start(SiteDir& dir) {
  SpoolPlace place;
  place.Dir = dir.Fd;
  place.ShownPrefix = ShownSiteName(dir, "");
  // dir is captured by reference, so it must outlive the spool's work.
  place.Placed = [&dir](const std::string& name, const struct stat& st) { NoteSiteFile(dir, name, st); };
  spool_.Start(std::move(place), Spool::WritersForRun());
}

bool SiteSpool::Settle(RunStop& stop, std::uint32_t& page) {
  SpoolFailure failure;
  if (spool_.Settle(failure)) return true;
  stop = failure.Stop;
  page = failure.Tag;
  return false;
}

}  // namespace kivra
