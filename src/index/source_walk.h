// The walk of the source files: one procedure reads every source file exactly as the source
// pass reads it and tells a consumer what it meets, in that order. The source files, the
// outline of the guide and the site's pages are its consumers; they only write or record.
//
// What the walk reads, per file, through the cursor it is given: the structure that opens it
// (one of an id above 2 stops the run), then, for a short structure (a menu takes the same
// path), each entry from the cursor's ShortBuffer and, for an entry that leads into this file,
// the long text there, read with its body whatever its id, leftovers of earlier structures in
// the buffer and all. A long text's see-also items follow its lines, each with the source file
// whose range holds its target. An entry that leads to another file titles that file, when
// the consumer makes titles: the walk that makes a run's titles is the first of the run.
//
// A consumer C is a struct with these members, called directly (the walk is a template):
//   static constexpr bool ReadsTexts   false: the long texts that entries lead to are not
//                                      read, only the outcome of reading them is (a stop
//                                      where the read would stop), and no see-also item is
//                                      told; the consumer uses no line of them
//   static constexpr bool MakesTitles  true: the entries that lead to other files title them
//   FileBegins(fileNumber, offset)     before the file's structure is read
//   ShortFile(entries)                 the file's structure is a short one: its entries follow
//   Entry(const WalkEntry&)            an entry, before the text it leads to is read
//   LongText(offset, const StrucRead&, const WalkEntry*)
//                                      a long text, the file's own (no entry) or the one an
//                                      entry leads to; when ReadsTexts, the StrucRead is the text
//                                      as read, its bytes in the cursor's buffer
//   SeeAlso(const WalkSeeAlso&)        the see-also items of that text, in order
//   LongEnds()                         after the text's lines and see-also items
//   FileEnds()                         after the file
#pragma once

#include <cstdint>
#include <string_view>

#include "index/guide_index.h"
#include "io/stop.h"
#include "io/text.h"
#include "ngdb/guide.h"
#include "ngdb/layout.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"

namespace kivra {

struct WalkEntry {
  std::uint32_t Index = 0;  // entry i of the short structure
  std::string_view Text;    // its decoded text, code page 437
  std::int32_t Target = NoOffset;
  EntryLeads Leads = EntryLeads::Nowhere;
  std::uint32_t File = NoFile;  // OtherFile: the source file that the target opens
};

struct WalkSeeAlso {
  std::uint32_t Index = 0;  // item k of the block
  std::int32_t Target = NoOffset;
  std::uint32_t File = NoFile;  // the source file whose range holds the target, or NoFile
  std::string_view Text;        // its decoded text
};

// What a walk reads: the guide's file through a cursor (the guide's own, or one of a pass that
// leaves the guide's buffers as they are), and the guide's index.
struct SourceWalk {
  Guide& Opened;
  StrucCursor& Cursor;
  GuideIndex& Index;
};

// The structure at offset read with its body through the walk's cursor; one that the index
// pass met is read at once, header and body.
const StrucRead& ReadWalkStruc(SourceWalk& w, std::int32_t offset);
// The outcome that reading the long text at offset with its body has (a stop, where it would
// stop), without copying a body that the file holds whole: a text that the index pass met,
// whole inside the file, needs no read at all.
void ReadTextOutcome(SourceWalk& w, std::int32_t offset);

// The see-also items of the long text s, each with the file whose range holds its target.
template <class C>
void WalkSeeAlsoItems(SourceWalk& w, C& c, const StrucRead& s) {
  ForEachSeeAlso(s, [&](const SeeAlsoEntry& item) {
    c.SeeAlso(WalkSeeAlso{item.Index, item.Target, w.Index.FileContaining(item.Target), item.Text});
  });
}

template <class C>
void WalkLongText(SourceWalk& w, C& c, std::int32_t offset, const StrucRead& s, const WalkEntry* entry, bool withSeeAlso) {
  c.LongText(offset, s, entry);
  if (C::ReadsTexts && withSeeAlso) WalkSeeAlsoItems(w, c, s);
  c.LongEnds();
}

// One source file: the structure at offset, numbered fileNumber; see-also items only when
// withSeeAlso (partial mode writes none).
template <class C>
void WalkSourceFile(SourceWalk& w, C& c, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso) {
  c.FileBegins(fileNumber, offset);
  const StrucRead& file = ReadWalkStruc(w, offset);
  if (file.Id > MenuId) StopUnknownId(file.Id);
  if (file.Id == LongId) {
    WalkLongText(w, c, offset, file, nullptr, withSeeAlso);
    c.FileEnds();
    return;
  }
  // A short structure (a menu takes the same path): its entries are taken from ShortBuffer,
  // since reading a target replaces the buffer.
  const std::uint32_t entries = TakeShort(w.Cursor);
  c.ShortFile(entries);
  Text140 text;
  std::int32_t target = NoOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(w.Cursor, i, text, target);
    WalkEntry e;
    e.Index = i;
    e.Text = text.View();
    e.Target = target;
    if (target != NoOffset) {
      e.File = w.Index.FileAtOffset(target);
      e.Leads = e.File == NoFile ? EntryLeads::ThisFile : EntryLeads::OtherFile;
    }
    if (C::MakesTitles && e.Leads == EntryLeads::OtherFile) w.Index.TitleFile(e.File, TitleFrom::Entry, e.Text);
    c.Entry(e);
    if (e.Leads != EntryLeads::ThisFile) continue;
    if (C::ReadsTexts) {
      WalkLongText(w, c, target, ReadWalkStruc(w, target), &e, withSeeAlso);
    } else {
      ReadTextOutcome(w, target);
      WalkLongText(w, c, target, w.Cursor.Last(), &e, withSeeAlso);
    }
  }
  c.FileEnds();
}

}  // namespace kivra
