/*
 * Keeps the structures, entries and see-also items of the placed source files in flat arrays that
 * refer to one another by index and to their text by its place in one shared string, then replays
 * them as a reader's walk. AddFile fills the arrays, ItemTarget settles the see-also items one by
 * one, and Make, which changes none of this, comes last. Files have to be added in the order of
 * their offsets, since structures are looked up by a binary search over offsets.
 */
#include "assembler/build_outline.h"

#include <algorithm>

#include "index/guide_index.h"
#include "ngdb/guide.h"

namespace kivra {

namespace {

// The low byte comes first: bytes 0x34, 0x12 give 0x1234. Both at and at + 1 must lie within out.
std::uint16_t WordOf(const std::vector<unsigned char>& out, std::size_t at) {
  return static_cast<std::uint16_t>(out[at] | out[at + 1] << 8);
}

}  // namespace

std::uint32_t BuildOutline::AddFile(std::uint32_t number, std::int32_t offset, const CodedFile& f,
                                    const std::vector<std::int32_t>& longs) {
  const ParsedSource& p = f.Parse.Parsed;
  const auto firstItem = static_cast<std::uint32_t>(items_.size());
  for (const SeeAlsoItem& item : p.Items) {
    // Texts are kept as place and length, since texts_ may move as it grows. The target stays 0
    // until ItemTarget sets it.
    items_.push_back({static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint16_t>(item.Text.size()), 0});
    texts_ += item.Text;
  }
  // File numbers count from 1; a number that skips ahead leaves empty records in the gap until
  // those files are added.
  if (files_.size() < number) files_.resize(number, FileRec{0, 0, 0});
  FileRec& file = files_[number - 1];
  file.Struc = static_cast<std::uint32_t>(strucs_.size());
  file.FirstEntry = static_cast<std::uint32_t>(entries_.size());
  file.EntryCount = p.HasEntries ? static_cast<std::uint32_t>(p.Entries.size()) : 0;
  if (p.HasEntries) {
    strucs_.push_back({offset, ShortId, WordOf(f.Out, BodyLengthField), NoOffset, number, 0, 0});
    for (const SourceEntry& e : p.Entries) {
      Entry entry{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint16_t>(e.Text.size()), e.Leads, 0,
                  NoOffset};
      // Only the number is kept: the other file may have no place yet, so Make looks up its
      // offset.
      if (e.Leads == EntryLeads::OtherFile) entry.File = e.File;
      if (e.Leads == EntryLeads::ThisFile) entry.Target = longs[e.Long];
      entries_.push_back(entry);
      texts_ += e.Text;
    }
  }
  for (std::size_t i = 0; i < p.Longs.size(); ++i) {
    const SourceLong& l = p.Longs[i];
    // l.FirstItem counts within the file: with 10 items stored before this file, its item 2 is 12
    // here. f.Longs[i] is the structure's place in the coded bytes, longs[i] its place in the
    // database.
    strucs_.push_back({longs[i], LongId, WordOf(f.Out, f.Longs[i] + BodyLengthField), p.HasEntries ? offset : NoOffset,
                       number, firstItem + l.FirstItem, l.HasSeeAlso ? l.ItemCount : 0});
  }
  return firstItem;
}

// Null unless a structure begins exactly at offset; a place inside one does not count.
const BuildOutline::Struc* BuildOutline::StrucAt(std::int32_t offset) const {
  const auto it = std::lower_bound(strucs_.begin(), strucs_.end(), offset,
                                   [](const Struc& s, std::int32_t v) { return s.Offset < v; });
  return it != strucs_.end() && it->Offset == offset ? &*it : nullptr;
}

GuideOutline BuildOutline::Make(const LinkControl& link, const std::vector<std::int32_t>& fileOffsets,
                                std::int64_t size) const {
  GuideOutline outline;
  outline.Title.Assign(link.Title);
  for (std::size_t i = 0; i < CreditCount; ++i) outline.Credits[i].Assign(link.Credits[i]);
  // The menus as a reader reads them, each item leading to its file's structure.
  std::vector<MenuRecord> menus;
  std::int64_t menuBytes = 0;
  for (const LinkMenu& m : link.Menus) {
    MenuRecord menu;
    menu.Title.Assign(m.Title);
    menu.ItemCount = static_cast<std::uint16_t>(m.Items.size());
    for (const LinkItem& item : m.Items) {
      MenuItem read;
      read.Text.Assign(item.Text);
      read.Target = item.Leads.Kind == ObjectKind::File ? fileOffsets[item.Leads.Number - 1] : NoOffset;
      menu.Items.push_back(read);
    }
    menus.push_back(std::move(menu));
    menuBytes += static_cast<std::int64_t>(StrucHeaderSize + m.BodySize);
  }

  // The index pass: the structures from where the first item leads (else from the first after
  // the menus) to the end.
  const std::int64_t start = !menus.empty() && menus.front().ItemCount > 0 ? menus.front().Items.front().Target
                                                                          : static_cast<std::int64_t>(GuideHeaderSize) + menuBytes;
  GuideIndex index;
  // With start at 1000, a short structure at 1000 and its long ones at 1400 and 1900 make one file
  // node and two calls of AttachLong. With start at 1400 the short one is skipped, and its long
  // ones are offered with a parent that this loop never gave the index.
  for (const Struc& s : strucs_) {
    if (s.Offset < start) continue;
    if (s.Id == ShortId) ++index.ShortCount;
    if (s.Id == LongId) ++index.LongCount;
    if (s.Id == ShortId || s.Parent == NoOffset) {
      index.NoteIndexedStruc(s.Offset, s.BodyLength, IndexedKind::Opener);
      ++index.FileCount;
      FileNode node;
      node.Id = s.Id;
      node.Offset = s.Offset;
      node.Parent = s.Parent;
      node.FirstLong = s.Id == LongId ? s.Offset : NoOffset;
      node.LastLong = node.FirstLong;
      node.FileNumber = index.FileCount;
      index.AppendFileNode(node);
    } else if (index.AttachLong(s.Parent, s.Offset)) {
      index.NoteIndexedStruc(s.Offset, s.BodyLength, IndexedKind::Attached);
    } else {
      index.NoteIndexedStruc(s.Offset, s.BodyLength, IndexedKind::Loose);
    }
  }
  outline.FileCount = static_cast<std::uint32_t>(index.Files().size());

  // The walk of the source files, as a reader walks them.
  OutlineRecorder recorder(outline);
  // Numbers the items from 0 within their structure; an offset where no structure begins gives
  // none.
  const auto seeAlsos = [&](std::int32_t offset) {
    const Struc* s = StrucAt(offset);
    if (s == nullptr) return;
    for (std::uint32_t k = 0; k < s->ItemCount; ++k) {
      const Item& item = items_[s->FirstItem + k];
      recorder.SeeAlso(WalkSeeAlso{k, item.Target, index.FileContaining(item.Target), TextOf(item.TextAt, item.TextLength)});
    }
  };
  for (const FileNode& node : index.Files()) {
    // The nodes took their offsets from strucs_, so the lookup finds one.
    const Struc& opener = *StrucAt(node.Offset);
    if (opener.Id == LongId) {
      recorder.Text(node.Offset, true);
      seeAlsos(node.Offset);
    } else {
      const FileRec& file = files_[opener.File - 1];
      for (std::uint32_t i = 0; i < file.EntryCount; ++i) {
        const Entry& entry = entries_[file.FirstEntry + i];
        WalkEntry e;
        e.Index = i;
        e.Text = TextOf(entry.TextAt, entry.TextLength);
        e.Target = entry.Leads == EntryLeads::OtherFile ? fileOffsets[entry.File - 1] : entry.Target;
        if (e.Target != NoOffset) {
          e.File = index.FileAtOffset(e.Target);
          // The index decides here, not the source: where it has no file at the target, even an
          // entry written as leading to another file counts as ThisFile, and the target's text is
          // walked below.
          e.Leads = e.File == NoFile ? EntryLeads::ThisFile : EntryLeads::OtherFile;
        }
        if (e.Leads == EntryLeads::OtherFile) index.TitleFile(e.File, TitleFrom::Entry, e.Text);
        recorder.Entry(e);
        if (e.Leads != EntryLeads::ThisFile) continue;
        recorder.Text(e.Target, false);
        seeAlsos(e.Target);
      }
    }
    recorder.FileDone(node);
  }
  // Comes after the walk, which is what gives the index the titles taken from entries.
  FinishOutline(outline, index, size, static_cast<std::uint16_t>(menus.size()), menus);
  return outline;
}

}  // namespace kivra
