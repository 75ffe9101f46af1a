// What the site's search index reads of the site as planned: its menu items and entries with
// where each leads, its pages' addresses and titles, and its directory.
#pragma once

#include "writers/site/search_index.h"

namespace kivra {

// The site of the plan, as the search index takes it.
SearchSite PlannedSearchSite();

}  // namespace kivra
