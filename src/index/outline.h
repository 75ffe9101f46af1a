// The outline of a guide: the model between the database and the writers that want the whole
// guide before they write (the site, the docset, the shelf's page, the search). It holds what
// the walk of the source files finds without the texts' lines: the header's title and credits,
// the menus with where each item's target leads, the files with their numbers, titles, entries
// (their texts, targets and where each leads) and the long texts they hold, the long texts that
// no file holds, and where the walk stopped. A text's lines and its see-also items are read
// through the guide's cursor when a writer writes them, so that the outline stays small; an
// outline made to be compared with another (the build's with the database's) keeps the see-also
// items too.
//
// One walk builds it, through a cursor of its own (a copy of the guide's), so that the guide's
// cursor stays as the index pass left it: a text's lines may run past its body into what an
// earlier structure left in the buffer, and a writer that walks the files after the outline
// finds the buffers as the source pass would. The walk titles the files that entries lead to,
// then the menu items title theirs: the titles of the run are made here, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/guide_index.h"
#include "index/source_walk.h"
#include "io/stop.h"
#include "io/text.h"
#include "ngdb/guide.h"
#include "ngdb/layout.h"

namespace kivra {

// A short entry of a file: its text (code page 437, in the outline's EntryTexts), its target,
// and where it leads.
struct OutlineEntry {
  std::uint32_t TextAt = 0;
  std::int32_t Target = NoOffset;
  std::uint32_t File = NoFile;  // OtherFile: the source file that its target opens
  std::uint16_t TextLength = 0;
  EntryLeads Leads = EntryLeads::Nowhere;
};
// One for every entry of the guide's files: kept small.
static_assert(sizeof(OutlineEntry) <= 16);

// A long text that a file holds: the file's own (a file opened by a long structure) or one
// that an entry of the file leads to, in the order the walk reads them.
constexpr std::uint32_t NoEntry = 0xFFFFFFFFu;
struct OutlineText {
  std::int32_t Offset = 0;
  std::uint32_t Entry = NoEntry;  // the entry (of Entries) that leads to it; NoEntry: the file's own
};

// A see-also item of a long text, kept only when asked for (OutlineParts::WithSeeAlsos): its
// text (code page 437, in the outline's SeeAlsoTexts), its target, and the file whose range
// holds the target.
struct OutlineSeeAlso {
  std::uint32_t Text = 0;  // the text (of Texts) whose block holds it
  std::int32_t Target = NoOffset;
  std::uint32_t File = NoFile;
  std::uint32_t TextAt = 0;
  std::uint16_t TextLength = 0;
};

// What an outline holds beyond what the writers read of it: the see-also items, which they
// read through the cursor with the texts' lines.
enum class OutlineParts : unsigned char { Plain, WithSeeAlsos };

// A source file the walk went through whole, as the index has it, with its title made.
struct OutlineFile {
  std::uint32_t Number = 0;
  StrucId Id = ShortId;  // the structure that opens it, as the index pass met it
  std::int32_t Offset = 0;
  FixedText<FileTitleCapacity> Title;
  std::uint32_t FirstEntry = 0;  // its entries: Entries from here to the next file's first
  std::uint32_t FirstText = 0;   // its texts: Texts from here to the next file's first
};

// A menu item, and what its target is to the files: the file it opens, else the file whose
// range holds it.
struct OutlineItem {
  std::uint32_t Menu = 0;  // Menus[Menu].Items[Item]
  std::uint32_t Item = 0;
  std::int32_t Target = NoOffset;
  std::uint32_t Opens = NoFile;
  std::uint32_t Holder = NoFile;
};

struct GuideOutline {
  // The guide's code page, which every writer of the outline's texts shows them through.
  CodePage Page = CodePage437;
  FixedText<TitleCapacity> Title;
  FixedText<HeaderTextCapacity> Credits[CreditCount];
  // The menus as the header counts them (never more than were read).
  std::vector<MenuRecord> Menus;
  // Every item of those menus, menu after menu.
  std::vector<OutlineItem> Items;
  // Files[k] is the file numbered k + 1: those before the one the walk stopped in.
  std::vector<OutlineFile> Files;
  std::vector<OutlineEntry> Entries;
  std::string EntryTexts;
  std::vector<OutlineText> Texts;
  // With OutlineParts::WithSeeAlsos: the see-also items of the texts, text after text, each
  // text's in the order of its block; else none.
  std::vector<OutlineSeeAlso> SeeAlsos;
  std::string SeeAlsoTexts;
  // The long structures that the index pass met whole inside the database, that open no file
  // and that no file of the outline holds, offsets ascending: those in no file, and those of
  // files the walk went through whose entries do not lead to them (none of the files after a
  // stop).
  std::vector<std::int32_t> Unfiled;
  // What stopped the walk (not the interrupt, which ends the run at once): the file it stopped
  // in is Files.size() + 1; a writer ends the run with it once it has written what comes
  // before it.
  std::optional<RunStop> Stop;
  // The number of source files the index found, the outline's and those after them.
  std::uint32_t FileCount = 0;
};

inline std::string_view EntryText(const GuideOutline& outline, const OutlineEntry& e) {
  return std::string_view(outline.EntryTexts).substr(e.TextAt, e.TextLength);
}
inline std::string_view SeeAlsoText(const GuideOutline& outline, const OutlineSeeAlso& a) {
  return std::string_view(outline.SeeAlsoTexts).substr(a.TextAt, a.TextLength);
}
// The entries of file (numbered from 1), and its texts, as index ranges.
inline std::uint32_t EntriesEnd(const GuideOutline& outline, std::uint32_t file) {
  return file < outline.Files.size() ? outline.Files[file].FirstEntry : static_cast<std::uint32_t>(outline.Entries.size());
}
inline std::uint32_t TextsEnd(const GuideOutline& outline, std::uint32_t file) {
  return file < outline.Files.size() ? outline.Files[file].FirstText : static_cast<std::uint32_t>(outline.Texts.size());
}

// The menus' items as the header counts the menus (never more than were read), each with the
// file its target opens; and titles that file "menu-title-8: item", the last item winning over
// every entry. The passes of a run call it once the walk that titles by entries is done.
std::vector<OutlineItem> ResolveMenuItems(const Guide& guide, GuideIndex& index);
// The same for menus held apart from a guide: the first menuCount of them.
std::vector<OutlineItem> ResolveMenuItems(std::uint16_t menuCount, const std::vector<MenuRecord>& menus,
                                          GuideIndex& index);

// The outline of the guide: the walk of every source file, then the menus' resolution, which
// titles the files of menu items (in the index too, for the passes after). With
// OutlineParts::WithSeeAlsos the walk reads every text to keep its see-also items.
GuideOutline OutlineGuide(Guide& guide, GuideIndex& index, OutlineParts parts = OutlineParts::Plain);

// What records an outline's files as a walk of the source files meets them: the walk of
// OutlineGuide, and a build, which knows what it wrote. A file's entries and texts are told
// in the walk's order, then the file is done (or the walk stopped in it); the entries that
// lead to other files are to title them in the index before the menus are resolved.
class OutlineRecorder {
 public:
  explicit OutlineRecorder(GuideOutline& outline) : outline_(outline) {}
  void Entry(const WalkEntry& e);
  // A long text of the file begun: its own (a file opened by a long structure), or the one the
  // entry told last leads to.
  void Text(std::int32_t offset, bool fileOwn);
  // A see-also item of the text told last.
  void SeeAlso(const WalkSeeAlso& a);
  // The file begun is done, as the index has it; the next one begins.
  void FileDone(const FileNode& node);
  // The walk stopped in the file begun: it is not in the outline, and nothing after it.
  void FileStopped(const RunStop& stop);

 private:
  GuideOutline& outline_;
  std::uint32_t lastEntry_ = NoEntry;
  std::uint32_t entries_ = 0, texts_ = 0, seeAlsos_ = 0;  // where the file begun begins
  std::size_t entryBytes_ = 0, seeAlsoBytes_ = 0;
};

// The rest of an outline once its files are recorded and their titles by entries given: the
// long texts in no file (of a database of size bytes), the menus' items (which title their
// files), each file's title from the index, and the menus.
void FinishOutline(GuideOutline& outline, GuideIndex& index, std::int64_t size, std::uint16_t menuCount,
                   const std::vector<MenuRecord>& menus);

}  // namespace kivra
