// The index of the site's search, built while the pages are written and shipped beside them as
// script files that search.js loads on demand (a browser loads no data files from file: URLs
// otherwise). Every result is a place: a menu item, a short entry, or a section of a page.
//
//   search-map.js    KivraSearch.map({...}): the pages (name, title), the first word of every
//                    file of words, the first place of every file of places
//   search-wN.js     KivraSearch.words(N, [[word, entries, headings, texts, lines], ...]):
//                    words in sorted order, each with the places that hold it
//   search-pN.js     KivraSearch.places(N, [[text, page, id, lines?], ...]): places in order
//
// A word is a run of letters and digits of code page 437 (box drawing and the other signs are
// not letters), folded to lower case. Each word lists the menu items and entries whose text
// holds it, the sections whose heading holds it, and those whose lines hold it; for the first
// of those a line it stands in, shown with the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kivra {

// Begins the index: the menu items and short entries as the plan has them.
void StartSearchIndex();
// A section of page with the id of the long text at offset (NoOffset: the page's top), headed
// by heading (code page 437; empty: the page's title); its lines follow as the page holds them
// (HTML text, each line ended by a line end), in one or more pieces.
void SearchSectionBegins(std::uint32_t page, std::int32_t offset, std::string_view heading);
void SearchSectionText(const char* html, std::size_t n);
void SearchSectionEnds();
// The index is built on threads of its own, which write the search's files; the calls above
// hand them their data. FinishSearchIndex waits for them to write what is left (the last
// places, the words and the map), with the sections begun so far, and raises what stopped
// them, if anything; StopSearchIndex ends them at once, for a run that stops. Either way an
// index that is not whole leaves none of its files (an earlier export's map is removed at the
// start), so the search says that it has no index rather than show a wrong one.
void FinishSearchIndex();
void StopSearchIndex();

void ResetSearchIndex();

}  // namespace kivra
