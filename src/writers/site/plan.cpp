#include "writers/site/plan.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "index/file_list.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "ngdb/struc_reader.h"
#include "ngdb/struc_body.h"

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

std::uint64_t SectionKey(std::uint32_t page, std::int32_t offset) {
  return static_cast<std::uint64_t>(page) << 32 | static_cast<std::uint32_t>(offset);
}

// Per short entry of SiteEntries, the page that holds it, its target and the file the target
// opens, until the walk is done and each entry's destination is known.
struct EntryTarget {
  std::uint32_t Page;
  std::int32_t Target;
  std::uint32_t File;
};
std::vector<EntryTarget> EntryTargets;

// What the reader and the source writer held before the walk. A text may run past its body
// into what an earlier structure left in a buffer, so the walk leaves both as it found them:
// the pages then read what the source pass would.
StrucBuf SavedStrucBuffer;
StrucBuf SavedShortBuffer;
std::uint16_t SavedShortBodyLength = 0;
std::uint16_t SavedStrucId = 0;
std::int32_t SavedStrucOffset = 0;
std::uint16_t SavedBodyLength = 0;

void SaveReader() {
  std::memcpy(SavedStrucBuffer, StrucBuffer, sizeof StrucBuffer);
  std::memcpy(SavedShortBuffer, ShortBuffer, sizeof ShortBuffer);
  SavedShortBodyLength = ShortBodyLength;
  SavedStrucId = CurrentStrucId;
  SavedStrucOffset = StrucOffset;
  SavedBodyLength = BodyLength;
}

void RestoreReader() {
  std::memcpy(StrucBuffer, SavedStrucBuffer, sizeof StrucBuffer);
  std::memcpy(ShortBuffer, SavedShortBuffer, sizeof ShortBuffer);
  ShortBodyLength = SavedShortBodyLength;
  CurrentStrucId = SavedStrucId;
  StrucOffset = SavedStrucOffset;
  BodyLength = SavedBodyLength;
}

// Walks one source file as WriteSourceFile reads it.
void PlanFile(const FileNode& node) {
  const std::uint32_t page = node.FileNumber;
  ReadFileStruc(node.Offset);
  if (CurrentStrucId == LongId) {
    Sections.push_back(SectionKey(page, node.Offset));
    return;
  }
  const std::uint32_t entries = TakeShort();
  Text140 text;
  std::int32_t target = NoOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(i, text, target);
    SiteEntries.push_back(SiteEntry{static_cast<std::uint32_t>(EntryTexts.size()), text.Len, page, NoOffset});
    EntryTexts += text.View();
    const std::uint32_t fn = target == NoOffset ? NoFile : FileAtOffset(target);
    EntryTargets.push_back(EntryTarget{page, target, fn});
    if (target == NoOffset) continue;
    if (fn == NoFile) {
      // Written into this page; read with the outcome that the source pass's read has. A
      // structure that the index pass met there, whose body the file holds whole, reads
      // without a stop and needs no second look.
      Sections.push_back(SectionKey(page, target));
      std::uint16_t length = 0;
      if (IndexedStruc(target, length) &&
          static_cast<std::int64_t>(target) + static_cast<std::int64_t>(StrucHeaderSize) + length <= DatabaseSize) {
        continue;
      }
      DatabaseSeekOrFail(target);
      ProbeStruc(CurrentStrucId);
    } else {
      TitleFile(fn, TitleFrom::Entry, text.View());
    }
  }
}

}  // namespace

void ResetSitePlan() {
  std::vector<SiteEntry>().swap(SiteEntries);
  std::string().swap(EntryTexts);
  std::vector<std::uint64_t>().swap(Sections);
  std::vector<std::uint32_t>().swap(PageSections);
  std::vector<EntryTarget>().swap(EntryTargets);
  PagesPlanned = 0;
  PlanStopped = false;
  PlanStop = RunStop{};
}

void StopAsPlanned() {
  throw PlanStop;
}

void PlanSite() {
  SaveReader();
  // The walk reads the files' own structures, far apart, and little else.
  DatabaseReadAheadOnly(4096);
  PagesPlanned = static_cast<std::uint32_t>(FileList.size());
  for (const FileNode& node : FileList) {
    const std::size_t entriesBefore = SiteEntries.size();
    try {
      PlanFile(node);
    } catch (const RunStop& stop) {
      if (stop.What == RunStop::Interrupt) {
        DatabaseReadAheadAll();
        RestoreReader();
        throw;
      }
      // The source pass stops in this file: its page and those after it are not written.
      PlanStopped = true;
      PlanStop = stop;
      PagesPlanned = node.FileNumber - 1;
      if (entriesBefore < SiteEntries.size()) EntryTexts.resize(SiteEntries[entriesBefore].TextAt);
      SiteEntries.resize(entriesBefore);
      EntryTargets.resize(entriesBefore);
      // The sections of this page stay noted; no link leads to a page that is not written.
      break;
    }
  }
  DatabaseReadAheadAll();
  RestoreReader();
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
    if (t.Target == NoOffset) {
      e.Page = NoFile;
      continue;
    }
    e.Page = t.File == NoFile ? t.Page : PlannedPage(t.File);
    e.Section = e.Page == NoFile ? NoOffset : SectionOnPage(e.Page, t.Target);
  }
  std::vector<EntryTarget>().swap(EntryTargets);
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
