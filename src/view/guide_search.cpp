#include "view/guide_search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "index/index_pass.h"
#include "io/search_fold.h"
#include "io/messages.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "view/struc_page.h"

namespace kivra {

namespace {

// The fold of each byte: a letter's folded UTF-8 (at most three bytes), an ASCII byte that is no
// letter as itself, any other as 0xFF and itself.
struct ByteFoldOf {
  char Bytes[3];
  std::uint8_t Len;
};
constexpr std::array<ByteFoldOf, 256> MakeFolds(const CodePage& cp) {
  std::array<ByteFoldOf, 256> t{};
  const ByteFolds& folds = FoldsOf(cp);
  for (std::size_t b = 0; b < t.size(); ++b) {
    const ByteFold& f = folds[b];
    if (f.Len > 0) {
      for (std::size_t k = 0; k < f.Len; ++k) t[b].Bytes[k] = f.Bytes[k];
      t[b].Len = f.Len;
    } else if (b < 0x80) {
      t[b] = {{static_cast<char>(b), 0, 0}, 1};
    } else {
      t[b] = {{static_cast<char>(0xFF), static_cast<char>(b), 0}, 2};
    }
  }
  return t;
}
// The folds of each code page, in the order of CodePages.
constexpr std::array<std::array<ByteFoldOf, 256>, CodePageCount> FoldTables = [] {
  std::array<std::array<ByteFoldOf, 256>, CodePageCount> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = MakeFolds(CodePages[i]);
  return t;
}();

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
    const std::size_t at = FindFolded(std::string_view(piece, n), search.Folded, search.Page);
    if (at != std::string_view::npos) {
      line += static_cast<std::uint32_t>(std::count(piece, piece + at, '\0'));
      search.Found->push_back(GuideMatch{off, parent, line});
      return;
    }
    line += static_cast<std::uint32_t>(std::count(piece, piece + n, '\0'));
  }
}

}  // namespace

std::string FoldCase(std::string_view text, const CodePage& cp) {
  const std::array<ByteFoldOf, 256>& folds = FoldTables[cp.Slot];
  std::string folded;
  folded.reserve(text.size());
  for (const char c : text) {
    const ByteFoldOf& f = folds[static_cast<unsigned char>(c)];
    folded.append(f.Bytes, f.Len);
  }
  return folded;
}

FoldedText FoldText(std::string_view text, const CodePage& cp) {
  const std::array<ByteFoldOf, 256>& folds = FoldTables[cp.Slot];
  FoldedText t;
  t.Bytes.reserve(text.size());
  t.From.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const ByteFoldOf& f = folds[static_cast<unsigned char>(text[i])];
    t.Bytes.append(f.Bytes, f.Len);
    t.From.insert(t.From.end(), f.Len, static_cast<std::uint32_t>(i));
  }
  return t;
}

std::size_t FindFolded(std::string_view text, std::string_view folded, const CodePage& cp, std::size_t from) {
  std::size_t at = std::string_view::npos;
  ForEachFolded(text, folded, cp, from, [&at](std::size_t begin, std::size_t) {
    at = begin;
    return false;
  });
  return at;
}

void StartGuideSearch(GuideSearch& search, Guide& guide, std::string_view pattern) {
  search = GuideSearch{};
  search.Page = guide.Page;
  search.Folded = FoldCase(pattern, guide.Page);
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
