/*
 * Settles which page and section each menu item and entry leads to, and answers the page writers'
 * questions about it. PlanSite takes over the outline, then builds sorted tables of the sections
 * by page and by offset, the entries with their places, and last the list of what leads to each
 * page. The lookups below are binary searches or index sums on those tables, so they hold only
 * once PlanSite is done and while nothing changes the tables.
 */
#include "writers/site/plan.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "ngdb/layout.h"

namespace kivra {

namespace {

// With the page in the high half, sorted keys group by page and then by offset. The inner cast
// keeps a negative offset from spreading its sign over the page. Page 2 and offset 0x10 give
// 0x0000000200000010.
std::uint64_t SectionKey(std::uint32_t page, std::int32_t offset) {
  return static_cast<std::uint64_t>(page) << 32 | static_cast<std::uint32_t>(offset);
}

}  // namespace

// The first page that holds the section of the long text at offset, or NoFile.
std::uint32_t SitePlan::FirstPageHolding(std::int32_t offset) const {
  // The key of this offset with page 0, so lower_bound lands on the lowest page that holds it; the
  // cast on return cuts the offset off.
  const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(offset)) << 32;
  const auto it = std::lower_bound(sectionPages_.begin(), sectionPages_.end(), key);
  if (it == sectionPages_.end() || (*it >> 32) != static_cast<std::uint32_t>(offset)) return NoFile;
  return static_cast<std::uint32_t>(*it);
}

// The slot of a page in reachStart_.
std::size_t SitePlan::ReachSlot(std::uint32_t page) const {
  // With 3 planned pages, the file pages take slots 1 to 3 and the unfiled page slot 4. Other
  // numbers fall to 0, for which ReachedFrom gives an empty span.
  if (page == UnfiledPage) return PagesPlanned + 1;
  return page >= 1 && page <= PagesPlanned ? page : 0;
}

// Where every menu item leads, and what leads to each page.
void SitePlan::PlanLinks() {
  for (const OutlineItem& item : Outline.Items) {
    SitePlace to;
    // An item that opens a file leads to that file's page alone: when the page is not planned the
    // item leads nowhere, and no other page is looked for.
    if (item.Opens != NoFile) {
      to.Page = PlannedPage(item.Opens);
      if (to.Page != NoFile) to.Section = SectionOnPage(to.Page, item.Target);
    } else {
      to = PlaceOfText(item.Target, item.Holder, NoFile);
    }
    MenuPlaces.push_back(MenuPlace{item.Menu, item.Item, to});
  }
  // Counted first, then filled: slot 0 takes what leads nowhere.
  reachStart_.assign(static_cast<std::size_t>(PagesPlanned) + 3, 0);
  // Run twice, to count and then to fill, so both runs must visit the same things. An entry that
  // leads within its own page is left out.
  const auto each = [this](const auto& add) {
    for (std::uint32_t k = 0; k < MenuPlaces.size(); ++k) add(MenuPlaces[k].To.Page, Reach{true, k});
    for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
      for (std::size_t i = PageEntriesBegin(page); i < PageEntriesEnd(page); ++i) {
        if (SiteEntries[i].Page != page) add(SiteEntries[i].Page, Reach{false, static_cast<std::uint32_t>(i)});
      }
    }
  };
  // Each count goes one slot up, so that the running sum turns counts into starts: 2, 0 and 3 in
  // slots 0 to 2 give 0, 2, 2, 5.
  each([this](std::uint32_t page, Reach) { ++reachStart_[ReachSlot(page) + 1]; });
  for (std::size_t k = 1; k < reachStart_.size(); ++k) reachStart_[k] += reachStart_[k - 1];
  reachList_.resize(reachStart_.back());
  // A copy of the starts that moves on as the slots fill, while reachStart_ keeps its values.
  std::vector<std::uint32_t> fill(reachStart_.begin(), reachStart_.end() - 1);
  each([this, &fill](std::uint32_t page, Reach r) { reachList_[fill[ReachSlot(page)]++] = r; });
}

SitePlan PlanSite(GuideOutline made) {
  SitePlan plan;
  plan.Outline = std::move(made);
  const GuideOutline& outline = plan.Outline;
  const std::uint32_t pages = static_cast<std::uint32_t>(outline.Files.size());
  plan.PagesPlanned = pages;
  std::vector<std::uint64_t>& sections = plan.sections_;
  sections.reserve(outline.Texts.size());
  plan.pageEntries_.reserve(pages);
  for (std::uint32_t page = 1; page <= pages; ++page) {
    // The outline's number of the entry serves as an index into SiteEntries, so the loop below
    // must push the entries in outline order without a gap.
    plan.pageEntries_.push_back(outline.Files[page - 1].FirstEntry);
    for (std::uint32_t t = outline.Files[page - 1].FirstText; t < TextsEnd(outline, page); ++t) {
      sections.push_back(SectionKey(page, outline.Texts[t].Offset));
    }
  }
  // The binary search in PageHoldsSection needs the offsets of each page in order.
  std::sort(sections.begin(), sections.end());
  plan.pageSections_.assign(static_cast<std::size_t>(pages) + 2, 0);
  std::size_t k = 0;
  // Goes one past the last page, so that each page finds its end at page + 1; a page without
  // sections gets two equal bounds.
  for (std::uint32_t page = 0; page <= pages + 1; ++page) {
    while (k < sections.size() && (sections[k] >> 32) < page) ++k;
    plan.pageSections_[page] = static_cast<std::uint32_t>(k);
  }
  plan.SiteEntries.reserve(outline.Entries.size());
  for (std::uint32_t page = 1; page <= pages; ++page) {
    for (std::uint32_t i = outline.Files[page - 1].FirstEntry; i < EntriesEnd(outline, page); ++i) {
      const OutlineEntry& t = outline.Entries[i];
      SiteEntry e{t.TextAt, t.TextLength, t.Leads != EntryLeads::Nowhere, NoFile, NoOffset};
      if (t.Target != NoOffset) {
        // An entry whose File is NoFile leads to the page it stands on; one whose file is not
        // planned leads nowhere.
        e.Page = t.File == NoFile ? page : plan.PlannedPage(t.File);
        e.Section = e.Page == NoFile ? NoOffset : plan.SectionOnPage(e.Page, t.Target);
      }
      plan.SiteEntries.push_back(e);
    }
  }
  plan.sectionPages_.reserve(plan.pageSections_[pages + 1]);
  for (std::size_t n = 0; n < plan.pageSections_[pages + 1]; ++n) {
    // Swaps the halves, offset high and page low, as FirstPageHolding searches them.
    plan.sectionPages_.push_back(sections[n] << 32 | sections[n] >> 32);
  }
  std::sort(plan.sectionPages_.begin(), plan.sectionPages_.end());
  // Comes last, since it reads SiteEntries and both section tables, which must be filled and
  // sorted by now.
  plan.PlanLinks();
  return plan;
}

std::size_t SitePlan::PageEntriesBegin(std::uint32_t page) const {
  // For a page out of range, this and PageEntriesEnd both give the end of SiteEntries, so its
  // range is empty.
  return page >= 1 && page <= pageEntries_.size() ? pageEntries_[page - 1] : SiteEntries.size();
}

std::size_t SitePlan::PageEntriesEnd(std::uint32_t page) const {
  return page >= 1 && page < pageEntries_.size() ? pageEntries_[page] : SiteEntries.size();
}

std::uint32_t SitePlan::PlannedPage(std::uint32_t fileNumber) const {
  return fileNumber >= 1 && fileNumber <= PagesPlanned ? fileNumber : NoFile;
}

bool SitePlan::PageHoldsSection(std::uint32_t page, std::int32_t offset) const {
  if (page == UnfiledPage) return std::binary_search(Outline.Unfiled.begin(), Outline.Unfiled.end(), offset);
  if (page > PagesPlanned) return false;
  const auto from = static_cast<std::ptrdiff_t>(pageSections_[page]);
  const auto to = static_cast<std::ptrdiff_t>(pageSections_[page + 1]);
  return std::binary_search(sections_.begin() + from, sections_.begin() + to, SectionKey(page, offset));
}

std::int32_t SitePlan::SectionOnPage(std::uint32_t page, std::int32_t target) const {
  return PageHoldsSection(page, target) ? target : NoOffset;
}

SitePlace SitePlan::PlaceOfText(std::int32_t target, std::uint32_t file, std::uint32_t opens) const {
  const std::uint32_t page = PlannedPage(file);
  if (page != NoFile && PageHoldsSection(page, target)) return {page, target};
  const std::uint32_t opened = PlannedPage(opens);
  if (opened != NoFile) return {opened, SectionOnPage(opened, target)};
  const std::uint32_t holder = FirstPageHolding(target);
  if (holder != NoFile) return {holder, target};
  if (PageHoldsSection(UnfiledPage, target)) return {UnfiledPage, target};
  // The page may itself be NoFile here, which makes this the place that leads nowhere.
  return {page, NoOffset};
}

std::uint32_t SitePlan::PreviousPage(std::uint32_t page) const {
  if (page == UnfiledPage) return PagesPlanned > 0 ? PagesPlanned : NoFile;
  return page > 1 && page <= PagesPlanned ? page - 1 : NoFile;
}

std::uint32_t SitePlan::NextPage(std::uint32_t page) const {
  if (page == UnfiledPage || page > PagesPlanned) return NoFile;
  if (page < PagesPlanned) return page + 1;
  return Outline.Unfiled.empty() ? NoFile : UnfiledPage;
}

std::span<const Reach> SitePlan::ReachedFrom(std::uint32_t page) const {
  const std::size_t slot = ReachSlot(page);
  if (slot == 0 || slot + 1 >= reachStart_.size()) return {};
  return std::span<const Reach>(reachList_).subspan(reachStart_[slot], reachStart_[slot + 1] - reachStart_[slot]);
}

std::uint32_t SitePlan::EntryPage(std::size_t k) const {
  // With starts 0, 4, 4, 9, entry 4 finds the 9 at index 3 and so stands on page 3; page 2, which
  // has no entries, is passed over.
  const auto it = std::upper_bound(pageEntries_.begin(), pageEntries_.end(), k);
  return static_cast<std::uint32_t>(it - pageEntries_.begin());
}

}  // namespace kivra
