// The exported site after its plan: every file of it, in an order that keeps the site whole
// whatever stops the pages.
#pragma once

#include "index/guide_index.h"
#include "index/outline.h"
#include "ngdb/guide.h"

namespace kivra {

// The site of the guide as planned (PlanSite) from its outline: the style sheet and the
// script, the file pages (and the page of the texts in no source file), whose texts are read
// through the guide's cursor, with the search's index built as they go, then the index pages,
// the rest of the search's files and the site's list of files. A stop in the pages is finished
// there (see file_pages.h), and the rest is written; the caller raises it (PagesStop), or else
// the plan's (PlanStop), once it has written what goes with the site. An interrupt (or
// SIGTERM, SIGHUP) from the pages on is held (HoldInterrupt) and ends the pages as a stop does,
// and the site goes without its search; the caller lets it go and ends the run with it. False
// when a stop in the pages was followed by one in the rest: the site has no index pages then.
// searchWhole, when given, says whether the search's index was written whole.
bool WriteSite(Guide& guide, GuideIndex& index, bool* searchWhole = nullptr);

}  // namespace kivra
