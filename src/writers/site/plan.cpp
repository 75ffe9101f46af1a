#include "writers/site/plan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "index/file_list.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "writers/source_walk.h"

namespace kivra {

std::vector<SiteEntry> SiteEntries;
std::string EntryTexts;
std::uint32_t PagesPlanned = 0;
bool PlanStopped = false;
RunStop PlanStop;
std::vector<std::int32_t> UnfiledTexts;
std::vector<MenuPlace> MenuPlaces;

namespace {

// The long texts written on each page, as (page, offset) in one number, sorted once the walk
// is done; PageSections[page] is where the page's own begin.
std::vector<std::uint64_t> Sections;
std::vector<std::uint32_t> PageSections;
// PageEntries[page - 1] is where the page's entries begin in SiteEntries.
std::vector<std::size_t> PageEntries;
// The same sections as (offset, page) in one number, sorted: the pages that hold a text.
std::vector<std::uint64_t> SectionPages;
// What leads to each page, as Reach values: ReachList from ReachStart[slot] up to
// ReachStart[slot + 1], the slot of a file page its number, that of UnfiledPage the last.
std::vector<std::uint32_t> ReachStart;
std::vector<Reach> ReachList;

std::uint64_t SectionKey(std::uint32_t page, std::int32_t offset) {
  return static_cast<std::uint64_t>(page) << 32 | static_cast<std::uint32_t>(offset);
}

// Per short entry of SiteEntries, where its target goes, until the walk is done and each
// entry's destination is known.
struct EntryTarget {
  std::uint32_t Page;
  std::int32_t Target;
  std::uint32_t File;  // the file its target opens, or NoFile
};
std::vector<EntryTarget> EntryTargets;

// The walk's consumer that records: it reads no line of a long text, only whether reading it
// stops the run. It titles the files that entries lead to, as the source pass does.
struct SitePlanner {
  static constexpr bool ReadsTexts = false;
  std::uint32_t Page = 0;

  void FileBegins(std::uint32_t fileNumber, std::int32_t) {
    Page = fileNumber;
    PageEntries.push_back(SiteEntries.size());
  }
  void ShortFile(std::uint32_t) {}
  void Entry(const WalkEntry& e) {
    SiteEntries.push_back(SiteEntry{static_cast<std::uint32_t>(EntryTexts.size()),
                                    static_cast<std::uint16_t>(e.Text.size()), e.Leads != EntryLeads::Nowhere,
                                    NoFile, NoOffset});
    EntryTexts += e.Text;
    EntryTargets.push_back(EntryTarget{Page, e.Target, e.Leads == EntryLeads::OtherFile ? e.File : NoFile});
    if (e.Leads == EntryLeads::OtherFile) TitleFile(e.File, TitleFrom::Entry, e.Text);
  }
  void LongText(std::int32_t offset, const WalkEntry*) { Sections.push_back(SectionKey(Page, offset)); }
  void SeeAlso(const WalkSeeAlso&) {}
  void LongEnds() {}
  void FileEnds() {}
};

// A text may run past its body into what an earlier structure left in a buffer, so the pages
// must find the buffers as the source pass would: as the plan found them.
StrucBuf SavedStrucBuffer;
StrucBuf SavedShortBuffer;

// The first page that holds the section of the long text at offset, or NoFile.
std::uint32_t FirstPageHolding(std::int32_t offset) {
  const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(offset)) << 32;
  const auto it = std::lower_bound(SectionPages.begin(), SectionPages.end(), key);
  if (it == SectionPages.end() || (*it >> 32) != static_cast<std::uint32_t>(offset)) return NoFile;
  return static_cast<std::uint32_t>(*it);
}

// The long texts no planned page holds: the structures the index pass met that open no file,
// and whose file, if any, is planned, taken whole from the database.
void FindUnfiledTexts() {
  std::size_t k = 0;
  for (const IndexedStrucNote& s : IndexedStructures()) {
    if (s.Kind == IndexedKind::Opener) continue;
    if (static_cast<std::int64_t>(s.Offset) + static_cast<std::int64_t>(StrucHeaderSize) + s.BodyLength >
        DatabaseSize) {
      continue;
    }
    const auto offset = static_cast<std::uint32_t>(s.Offset);
    while (k < SectionPages.size() && (SectionPages[k] >> 32) < offset) ++k;
    if (k < SectionPages.size() && (SectionPages[k] >> 32) == offset) continue;
    const std::uint32_t file = FileContaining(s.Offset);
    if (file != NoFile && PlannedPage(file) == NoFile) continue;
    UnfiledTexts.push_back(s.Offset);
  }
  std::sort(UnfiledTexts.begin(), UnfiledTexts.end());
}

// The slot of a page in ReachStart.
std::size_t ReachSlot(std::uint32_t page) {
  if (page == UnfiledPage) return PagesPlanned + 1;
  return page >= 1 && page <= PagesPlanned ? page : 0;
}

// Where every menu item leads, and what leads to each page.
void PlanLinks() {
  for (std::uint32_t m = 0; m < MenuCount && m < MenuTable.size(); ++m) {
    const MenuRecord& menu = MenuTable[m];
    for (std::uint32_t j = 0; j < menu.ItemCount && j < menu.Items.size(); ++j) {
      const std::int32_t target = menu.Items[j].Target;
      const std::uint32_t opens = FileAtOffset(target);
      SitePlace to;
      if (opens != NoFile) {
        to.Page = PlannedPage(opens);
        if (to.Page != NoFile) to.Section = SectionOnPage(to.Page, target);
      } else {
        to = PlaceOfText(target, FileContaining(target));
      }
      MenuPlaces.push_back(MenuPlace{m, j, to});
    }
  }
  // Counted first, then filled: slot 0 takes what leads nowhere.
  ReachStart.assign(static_cast<std::size_t>(PagesPlanned) + 3, 0);
  const auto each = [](const auto& add) {
    for (std::uint32_t k = 0; k < MenuPlaces.size(); ++k) add(MenuPlaces[k].To.Page, Reach{true, k});
    for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
      for (std::size_t i = PageEntriesBegin(page); i < PageEntriesEnd(page); ++i) {
        if (SiteEntries[i].Page != page) add(SiteEntries[i].Page, Reach{false, static_cast<std::uint32_t>(i)});
      }
    }
  };
  each([](std::uint32_t page, Reach) { ++ReachStart[ReachSlot(page) + 1]; });
  for (std::size_t k = 1; k < ReachStart.size(); ++k) ReachStart[k] += ReachStart[k - 1];
  ReachList.resize(ReachStart.back());
  std::vector<std::uint32_t> fill(ReachStart.begin(), ReachStart.end() - 1);
  each([&fill](std::uint32_t page, Reach r) { ReachList[fill[ReachSlot(page)]++] = r; });
}

}  // namespace

void ResetSitePlan() {
  std::vector<SiteEntry>().swap(SiteEntries);
  std::string().swap(EntryTexts);
  std::vector<std::uint64_t>().swap(Sections);
  std::vector<std::uint32_t>().swap(PageSections);
  std::vector<std::size_t>().swap(PageEntries);
  std::vector<EntryTarget>().swap(EntryTargets);
  std::vector<std::uint64_t>().swap(SectionPages);
  std::vector<std::uint32_t>().swap(ReachStart);
  std::vector<Reach>().swap(ReachList);
  std::vector<std::int32_t>().swap(UnfiledTexts);
  std::vector<MenuPlace>().swap(MenuPlaces);
  PagesPlanned = 0;
  PlanStopped = false;
  PlanStop = RunStop{};
}

void StopAsPlanned() { throw PlanStop; }

void PlanSite() {
  std::memcpy(SavedStrucBuffer, StrucBuffer, sizeof StrucBuffer);
  std::memcpy(SavedShortBuffer, ShortBuffer, sizeof ShortBuffer);
  PagesPlanned = static_cast<std::uint32_t>(FileList.size());
  SitePlanner planner;
  for (const FileNode& node : FileList) {
    const std::size_t entriesBefore = SiteEntries.size();
    try {
      WalkSourceFile(planner, node.Offset, node.FileNumber, true);
    } catch (const RunStop& stop) {
      if (stop.What == RunStop::Interrupt) throw;
      // The source pass stops in this file: its page and those after it are not written.
      PlanStopped = true;
      PlanStop = stop;
      PagesPlanned = node.FileNumber - 1;
      if (entriesBefore < SiteEntries.size()) EntryTexts.resize(SiteEntries[entriesBefore].TextAt);
      SiteEntries.resize(entriesBefore);
      EntryTargets.resize(entriesBefore);
      PageEntries.resize(PagesPlanned);
      // The sections of this page stay noted; no link leads to a page that is not written.
      break;
    }
  }
  std::memcpy(StrucBuffer, SavedStrucBuffer, sizeof StrucBuffer);
  std::memcpy(ShortBuffer, SavedShortBuffer, sizeof ShortBuffer);
  std::sort(Sections.begin(), Sections.end());
  PageSections.assign(static_cast<std::size_t>(PagesPlanned) + 2, 0);
  std::size_t k = 0;
  for (std::uint32_t page = 0; page <= PagesPlanned + 1; ++page) {
    while (k < Sections.size() && (Sections[k] >> 32) < page) ++k;
    PageSections[page] = static_cast<std::uint32_t>(k);
  }
  for (std::size_t i = 0; i < SiteEntries.size(); ++i) {
    SiteEntry& e = SiteEntries[i];
    const EntryTarget& t = EntryTargets[i];
    if (t.Target == NoOffset) continue;
    e.Page = t.File == NoFile ? t.Page : PlannedPage(t.File);
    e.Section = e.Page == NoFile ? NoOffset : SectionOnPage(e.Page, t.Target);
  }
  std::vector<EntryTarget>().swap(EntryTargets);
  // Kept to the end of the export: no more room than they hold.
  EntryTexts.shrink_to_fit();
  SiteEntries.shrink_to_fit();
  SectionPages.reserve(PageSections[PagesPlanned + 1]);
  for (std::size_t n = 0; n < PageSections[PagesPlanned + 1]; ++n) {
    SectionPages.push_back(Sections[n] << 32 | Sections[n] >> 32);
  }
  std::sort(SectionPages.begin(), SectionPages.end());
  FindUnfiledTexts();
  PlanLinks();
}

std::size_t PageEntriesBegin(std::uint32_t page) {
  return page >= 1 && page <= PageEntries.size() ? PageEntries[page - 1] : SiteEntries.size();
}

std::size_t PageEntriesEnd(std::uint32_t page) {
  return page >= 1 && page < PageEntries.size() ? PageEntries[page] : SiteEntries.size();
}

std::uint32_t PlannedPage(std::uint32_t fileNumber) {
  return fileNumber >= 1 && fileNumber <= PagesPlanned ? fileNumber : NoFile;
}

bool PageHoldsSection(std::uint32_t page, std::int32_t offset) {
  if (page == UnfiledPage) return std::binary_search(UnfiledTexts.begin(), UnfiledTexts.end(), offset);
  if (page > PagesPlanned) return false;
  const auto from = static_cast<std::ptrdiff_t>(PageSections[page]);
  const auto to = static_cast<std::ptrdiff_t>(PageSections[page + 1]);
  return std::binary_search(Sections.begin() + from, Sections.begin() + to, SectionKey(page, offset));
}

std::int32_t SectionOnPage(std::uint32_t page, std::int32_t target) {
  return PageHoldsSection(page, target) ? target : NoOffset;
}

}  // namespace kivra

namespace kivra {

SitePlace PlaceOfText(std::int32_t target, std::uint32_t file) {
  const std::uint32_t page = PlannedPage(file);
  if (page != NoFile && PageHoldsSection(page, target)) return {page, target};
  const std::uint32_t opens = PlannedPage(FileAtOffset(target));
  if (opens != NoFile) return {opens, SectionOnPage(opens, target)};
  const std::uint32_t holder = FirstPageHolding(target);
  if (holder != NoFile) return {holder, target};
  if (PageHoldsSection(UnfiledPage, target)) return {UnfiledPage, target};
  return {page, NoOffset};
}

std::uint32_t PreviousPage(std::uint32_t page) {
  if (page == UnfiledPage) return PagesPlanned > 0 ? PagesPlanned : NoFile;
  return page > 1 && page <= PagesPlanned ? page - 1 : NoFile;
}

std::uint32_t NextPage(std::uint32_t page) {
  if (page == UnfiledPage || page > PagesPlanned) return NoFile;
  if (page < PagesPlanned) return page + 1;
  return UnfiledTexts.empty() ? NoFile : UnfiledPage;
}

std::vector<Reach> ReachedFrom(std::uint32_t page) {
  const std::size_t slot = ReachSlot(page);
  if (slot == 0 || slot + 1 >= ReachStart.size()) return {};
  const auto from = static_cast<std::ptrdiff_t>(ReachStart[slot]);
  const auto to = static_cast<std::ptrdiff_t>(ReachStart[slot + 1]);
  return std::vector<Reach>(ReachList.begin() + from, ReachList.begin() + to);
}

std::uint32_t EntryPage(std::size_t k) {
  const auto it = std::upper_bound(PageEntries.begin(), PageEntries.end(), k);
  return static_cast<std::uint32_t>(it - PageEntries.begin());
}

}  // namespace kivra
