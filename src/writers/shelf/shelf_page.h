// The shelf: the page OUTDIR/index.html of a run over several guides, each exported into a
// folder of its own, with its title, its first credit line, its file with how many source
// files and entries its site holds, and a link to it; a guide whose run failed is named by its
// file and title with what ended it. Its search field looks a word up in the shelf's own index
// of every guide that has a search index (the site's search.js with the shelf's search.html and
// search-map.js, shelf_search.h), or in one guide's index, chosen beside the field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ngdb/guide.h"

namespace kivra {

class SitePlan;
class WrittenList;

// What the shelf shows of one guide.
struct ShelfGuide {
  std::string Folder;          // its folder beside the shelf
  std::string FileName;        // the database's file name as typed, bytes of the file system
  std::string TitleHtml;       // the guide's title, HTML text; empty when it has none
  std::string CreditHtml;      // its first credit line that is not blank, HTML text; may be empty
  std::uint32_t Files = 0;     // the file pages of its site
  std::uint64_t Entries = 0;   // the lines of its entries.html: menu items and short entries
  bool HasSite = false;        // its index pages were written
  bool HasSearch = false;      // and its search index, whole
  std::string End;             // empty when its run ended with "Done.", else that end (EndShown)
};

// The title and the credit line of the guide whose run has just ended, as its header was
// read, and the counts of its site as planned (none without a plan).
void DescribeGuide(ShelfGuide& guide, const Guide& read, const SitePlan* plan);
// What DescribeGuide, HasSite and HasSearch give, as bytes that the guide's process hands back, and
// taken back from them; false when they are no such record (the fields stay as they were).
std::string ShelfRecord(const ShelfGuide& guide);
bool TakeShelfRecord(std::string_view record, ShelfGuide& guide);

// The names of the shelf's own files beside the guides' folders, which no folder may take.
std::vector<std::string> ShelfFileNames();

// The shelf, its style sheet (kivra.css, the guides' own) and its search into the directory
// open as dir; shown names that directory in failures; list records each file as it is closed.
// A file that a failure cuts short is not left.
void WriteShelf(int dir, const std::string& shown, const std::vector<ShelfGuide>& guides, WrittenList& list);

}  // namespace kivra
