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

// Text in code page cp folded as the site's search folds it (io/search_fold.h): each letter to
// its lower case without accents (É and é as e, ß as ss), every other byte as itself, so that
// "CAFÉ" finds "café". A byte above 0x7F that is no letter stands as 0xFF and itself, so that it
// never reads as part of a letter's UTF-8.
std::string FoldCase(std::string_view text, const CodePage& cp);
// The same with, for each folded byte, the byte of text it comes from.
struct FoldedText {
  std::string Bytes;
  std::vector<std::uint32_t> From;
};
FoldedText FoldText(std::string_view text, const CodePage& cp);
// Calls match(begin, end) for each place of text (code page cp) that holds the folded pattern,
// from byte from on, in order and not overlapping: the bytes of text from begin up to end.
// It stops at the first call of match that returns false.
template <class F>
void ForEachFolded(std::string_view text, std::string_view folded, const CodePage& cp, std::size_t from, F&& match);
// Where text (code page cp) holds the folded pattern, from byte from on; npos when nowhere.
std::size_t FindFolded(std::string_view text, std::string_view folded, const CodePage& cp, std::size_t from = 0);

// One walk of the search over a guide: a value its reader holds, so that two readers search
// apart.
struct GuideSearch {
  bool Active = false;
  CodePage Page = CodePage437;  // the guide's, in which the pattern and the texts are
  std::string Folded;  // the pattern, folded
  std::int64_t Start = 0;
  std::int64_t Pos = 0;
  std::shared_ptr<GuideMatches> Found = std::make_shared<GuideMatches>();
  std::optional<RunStop> Fault;
};

// Starts the walk for the pattern (in the guide's code page) in the guide, from where the index
// pass starts.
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

template <class F>
void ForEachFolded(std::string_view text, std::string_view folded, const CodePage& cp, std::size_t from, F&& match) {
  if (folded.empty() || from > text.size()) return;
  const FoldedText t = FoldText(text, cp);
  const std::size_t n = t.Bytes.size();
  // A match begins and ends where a byte of text does, never inside one's fold.
  const auto edge = [&t, n](std::size_t k) { return k == 0 || k == n || t.From[k] != t.From[k - 1]; };
  for (std::size_t k = t.Bytes.find(folded); k != std::string::npos; k = t.Bytes.find(folded, k + 1)) {
    const std::size_t end = k + folded.size();
    if (t.From[k] < from || !edge(k) || !edge(end)) continue;
    if (!match(static_cast<std::size_t>(t.From[k]), end == n ? text.size() : static_cast<std::size_t>(t.From[end]))) return;
    k = end - 1;
  }
}

}  // namespace kivra
