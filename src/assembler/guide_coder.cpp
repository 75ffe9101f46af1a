#include "assembler/guide_coder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "assembler/files_ahead.h"
#include "assembler/text_coder.h"
#include "io/console.h"
#include "ngdb/layout.h"

namespace kivra {

namespace {

constexpr std::size_t GuideBuffer = 256 * 1024;

void PutHeader(unsigned char* at, StrucId id, std::size_t body, std::size_t count, std::uint32_t seeAlso,
               std::int32_t parent) {
  std::memset(at, 0, StrucHeaderSize);
  PutWord(at, IdField, id);
  PutWord(at, BodyLengthField, static_cast<std::uint32_t>(body));
  PutWord(at, CountField, static_cast<std::uint32_t>(count));
  PutWord(at, SeeAlsoField, seeAlso);
  PutLong(at, ParentField, parent);
}

}  // namespace

GuideCoder::GuideCoder(const SourceFiles& files, const LinkControl& link, BuildFaults& faults)
    : Files(files), Link(link), Faults(faults) {}

GuideCoder::~GuideCoder() {
  // A database that is not whole leaves nothing behind (one put in place is no longer beside).
  OutDiscard(GuideOut);
}

void GuideCoder::NameFile(std::uint32_t number, std::uint32_t from) {
  if (number != from && number < Named.size()) Named[number] = true;
}

// Bytes of the database, scrambled on their way into the stream.
void GuideCoder::PutScrambled(const unsigned char* from, std::size_t size) {
  Written += static_cast<std::int64_t>(size);
  while (size > 0) {
    if (OutFree(GuideOut) < 8) OutFlush(GuideOut);
    const std::size_t n = size < OutFree(GuideOut) ? size : OutFree(GuideOut);
    ScrambleCopy(reinterpret_cast<unsigned char*>(OutTail(GuideOut)), from, n);
    OutCommit(GuideOut, n);
    from += n;
    size -= n;
  }
}

// From the first error on, nothing more is written: the temporary file goes.
void GuideCoder::StopWriting() {
  if (!Writing) return;
  Writing = false;
  OutDiscard(GuideOut);
  std::vector<Patch>().swap(Patches);
}

void GuideCoder::WriteHeader() {
  unsigned char header[GuideHeaderSize] = {};
  std::memcpy(header + SignatureOffset, Signature, SignatureSize);
  PutWord(header, MenuCountOffset, static_cast<std::uint32_t>(Link.Menus.size()));
  std::memcpy(header + TitleOffset, Link.Title.data(), Link.Title.size());
  for (std::size_t i = 0; i < CreditCount; ++i) {
    std::memcpy(header + CreditFieldOffset(i), Link.Credits[i].data(), Link.Credits[i].size());
  }
  OutWrite(GuideOut, std::string_view(reinterpret_cast<const char*>(header), GuideHeaderSize));
  Written = GuideHeaderSize;
}

// A menu: the targets of its items (each written once its file is placed), a record for each
// (its text's position, then zeros) and one more, the title, the items' texts.
void GuideCoder::WriteMenu(const LinkMenu& menu) {
  MenuWork.resize(StrucBufferSize + CoderSlack);
  unsigned char* work = MenuWork.data();
  unsigned char* body = work + StrucHeaderSize;
  const auto n = static_cast<std::uint32_t>(menu.Items.size() + 1);
  std::memset(body, 0, MenuTitlePos(n));
  std::size_t at = MenuTitlePos(n);
  at += CodeTextApart(menu.Title, body + at);
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    const LinkItem& item = menu.Items[i];
    PutLong(body, MenuTargetPos(i), NoOffset);
    if (item.Leads.Kind == ObjectKind::File) {
      Patches.push_back({Written + static_cast<std::int64_t>(BufferPos(MenuTargetPos(i))), item.Leads.Number, 0});
    }
    PutWord(body, MenuRecordPos(n, i), static_cast<std::uint32_t>(at));
    at += CodeTextApart(item.Text, body + at);
  }
  PutHeader(work, MenuId, at, n, 0, NoOffset);
  PutScrambled(work, StrucHeaderSize + at);
}

// The long structure a see-also item leads to, of a file placed already: the entry of the file
// it names, or the long structure of a file without entries; 0 (no structure) when it names
// none, with a warning.
std::int32_t GuideCoder::SeeAlsoTarget(std::uint32_t file, std::uint32_t line, const ObjectRef& names,
                                       std::string_view text, const EntryPlace* const* found) {
  // A target that lies in no source file: the header at 0, whatever the lookup of a file takes.
  constexpr std::int32_t Nowhere = 0;
  // The entries a warning names that the item might have meant.
  constexpr std::size_t CandidatesShown = 10;
  const std::string& path = Files.Paths[file - 1];
  if (names.Kind == ObjectKind::Nowhere) {
    ++NowhereCount;
    Faults.Warning(path, line, fault::SeeAlsoNamesNoFile(text, Files.ObjectName(names.Number), Files.Page));
    return Nowhere;
  }
  if (names.Kind != ObjectKind::File) return Nowhere;
  const FilePlace& place = FilePlaces[names.Number - 1];
  if (!place.IsShort) return place.Offset;
  const EntryTable& entries = Entries[names.Number - 1];
  const EntryPlace* e = found != nullptr ? *found : entries.NamedEntry(text);
  if (e != nullptr && e->Long != NoOffset) return e->Long;
  ++NowhereCount;
  if (e != nullptr) {
    Faults.Warning(path, line, fault::SeeAlsoEntryWithoutText(text, Files.SourceName(names.Number), Files.Page));
    return Nowhere;
  }
  Faults.WarningMade(path, line, FaultKind::SeeAlsoNamesNoEntry, [&] {
    std::vector<EntryCandidate> candidates;
    const std::string_view trimmed = TrimmedItem(text);
    const std::size_t count = entries.EntriesBeginningWith(trimmed, CandidatesShown, candidates);
    return fault::SeeAlsoNamesNoEntry(text, trimmed, Files.SourceName(names.Number), candidates, count, Files.Page);
  });
  return Nowhere;
}

// Source file f, read and coded ahead: its faults shown, its place given, the targets of its
// entries and see-also items settled, and its structures written while the sources are
// without error.
void GuideCoder::PlaceFile(CodedFile& f) {
  const std::uint32_t k = f.Number;
  if (f.Failed) std::rethrow_exception(f.Failed);
  const std::string& path = Files.Paths[k - 1];
  if (path.empty()) return;
  switch (f.Read) {
    case ReadOutcome::Read: break;
    case ReadOutcome::Missing: Faults.Error(path, 0, fault::MissingSource(Files.SourceName(k))); return;
    case ReadOutcome::NotRegular: Faults.Error(path, 0, fault::NotRegular()); return;
    case ReadOutcome::TooLarge: Faults.Error(path, 0, fault::DatabaseTooBig()); return;
  }
  f.Faults.TellTo(Faults, path);
  const ParsedSource& p = f.Parse.Parsed;
  FilePlace& place = FilePlaces[k - 1];
  place.IsShort = p.HasEntries;
  place.Offset = static_cast<std::int32_t>(Written <= MaxOffset ? Written : 0);
  if (Faults.Errors() > 0 || !f.Coded) StopWriting();
  // Offsets of nothing written: an entry with a text leads somewhere all the same.
  FileLongs.assign(p.Longs.size(), 0);
  FileItems.clear();
  if (Writing) {
    for (std::size_t i = 0; i < p.Longs.size(); ++i) FileLongs[i] = place.Offset + static_cast<std::int32_t>(f.Longs[i]);
    FileItems = f.Items;
  } else {
    for (std::uint32_t i = 0; i < p.Items.size(); ++i) FileItems.push_back({0, i});
  }
  const std::uint32_t outlined = Writing && Outline != nullptr ? Outline->AddFile(k, place.Offset, f, FileLongs) : 0;

  for (const SourceEntry& e : p.Entries) {
    if (e.Leads == EntryLeads::OtherFile) NameFile(e.File, k);
  }
  for (const SeeAlsoItem& item : p.Items) {
    if (item.Names.Kind == ObjectKind::File) NameFile(item.Names.Number, k);
  }
  // The entries by text, before this file's own see-also items are led to them.
  for (const CodedFile::Twice& twice : f.NamedTwice) {
    const SourceEntry& e = p.Entries[twice.Entry];
    Faults.Warning(path, e.Line, fault::EntryNamedTwice(e.Text, twice.First, Files.Page));
  }
  EntryTable& entries = Entries[k - 1];
  entries = std::move(f.Entries);
  entries.PlaceLongs(FileLongs);
  entries.Trim();
  unsigned char* out = f.Out.data();
  for (const ItemAt& at : FileItems) {
    const SeeAlsoItem& item = p.Items[at.Item];
    if (item.Names.Kind == ObjectKind::File && item.Names.Number > k) {
      SeeAlsoLaters.push_back({Writing ? place.Offset + static_cast<std::int64_t>(at.At) : -1, k, item.Line, item.Names,
                                static_cast<std::uint32_t>(LaterTexts.size()),
                                static_cast<std::uint32_t>(item.Text.size()), outlined + at.Item});
      LaterTexts.append(item.Text);
      continue;
    }
    // An item of this file's own entries was looked up as the file was read.
    const std::uint32_t record = f.ItemEntries[at.Item];
    const EntryPlace* named = record != 0 ? &entries.Record(record - 1) : nullptr;
    const bool own = item.Names.Kind == ObjectKind::File && item.Names.Number == k;
    const std::int32_t target = SeeAlsoTarget(k, item.Line, item.Names, item.Text, own ? &named : nullptr);
    if (!Writing) continue;
    PutLong(out, at.At, target);
    if (Outline != nullptr) Outline->ItemTarget(outlined + at.Item, target);
  }
  if (!Writing) return;

  if (p.HasEntries) {
    for (std::size_t i = 0; i < p.Entries.size(); ++i) {
      const SourceEntry& e = p.Entries[i];
      const std::size_t at = BufferPos(ShortTargetPos(static_cast<std::uint32_t>(i)));
      std::int32_t target = NoOffset;
      if (e.Leads == EntryLeads::ThisFile) target = FileLongs[e.Long];
      if (e.Leads == EntryLeads::OtherFile && e.File <= k) target = FilePlaces[e.File - 1].Offset;
      if (e.Leads == EntryLeads::OtherFile && e.File > k) Patches.push_back({place.Offset + static_cast<std::int64_t>(at), e.File, 0});
      PutLong(out, at, target);
    }
    // The long structures of a file with entries have its structure as their parent.
    for (const std::size_t at : f.Longs) PutLong(out, at + ParentField, place.Offset);
  }
  PutScrambled(out, f.Used);
  if (Written > MaxOffset) {
    Faults.Error(path, 0, fault::DatabaseTooBig());
    StopWriting();
  }
}

void GuideCoder::CodeSources(const std::string& outPath, TextEncoding encoding) {
  FilePlaces.assign(Files.Count(), FilePlace{});
  Entries.resize(Files.Count());
  Named.assign(Files.Count() + 1, false);
  for (const LinkMenu& menu : Link.Menus) {
    for (const LinkItem& item : menu.Items) {
      if (item.Leads.Kind == ObjectKind::File) NameFile(item.Leads.Number, 0);
    }
  }
  Written = GuideHeaderSize;
  for (const LinkMenu& menu : Link.Menus) Written += static_cast<std::int64_t>(StrucHeaderSize + menu.BodySize);
  // The files are read and coded ahead while those before them are written.
  FilesAhead ahead(Files, encoding);
  if (Faults.Errors() == 0) {
    OutCreatePath(GuideOut, outPath, GuideBuffer);
    Writing = true;
    WriteHeader();
    for (const LinkMenu& menu : Link.Menus) WriteMenu(menu);
  }
  for (std::uint32_t k = 1; k <= Files.Count(); ++k) {
    Faults.Progress("File : ", Files.SourceName(k));
    PlaceFile(ahead.Take(k));
  }
  if (Faults.Errors() > 0) StopWriting();
}

void GuideCoder::ResolveTargets() {
  for (const SeeAlsoLater& f : SeeAlsoLaters) {
    const std::int32_t target =
        SeeAlsoTarget(f.File, f.Line, f.Names, std::string_view(LaterTexts).substr(f.TextAt, f.TextLen));
    if (f.At < 0) continue;
    Patches.push_back({f.At, 0, target});
    if (Outline != nullptr) Outline->ItemTarget(f.Outlined, target);
  }
}

void GuideCoder::WarnUnnamedSources() {
  // The first file is where the index of a disassembly starts: it needs no name.
  for (std::uint32_t k = 2; k <= Files.Count(); ++k) {
    if (!Named[k] && FilePlaces[k - 1].Offset >= 0) Faults.Warning(Files.Paths[k - 1], 0, fault::NothingNamesFile(k));
  }
}

void GuideCoder::FinishGuide() {
  // In the order of the file, each target scrambled as the bytes around it.
  std::sort(Patches.begin(), Patches.end(), [](const Patch& a, const Patch& b) { return a.At < b.At; });
  for (const Patch& p : Patches) {
    const std::int32_t value = p.Number != 0 ? FilePlaces[p.Number - 1].Offset : p.Value;
    unsigned char bytes[LongSize];
    unsigned char scrambled[LongSize];
    PutLong(bytes, 0, value);
    ScrambleCopy(scrambled, bytes, LongSize);
    CheckInterrupt();
    OutWriteAt(GuideOut, p.At, std::string_view(reinterpret_cast<const char*>(scrambled), LongSize));
  }
  OutClose(GuideOut);
}

GuideOutline GuideCoder::MakeOutline() const {
  std::vector<std::int32_t> offsets;
  for (const FilePlace& place : FilePlaces) offsets.push_back(place.Offset);
  return Outline->Make(Link, offsets, Written);
}

}  // namespace kivra
