// The index pages of the exported site: index.html (the guide's title and credits, its menus,
// every file page and the page of the texts in no source file), entries.html (every menu item
// and short entry, A to Z; when that would make a page of more than 2 MB, a page per letter,
// in parts as needed, which entries.html leads to) and search.html (the search's results,
// shown by search.js).
#pragma once

#include <string>

namespace kivra {

// Writes the pages after the file pages. When the plan or the page pass met a stop, the first
// line of each says why the export is incomplete.
void WriteIndexPages();
// Begins to sort every entry for entries.html and to write the pages of that list, on a
// thread of its own (it reads the plan alone), while the file pages are written; those pages
// go again in WriteIndexPages when the file pages met a stop, whose note they lack.
void StartSortingEntries();
// Ends that thread and forgets what it made.
void ResetIndexPages();
// The same for a run that stops before the index pages are written: unless index.html was
// written, the pages of the list that are there go too.
void AbandonIndexPages();

// The most bytes an index page may hold: entries.html is split by letter to stay below.
constexpr std::size_t IndexPageMost = 2u << 20;

}  // namespace kivra
