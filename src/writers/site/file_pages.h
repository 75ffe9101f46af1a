// The file pages of the exported site: for every source file the plan lets through, its page
// BaseName + nnn + ".html", holding what its source file holds: the entries of a short
// structure as a list, then each long text as a section with its lines and its see-also
// links; or the one long text of a file opened by a long structure. Then the page of the long
// texts that no source file holds, each a section headed by its first line.
//
// Every page begins with what leads to it (menu items and entries of other pages). A page
// whose file has no title is titled by the first line of its first long text that is not
// blank. A stop on the way (the database changed after the plan, a write failure) ends the
// pass: the page it cut short is removed, and each page from there on gets its frame, its
// entries and the ids of its sections without their texts, so that every link of the site
// still leads to a page that is whole.
//
// The pass reads the pages' texts in one walk, in the source pass's order, through the guide's
// cursor: each text's bytes as far as its lines reach (a line may run past the body into what
// an earlier structure left in the buffer) are copied out as the walk meets them, with its
// see-also links resolved. Threads of the pass's own format those pieces into the pages' bytes,
// in any order, and the pieces go to the spool in page order, so the pages are the same bytes
// on any number of cores.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "index/guide_index.h"
#include "index/source_walk.h"
#include "io/stop.h"
#include "io/text.h"
#include "io/text_out.h"
#include "ngdb/guide.h"
#include "ngdb/struc_reader.h"

namespace kivra {

struct Site;

// How the page pass ended. Stopped: it met a stop (the interrupt among them, which the run
// holds while the pages are written), Stop, in the page FirstStub, which and the pages after
// it hold no texts.
struct PagesOutcome {
  bool Stopped = false;
  RunStop Stop;
  std::uint32_t FirstStub = 0;
};

// The page pass's walk is done (the titles of the pages without one are made), and whether it
// met a stop: what the threads of an export that want those titles wait for.
class PagesRead {
 public:
  void Note(bool stopped);
  // Waits until the walk is done, or leave is set (looked at every few milliseconds); true
  // when it read every page without a stop.
  bool Wait(const std::atomic<bool>& leave) const;

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool done_ = false;
  bool stopped_ = false;
};

// The page pass: the walk of the source files up to the last planned page, through the guide's
// cursor as the index pass left it (so that each text reads as the source pass would read it),
// "Page : name" on the console (when the site's settings have its progress) and the page for
// each, then the page of the texts that no file holds. How it ended goes into site.Pages.
void WriteFilePages(Site& site, Guide& guide, GuideIndex& index);
// True when the page (a planned file page or UnfiledPage) was written whole, with its texts:
// not a stub after a stop of the pass.
bool PageWhole(const Site& site, std::uint32_t page);

// The file page page (a planned one, or UnfiledPage) written into out, a stream the caller
// opened (a memory stream, say): its file walked through the guide's cursor as the pass walks
// it, with no console line, no search and no file of its own. Its texts read as the export's
// do when the pages are written so in order; a page written on its own takes what the buffers
// hold then. A stop of the walk is raised; out then holds the page up to it.
void WritePageInto(Site& site, Guide& guide, GuideIndex& index, std::uint32_t page, TextOut& out);

// The first line of the long text s that holds more than blanks, without the blanks around
// it; empty when there is none. A page without a title takes its first text's.
Text140 FirstTextLine(const StrucRead& s);
// Reads, through the walk's cursor, the first text of the short structure in its ShortBuffer
// (of entries entries), the one the walk reads first: that of the first entry that leads into
// its file. None when no entry does.
const StrucRead* ReadFirstEntryText(SourceWalk& walk, std::uint32_t entries);

// The most links a page's "Reached from" line shows; the rest are counted.
constexpr std::size_t ReachShown = 50;

// The title of a file page, code page 437: its file's title as the report gives it, else the
// first line of its first text that is not blank (without the blanks around it, cut to 55
// characters); empty when it has neither. For the page of the texts no file holds, its title.
std::string_view PageTitleText(const Site& site, std::uint32_t page);
// The same as HTML text.
std::string FileTitleHtml(const Site& site, std::uint32_t page);
// The heading of a file page, HTML text: its title, or its page's name.
std::string PageTitleHtml(const Site& site, std::uint32_t page);
// The document title of a file page whose title is titleHtml (HTML text, empty when it has
// none): that title, its file and the guide ("Editing — HELP002 — Help"), so that no two pages
// of a site share a title; a page without a title by its file and the guide, and the page of
// the texts in no file by its title and the guide.
std::string FilePageTitleHtml(const Site& site, std::uint32_t page, std::string titleHtml);

}  // namespace kivra
