#include "writers/site/plan.h"

#include <algorithm>
#include <cstring>

#include "index/file_list.h"
#include "ngdb/layout.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "writers/source_walk.h"

namespace kivra {

std::vector<SiteEntry> SiteEntries;
std::string EntryTexts;
std::uint32_t PagesPlanned = 0;
bool PlanStopped = false;
RunStop PlanStop;

namespace {

// The long texts written on each page, as (page, offset) in one number, sorted once the walk
// is done; PageSections[page] is where the page's own begin.
std::vector<std::uint64_t> Sections;
std::vector<std::uint32_t> PageSections;
// PageEntries[page - 1] is where the page's entries begin in SiteEntries.
std::vector<std::size_t> PageEntries;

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

}  // namespace

void ResetSitePlan() {
  std::vector<SiteEntry>().swap(SiteEntries);
  std::string().swap(EntryTexts);
  std::vector<std::uint64_t>().swap(Sections);
  std::vector<std::uint32_t>().swap(PageSections);
  std::vector<std::size_t>().swap(PageEntries);
  std::vector<EntryTarget>().swap(EntryTargets);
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
  if (page > PagesPlanned) return false;
  return std::binary_search(Sections.begin() + PageSections[page], Sections.begin() + PageSections[page + 1],
                            SectionKey(page, offset));
}

std::int32_t SectionOnPage(std::uint32_t page, std::int32_t target) {
  return PageHoldsSection(page, target) ? target : NoOffset;
}

}  // namespace kivra
