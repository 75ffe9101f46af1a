/*
 * Gathers a guide's texts into one CodePageTally and has the code page chosen from it. Title,
 * credits and menus are tallied straight from the guide; the source files' texts arrive through
 * WalkSourceFile, which is handed a TextTally as its consumer.
 */
#include "index/code_page_hint.h"

#include <cstring>
#include <vector>

#include "index/source_walk.h"
#include "ngdb/layout.h"
#include "ngdb/struc_buffer.h"
#include "ngdb/text_decoder.h"

namespace kivra {

namespace {

constexpr std::size_t LineRoom = 16384;

// The walk's consumer that tallies every text it meets; it titles nothing.
struct TextTally {
  static constexpr bool ReadsTexts = true;
  static constexpr bool MakesTitles = false;
  CodePageTally& Tally;
  // Shared by the long texts of every file, as TallyGuide makes one TextTally for the whole walk.
  std::vector<char> Lines = std::vector<char>(LineRoom);

  void FileBegins(std::uint32_t, std::int32_t) {}
  void ShortFile(std::uint32_t) {}
  void Entry(const WalkEntry& e) { TallyText(Tally, e.Text); }
  void LongText(std::int32_t, const StrucRead& s, const WalkEntry*) {
    std::uint32_t pos = BufferPos(0);
    std::uint32_t lines = WordAt(s.Buf(), CountField);
    while (lines > 0 && pos - BufferPos(0) < s.BodyLength) {
      const std::uint32_t n = DecodeLinesNul(s.Buf(), pos, lines, s.BodyLength, Lines.data(), Lines.size());
      // Nothing decoded means no progress, so the loop ends here even if lines are still due.
      if (n == 0) break;
      for (std::size_t at = 0; at < n;) {
        // The n bytes hold lines parted by NULs: with "ab", an empty line and "c", n is 6 and at
        // goes 0, 3, 4, 6. The bound keeps the search within those bytes.
        const std::size_t len = ::strnlen(Lines.data() + at, n - at);
        TallyText(Tally, std::string_view(Lines.data() + at, len));
        at += len + 1;
      }
    }
  }
  void SeeAlso(const WalkSeeAlso& s) { TallyText(Tally, s.Text); }
  void LongEnds() {}
  void FileEnds() {}
};

}  // namespace

CodePageTally TallyGuide(Guide& guide, GuideIndex& index) {
  CodePageTally tally;
  TallyText(tally, guide.Title.View());
  for (const auto& credit : guide.Credits) TallyText(tally, credit.View());
  for (const MenuRecord& menu : guide.Menus) {
    TallyText(tally, menu.Title.View());
    for (const MenuItem& item : menu.Items) TallyText(tally, item.Text.View());
  }
  StrucCursor cursor = guide.Cursor;
  SourceWalk walk{guide, cursor, index};
  TextTally texts{tally};
  for (const FileNode& node : index.Files()) {
    try {
      WalkSourceFile(walk, texts, node.Offset, node.FileNumber, true);
    } catch (const RunStop& stop) {
      // An interrupt has to reach the caller; after another stop the texts counted so far still
      // decide the choice.
      if (stop.What == RunStop::Interrupt) throw;
      break;
    }
  }
  return tally;
}

CodePageChoice HintCodePage(Guide& guide, GuideIndex& index) { return ChooseCodePage(TallyGuide(guide, index)); }

}  // namespace kivra
