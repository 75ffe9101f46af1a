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

void EndWalk(GuideSearch& search, const RunStop& stop) {
  if (stop.What == RunStop::Interrupt) throw stop;
  search.Fault = stop;
  search.Active = false;
}

// The long structure s: noted when one of its lines holds the pattern.
void MatchLong(GuideSearch& search, const StrucRead& s) {
  const std::int32_t off = s.Offset;
  const std::int32_t parent = LongAt(s.Buf(), ParentField);
  LinePieces pieces = StartLinePieces(s);
  char piece[LinePieceRoom];
  std::uint32_t line = 0;
  for (std::size_t n = NextLinePiece(pieces, piece); n > 0; n = NextLinePiece(pieces, piece)) {
    for (std::size_t i = 0; i < n; ++i) piece[i] = Fold[static_cast<unsigned char>(piece[i])];
    const std::string_view text(piece, n);
    const std::size_t at = text.find(search.Folded);
    if (at != std::string_view::npos) {
      line += static_cast<std::uint32_t>(std::count(piece, piece + at, '\0'));
      search.Found->push_back(GuideMatch{off, parent, line});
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

void StartGuideSearch(GuideSearch& search, Guide& guide, std::string_view pattern) {
  search = GuideSearch{};
  search.Folded = FoldCase(pattern);
  search.Active = true;
  try {
    // The walk begins where the index pass begins, and ends as it ends.
    const std::int64_t start = IndexStart(guide);
    if (!DatabaseSeek(guide.File, start)) Stop(CodeBadSeek);
    if (DatabaseAtEnd(guide.File)) Stop(CodeBadMenu);
    search.Start = start;
    search.Pos = start;
  } catch (const RunStop& stop) {
    EndWalk(search, stop);
  }
}

bool GuideSearchStep(GuideSearch& search, Guide& guide, std::uint32_t strucs) {
  if (!search.Active) return false;
  DatabaseFile& db = guide.File;
  try {
    DatabaseSeekOrFail(db, search.Pos);
    for (std::uint32_t i = 0; i < strucs; ++i) {
      const StrucRead& s = ReadStrucAt(guide, DatabasePos(db));
      // The file has shrunk to end right here: nothing was read.
      if (!s.Fresh) {
        search.Active = false;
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
        search.Active = false;
        break;
      }
      if (id == MenuId) Stop(CodeBadMenu);
      if (id > LongId) StopUnknownId(id);
      if (id == LongId) MatchLong(search, s);
      if (DatabaseAtEnd(db)) {
        search.Active = false;
        break;
      }
    }
    search.Pos = DatabasePos(db);
  } catch (const RunStop& stop) {
    EndWalk(search, stop);
  }
  return search.Active;
}

bool GuideSearching(const GuideSearch& search) { return search.Active; }

void StopGuideSearch(GuideSearch& search) { search.Active = false; }

unsigned GuideSearchPercent(const GuideSearch& search, const Guide& guide) {
  const std::int64_t all = static_cast<std::int64_t>(DatabaseSize(guide.File)) - search.Start;
  if (all <= 0) return 100;
  const std::int64_t done = std::clamp<std::int64_t>(search.Pos - search.Start, 0, all);
  return static_cast<unsigned>(done * 100 / all);
}

const std::shared_ptr<GuideMatches>& GuideSearchFound(const GuideSearch& search) { return search.Found; }

const std::optional<RunStop>& GuideSearchFault(const GuideSearch& search) { return search.Fault; }

}  // namespace kivra
