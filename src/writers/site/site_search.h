// What the site's search index reads of the site as planned: its menu items and entries with
// where each leads, its pages' addresses and titles, and its directory.
#pragma once

#include "writers/site/search_index.h"

namespace kivra {

struct Site;

// The site of the export as planned, as the search index takes it: it reads the site (its
// pages' names and titles, its directory) for as long as the index lives.
SearchSite PlannedSearchSite(Site& site);

}  // namespace kivra
