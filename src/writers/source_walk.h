// The walk of the source files: one procedure reads every source file exactly as the source
// pass reads it and tells a consumer what it meets, in that order. The source files, the
// site plan and the site's pages are its consumers; they only write or record.
//
// What the walk reads, per file: the structure that opens it (one of an id above 2 stops the
// run), then, for a short structure (a menu takes the same path), each entry from ShortBuffer
// and, for an entry that leads into this file, the long text there, read with its body
// whatever its id, leftovers of earlier structures in the buffer and all. A long text's
// see-also items follow its lines, each with the source file whose range holds its target.
//
// A consumer C is a struct with these members, called directly (the walk is a template):
//   static constexpr bool ReadsTexts   false: the long texts that entries lead to are not
//                                      read, only the outcome of reading them is (a stop
//                                      where the read would stop), and no see-also item is
//                                      told; the consumer uses no line of them
//   FileBegins(fileNumber, offset)     before the file's structure is read
//   ShortFile(entries)                 the file's structure is a short one: its entries follow
//   Entry(const WalkEntry&)            an entry, before the text it leads to is read
//   LongText(offset, const WalkEntry*) a long text, in StrucBuffer when ReadsTexts: the
//                                      file's own (no entry) or the one an entry leads to
//   SeeAlso(const WalkSeeAlso&)        the see-also items of that text, in order
//   LongEnds()                         after the text's lines and see-also items
//   FileEnds()                         after the file
#pragma once

#include <cstdint>
#include <string_view>

#include "index/file_list.h"
#include "io/text_out.h"
#include "ngdb/layout.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"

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

// The structure at offset read with its body, as ReadStrucAt reads it; one that the index
// pass met is read at once, header and body.
void ReadWalkStruc(std::int32_t offset);
// The structure that opens a source file, read so (an id above 2 stops the run).
void ReadWalkFileStruc(std::int32_t offset);
// Reads the long text at offset for the outcome that reading it with its body has (a stop,
// where it would stop), without copying a body that the file holds whole: a text that the
// index pass met, whole inside the file, needs no read at all.
void ReadTextOutcome(std::int32_t offset);

template <class C>
void WalkSeeAlsoItems(C& c) {
  // The entries are the ones whose targets lie inside the body; their texts still start
  // after all the targets that the count word announces.
  const SeeAlsoBlock block = SeeAlsoOf();
  Text140 text;
  std::uint32_t consumed = 0;
  std::uint32_t pos = BufferPos(SeeAlsoTextPos(block.At, block.Count));
  for (std::uint32_t k = 0; k < block.Entries; ++k) {
    const std::int32_t target = LongAt(StrucBuffer, BufferPos(SeeAlsoTargetPos(block.At, k)));
    const std::uint32_t file = FileContaining(target);
    DecodeText(StrucBuffer, pos, text, consumed);
    c.SeeAlso(WalkSeeAlso{k, target, file, text.View()});
    pos = NextTextPos(StrucBuffer, pos, consumed);
  }
}

template <class C>
void WalkLongText(C& c, std::int32_t offset, const WalkEntry* entry, bool withSeeAlso) {
  c.LongText(offset, entry);
  if (C::ReadsTexts && withSeeAlso) WalkSeeAlsoItems(c);
  c.LongEnds();
}

// One source file: the structure at offset, numbered fileNumber; see-also items only when
// withSeeAlso (partial mode writes none).
template <class C>
void WalkSourceFile(C& c, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso) {
  c.FileBegins(fileNumber, offset);
  ReadWalkFileStruc(offset);
  if (CurrentStrucId == LongId) {
    WalkLongText(c, offset, nullptr, withSeeAlso);
    c.FileEnds();
    return;
  }
  // A short structure (a menu takes the same path): its entries are taken from ShortBuffer,
  // since reading a target replaces StrucBuffer.
  const std::uint32_t entries = TakeShort();
  c.ShortFile(entries);
  Text140 text;
  std::int32_t target = NoOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(i, text, target);
    WalkEntry e;
    e.Index = i;
    e.Text = text.View();
    e.Target = target;
    if (target != NoOffset) {
      e.File = FileAtOffset(target);
      e.Leads = e.File == NoFile ? EntryLeads::ThisFile : EntryLeads::OtherFile;
    }
    c.Entry(e);
    if (e.Leads != EntryLeads::ThisFile) continue;
    if (C::ReadsTexts) {
      ReadWalkStruc(target);
    } else {
      ReadTextOutcome(target);
    }
    WalkLongText(c, target, &e, withSeeAlso);
  }
  c.FileEnds();
}

// Every source file, in FileList order.
template <class C>
void WalkSources(C& c) {
  for (std::size_t k = 0; k < FileList.size(); ++k) {
    WalkSourceFile(c, FileList[k].Offset, FileList[k].FileNumber, true);
  }
}

// A decoder of a long text's lines into a writer's form (DecodeLinesTo with its sink), and the
// most room it takes for a line.
using LinesDecoder = std::uint32_t (*)(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room);

// A reader of the lines as a writer wrote them, handed each piece before it is sent out.
using LinesTap = void (*)(const char* bytes, std::size_t n);

// The lines of the long text in StrucBuffer, each decoded by decode and written into out:
// straight into its buffer, which is sent out when the longest line (lineRoom) might not fit.
// A tap, when given, sees every byte of the lines, in order.
void WriteTextLines(TextOut& out, LinesDecoder decode, std::size_t lineRoom, LinesTap tap = nullptr);

}  // namespace kivra
