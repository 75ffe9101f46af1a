// The index of the site's search: a value that an export makes, fed the guide's decoded texts
// as the pages are written (each section's heading and lines, in the guide's code page), built
// on threads of its own, and written as the files that search_files.h describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/code_page.h"
#include "index/guide_index.h"
#include "ngdb/layout.h"
#include "ngdb/struc_reader.h"
#include "writers/site/search_files.h"

namespace kivra {

// A menu item or short entry of the site, as the search finds it.
struct SearchEntry {
  std::string_view Text;            // in the code page; it lives as long as the index
  std::uint32_t Stands = NoFile;    // the page that lists it (NoFile: the index page)
  std::string Id;                   // its id there, for one that leads nowhere
  std::uint32_t ToPage = NoFile;    // where it leads: a page (NoFile: nowhere)
  std::int32_t ToSection = NoOffset;  // and a section of it (NoOffset: the page's top)
};

// What the index reads of the site it indexes.
struct SearchSite {
  const CodePage* Page = &CodePage437;  // the code page of the guide's texts
  std::vector<SearchEntry> Entries;     // the menu items in menu order, then the entries in guide order
  // A page's address (a URL path) and its title, HTML text; NoFile: the index page and the
  // guide's name. Asked for on the page pass, and on the index's threads once the pages are done.
  std::function<std::string(std::uint32_t page)> Href;
  std::function<std::string(std::uint32_t page)> TitleHtml;
  SearchOut Out;
  // The index's threads besides the page pass: 0 for the run's cores (RunJobs, KIVRA_JOBS).
  std::size_t Threads = 0;
};

class SearchIndex {
 public:
  explicit SearchIndex(SearchSite site);
  ~SearchIndex();
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  // Begins the index: an earlier export's map is removed (until this one's is written the
  // search finds no index rather than a wrong one) and the threads start, as many as can.
  void Start();
  // The page begins (its title as its head shows it, HTML text); its sections follow.
  void PageBegins(std::uint32_t page, std::string_view titleHtml);
  // A section of the page: the long text at offset, headed by heading (in the code page; the
  // text of the entry that leads to it when fromEntry, whose words the entry's place holds
  // already), its lines those of s as the page holds them.
  void Section(std::uint32_t page, std::int32_t offset, std::string_view heading, bool fromEntry, const StrucRead& s);
  // No more texts come: the threads go on to write the rest while the caller writes other
  // files (the calls above do nothing after it).
  void EndTexts();
  // Waits for the threads to write what is left and raises what stopped them, if anything;
  // an index that is not whole leaves none of its files.
  void Finish();
  // Ends the threads at once, for a run that stops; the files written go.
  void Stop();
  // The index was written whole (Finish ended without a stop).
  bool Whole() const;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace kivra
