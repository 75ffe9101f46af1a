#include "writers/site/plan.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "ngdb/layout.h"

namespace kivra {

std::vector<SiteEntry> SiteEntries;
std::uint32_t PagesPlanned = 0;
bool PlanStopped = false;
RunStop PlanStop;
std::vector<MenuPlace> MenuPlaces;

namespace {

// The outline the plan was made of, the plan's own from then on; an empty one before.
GuideOutline Outline;

// The long texts written on each page, as (page, offset) in one number, sorted;
// PageSections[page] is where the page's own begin.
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

// The first page that holds the section of the long text at offset, or NoFile.
std::uint32_t FirstPageHolding(std::int32_t offset) {
  const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(offset)) << 32;
  const auto it = std::lower_bound(SectionPages.begin(), SectionPages.end(), key);
  if (it == SectionPages.end() || (*it >> 32) != static_cast<std::uint32_t>(offset)) return NoFile;
  return static_cast<std::uint32_t>(*it);
}

// The slot of a page in ReachStart.
std::size_t ReachSlot(std::uint32_t page) {
  if (page == UnfiledPage) return PagesPlanned + 1;
  return page >= 1 && page <= PagesPlanned ? page : 0;
}

// Where every menu item leads, and what leads to each page.
void PlanLinks() {
  for (const OutlineItem& item : Outline.Items) {
    SitePlace to;
    if (item.Opens != NoFile) {
      to.Page = PlannedPage(item.Opens);
      if (to.Page != NoFile) to.Section = SectionOnPage(to.Page, item.Target);
    } else {
      to = PlaceOfText(item.Target, item.Holder, NoFile);
    }
    MenuPlaces.push_back(MenuPlace{item.Menu, item.Item, to});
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
  Outline = GuideOutline{};
  std::vector<SiteEntry>().swap(SiteEntries);
  std::vector<std::uint64_t>().swap(Sections);
  std::vector<std::uint32_t>().swap(PageSections);
  std::vector<std::size_t>().swap(PageEntries);
  std::vector<std::uint64_t>().swap(SectionPages);
  std::vector<std::uint32_t>().swap(ReachStart);
  std::vector<Reach>().swap(ReachList);
  std::vector<MenuPlace>().swap(MenuPlaces);
  PagesPlanned = 0;
  PlanStopped = false;
  PlanStop = RunStop{};
}

const GuideOutline& PlannedOutline() { return Outline; }

const std::vector<std::int32_t>& UnfiledTexts() { return Outline.Unfiled; }

void StopAsPlanned() { throw PlanStop; }

void PlanSite(GuideOutline made) {
  Outline = std::move(made);
  const GuideOutline& outline = Outline;
  PagesPlanned = static_cast<std::uint32_t>(outline.Files.size());
  if (outline.Stop) {
    PlanStopped = true;
    PlanStop = *outline.Stop;
  }
  Sections.reserve(outline.Texts.size());
  PageEntries.reserve(PagesPlanned);
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    PageEntries.push_back(outline.Files[page - 1].FirstEntry);
    for (std::uint32_t t = outline.Files[page - 1].FirstText; t < TextsEnd(outline, page); ++t) {
      Sections.push_back(SectionKey(page, outline.Texts[t].Offset));
    }
  }
  std::sort(Sections.begin(), Sections.end());
  PageSections.assign(static_cast<std::size_t>(PagesPlanned) + 2, 0);
  std::size_t k = 0;
  for (std::uint32_t page = 0; page <= PagesPlanned + 1; ++page) {
    while (k < Sections.size() && (Sections[k] >> 32) < page) ++k;
    PageSections[page] = static_cast<std::uint32_t>(k);
  }
  SiteEntries.reserve(outline.Entries.size());
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    for (std::uint32_t i = outline.Files[page - 1].FirstEntry; i < EntriesEnd(outline, page); ++i) {
      const OutlineEntry& t = outline.Entries[i];
      SiteEntry e{t.TextAt, t.TextLength, t.Leads != EntryLeads::Nowhere, NoFile, NoOffset};
      if (t.Target != NoOffset) {
        e.Page = t.File == NoFile ? page : PlannedPage(t.File);
        e.Section = e.Page == NoFile ? NoOffset : SectionOnPage(e.Page, t.Target);
      }
      SiteEntries.push_back(e);
    }
  }
  SectionPages.reserve(PageSections[PagesPlanned + 1]);
  for (std::size_t n = 0; n < PageSections[PagesPlanned + 1]; ++n) {
    SectionPages.push_back(Sections[n] << 32 | Sections[n] >> 32);
  }
  std::sort(SectionPages.begin(), SectionPages.end());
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
  if (page == UnfiledPage) return std::binary_search(Outline.Unfiled.begin(), Outline.Unfiled.end(), offset);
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

SitePlace PlaceOfText(std::int32_t target, std::uint32_t file, std::uint32_t opens) {
  const std::uint32_t page = PlannedPage(file);
  if (page != NoFile && PageHoldsSection(page, target)) return {page, target};
  const std::uint32_t opened = PlannedPage(opens);
  if (opened != NoFile) return {opened, SectionOnPage(opened, target)};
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
  return Outline.Unfiled.empty() ? NoFile : UnfiledPage;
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
