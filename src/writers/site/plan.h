// The site plan: before any page is written, the site's structure settled from the guide's
// outline. A page for every file of the outline (the files before the one where the source
// pass would stop on a damaged database, so that no page links to one that won't exist), each
// short entry with the page and section it leads to, the long texts each page holds, the page
// of the long texts that no source file holds, where every menu item and every link to a long
// text leads, and which menu items and entries lead to each page. The pages take all of that
// from here. A plan is a value of its export: made once, then only read, by any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/guide_index.h"
#include "index/outline.h"
#include "io/stop.h"
#include "ngdb/layout.h"

namespace kivra {

// A short entry of a page that will be written, as the pages and the index of all entries
// show it: SiteEntries[k] is the outline's entry k.
struct SiteEntry {
  std::uint32_t TextAt = 0;   // its text, in code page 437: the outline's EntryTexts from TextAt
  std::uint16_t TextLength = 0;
  bool HasTarget = false;     // its target is not -1
  std::uint32_t Page = 0;     // the page it leads to, or NoFile
  std::int32_t Section = -1;  // the section of that page it leads to, or NoOffset
};

// The page of the long texts that no source file holds, by a number that no file has.
constexpr std::uint32_t UnfiledPage = NoFile - 1;

// Where a link leads: a page (NoFile: nowhere) and a section on it (NoOffset: the page itself).
struct SitePlace {
  std::uint32_t Page = NoFile;
  std::int32_t Section = NoOffset;
};

// A menu item of the outline, with the place it leads to.
struct MenuPlace {
  std::uint32_t Menu = 0;  // the outline's Menus[Menu].Items[Item]
  std::uint32_t Item = 0;
  SitePlace To;
};

// What leads to a page: a menu item (MenuPlaces[k]) or a short entry of another page
// (SiteEntries[k], which stands on the page EntryPage(k)).
struct Reach {
  bool IsMenu = false;
  std::uint32_t Index = 0;
};

class SitePlan {
 public:
  SitePlan() = default;

  // The outline the plan was made of, which the site's writers read: the plan's own.
  GuideOutline Outline;
  // The short entries of the pages that will be written, in guide order.
  std::vector<SiteEntry> SiteEntries;
  // The file pages that will be written: 1 to PagesPlanned.
  std::uint32_t PagesPlanned = 0;
  // Every menu item that the index page lists, in menu order.
  std::vector<MenuPlace> MenuPlaces;

  // The outline's walk met what stops the source pass: the run stops with PlanStop once the
  // pages before it and the index pages are written.
  bool PlanStopped() const { return Outline.Stop.has_value(); }
  const RunStop& PlanStop() const { return *Outline.Stop; }

  std::string_view EntryText(const SiteEntry& e) const {
    return std::string_view(Outline.EntryTexts).substr(e.TextAt, e.TextLength);
  }
  // The entries of a page: SiteEntries from PageEntriesBegin(page) up to PageEntriesEnd(page).
  std::size_t PageEntriesBegin(std::uint32_t page) const;
  std::size_t PageEntriesEnd(std::uint32_t page) const;
  // The long texts that no source file holds, offsets ascending: the outline's Unfiled, every
  // long structure that the index pass met whole inside the database and that opens no file,
  // which no planned page holds (of the files after a stop of the plan, none). Their page is
  // written when there is one.
  const std::vector<std::int32_t>& UnfiledTexts() const { return Outline.Unfiled; }

  // The page of a source file, when it will be written; NoFile otherwise.
  std::uint32_t PlannedPage(std::uint32_t fileNumber) const;
  // True when the page (a planned file page or UnfiledPage) holds the section of the long
  // text at offset.
  bool PageHoldsSection(std::uint32_t page, std::int32_t offset) const;
  // Where something that leads to the structure at target goes on a page: the target's
  // section when the page holds it, else NoOffset (the page itself).
  std::int32_t SectionOnPage(std::uint32_t page, std::int32_t target) const;
  // Where a link to the structure at target goes, file being the source file whose range
  // holds it (or NoFile) and opens the one that it opens (or NoFile): that file's page when it
  // holds the target's section; else the page of the file the target opens; else the first
  // page that holds the section, or the page of the texts no file holds; else the file's page
  // itself; else nowhere.
  SitePlace PlaceOfText(std::int32_t target, std::uint32_t file, std::uint32_t opens) const;
  // The page before and the one after a page in the site's order: the file pages, then the
  // page of the texts no file holds; NoFile at either end.
  std::uint32_t PreviousPage(std::uint32_t page) const;
  std::uint32_t NextPage(std::uint32_t page) const;
  // What leads to a page: the menu items first, then the entries in guide order.
  std::span<const Reach> ReachedFrom(std::uint32_t page) const;
  // The page on which SiteEntries[k] stands.
  std::uint32_t EntryPage(std::size_t k) const;

 private:
  friend SitePlan PlanSite(GuideOutline outline);
  std::uint32_t FirstPageHolding(std::int32_t offset) const;
  std::size_t ReachSlot(std::uint32_t page) const;
  void PlanLinks();

  // The long texts written on each page, as (page, offset) in one number, sorted;
  // PageSections[page] is where the page's own begin.
  std::vector<std::uint64_t> sections_;
  std::vector<std::uint32_t> pageSections_;
  // pageEntries_[page - 1] is where the page's entries begin in SiteEntries.
  std::vector<std::size_t> pageEntries_;
  // The same sections as (offset, page) in one number, sorted: the pages that hold a text.
  std::vector<std::uint64_t> sectionPages_;
  // What leads to each page, as Reach values: reachList_ from reachStart_[slot] up to
  // reachStart_[slot + 1], the slot of a file page its number, that of UnfiledPage the last.
  std::vector<std::uint32_t> reachStart_;
  std::vector<Reach> reachList_;
};

// The plan of the outline, which becomes the plan's.
SitePlan PlanSite(GuideOutline outline);

}  // namespace kivra
