// The index pages of the exported site: index.html (the guide's title and credits, its menus,
// every file page and the page of the texts in no source file), entries.html (every menu item
// and short entry, A to Z; when that would make a page of more than 2 MB, a page per letter,
// in parts as needed, which entries.html leads to) and search.html (the search's results,
// shown by search.js).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "io/text_out.h"

namespace kivra {

struct Site;

// How a menu item or a short entry sorts in the list of all entries: the first eight bytes of
// its text past the blanks that begin it, uppercased, the first the highest (zeros past its
// end), and its number. Kept small, since there is one for every entry of the guide.
struct ListedOrder {
  std::uint64_t Key = 0;
  std::uint32_t Index = 0;
  std::uint16_t Blanks = 0;  // the blanks that begin its text
};

// The list of every entry of an export: sorted, and its pages written with the plan's note, on
// a thread of its own (it reads the plan alone) while the file pages are written; those pages
// go again in WriteIndexPages when the file pages met a stop, whose note they lack. The thread
// ends when the value goes, soon when it is still at work.
struct EntriesSorter {
  EntriesSorter() = default;
  ~EntriesSorter();
  EntriesSorter(const EntriesSorter&) = delete;
  EntriesSorter& operator=(const EntriesSorter&) = delete;

  std::thread Sorter;
  std::vector<ListedOrder> Sorted;
  bool SortFailed = false;
  TextOut ListOut;
  // The note the plan gives, with which the thread writes the pages.
  std::string PlanNote;
  bool ListWritten = false;
  // Set when the run ends before the index pages: the thread stops.
  std::atomic<bool> Leaves{false};
  // The pages of the list made so far, by either writer.
  std::vector<std::string> Files;
  // index.html was written: the list stands with it.
  bool IndexPageWritten = false;
};

// Writes the pages after the file pages. When the plan or the page pass met a stop, the first
// line of each says why the export is incomplete.
void WriteIndexPages(Site& site);
// Begins to sort every entry for entries.html and to write the pages of that list, on a
// thread of its own, while the file pages are written.
void StartSortingEntries(Site& site);
// The same for a run that stops before the index pages are written: the thread ends, and
// unless index.html was written, the pages of the list that are there go too.
void AbandonIndexPages(Site& site);

// The index page named name (index.html, search.html, entries.html or a page of its letters)
// written into out, a stream the caller opened (a memory stream, say), with the note of the
// site as it stands; nothing is created and nothing goes to the console. False when the site
// has no page of that name.
bool WriteIndexPageInto(Site& site, const std::string& name, TextOut& out);

// The most bytes an index page may hold: entries.html is split by letter to stay below.
constexpr std::size_t IndexPageMost = 2u << 20;

}  // namespace kivra
