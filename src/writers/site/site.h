// The exported site: the value an export makes and hands down (its directory, its plan, the
// names and frame of its pages, the titles its pages take from first lines, how its pages
// ended, its list of entries), and the order of its files, which keeps the site whole whatever
// stops the pages. Two exports in one process, one per thread, share none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/guide_index.h"
#include "index/outline.h"
#include "io/text.h"
#include "io/text_out.h"
#include "ngdb/guide.h"
#include "writers/site/file_pages.h"
#include "writers/site/frame.h"
#include "writers/site/index_pages.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/site_dir.h"
#include "writers/site/spool.h"

namespace kivra {

class SearchIndex;

// What a run hands to its export.
struct SiteSettings {
  std::string BaseName;      // the pages' names: BaseName + nnn + ".html"
  std::string DatabaseName;  // the database as given: the guide's name when its header has none
  // "Page : name" for each page and "Writing index pages" on the console, which is the
  // process's: an export on a thread of its own goes without them.
  bool Progress = true;
  // The most bytes of texts that one piece of the page pass's work holds: a page of more is
  // formatted in several pieces, one after another. The same bytes for any number.
  std::size_t PieceBytes = 256 * 1024;
  // The search's index (the search-*.js files), built while the pages are written.
  bool Search = true;
};

struct Site {
  explicit Site(SiteSettings settings);
  ~Site();
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  SiteSettings Settings;
  SiteDir Dir;
  SitePlan Plan;
  SiteNames Names;
  SiteFrame Frame;
  // The titles that pages without one take from their first text, by page number: set by the
  // page pass as it reads each page's first text, in order.
  std::vector<FixedText<FileTitleCapacity>> LineTitles;
  // How the page pass ended, and when its walk was done.
  PagesOutcome Pages;
  PagesRead Read;
  // The list of every entry (entries.html), sorted and written on a thread of its own.
  EntriesSorter Entries;
  // The site's index pages were written: the site is whole up to where the plan stopped.
  bool IndexPagesWritten = false;
  // The search's index of the site while the pages are written (none: the pages go without
  // one), and whether it was written whole.
  SearchIndex* Search = nullptr;
  bool SearchWhole = false;
  // The stream of the files the site writes on the run's thread (the style sheet, the stubs,
  // the index pages): the site's own, so that a stop on the way finds it open.
  TextOut Out;
  // The page pass's files, written on a thread of their own.
  SiteSpool Spool;
};

// The plan of the outline, and what the pages take from it once: their names and hrefs, the
// frame's texts.
void PlanSite(Site& site, GuideOutline outline);

// The site of the guide as planned (PlanSite) from its outline, into its directory: the style
// sheet and the script, the file pages (and the page of the texts in no source file), whose
// texts are read through the guide's cursor, with the search's index built as they go, then the
// index pages, the rest of the search's files and the site's list of files. A stop in the
// pages is finished there (see file_pages.h), and the rest is written; the caller raises it
// (site.Pages.Stop), or else the plan's, once it has written what goes with the site. An
// interrupt (or SIGTERM, SIGHUP) from the pages on is held (HoldInterrupt) and ends the pages
// as a stop does, and the site goes without its search; the caller lets it go and ends the run
// with it. False when a stop in the pages was followed by one in the rest: the site has no
// index pages then (site.IndexPagesWritten says the same).
bool WriteSite(Site& site, Guide& guide, GuideIndex& index);

}  // namespace kivra
