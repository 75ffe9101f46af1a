#include "index/outline.h"

#include <algorithm>

#include "ngdb/database_file.h"

namespace kivra {

namespace {

// How many bytes of a menu's title go before the item's text in the title of its file.
constexpr std::size_t MenuPrefix = 8;

// The walk's consumer that records: it reads no line of a long text, only whether reading it
// stops the run, and notes every entry and every text of each file.
struct OutlineBuilder {
  static constexpr bool ReadsTexts = false;
  static constexpr bool MakesTitles = true;
  GuideOutline& Outline;
  std::uint32_t LastEntry = NoEntry;  // the entry that the walk met last

  void FileBegins(std::uint32_t, std::int32_t) {}
  void ShortFile(std::uint32_t) {}
  void Entry(const WalkEntry& e) {
    LastEntry = static_cast<std::uint32_t>(Outline.Entries.size());
    OutlineEntry entry;
    entry.TextAt = static_cast<std::uint32_t>(Outline.EntryTexts.size());
    entry.TextLength = static_cast<std::uint16_t>(e.Text.size());
    entry.Target = e.Target;
    entry.Leads = e.Leads;
    entry.File = e.Leads == EntryLeads::OtherFile ? e.File : NoFile;
    Outline.Entries.push_back(entry);
    Outline.EntryTexts += e.Text;
  }
  void LongText(std::int32_t offset, const StrucRead&, const WalkEntry* entry) {
    Outline.Texts.push_back(OutlineText{offset, entry == nullptr ? NoEntry : LastEntry});
  }
  void SeeAlso(const WalkSeeAlso&) {}
  void LongEnds() {}
  void FileEnds() {}
};

// The long texts no file of the outline holds: the structures the index pass met that open no
// file, whole in the database, that are no text of the outline's files, and whose file, if
// any, is one of them.
void FindUnfiled(GuideOutline& outline, const GuideIndex& index, std::int32_t size) {
  std::vector<std::int32_t> held;
  held.reserve(outline.Texts.size());
  for (const OutlineText& t : outline.Texts) held.push_back(t.Offset);
  std::sort(held.begin(), held.end());
  std::size_t k = 0;
  const auto files = static_cast<std::uint32_t>(outline.Files.size());
  for (const IndexedStrucNote& s : index.IndexedStructures()) {
    if (s.Kind == IndexedKind::Opener) continue;
    if (static_cast<std::int64_t>(s.Offset) + static_cast<std::int64_t>(StrucHeaderSize) + s.BodyLength > size) continue;
    while (k < held.size() && held[k] < s.Offset) ++k;
    if (k < held.size() && held[k] == s.Offset) continue;
    const std::uint32_t file = index.FileContaining(s.Offset);
    if (file != NoFile && (file < 1 || file > files)) continue;
    outline.Unfiled.push_back(s.Offset);
  }
  std::sort(outline.Unfiled.begin(), outline.Unfiled.end());
}

}  // namespace

std::vector<OutlineItem> ResolveMenuItems(const Guide& guide, GuideIndex& index) {
  std::vector<OutlineItem> items;
  for (std::uint32_t m = 0; m < guide.MenuCount && m < guide.Menus.size(); ++m) {
    const MenuRecord& menu = guide.Menus[m];
    for (std::uint32_t j = 0; j < menu.ItemCount && j < menu.Items.size(); ++j) {
      const MenuItem& item = menu.Items[j];
      const std::uint32_t opens = index.FileAtOffset(item.Target);
      std::string title(menu.Title.View().substr(0, MenuPrefix));
      title += ": ";
      title += item.Text.View();
      index.TitleFile(opens, TitleFrom::Menu, title);
      items.push_back(OutlineItem{m, j, item.Target, opens, opens == NoFile ? index.FileContaining(item.Target) : NoFile});
    }
  }
  return items;
}

GuideOutline OutlineGuide(Guide& guide, GuideIndex& index) {
  GuideOutline outline;
  outline.Page = guide.Page;
  outline.Title = guide.Title;
  for (std::size_t i = 0; i < CreditCount; ++i) outline.Credits[i] = guide.Credits[i];
  outline.FileCount = static_cast<std::uint32_t>(index.Files().size());
  // The walk reads through a cursor of its own: the guide's stays as the index pass left it.
  StrucCursor cursor = guide.Cursor;
  SourceWalk walk{guide, cursor, index};
  OutlineBuilder builder{outline};
  for (const FileNode& node : index.Files()) {
    const auto entries = static_cast<std::uint32_t>(outline.Entries.size());
    const auto texts = static_cast<std::uint32_t>(outline.Texts.size());
    const auto textBytes = outline.EntryTexts.size();
    try {
      WalkSourceFile(walk, builder, node.Offset, node.FileNumber, true);
    } catch (const RunStop& stop) {
      if (stop.What == RunStop::Interrupt) throw;
      // The source pass stops in this file: it and the files after it are not in the outline.
      outline.Stop = stop;
      outline.Entries.resize(entries);
      outline.Texts.resize(texts);
      outline.EntryTexts.resize(textBytes);
      break;
    }
    OutlineFile file;
    file.Number = node.FileNumber;
    file.Id = node.Id;
    file.Offset = node.Offset;
    file.FirstEntry = entries;
    file.FirstText = texts;
    outline.Files.push_back(file);
  }
  // Kept to the end of the run: no more room than they hold.
  outline.EntryTexts.shrink_to_fit();
  outline.Entries.shrink_to_fit();
  outline.Texts.shrink_to_fit();
  FindUnfiled(outline, index, DatabaseSize(guide.File));
  outline.Items = ResolveMenuItems(guide, index);
  for (OutlineFile& file : outline.Files) file.Title = index.Files()[file.Number - 1].Title;
  for (std::uint32_t m = 0; m < guide.MenuCount && m < guide.Menus.size(); ++m) outline.Menus.push_back(guide.Menus[m]);
  return outline;
}

}  // namespace kivra
