#include "view/guide_search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "index/index_pass.h"
#include "io/ascii_case.h"
#include "io/messages.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "view/struc_page.h"

namespace kivra {

namespace {

constexpr std::array<char, 256> MakeFold() {
  std::array<char, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c) {
    t[c] = AsciiUpper(static_cast<char>(c));
  }
  return t;
}
constexpr std::array<char, 256> Fold = MakeFold();

struct Walk {
  bool Active = false;
  std::string Folded;  // the pattern, folded
  std::int64_t Start = 0;
  std::int64_t Pos = 0;
  std::shared_ptr<GuideMatches> Found = std::make_shared<GuideMatches>();
  std::optional<RunStop> Fault;
};
Walk Search;

void EndWalk(const RunStop& stop) {
  if (stop.What == RunStop::Interrupt) throw stop;
  Search.Fault = stop;
  Search.Active = false;
}

// The long structure s: noted when one of its lines holds the pattern.
void MatchLong(const StrucRead& s) {
  const std::int32_t off = s.Offset;
  const std::int32_t parent = LongAt(s.Buf(), ParentField);
  LinePieces pieces = StartLinePieces(s);
  char piece[LinePieceRoom];
  std::uint32_t line = 0;
  for (std::size_t n = NextLinePiece(pieces, piece); n > 0; n = NextLinePiece(pieces, piece)) {
    for (std::size_t i = 0; i < n; ++i) piece[i] = Fold[static_cast<unsigned char>(piece[i])];
    const std::string_view text(piece, n);
    const std::size_t at = text.find(Search.Folded);
    if (at != std::string_view::npos) {
      line += static_cast<std::uint32_t>(std::count(piece, piece + at, '\0'));
      Search.Found->push_back(GuideMatch{off, parent, line});
      return;
    }
    line += static_cast<std::uint32_t>(std::count(piece, piece + n, '\0'));
  }
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = Fold[static_cast<unsigned char>(c)];
  return folded;
}

std::size_t FindFolded(std::string_view text, std::string_view folded, std::size_t from) {
  if (folded.empty() || from > text.size()) return std::string_view::npos;
  return std::string_view(FoldCase(text)).find(folded, from);
}

void ResetGuideSearch() { Search = Walk{}; }

void StartGuideSearch(Guide& guide, std::string_view pattern) {
  Search = Walk{};
  Search.Folded = FoldCase(pattern);
  Search.Active = true;
  try {
    // The walk begins where the index pass begins, and ends as it ends.
    const std::int64_t start = IndexStart(guide);
    if (!DatabaseSeek(guide.File, start)) Stop(CodeBadSeek);
    if (DatabaseAtEnd(guide.File)) Stop(CodeBadMenu);
    Search.Start = start;
    Search.Pos = start;
  } catch (const RunStop& stop) {
    EndWalk(stop);
  }
}

bool GuideSearchStep(Guide& guide, std::uint32_t strucs) {
  if (!Search.Active) return false;
  DatabaseFile& db = guide.File;
  try {
    DatabaseSeekOrFail(db, Search.Pos);
    for (std::uint32_t i = 0; i < strucs; ++i) {
      const StrucRead& s = ReadStrucAt(guide, DatabasePos(db));
      // The file has shrunk to end right here: nothing was read.
      if (!s.Fresh) {
        Search.Active = false;
        break;
      }
      const std::uint16_t id = s.Id;
      if (id == EndOfData) {
        // A structure whose header is whole and names a known kind, but whose body the file
        // cuts short in zero fill, is lost: its source file stops the full run there.
        if (WordAt(s.Buf(), IdField) <= MenuId && WordAt(s.Buf(), BodyLengthField) != 0 &&
            static_cast<std::int64_t>(s.Offset) + static_cast<std::int64_t>(StrucHeaderSize) <= DatabaseSize(db)) {
          StopUnknownId(EndOfData);
        }
        Search.Active = false;
        break;
      }
      if (id == MenuId) Stop(CodeBadMenu);
      if (id > LongId) StopUnknownId(id);
      if (id == LongId) MatchLong(s);
      if (DatabaseAtEnd(db)) {
        Search.Active = false;
        break;
      }
    }
    Search.Pos = DatabasePos(db);
  } catch (const RunStop& stop) {
    EndWalk(stop);
  }
  return Search.Active;
}

bool GuideSearching() { return Search.Active; }

void StopGuideSearch() { Search.Active = false; }

unsigned GuideSearchPercent(const Guide& guide) {
  const std::int64_t all = static_cast<std::int64_t>(DatabaseSize(guide.File)) - Search.Start;
  if (all <= 0) return 100;
  const std::int64_t done = std::clamp<std::int64_t>(Search.Pos - Search.Start, 0, all);
  return static_cast<unsigned>(done * 100 / all);
}

const std::shared_ptr<GuideMatches>& GuideSearchFound() { return Search.Found; }

const std::optional<RunStop>& GuideSearchFault() { return Search.Fault; }

}  // namespace kivra
