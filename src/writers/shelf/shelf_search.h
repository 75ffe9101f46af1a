// The shelf's own search index, at the shelf's root beside its pages: one index of the places of
// all its guides, made of the indexes the guides' sites hold (writers/site/search_files.h says
// what their files are), so that a query loads a few files of the shelf's rather than a few of
// every guide's, and ranks the places of every guide together. Its places are the guides'
// places, guide after guide in the order of the shelf; each record names its page by the
// guide's folder and its guide by its number in the map's guides ([folder, name]).
#pragma once

#include <string>
#include <vector>

namespace kivra {

class WrittenList;

// A guide of the shelf whose site holds a whole index: its folder beside the shelf (bytes of
// the file system) and the name its results show (HTML text).
struct ShelfSearchGuide {
  std::string Folder;
  std::string NameHtml;
};

// Writes the shelf's index into the directory open as dir (shown names it in failures; list
// records each file), from the indexes of the guides given, read from their folders. A guide
// whose index cannot be read whole, or is not as its site writes it, is left out of the
// shelf's index (its own search still finds its places). An earlier shelf's map is removed
// first, and a shelf whose run is being stopped gets none; a failure to write removes the files
// written and is raised.
// Removes the shelf's map from the directory open as dir: the shelf finds no index until
// WriteShelfSearch writes one again.
void RemoveShelfSearch(int dir);

void WriteShelfSearch(int dir, const std::string& shown, const std::vector<ShelfSearchGuide>& guides, WrittenList& list);

}  // namespace kivra
