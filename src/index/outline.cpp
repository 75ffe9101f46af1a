#include "index/outline.h"

#include <algorithm>

#include "ngdb/database_file.h"

namespace kivra {

namespace {

// How many bytes of a menu's title go before the item's text in the title of its file.
constexpr std::size_t MenuPrefix = 8;

// The walk's consumer: without see-also items it reads no line of a long text, only whether
// reading it stops the run; with them it reads each text as the source pass does.
template <bool SeeAlsos>
struct OutlineBuilder {
  static constexpr bool ReadsTexts = SeeAlsos;
  static constexpr bool MakesTitles = true;
  OutlineRecorder& Recorder;

  void FileBegins(std::uint32_t, std::int32_t) {}
  void ShortFile(std::uint32_t) {}
  void Entry(const WalkEntry& e) { Recorder.Entry(e); }
  void LongText(std::int32_t offset, const StrucRead&, const WalkEntry* entry) { Recorder.Text(offset, entry == nullptr); }
  void SeeAlso(const WalkSeeAlso& a) { Recorder.SeeAlso(a); }
  void LongEnds() {}
  void FileEnds() {}
};

template <bool SeeAlsos>
void WalkFiles(Guide& guide, GuideIndex& index, GuideOutline& outline) {
  // The walk reads through a cursor of its own: the guide's stays as the index pass left it.
  StrucCursor cursor = guide.Cursor;
  SourceWalk walk{guide, cursor, index};
  OutlineRecorder recorder(outline);
  OutlineBuilder<SeeAlsos> builder{recorder};
  for (const FileNode& node : index.Files()) {
    try {
      WalkSourceFile(walk, builder, node.Offset, node.FileNumber, true);
    } catch (const RunStop& stop) {
      if (stop.What == RunStop::Interrupt) throw;
      // The source pass stops in this file: it and the files after it are not in the outline.
      recorder.FileStopped(stop);
      return;
    }
    recorder.FileDone(node);
  }
}

// The long texts no file of the outline holds: the structures the index pass met that open no
// file, whole in the database, that are no text of the outline's files, and whose file, if
// any, is one of them.
void FindUnfiled(GuideOutline& outline, const GuideIndex& index, std::int64_t size) {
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

std::vector<OutlineItem> ResolveMenuItems(std::uint16_t menuCount, const std::vector<MenuRecord>& menus,
                                          GuideIndex& index) {
  std::vector<OutlineItem> items;
  for (std::uint32_t m = 0; m < menuCount && m < menus.size(); ++m) {
    const MenuRecord& menu = menus[m];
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

std::vector<OutlineItem> ResolveMenuItems(const Guide& guide, GuideIndex& index) {
  return ResolveMenuItems(guide.MenuCount, guide.Menus, index);
}

void OutlineRecorder::Entry(const WalkEntry& e) {
  GuideOutline& o = outline_;
  lastEntry_ = static_cast<std::uint32_t>(o.Entries.size());
  OutlineEntry entry;
  entry.TextAt = static_cast<std::uint32_t>(o.EntryTexts.size());
  entry.TextLength = static_cast<std::uint16_t>(e.Text.size());
  entry.Target = e.Target;
  entry.Leads = e.Leads;
  entry.File = e.Leads == EntryLeads::OtherFile ? e.File : NoFile;
  o.Entries.push_back(entry);
  o.EntryTexts += e.Text;
}

void OutlineRecorder::Text(std::int32_t offset, bool fileOwn) {
  outline_.Texts.push_back(OutlineText{offset, fileOwn ? NoEntry : lastEntry_});
}

void OutlineRecorder::SeeAlso(const WalkSeeAlso& a) {
  GuideOutline& o = outline_;
  OutlineSeeAlso item;
  item.Text = static_cast<std::uint32_t>(o.Texts.size() - 1);
  item.Target = a.Target;
  item.File = a.File;
  item.TextAt = static_cast<std::uint32_t>(o.SeeAlsoTexts.size());
  item.TextLength = static_cast<std::uint16_t>(a.Text.size());
  o.SeeAlsos.push_back(item);
  o.SeeAlsoTexts += a.Text;
}

void OutlineRecorder::FileDone(const FileNode& node) {
  GuideOutline& o = outline_;
  OutlineFile file;
  file.Number = node.FileNumber;
  file.Id = node.Id;
  file.Offset = node.Offset;
  file.FirstEntry = entries_;
  file.FirstText = texts_;
  o.Files.push_back(file);
  entries_ = static_cast<std::uint32_t>(o.Entries.size());
  texts_ = static_cast<std::uint32_t>(o.Texts.size());
  seeAlsos_ = static_cast<std::uint32_t>(o.SeeAlsos.size());
  entryBytes_ = o.EntryTexts.size();
  seeAlsoBytes_ = o.SeeAlsoTexts.size();
}

void OutlineRecorder::FileStopped(const RunStop& stop) {
  GuideOutline& o = outline_;
  o.Stop = stop;
  o.Entries.resize(entries_);
  o.Texts.resize(texts_);
  o.SeeAlsos.resize(seeAlsos_);
  o.EntryTexts.resize(entryBytes_);
  o.SeeAlsoTexts.resize(seeAlsoBytes_);
}

void FinishOutline(GuideOutline& outline, GuideIndex& index, std::int64_t size, std::uint16_t menuCount,
                   const std::vector<MenuRecord>& menus) {
  // Kept to the end of the run: no more room than they hold.
  outline.EntryTexts.shrink_to_fit();
  outline.Entries.shrink_to_fit();
  outline.Texts.shrink_to_fit();
  outline.SeeAlsos.shrink_to_fit();
  outline.SeeAlsoTexts.shrink_to_fit();
  FindUnfiled(outline, index, size);
  outline.Items = ResolveMenuItems(menuCount, menus, index);
  for (OutlineFile& file : outline.Files) file.Title = index.Files()[file.Number - 1].Title;
  for (std::uint32_t m = 0; m < menuCount && m < menus.size(); ++m) outline.Menus.push_back(menus[m]);
}

GuideOutline OutlineGuide(Guide& guide, GuideIndex& index, OutlineParts parts) {
  GuideOutline outline;
  outline.Page = guide.Page;
  outline.Title = guide.Title;
  for (std::size_t i = 0; i < CreditCount; ++i) outline.Credits[i] = guide.Credits[i];
  outline.FileCount = static_cast<std::uint32_t>(index.Files().size());
  if (parts == OutlineParts::WithSeeAlsos) {
    WalkFiles<true>(guide, index, outline);
  } else {
    WalkFiles<false>(guide, index, outline);
  }
  FinishOutline(outline, index, DatabaseSize(guide.File), guide.MenuCount, guide.Menus);
  return outline;
}

}  // namespace kivra
