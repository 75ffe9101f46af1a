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
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "index/guide_index.h"
#include "index/source_walk.h"
#include "io/stop.h"
#include "io/text.h"
#include "ngdb/guide.h"
#include "ngdb/struc_reader.h"

namespace kivra {

class SearchIndex;

// The page pass: the walk of the source files up to the last planned page, through the guide's
// cursor as the index pass left it (so that each text reads as the source pass would read it),
// "Page : name" on the console and the page for each, then the page of the texts that no file
// holds.
// Each page and each section the pages hold goes to search, as its index takes them.
void WriteFilePages(Guide& guide, GuideIndex& index, SearchIndex& search);
// The pass met a stop (not the interrupt, which ends the run at once): PagesStop, in the page
// FirstStubPage, which and the pages after it hold no texts.
extern bool PagesStopped;
extern RunStop PagesStop;
extern std::uint32_t FirstStubPage;
// True when the page (a planned file page or UnfiledPage) was written whole, with its texts:
// not a stub after a stop of the pass.
bool PageWhole(std::uint32_t page);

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
std::string_view PageTitleText(std::uint32_t page);
// The same as HTML text.
std::string FileTitleHtml(std::uint32_t page);
// The heading of a file page, HTML text: its title, or its page's name.
std::string PageTitleHtml(std::uint32_t page);
// The document title of a file page whose title is titleHtml (HTML text, empty when it has
// none): that title, its file and the guide ("Editing — HELP002 — Help"), so that no two pages
// of a site share a title; a page without a title by its file and the guide, and the page of
// the texts in no file by its title and the guide.
std::string FilePageTitleHtml(std::uint32_t page, std::string titleHtml);

void ResetFilePages();

}  // namespace kivra
