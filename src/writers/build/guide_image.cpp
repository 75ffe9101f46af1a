#include "writers/build/guide_image.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/console.h"
#include "ngdb/layout.h"
#include "writers/build/build_faults.h"
#include "writers/build/link_control.h"
#include "writers/build/source_parse.h"
#include "writers/build/source_text.h"
#include "writers/build/text_coder.h"

namespace kivra {

std::vector<FilePlace> FilePlaces;
std::unique_ptr<unsigned char[]> GuideImage;
std::size_t ImageSize = 0;
std::int64_t ImageBase = 0;

namespace {

// ---------------------------------------------------------------- the entries of every file

// The entries of every file by their texts, the first with a text in a file winning: a table
// of open addressing over the texts kept one after another.
struct EntryPlace {
  std::uint64_t Hash;
  std::uint32_t File;
  std::uint32_t TextAt;  // in EntryTexts
  std::uint32_t TextLen;
  std::uint32_t Line;
  std::int32_t Long;     // its long structure; NoOffset when it has no text of its own
};
std::vector<EntryPlace> Entries;
std::string EntryTexts;
// A slot: the high half of an entry's hash, and its index in Entries + 1 (0: a free slot), so
// that a look-up that finds nothing touches no entry.
std::vector<std::uint64_t> EntrySlots;

constexpr std::uint64_t FreeSlot = 0;

std::uint64_t SlotFor(std::uint64_t hash, std::size_t index) { return (hash & 0xFFFFFFFF00000000ull) | (index + 1); }

std::uint64_t HashOf(std::uint32_t file, std::string_view text) {
  // Eight bytes at a time, each word multiplied in; the file number and the length first.
  constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = (static_cast<std::uint64_t>(file) << 32 | text.size()) * K;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * K;
    h ^= h >> 32;
  }
  std::uint64_t w = 0;
  if (i < text.size()) std::memcpy(&w, text.data() + i, text.size() - i);
  h = (h ^ w) * K;
  return h ^ (h >> 29);
}

// The slot of the entry of file with text, or the free slot where it would go.
std::size_t SlotOf(std::uint32_t file, std::string_view text, std::uint64_t hash) {
  const std::size_t mask = EntrySlots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = EntrySlots[i];
    if (slot == FreeSlot) return i;
    if ((slot ^ hash) >> 32 != 0) continue;
    const EntryPlace& e = Entries[(slot & 0xFFFFFFFFu) - 1];
    if (e.Hash == hash && e.File == file && std::string_view(EntryTexts).substr(e.TextAt, e.TextLen) == text) return i;
  }
}

const EntryPlace* FindEntry(std::uint32_t file, std::string_view text) {
  if (EntrySlots.empty()) return nullptr;
  const std::uint64_t slot = EntrySlots[SlotOf(file, text, HashOf(file, text))];
  return slot == FreeSlot ? nullptr : &Entries[(slot & 0xFFFFFFFFu) - 1];
}

// Keeps the entry, unless its file has one with that text already: that one is given then.
const EntryPlace* AddEntry(std::uint32_t file, std::string_view text, std::uint32_t line, std::int32_t longOffset) {
  if (2 * (Entries.size() + 1) > EntrySlots.size()) {
    // Half full at most: the table doubles, and every entry finds its slot again.
    EntrySlots.assign(EntrySlots.empty() ? 1024 : 2 * EntrySlots.size(), FreeSlot);
    const std::size_t mask = EntrySlots.size() - 1;
    for (std::size_t k = 0; k < Entries.size(); ++k) {
      std::size_t i = Entries[k].Hash & mask;
      while (EntrySlots[i] != FreeSlot) i = (i + 1) & mask;
      EntrySlots[i] = SlotFor(Entries[k].Hash, k);
    }
  }
  const std::uint64_t hash = HashOf(file, text);
  const std::size_t slot = SlotOf(file, text, hash);
  if (EntrySlots[slot] != FreeSlot) return &Entries[(EntrySlots[slot] & 0xFFFFFFFFu) - 1];
  Entries.push_back({hash, file, static_cast<std::uint32_t>(EntryTexts.size()), static_cast<std::uint32_t>(text.size()),
                     line, longOffset});
  EntryTexts.append(text);
  EntrySlots[slot] = SlotFor(hash, Entries.size() - 1);
  return nullptr;
}

// ---------------------------------------------------------------- targets filled in later

// A see-also item, to be led to the entry it names once every file is known.
struct SeeAlsoFix {
  std::uint32_t At;      // its target in GuideImage
  std::uint32_t File;    // the file it stands in, and its line there
  std::uint32_t Line;
  ObjectRef Names;
  std::uint32_t TextAt;  // its text in FixTexts
  std::uint32_t TextLen;
};
std::vector<SeeAlsoFix> SeeAlsoFixes;
std::string FixTexts;

// An entry's "!File:" line that names a file after its own.
struct FileFix {
  std::uint32_t At;
  std::uint32_t Number;
};
std::vector<FileFix> FileFixes;

// ---------------------------------------------------------------- coding

// Coding stops at the first error: no database will be written.
bool Coding = true;
SourceText Text;
std::vector<unsigned char> ShortBody;
std::vector<std::int32_t> FileLongs;  // the long structures of the file being coded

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

// The bytes the image has room for; the pages that are not written yet are not taken.
std::size_t ImageRoomSize = 0;

void ImageReserve(std::size_t size) {
  auto bigger = std::make_unique_for_overwrite<unsigned char[]>(size);
  if (ImageSize > 0) std::memcpy(bigger.get(), GuideImage.get(), ImageSize);
  GuideImage = std::move(bigger);
  ImageRoomSize = size;
}

// Room for n more bytes at the end of the image.
unsigned char* ImageRoom(std::size_t n) {
  if (ImageSize + n > ImageRoomSize) {
    std::size_t size = ImageRoomSize < 65536 ? 65536 : ImageRoomSize;
    while (size < ImageSize + n) size *= 2;
    ImageReserve(size);
  }
  return GuideImage.get() + ImageSize;
}

std::int32_t OffsetOf(std::size_t imageAt) { return static_cast<std::int32_t>(ImageBase + static_cast<std::int64_t>(imageAt)); }

// A text appended to the image.
void AppendText(std::string_view text) {
  unsigned char* at = ImageRoom(text.size() + 1 + CoderSlack);
  ImageSize += CodeText(text, at);
}

void StopCoding() {
  Coding = false;
  GuideImage.reset();
  ImageSize = 0;
  ImageRoomSize = 0;
}

// A long text of the file in Parsed, appended to the image; its offset, or NoOffset when it
// is too big for the format.
std::int32_t CodeLong(const SourceLong& l, std::int32_t parent) {
  const ParsedSource& p = Parsed;
  const std::size_t at = ImageSize;
  ImageRoom(StrucHeaderSize);
  ImageSize += StrucHeaderSize;
  const std::size_t body = ImageSize;
  for (std::uint32_t i = 0; i < l.LineCount; ++i) AppendText(p.Lines[l.FirstLine + i]);
  std::size_t seeAlso = 0;
  if (l.HasSeeAlso) {
    // A see-also block at position 0 would be none: a text without lines starts with a NUL.
    if (ImageSize == body) *ImageRoom(1) = 0, ++ImageSize;
    seeAlso = ImageSize - body;
    const std::size_t head = SeeAlsoHeadSize(l.ItemCount);
    unsigned char* block = ImageRoom(head);
    PutWord(block, 0, l.ItemCount);
    ImageSize += head;
    for (std::uint32_t k = 0; k < l.ItemCount; ++k) {
      const SeeAlsoItem& item = p.Items[l.FirstItem + k];
      const std::size_t target = body + SeeAlsoTargetPos(static_cast<std::uint32_t>(seeAlso), k);
      SeeAlsoFixes.push_back({static_cast<std::uint32_t>(target), p.FileNumber, item.Line, item.Names,
                              static_cast<std::uint32_t>(FixTexts.size()), static_cast<std::uint32_t>(item.Text.size())});
      FixTexts.append(item.Text);
      AppendText(item.Text);
    }
  }
  // A structure has a body: an empty text is one NUL.
  if (ImageSize == body) *ImageRoom(1) = 0, ++ImageSize;
  const std::size_t length = ImageSize - body;
  if (length > MaxBodyLength || seeAlso > MaxBodyLength) return NoOffset;
  PutHeader(GuideImage.get() + at, LongId, length, l.LineCount, static_cast<std::uint32_t>(seeAlso), parent);
  return OffsetOf(at);
}

// The file in Parsed, number k, appended to the image; false when a structure is too big.
bool CodeFile(std::uint32_t k) {
  const ParsedSource& p = Parsed;
  FilePlace& place = FilePlaces[k - 1];
  place.Offset = OffsetOf(ImageSize);
  if (!p.HasEntries) return CodeLong(p.Longs.front(), NoOffset) != NoOffset;

  // The short structure's body first, apart: its targets are the long structures after it.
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
  const std::size_t shortAt = ImageSize;
  ImageRoom(StrucHeaderSize + ShortBody.size());
  ImageSize += StrucHeaderSize + ShortBody.size();
  std::vector<std::int32_t>& longs = FileLongs;
  longs.clear();
  for (const SourceLong& l : p.Longs) {
    longs.push_back(CodeLong(l, place.Offset));
    if (longs.back() == NoOffset) return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const SourceEntry& e = p.Entries[i];
    std::int32_t target = NoOffset;
    if (e.Leads == EntryLeads::Text) target = longs[e.Long];
    if (e.Leads == EntryLeads::File) {
      if (e.File <= k) {
        target = FilePlaces[e.File - 1].Offset;
      } else {
        FileFixes.push_back(
            {static_cast<std::uint32_t>(shortAt + StrucHeaderSize + ShortTargetPos(static_cast<std::uint32_t>(i))), e.File});
      }
    }
    PutLong(ShortBody.data(), ShortTargetPos(static_cast<std::uint32_t>(i)), target);
  }
  unsigned char* at = GuideImage.get() + shortAt;
  PutHeader(at, ShortId, ShortBody.size(), n, 0, NoOffset);
  std::memcpy(at + StrucHeaderSize, ShortBody.data(), ShortBody.size());
  return true;
}

// The see-also items of the file in Parsed, kept only for their faults: nothing is coded.
void NoteSeeAlso() {
  const ParsedSource& p = Parsed;
  for (const SeeAlsoItem& item : p.Items) {
    SeeAlsoFixes.push_back({0, p.FileNumber, item.Line, item.Names, static_cast<std::uint32_t>(FixTexts.size()),
                            static_cast<std::uint32_t>(item.Text.size())});
    FixTexts.append(item.Text);
  }
}

// The entries of the file in Parsed by their texts; an entry named twice is told.
void NoteEntries(std::uint32_t k, const std::string& file) {
  const ParsedSource& p = Parsed;
  for (const SourceEntry& e : p.Entries) {
    std::int32_t target = NoOffset;
    if (e.Leads == EntryLeads::Text) target = Coding ? FileLongs[e.Long] : 0;
    if (const EntryPlace* first = AddEntry(k, e.Text, e.Line, target)) {
      SourceWarning(file, e.Line, fault::EntryNamedTwice(e.Text, first->Line));
    }
  }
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

// Source file k: read, its faults shown, coded while the sources are without error.
void ReadAndCode(std::uint32_t k) {
  const std::string& path = SourcePaths[k - 1];
  if (path.empty()) return;
  switch (ReadSourceText(path, Text)) {
    case ReadOutcome::Read: break;
    case ReadOutcome::Missing: SourceError(path, 0, fault::MissingSource(SourceName(k))); return;
    case ReadOutcome::NotRegular: SourceError(path, 0, fault::NotRegular()); return;
    case ReadOutcome::TooLarge: SourceError(path, 0, fault::DatabaseTooBig()); return;
  }
  ParseSource(Text, k);
  FilePlaces[k - 1].IsShort = Parsed.HasEntries;
  if (Coding && BuildErrors > 0) StopCoding();
  FileLongs.clear();
  const std::size_t fixes = SeeAlsoFixes.size();
  if (Coding && !CodeFile(k)) {
    // A structure too big: the file's faults are told below, its see-also items noted anew.
    SeeAlsoFixes.resize(fixes);
    StopCoding();
  } else if (Coding && ImageBase + static_cast<std::int64_t>(ImageSize) > MaxOffset) {
    SourceError(path, 0, fault::DatabaseTooBig());
    StopCoding();
  } else if (Coding) {
    NoteEntries(k, path);
    return;
  }
  if (SeeAlsoFixes.size() > fixes) SeeAlsoFixes.resize(fixes);
  NoteSeeAlso();
  MeasureFile(path);
  NoteEntries(k, path);
}

}  // namespace

void ResetGuideImage() {
  std::vector<FilePlace>().swap(FilePlaces);
  GuideImage.reset();
  ImageSize = 0;
  ImageRoomSize = 0;
  ImageBase = 0;
  std::vector<EntryPlace>().swap(Entries);
  std::string().swap(EntryTexts);
  std::vector<std::uint64_t>().swap(EntrySlots);
  std::vector<SeeAlsoFix>().swap(SeeAlsoFixes);
  std::string().swap(FixTexts);
  std::vector<FileFix>().swap(FileFixes);
  Coding = true;
  Text = SourceText{};
  std::vector<unsigned char>().swap(ShortBody);
  std::vector<std::int32_t>().swap(FileLongs);
}

void CodeSources() {
  ImageBase = GuideHeaderSize;
  for (const LinkMenu& menu : LinkMenus) ImageBase += static_cast<std::int64_t>(StrucHeaderSize + menu.BodySize);
  FilePlaces.assign(SourceCount(), FilePlace{});
  // The coded structures take about what their sources do; the image grows if they take more.
  const std::uint64_t room = SourceBytes + 65536;
  ImageReserve(static_cast<std::size_t>(room < MaxOffset ? room : MaxOffset));
  for (std::uint32_t k = 1; k <= SourceCount(); ++k) {
    BuildProgress("File : " + SourceName(k));
    ReadAndCode(k);
  }
  if (Coding && BuildErrors > 0) StopCoding();
}

void ResolveTargets() {
  for (const FileFix& f : FileFixes) {
    if (Coding) PutLong(GuideImage.get(), f.At, FileTarget({ObjectKind::File, f.Number}));
  }
  // A target that lies in no source file: the header at 0, whatever the lookup of a file takes.
  constexpr std::int32_t Nowhere = 0;
  for (const SeeAlsoFix& f : SeeAlsoFixes) {
    const std::string_view text = std::string_view(FixTexts).substr(f.TextAt, f.TextLen);
    const std::string& file = SourcePaths[f.File - 1];
    std::int32_t target = Nowhere;
    if (f.Names.Kind == ObjectKind::Nowhere) {
      ++SeeAlsoNowhere;
      SourceWarning(file, f.Line, fault::SeeAlsoNamesNoFile(text, ObjectName(f.Names.Number)));
    } else if (f.Names.Kind == ObjectKind::File) {
      const FilePlace& place = FilePlaces[f.Names.Number - 1];
      const EntryPlace* e = place.IsShort ? FindEntry(f.Names.Number, text) : nullptr;
      if (!place.IsShort) {
        target = place.Offset;
      } else if (e != nullptr && e->Long != NoOffset) {
        target = e->Long;
      } else {
        ++SeeAlsoNowhere;
        SourceWarning(file, f.Line,
                      e == nullptr ? fault::SeeAlsoNamesNoEntry(text, SourceName(f.Names.Number))
                                   : fault::SeeAlsoEntryWithoutText(text, SourceName(f.Names.Number)));
      }
    }
    if (Coding) PutLong(GuideImage.get(), f.At, target);
  }
}

std::int32_t FileTarget(const ObjectRef& leads) {
  if (leads.Kind != ObjectKind::File || leads.Number > FilePlaces.size()) return NoOffset;
  return FilePlaces[leads.Number - 1].Offset;
}

}  // namespace kivra
