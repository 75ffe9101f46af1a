// The site plan: before any page is written, the walk of the source files with a consumer
// that only records. It titles the source files that short entries lead to,
// notes every short entry with the page and section it leads to and the long texts each page
// will hold, and finds where the source pass would stop on a damaged database, so that no page
// links to one that won't exist. The pages take all of that from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/stop.h"

namespace kivra {

// A short entry of a page that will be written, as the pages and the index of all entries
// show it.
struct SiteEntry {
  std::uint32_t TextAt = 0;   // its text, in code page 437: EntryTexts from TextAt
  std::uint16_t TextLength = 0;
  bool HasTarget = false;     // its target is not -1
  std::uint32_t Page = 0;     // the page it leads to, or NoFile
  std::int32_t Section = -1;  // the section of that page it leads to, or NoOffset
};

// The short entries of the pages that will be written, in guide order, and their texts one
// after another.
extern std::vector<SiteEntry> SiteEntries;
extern std::string EntryTexts;
inline std::string_view EntryText(const SiteEntry& e) {
  return std::string_view(EntryTexts).substr(e.TextAt, e.TextLength);
}
// The entries of a page: SiteEntries from PageEntriesBegin(page) up to PageEntriesEnd(page).
std::size_t PageEntriesBegin(std::uint32_t page);
std::size_t PageEntriesEnd(std::uint32_t page);
// The file pages that will be written: 1 to PagesPlanned.
extern std::uint32_t PagesPlanned;
// The walk met what stops the source pass: the run stops with PlanStop once the pages
// before it and the index pages are written.
extern bool PlanStopped;
extern RunStop PlanStop;

void PlanSite();
// Ends the run with the stop the walk met, as the source pass would have met it.
[[noreturn]] void StopAsPlanned();

// The page of a source file, when it will be written; NoFile otherwise.
std::uint32_t PlannedPage(std::uint32_t fileNumber);
// True when the page holds the section of the long text at offset.
bool PageHoldsSection(std::uint32_t page, std::int32_t offset);
// Where something that leads to the structure at target goes on a page: the target's
// section when the page holds it, else NoOffset (the page itself).
std::int32_t SectionOnPage(std::uint32_t page, std::int32_t target);

void ResetSitePlan();

}  // namespace kivra
