// The index of the site's search, built while the pages are written and shipped beside them as
// script files that search.js loads on demand (a browser loads no data files from file: URLs
// otherwise). Every result is a place: a menu item, a short entry, or a section of a page.
//
//   search-map.js  KivraSearch.map({pages, words, wordFiles, places}): every page as [href,
//                  title] (the index page first, then the file pages, then the page of the
//                  texts in no source file); the first word of each file of words and the
//                  number that names that file; the first place of each file of places, which
//                  names it
//   search-wN.js   KivraSearch.words(N, [[word, entries, headings, texts, lines], ...]): the
//                  words in the order of their bytes from the N-th on, each with its lists of
//                  places, and for the first places of its texts the line each shows
//   search-pN.js   KivraSearch.places(N, [[text, page, id, lines?], ...]): the places from N
//                  on: the text that heads the result, its page's number, the id there (empty
//                  for the page's top), and for a section the lines that its words show
//
// Places: the menu items, then the short entries in guide order (each where it leads, or
// where it stands when it leads nowhere), then the sections in the order of the pages. A list
// of places is a string of digits (A-Z a-z 0-9 - _ for 0 to 63): the gaps (the first place,
// then each less the one before and 1), each in digits of five bits, the low first, 32 added
// in all but the last; or "~", the first place, the length of a span, and a digit for every
// six places of the span, a bit for each. A line is a digit that names one of the section's
// lines, "_" for none.
//
// A word is a run of letters and digits of code page 437 (box drawing and the other signs are
// not letters), folded to lower case (search_words.h). Each word lists the menu items and
// entries whose text holds it, the sections whose heading holds it, and those whose lines
// hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivra {

struct Site;

// Begins the index of the site: the menu items and short entries as its plan has them.
void StartSearchIndex(Site& site);
// A section of page with the id of the long text at offset (NoOffset: the page's top), headed
// by heading (code page 437; empty: the page's title); its lines follow as the page holds them
// (HTML text, each line ended by a line end), in one or more pieces.
void SearchSectionBegins(std::uint32_t page, std::int32_t offset, std::string_view heading);
void SearchSectionText(const char* html, std::size_t n);
void SearchSectionEnds();
// The index is built on threads of its own, which write the search's files; the calls above
// hand them their data. Without them (none could be started, or the run may have none) the
// calls above do that work as the blocks fill, and FinishSearchIndex the rest, with the same
// bytes. EndSearchTexts says that no more sections come: the threads go on to
// write the rest while the caller writes other files (the calls above do nothing after it).
// FinishSearchIndex waits for them to write what is left (the last
// places, the words and the map), with the sections begun so far, and raises what stopped
// them, if anything; StopSearchIndex ends them at once, for a run that stops. Either way an
// index that is not whole leaves none of its files (an earlier export's map is removed at the
// start), so the search says that it has no index rather than show a wrong one.
void EndSearchTexts();
void FinishSearchIndex();
void StopSearchIndex();

// Whether this run's index was written whole (FinishSearchIndex ended without a stop).
bool SearchIndexWhole();

// HTML text without its escapes and the blanks around it, as a JavaScript string in double
// quotes, a control byte (of a file's name) as \u00XX (a title as the index's files hand it
// over).
void AppendJsHtml(std::string& out, std::string_view html);

void ResetSearchIndex();

}  // namespace kivra
