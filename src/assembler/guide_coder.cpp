#include "assembler/guide_coder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "assembler/text_coder.h"
#include "io/console.h"
#include "ngdb/layout.h"

namespace kivra {

namespace {

constexpr std::size_t GuideBuffer = 256 * 1024;

void PutWord(unsigned char* at, std::size_t pos, std::uint32_t v) {
  at[pos] = static_cast<unsigned char>(v & 0xFF);
  at[pos + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void PutLong(unsigned char* at, std::size_t pos, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < LongSize; ++i) at[pos + i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

void PutHeader(unsigned char* at, StrucId id, std::size_t body, std::size_t count, std::uint32_t seeAlso,
               std::int32_t parent) {
  std::memset(at, 0, StrucHeaderSize);
  PutWord(at, IdField, id);
  PutWord(at, BodyLengthField, static_cast<std::uint32_t>(body));
  PutWord(at, CountField, static_cast<std::uint32_t>(count));
  PutWord(at, SeeAlsoField, seeAlso);
  PutLong(at, ParentField, parent);
}

// Room for n more bytes at the end of a buffer of coded structures, which holds used of them.
unsigned char* Room(std::vector<unsigned char>& buf, std::size_t used, std::size_t n) {
  if (used + n > buf.size()) buf.resize(std::max(used + n, 2 * buf.size()));
  return buf.data() + used;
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

// A long text of the file parsed, coded at the end of LongsOut (which holds used bytes);
// false when it is too big for the format. Its see-also targets are left for later.
bool GuideCoder::CodeLong(const SourceLong& l, std::int32_t parent, std::size_t& used) {
  const ParsedSource& p = Parse.Parsed;
  const std::size_t at = used;
  Room(LongsOut, used, StrucHeaderSize);
  used += StrucHeaderSize;
  const std::size_t body = used;
  for (std::uint32_t i = 0; i < l.LineCount; ++i) {
    const std::string_view line = p.Lines[l.FirstLine + i];
    used += CodeText(line, Room(LongsOut, used, line.size() + 1 + CoderSlack));
  }
  std::size_t seeAlso = 0;
  if (l.HasSeeAlso) {
    // A see-also block at position 0 would be none: a text without lines starts with a NUL.
    if (used == body) *Room(LongsOut, used++, 1) = 0;
    seeAlso = used - body;
    const std::size_t head = SeeAlsoHeadSize(l.ItemCount);
    Room(LongsOut, used, head);
    PutWord(LongsOut.data() + body, SeeAlsoCountPos(static_cast<std::uint32_t>(seeAlso)), l.ItemCount);
    for (std::uint32_t k = 0; k < l.ItemCount; ++k) {
      FileItems.push_back({body + SeeAlsoTargetPos(static_cast<std::uint32_t>(seeAlso), k), l.FirstItem + k});
    }
    used += head;
    for (std::uint32_t k = 0; k < l.ItemCount; ++k) {
      const std::string_view text = p.Items[l.FirstItem + k].Text;
      used += CodeText(text, Room(LongsOut, used, text.size() + 1 + CoderSlack));
    }
  }
  // A structure has a body: an empty text is one NUL.
  if (used == body) *Room(LongsOut, used++, 1) = 0;
  const std::size_t length = used - body;
  if (length > MaxBodyLength || seeAlso > MaxBodyLength) return false;
  PutHeader(LongsOut.data() + at, LongId, length, l.LineCount, static_cast<std::uint32_t>(seeAlso), parent);
  return true;
}

// The faults of structures too big for the format, for a file that is not coded.
void GuideCoder::MeasureFile(const std::string& file) {
  const ParsedSource& p = Parse.Parsed;
  if (p.HasEntries) {
    // The entries' table first, then their texts.
    std::size_t size = ShortEntrySize * p.Entries.size();
    for (const SourceEntry& e : p.Entries) {
      const std::size_t before = size;
      size += CodedSize(e.Text);
      if (size > MaxBodyLength && before <= MaxBodyLength) Faults.Error(file, e.Line, fault::ShortTooBig());
    }
  }
  for (const SourceLong& l : p.Longs) {
    std::size_t size = 0;
    for (std::uint32_t i = 0; i < l.LineCount; ++i) size += CodedSize(p.Lines[l.FirstLine + i]);
    if (l.HasSeeAlso) {
      size += (size == 0 ? 1 : 0) + SeeAlsoHeadSize(l.ItemCount);
      for (std::uint32_t k = 0; k < l.ItemCount; ++k) size += CodedSize(p.Items[l.FirstItem + k].Text);
    }
    if (size > MaxBodyLength) Faults.Error(file, l.Line, fault::LongTooBig());
  }
}

// The file parsed, number k, coded: its short structure's body into ShortBody, its long
// structures into LongsOut (of used bytes) and their offsets into FileLongs; false when a
// structure is too big for the format.
bool GuideCoder::CodeFile(std::uint32_t k, std::size_t& used) {
  const ParsedSource& p = Parse.Parsed;
  const std::int32_t offset = FilePlaces[k - 1].Offset;
  std::int64_t longsAt = offset;
  if (p.HasEntries) {
    const std::size_t n = p.Entries.size();
    ShortBody.assign(ShortEntrySize * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const SourceEntry& e = p.Entries[i];
      const std::size_t at = ShortBody.size();
      PutWord(ShortBody.data(), ShortTextPosPos(static_cast<std::uint32_t>(i)), static_cast<std::uint32_t>(at));
      ShortBody.resize(at + e.Text.size() + 1 + CoderSlack);
      ShortBody.resize(at + CodeText(e.Text, ShortBody.data() + at));
      if (ShortBody.size() > MaxBodyLength) return false;
    }
    longsAt += static_cast<std::int64_t>(StrucHeaderSize + ShortBody.size());
  }
  for (const SourceLong& l : p.Longs) {
    FileLongs.push_back(static_cast<std::int32_t>(longsAt + static_cast<std::int64_t>(used)));
    if (!CodeLong(l, p.HasEntries ? offset : NoOffset, used)) return false;
  }
  return true;
}

// The long structure a see-also item leads to, of a file placed already: the entry of the file
// it names, or the long structure of a file without entries; 0 (no structure) when it names
// none, with a warning.
std::int32_t GuideCoder::SeeAlsoTarget(std::uint32_t file, std::uint32_t line, const ObjectRef& names,
                                       std::string_view text) {
  // A target that lies in no source file: the header at 0, whatever the lookup of a file takes.
  constexpr std::int32_t Nowhere = 0;
  // The entries a warning names that the item might have meant.
  constexpr std::size_t CandidatesShown = 10;
  const std::string& path = Files.Paths[file - 1];
  if (names.Kind == ObjectKind::Nowhere) {
    ++NowhereCount;
    Faults.Warning(path, line, fault::SeeAlsoNamesNoFile(text, Files.ObjectName(names.Number)));
    return Nowhere;
  }
  if (names.Kind != ObjectKind::File) return Nowhere;
  const FilePlace& place = FilePlaces[names.Number - 1];
  if (!place.IsShort) return place.Offset;
  const EntryPlace* e = Entries.NamedEntry(names.Number, text);
  if (e != nullptr && e->Long != NoOffset) return e->Long;
  ++NowhereCount;
  if (e != nullptr) {
    Faults.Warning(path, line, fault::SeeAlsoEntryWithoutText(text, Files.SourceName(names.Number)));
    return Nowhere;
  }
  Faults.WarningMade(path, line, FaultKind::SeeAlsoNamesNoEntry, [&] {
    std::vector<EntryCandidate> candidates;
    const std::string_view trimmed = TrimmedItem(text);
    const std::size_t count = Entries.EntriesBeginningWith(names.Number, trimmed, CandidatesShown, candidates);
    return fault::SeeAlsoNamesNoEntry(text, trimmed, Files.SourceName(names.Number), candidates, count);
  });
  return Nowhere;
}

// Source file k: read, its faults shown, coded and written while the sources are without error.
void GuideCoder::ReadAndCode(std::uint32_t k, TextEncoding encoding) {
  const std::string& path = Files.Paths[k - 1];
  if (path.empty()) return;
  Text.Page = Link.Text.Page;
  switch (ReadSourceText(path, Text, encoding)) {
    case ReadOutcome::Read: break;
    case ReadOutcome::Missing: Faults.Error(path, 0, fault::MissingSource(Files.SourceName(k))); return;
    case ReadOutcome::NotRegular: Faults.Error(path, 0, fault::NotRegular()); return;
    case ReadOutcome::TooLarge: Faults.Error(path, 0, fault::DatabaseTooBig()); return;
  }
  ParseSource(Parse, Text, k, Files, Faults);
  const ParsedSource& p = Parse.Parsed;
  FilePlace& place = FilePlaces[k - 1];
  place.IsShort = p.HasEntries;
  place.Offset = static_cast<std::int32_t>(Written <= MaxOffset ? Written : 0);
  if (Faults.Errors() > 0) StopWriting();
  FileLongs.clear();
  FileItems.clear();
  std::size_t used = 0;
  if (Writing && !CodeFile(k, used)) StopWriting();
  if (!Writing) {
    MeasureFile(path);
    // Offsets of nothing written: an entry with a text leads somewhere all the same.
    FileLongs.assign(p.Longs.size(), 0);
    FileItems.clear();
    for (std::uint32_t i = 0; i < p.Items.size(); ++i) FileItems.push_back({0, i});
  }

  for (const SourceEntry& e : p.Entries) {
    if (e.Leads == EntryLeads::OtherFile) NameFile(e.File, k);
  }
  for (const SeeAlsoItem& item : p.Items) {
    if (item.Names.Kind == ObjectKind::File) NameFile(item.Names.Number, k);
  }
  // The entries by text, before this file's own see-also items are led to them.
  for (const SourceEntry& e : p.Entries) {
    const std::int32_t target = e.Leads == EntryLeads::ThisFile ? FileLongs[e.Long] : NoOffset;
    if (const EntryPlace* first = Entries.AddEntry(k, e.Text, e.Line, target)) {
      Faults.Warning(path, e.Line, fault::EntryNamedTwice(e.Text, first->Line));
    }
  }
  const std::int64_t longsAt =
      place.Offset + (p.HasEntries ? static_cast<std::int64_t>(StrucHeaderSize + ShortBody.size()) : 0);
  for (const ItemAt& f : FileItems) {
    const SeeAlsoItem& item = p.Items[f.Item];
    if (item.Names.Kind == ObjectKind::File && item.Names.Number > k) {
      SeeAlsoLaters.push_back({Writing ? longsAt + static_cast<std::int64_t>(f.At) : -1, k, item.Line, item.Names,
                                static_cast<std::uint32_t>(LaterTexts.size()),
                                static_cast<std::uint32_t>(item.Text.size())});
      LaterTexts.append(item.Text);
      if (Writing) PutLong(LongsOut.data(), f.At, 0);
      continue;
    }
    const std::int32_t target = SeeAlsoTarget(k, item.Line, item.Names, item.Text);
    if (Writing) PutLong(LongsOut.data(), f.At, target);
  }
  if (!Writing) return;

  if (p.HasEntries) {
    for (std::size_t i = 0; i < p.Entries.size(); ++i) {
      const SourceEntry& e = p.Entries[i];
      const std::size_t at = ShortTargetPos(static_cast<std::uint32_t>(i));
      std::int32_t target = NoOffset;
      if (e.Leads == EntryLeads::ThisFile) target = FileLongs[e.Long];
      if (e.Leads == EntryLeads::OtherFile && e.File <= k) target = FilePlaces[e.File - 1].Offset;
      if (e.Leads == EntryLeads::OtherFile && e.File > k) {
        Patches.push_back({place.Offset + static_cast<std::int64_t>(BufferPos(static_cast<std::uint32_t>(at))), e.File, 0});
      }
      PutLong(ShortBody.data(), at, target);
    }
    unsigned char header[StrucHeaderSize];
    PutHeader(header, ShortId, ShortBody.size(), p.Entries.size(), 0, NoOffset);
    PutScrambled(header, StrucHeaderSize);
    PutScrambled(ShortBody.data(), ShortBody.size());
  }
  PutScrambled(LongsOut.data(), used);
  if (Written > MaxOffset) {
    Faults.Error(path, 0, fault::DatabaseTooBig());
    StopWriting();
  }
}

void GuideCoder::CodeSources(const std::string& outPath, TextEncoding encoding) {
  FilePlaces.assign(Files.Count(), FilePlace{});
  Named.assign(Files.Count() + 1, false);
  for (const LinkMenu& menu : Link.Menus) {
    for (const LinkItem& item : menu.Items) {
      if (item.Leads.Kind == ObjectKind::File) NameFile(item.Leads.Number, 0);
    }
  }
  Written = GuideHeaderSize;
  for (const LinkMenu& menu : Link.Menus) Written += static_cast<std::int64_t>(StrucHeaderSize + menu.BodySize);
  if (Faults.Errors() == 0) {
    OutCreatePath(GuideOut, outPath, GuideBuffer);
    Writing = true;
    WriteHeader();
    for (const LinkMenu& menu : Link.Menus) WriteMenu(menu);
  }
  for (std::uint32_t k = 1; k <= Files.Count(); ++k) {
    Faults.Progress("File : ", Files.SourceName(k));
    ReadAndCode(k, encoding);
  }
  if (Faults.Errors() > 0) StopWriting();
}

void GuideCoder::ResolveTargets() {
  for (const SeeAlsoLater& f : SeeAlsoLaters) {
    const std::int32_t target =
        SeeAlsoTarget(f.File, f.Line, f.Names, std::string_view(LaterTexts).substr(f.TextAt, f.TextLen));
    if (f.At >= 0) Patches.push_back({f.At, 0, target});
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

}  // namespace kivra
