#include "assembler/file_coder.h"

#include <algorithm>
#include <cstring>

#include "assembler/text_coder.h"
#include "ngdb/layout.h"

namespace kivra {

namespace {

// Room for n more bytes at the end of a buffer of coded structures, which holds used of them.
unsigned char* Room(std::vector<unsigned char>& buf, std::size_t used, std::size_t n) {
  if (used + n > buf.size()) buf.resize(std::max(used + n, 2 * buf.size()));
  return buf.data() + used;
}

// A long text of the file parsed, coded at the end of f.Out; false when it is too big for the
// format. Its parent and its see-also targets are left for its turn.
bool CodeLong(CodedFile& f, const SourceLong& l) {
  const ParsedSource& p = f.Parse.Parsed;
  std::vector<unsigned char>& out = f.Out;
  std::size_t& used = f.Used;
  const std::size_t at = used;
  f.Longs.push_back(at);
  Room(out, used, StrucHeaderSize);
  used += StrucHeaderSize;
  const std::size_t body = used;
  for (std::uint32_t i = 0; i < l.LineCount; ++i) {
    const std::string_view line = p.Lines[l.FirstLine + i];
    used += CodeText(line, Room(out, used, line.size() + 1 + CoderSlack));
  }
  std::size_t seeAlso = 0;
  if (l.HasSeeAlso) {
    // A see-also block at position 0 would be none: a text without lines starts with a NUL.
    if (used == body) *Room(out, used++, 1) = 0;
    seeAlso = used - body;
    const std::size_t head = SeeAlsoHeadSize(l.ItemCount);
    Room(out, used, head);
    PutWord(out.data() + body, SeeAlsoCountPos(static_cast<std::uint32_t>(seeAlso)), l.ItemCount);
    for (std::uint32_t k = 0; k < l.ItemCount; ++k) {
      const std::size_t target = body + SeeAlsoTargetPos(static_cast<std::uint32_t>(seeAlso), k);
      PutLong(out.data(), target, 0);
      f.Items.push_back({target, l.FirstItem + k});
    }
    used += head;
    for (std::uint32_t k = 0; k < l.ItemCount; ++k) {
      const std::string_view text = p.Items[l.FirstItem + k].Text;
      used += CodeText(text, Room(out, used, text.size() + 1 + CoderSlack));
    }
  }
  // A structure has a body: an empty text is one NUL.
  if (used == body) *Room(out, used++, 1) = 0;
  const std::size_t length = used - body;
  if (length > MaxBodyLength) return false;
  unsigned char* header = out.data() + at;
  std::memset(header, 0, StrucHeaderSize);
  PutWord(header, IdField, LongId);
  PutWord(header, BodyLengthField, static_cast<std::uint32_t>(length));
  PutWord(header, CountField, l.LineCount);
  PutWord(header, SeeAlsoField, static_cast<std::uint32_t>(seeAlso));
  PutLong(header, ParentField, NoOffset);
  return true;
}

// The short structure of a file with entries: its entries' texts, their targets left at 0.
bool CodeShort(CodedFile& f) {
  const ParsedSource& p = f.Parse.Parsed;
  const std::size_t n = p.Entries.size();
  const std::size_t table = ShortEntrySize * n;
  std::vector<unsigned char>& out = f.Out;
  std::size_t& used = f.Used;
  std::memset(Room(out, 0, StrucHeaderSize + table), 0, StrucHeaderSize + table);
  used = StrucHeaderSize + table;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view text = p.Entries[i].Text;
    PutWord(out.data() + StrucHeaderSize, ShortTextPosPos(static_cast<std::uint32_t>(i)),
            static_cast<std::uint32_t>(used - StrucHeaderSize));
    used += CodeText(text, Room(out, used, text.size() + 1 + CoderSlack));
    if (used - StrucHeaderSize > MaxBodyLength) return false;
  }
  unsigned char* header = out.data();
  PutWord(header, IdField, ShortId);
  PutWord(header, BodyLengthField, static_cast<std::uint32_t>(used - StrucHeaderSize));
  PutWord(header, CountField, static_cast<std::uint32_t>(n));
  PutLong(header, ParentField, NoOffset);
  return true;
}

// The file parsed, coded into f.Out; false when a structure is too big for the format.
bool CodeStructures(CodedFile& f) {
  const ParsedSource& p = f.Parse.Parsed;
  if (p.HasEntries && !CodeShort(f)) return false;
  for (const SourceLong& l : p.Longs) {
    if (!CodeLong(f, l)) return false;
  }
  return true;
}

// The faults of structures too big for the format, for a file that is not coded.
void MeasureFile(const std::string& file, const ParsedSource& p, FaultSink& faults) {
  if (p.HasEntries) {
    // The entries' table first, then their texts.
    std::size_t size = ShortEntrySize * p.Entries.size();
    for (const SourceEntry& e : p.Entries) {
      const std::size_t before = size;
      size += CodedSize(e.Text);
      if (size > MaxBodyLength && before <= MaxBodyLength) faults.Error(file, e.Line, fault::ShortTooBig());
    }
  }
  for (const SourceLong& l : p.Longs) {
    std::size_t size = 0;
    for (std::uint32_t i = 0; i < l.LineCount; ++i) size += CodedSize(p.Lines[l.FirstLine + i]);
    if (l.HasSeeAlso) {
      size += (size == 0 ? 1 : 0) + SeeAlsoHeadSize(l.ItemCount);
      for (std::uint32_t k = 0; k < l.ItemCount; ++k) size += CodedSize(p.Items[l.FirstItem + k].Text);
    }
    if (size > MaxBodyLength) faults.Error(file, l.Line, fault::LongTooBig());
  }
}

// The file's entries by their texts, and the entries of this file that its see-also items name.
void TableEntries(CodedFile& f, std::uint32_t k) {
  const ParsedSource& p = f.Parse.Parsed;
  f.Entries.Begin(k, p.Entries.size());
  f.NamedTwice.clear();
  for (std::uint32_t i = 0; i < p.Entries.size(); ++i) {
    const SourceEntry& e = p.Entries[i];
    const std::int32_t longNumber = e.Leads == EntryLeads::ThisFile ? static_cast<std::int32_t>(e.Long) : NoOffset;
    if (const EntryPlace* first = f.Entries.AddEntry(e.Text, e.Line, longNumber)) f.NamedTwice.push_back({i, first->Line});
  }
  f.ItemEntries.assign(p.Items.size(), 0);
  for (std::size_t i = 0; i < p.Items.size(); ++i) {
    const SeeAlsoItem& item = p.Items[i];
    if (item.Names.Kind != ObjectKind::File || item.Names.Number != k) continue;
    if (const EntryPlace* e = f.Entries.NamedEntry(item.Text)) f.ItemEntries[i] = f.Entries.RecordOf(*e) + 1;
  }
}

}  // namespace

void CodeSourceFile(CodedFile& f, std::uint32_t k, const SourceFiles& files, TextEncoding encoding) {
  f.Number = k;
  f.Skipped = true;
  f.Read = ReadOutcome::Read;
  f.Faults.Clear();
  f.Coded = false;
  f.Used = 0;
  f.Longs.clear();
  f.Items.clear();
  f.Failed = nullptr;
  const std::string& path = files.Paths[k - 1];
  if (path.empty()) return;
  try {
    f.Text.Page = files.Page;
    f.Read = ReadSourceText(path, f.Text, encoding);
    if (f.Read != ReadOutcome::Read) return;
    f.Skipped = false;
    ParseSource(f.Parse, f.Text, k, files, f.Faults);
    TableEntries(f, k);
    // A file with errors is not written: only its structures' sizes are told.
    f.Coded = f.Faults.Errors() == 0 && CodeStructures(f);
    if (!f.Coded) MeasureFile(path, f.Parse.Parsed, f.Faults);
  } catch (...) {
    f.Failed = std::current_exception();
  }
}

}  // namespace kivra
