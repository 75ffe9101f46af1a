#include "writers/build/guide_coder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "io/console.h"
#include "io/text_out.h"
#include "ngdb/layout.h"
#include "writers/build/build_faults.h"
#include "writers/build/entry_table.h"
#include "writers/build/link_control.h"
#include "writers/build/source_parse.h"
#include "writers/build/source_text.h"
#include "writers/build/text_coder.h"

namespace kivra {

std::vector<FilePlace> FilePlaces;

namespace {

// ---------------------------------------------------------------- targets written later

// A see-also item that names a later file, led to its entry once every file is known.
struct SeeAlsoLater {
  std::int64_t At;       // its target in the database; -1 when nothing is written
  std::uint32_t File;    // the file it stands in, and its line there
  std::uint32_t Line;
  ObjectRef Names;
  std::uint32_t TextAt;  // its text in LaterTexts
  std::uint32_t TextLen;
};
std::vector<SeeAlsoLater> SeeAlsoLaters;
std::string LaterTexts;

// A target written once its file is placed, or once it is known: at At, the structure of file
// Number (a menu item, a "!File:" line), or Value.
struct Patch {
  std::int64_t At;
  std::uint32_t Number;  // 0: Value
  std::int32_t Value;
};
std::vector<Patch> Patches;

// The source files that a menu item, a "!File:" line or a see-also item of another file names,
// by number.
std::vector<bool> Named;

void NameFile(std::uint32_t number, std::uint32_t from) {
  if (number != from && number < Named.size()) Named[number] = true;
}

// ---------------------------------------------------------------- writing

constexpr std::size_t GuideBuffer = 256 * 1024;
TextOut GuideOut;
bool Writing = false;
std::int64_t Written = 0;  // the bytes of the database written so far

SourceText Text;
std::vector<unsigned char> ShortBody;  // the body of the file's short structure
std::vector<unsigned char> LongsOut;   // the file's long structures, headers and bodies
std::vector<std::int32_t> FileLongs;   // their offsets
// The see-also targets of the file's long structures: where in LongsOut, and the item.
struct ItemAt {
  std::size_t At;
  std::uint32_t Item;
};
std::vector<ItemAt> FileItems;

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

// Bytes of the database, scrambled on their way into the stream.
void PutScrambled(const unsigned char* from, std::size_t size) {
  constexpr std::uint64_t Scramble8 = 0x0101010101010101ull * ScrambleByte;
  Written += static_cast<std::int64_t>(size);
  while (size > 0) {
    if (OutFree(GuideOut) < 8) OutFlush(GuideOut);
    const std::size_t n = size < OutFree(GuideOut) ? size : OutFree(GuideOut);
    char* to = OutTail(GuideOut);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, from + i, 8);
      w ^= Scramble8;
      std::memcpy(to + i, &w, 8);
    }
    for (; i < n; ++i) to[i] = static_cast<char>(from[i] ^ ScrambleByte);
    OutCommit(GuideOut, n);
    from += n;
    size -= n;
  }
}

// From the first error on, nothing more is written: the temporary file goes.
void StopWriting() {
  if (!Writing) return;
  Writing = false;
  OutDiscard(GuideOut);
  std::vector<Patch>().swap(Patches);
}

void WriteHeader() {
  unsigned char header[GuideHeaderSize] = {};
  std::memcpy(header + SignatureOffset, Signature, SignatureSize);
  PutWord(header, MenuCountOffset, static_cast<std::uint32_t>(LinkMenus.size()));
  std::memcpy(header + TitleOffset, LinkTitle.data(), LinkTitle.size());
  for (std::size_t i = 0; i < CreditCount; ++i) {
    std::memcpy(header + CreditFieldOffset(i), LinkCredits[i].data(), LinkCredits[i].size());
  }
  OutWrite(GuideOut, std::string_view(reinterpret_cast<const char*>(header), GuideHeaderSize));
  Written = GuideHeaderSize;
}

// A menu: the targets of its items (each written once its file is placed), a record for each
// (its text's position, then zeros) and one more, the title, the items' texts.
void WriteMenu(const LinkMenu& menu) {
  static unsigned char work[StrucBufferSize + CoderSlack];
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

// Room for n more bytes at the end of a buffer of coded structures, which holds used of them.
unsigned char* Room(std::vector<unsigned char>& buf, std::size_t used, std::size_t n) {
  if (used + n > buf.size()) buf.resize(std::max(used + n, 2 * buf.size()));
  return buf.data() + used;
}

// A long text of the file in Parsed, coded at the end of LongsOut (which holds used bytes);
// false when it is too big for the format. Its see-also targets are left for later.
bool CodeLong(const SourceLong& l, std::int32_t parent, std::size_t& used) {
  const ParsedSource& p = Parsed;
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
void MeasureFile(const std::string& file) {
  const ParsedSource& p = Parsed;
  if (p.HasEntries) {
    // The entries' table first, then their texts.
    std::size_t size = ShortEntrySize * p.Entries.size();
    for (const SourceEntry& e : p.Entries) {
      const std::size_t before = size;
      size += CodedSize(e.Text);
      if (size > MaxBodyLength && before <= MaxBodyLength) SourceError(file, e.Line, fault::ShortTooBig());
    }
  }
  for (const SourceLong& l : p.Longs) {
    std::size_t size = 0;
    for (std::uint32_t i = 0; i < l.LineCount; ++i) size += CodedSize(p.Lines[l.FirstLine + i]);
    if (l.HasSeeAlso) {
      size += (size == 0 ? 1 : 0) + SeeAlsoHeadSize(l.ItemCount);
      for (std::uint32_t k = 0; k < l.ItemCount; ++k) size += CodedSize(p.Items[l.FirstItem + k].Text);
    }
    if (size > MaxBodyLength) SourceError(file, l.Line, fault::LongTooBig());
  }
}

// The file in Parsed, number k, coded: its short structure's body into ShortBody, its long
// structures into LongsOut (of used bytes) and their offsets into FileLongs; false when a
// structure is too big for the format.
bool CodeFile(std::uint32_t k, std::size_t& used) {
  const ParsedSource& p = Parsed;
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
std::int32_t SeeAlsoTarget(std::uint32_t file, std::uint32_t line, const ObjectRef& names, std::string_view text) {
  // A target that lies in no source file: the header at 0, whatever the lookup of a file takes.
  constexpr std::int32_t Nowhere = 0;
  // The entries a warning names that the item might have meant.
  constexpr std::size_t CandidatesShown = 10;
  const std::string& path = SourcePaths[file - 1];
  if (names.Kind == ObjectKind::Nowhere) {
    ++SeeAlsoNowhere;
    SourceWarning(path, line, fault::SeeAlsoNamesNoFile(text, ObjectName(names.Number)));
    return Nowhere;
  }
  if (names.Kind != ObjectKind::File) return Nowhere;
  const FilePlace& place = FilePlaces[names.Number - 1];
  if (!place.IsShort) return place.Offset;
  const EntryPlace* e = NamedEntry(names.Number, text);
  if (e != nullptr && e->Long != NoOffset) return e->Long;
  ++SeeAlsoNowhere;
  if (e != nullptr) {
    SourceWarning(path, line, fault::SeeAlsoEntryWithoutText(text, SourceName(names.Number)));
    return Nowhere;
  }
  SourceWarningMade(path, line, FaultKind::SeeAlsoNamesNoEntry, [&] {
    std::vector<EntryCandidate> candidates;
    const std::string_view trimmed = TrimmedItem(text);
    const std::size_t count = EntriesBeginningWith(names.Number, trimmed, CandidatesShown, candidates);
    return fault::SeeAlsoNamesNoEntry(text, trimmed, SourceName(names.Number), candidates, count);
  });
  return Nowhere;
}

// Source file k: read, its faults shown, coded and written while the sources are without error.
void ReadAndCode(std::uint32_t k, TextEncoding encoding) {
  const std::string& path = SourcePaths[k - 1];
  if (path.empty()) return;
  switch (ReadSourceText(path, Text, encoding)) {
    case ReadOutcome::Read: break;
    case ReadOutcome::Missing: SourceError(path, 0, fault::MissingSource(SourceName(k))); return;
    case ReadOutcome::NotRegular: SourceError(path, 0, fault::NotRegular()); return;
    case ReadOutcome::TooLarge: SourceError(path, 0, fault::DatabaseTooBig()); return;
  }
  ParseSource(Text, k);
  const ParsedSource& p = Parsed;
  FilePlace& place = FilePlaces[k - 1];
  place.IsShort = p.HasEntries;
  place.Offset = static_cast<std::int32_t>(Written <= MaxOffset ? Written : 0);
  if (BuildErrors > 0) StopWriting();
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
    if (e.Leads == EntryLeads::File) NameFile(e.File, k);
  }
  for (const SeeAlsoItem& item : p.Items) {
    if (item.Names.Kind == ObjectKind::File) NameFile(item.Names.Number, k);
  }
  // The entries by text, before this file's own see-also items are led to them.
  for (const SourceEntry& e : p.Entries) {
    const std::int32_t target = e.Leads == EntryLeads::Text ? FileLongs[e.Long] : NoOffset;
    if (const EntryPlace* first = AddEntry(k, e.Text, e.Line, target)) {
      SourceWarning(path, e.Line, fault::EntryNamedTwice(e.Text, first->Line));
    }
  }
  const std::int64_t longsAt =
      place.Offset + (p.HasEntries ? static_cast<std::int64_t>(StrucHeaderSize + ShortBody.size()) : 0);
  for (const ItemAt& f : FileItems) {
    const SeeAlsoItem& item = p.Items[f.Item];
    if (item.Names.Kind == ObjectKind::File && item.Names.Number > k) {
      SeeAlsoLaters.push_back({Writing ? longsAt + static_cast<std::int64_t>(f.At) : -1, k, item.Line, item.Names,
                               static_cast<std::uint32_t>(LaterTexts.size()), static_cast<std::uint32_t>(item.Text.size())});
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
      if (e.Leads == EntryLeads::Text) target = FileLongs[e.Long];
      if (e.Leads == EntryLeads::File && e.File <= k) target = FilePlaces[e.File - 1].Offset;
      if (e.Leads == EntryLeads::File && e.File > k) {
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
    SourceError(path, 0, fault::DatabaseTooBig());
    StopWriting();
  }
}

}  // namespace

void ResetGuideCoder() {
  std::vector<FilePlace>().swap(FilePlaces);
  ResetEntryTable();
  std::vector<bool>().swap(Named);
  std::vector<SeeAlsoLater>().swap(SeeAlsoLaters);
  std::string().swap(LaterTexts);
  std::vector<Patch>().swap(Patches);
  GuideOut.IsOpen = false;
  GuideOut.Used = 0;
  GuideOut.Fd = -1;
  GuideOut.File.Temp.clear();
  Writing = false;
  Written = 0;
  Text = SourceText{};
  std::vector<unsigned char>().swap(ShortBody);
  std::vector<unsigned char>().swap(LongsOut);
  std::vector<std::int32_t>().swap(FileLongs);
  std::vector<ItemAt>().swap(FileItems);
}

void CodeSources(const std::string& outPath, TextEncoding encoding) {
  FilePlaces.assign(SourceCount(), FilePlace{});
  Named.assign(SourceCount() + 1, false);
  for (const LinkMenu& menu : LinkMenus) {
    for (const LinkItem& item : menu.Items) {
      if (item.Leads.Kind == ObjectKind::File) NameFile(item.Leads.Number, 0);
    }
  }
  Written = GuideHeaderSize;
  for (const LinkMenu& menu : LinkMenus) Written += static_cast<std::int64_t>(StrucHeaderSize + menu.BodySize);
  if (BuildErrors == 0) {
    OutCreatePath(GuideOut, outPath, GuideBuffer);
    Writing = true;
    WriteHeader();
    for (const LinkMenu& menu : LinkMenus) WriteMenu(menu);
  }
  for (std::uint32_t k = 1; k <= SourceCount(); ++k) {
    BuildProgress("File : ", SourceName(k));
    ReadAndCode(k, encoding);
  }
  if (BuildErrors > 0) StopWriting();
}

void ResolveTargets() {
  for (const SeeAlsoLater& f : SeeAlsoLaters) {
    const std::int32_t target =
        SeeAlsoTarget(f.File, f.Line, f.Names, std::string_view(LaterTexts).substr(f.TextAt, f.TextLen));
    if (f.At >= 0) Patches.push_back({f.At, 0, target});
  }
}

void WarnUnnamedSources() {
  // The first file is where the index of a disassembly starts: it needs no name.
  for (std::uint32_t k = 2; k <= SourceCount(); ++k) {
    if (!Named[k] && FilePlaces[k - 1].Offset >= 0) SourceWarning(SourcePaths[k - 1], 0, fault::NothingNamesFile(k));
  }
}

void FinishGuide() {
  // In the order of the file, each target scrambled as the bytes around it.
  std::sort(Patches.begin(), Patches.end(), [](const Patch& a, const Patch& b) { return a.At < b.At; });
  for (const Patch& p : Patches) {
    const std::int32_t value = p.Number != 0 ? FilePlaces[p.Number - 1].Offset : p.Value;
    unsigned char bytes[LongSize];
    PutLong(bytes, 0, value);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(b ^ ScrambleByte);
    CheckInterrupt();
    OutWriteAt(GuideOut, p.At, std::string_view(reinterpret_cast<const char*>(bytes), LongSize));
  }
  OutClose(GuideOut);
}

}  // namespace kivra
