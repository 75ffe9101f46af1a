// The search of every entry text of the guide: one walk over the structures, as the index pass
// goes, that reads each long text and notes the first of its lines that holds the pattern. It
// goes a few structures at a time, so that the terminal can show its progress and stop it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/stop.h"
#include "ngdb/guide.h"

namespace kivra {

// A long text that holds the pattern: where it stands, its parent, the first line holding it.
struct GuideMatch {
  std::int32_t Offset;
  std::int32_t Parent;
  std::uint32_t Line;
};
using GuideMatches = std::vector<GuideMatch>;

// Letters a..z as A..Z, every other byte as it is: how a search compares code page 437 text.
std::string FoldCase(std::string_view text);
// Where text (code page 437) holds the folded pattern, from byte from on; npos when nowhere.
std::size_t FindFolded(std::string_view text, std::string_view folded, std::size_t from = 0);

// One walk of the search over a guide: a value its reader holds, so that two readers search
// apart.
struct GuideSearch {
  bool Active = false;
  std::string Folded;  // the pattern, folded
  std::int64_t Start = 0;
  std::int64_t Pos = 0;
  std::shared_ptr<GuideMatches> Found = std::make_shared<GuideMatches>();
  std::optional<RunStop> Fault;
};

// Starts the walk for the pattern (code page 437) in the guide, from where the index pass
// starts.
void StartGuideSearch(GuideSearch& search, Guide& guide, std::string_view pattern);
// Walks up to strucs structures of the guide on, through its cursor; false when the walk is
// over (at the end of the data, at a damaged structure, or stopped).
bool GuideSearchStep(GuideSearch& search, Guide& guide, std::uint32_t strucs);
// The walk is going on.
bool GuideSearching(const GuideSearch& search);
// Ends the walk where it is.
void StopGuideSearch(GuideSearch& search);
// How far the walk has come through the guide, 0 to 100.
unsigned GuideSearchPercent(const GuideSearch& search, const Guide& guide);
// What the walk found so far, in the order of the file.
const std::shared_ptr<GuideMatches>& GuideSearchFound(const GuideSearch& search);
// The stop of the full run for the damaged structure at which the walk ended; none when it
// ended at the end of the data or was stopped.
const std::optional<RunStop>& GuideSearchFault(const GuideSearch& search);

}  // namespace kivra
