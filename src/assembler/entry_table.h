// The entries of a source file by their texts, as see-also items find them. An item names
// the entry of its file whose text equals it; failing that, the one entry whose first column
// equals the item without its leading and trailing blanks, where an entry's first column is
// its text without its leading blanks, cut at its first run of two or more blanks (as authors
// write "Undo" for " Undo         Taking changes back"). An item of blanks alone names no entry
// by its first column, and neither does one that several first columns equal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembler/build_faults.h"

namespace kivra {

struct EntryPlace {
  std::uint64_t Hash;
  std::uint32_t File;
  std::uint32_t TextAt;  // in the table's texts
  std::uint32_t TextLen;
  std::uint32_t Line;
  // Its long structure (its number in the file until the file has its place, then its
  // offset); NoOffset when it has no text of its own.
  std::int32_t Long;
};

namespace entry_detail {

// A table of open addressing over texts of a file kept one after another: a slot holds the
// high half of a record's hash and its index + 1 (0: a free slot), so that a look-up that finds
// nothing touches no record. Rec has Hash, File, TextAt and TextLen.
template <typename Rec>
class TextTable {
 public:
  std::vector<Rec> Recs;

  // The record of file with text, or nullptr.
  const Rec* Find(const std::string& texts, std::uint32_t file, std::string_view text, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t slot = slots_[SlotOf(texts, file, text, hash)];
    return slot == Free ? nullptr : &Recs[(slot & 0xFFFFFFFFu) - 1];
  }

  // Room for records without growing: at most half full.
  void Reserve(std::size_t records) {
    std::size_t size = 16;
    while (size < 2 * (records + 1)) size *= 2;
    Recs.reserve(records);
    slots_.assign(size, Free);
  }

  // Adds r, unless a record of its file and text is there: that one is given then.
  Rec* Add(const std::string& texts, const Rec& r) {
    if (2 * (Recs.size() + 1) > slots_.size()) {
      // Half full at most: the table doubles, and every record finds its slot again.
      slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), Free);
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t k = 0; k < Recs.size(); ++k) {
        std::size_t i = Recs[k].Hash & mask;
        while (slots_[i] != Free) i = (i + 1) & mask;
        slots_[i] = SlotFor(Recs[k].Hash, k);
      }
    }
    const std::size_t slot = SlotOf(texts, r.File, std::string_view(texts).substr(r.TextAt, r.TextLen), r.Hash);
    if (slots_[slot] != Free) return &Recs[(slots_[slot] & 0xFFFFFFFFu) - 1];
    Recs.push_back(r);
    slots_[slot] = SlotFor(r.Hash, Recs.size() - 1);
    return nullptr;
  }

 private:
  static constexpr std::uint64_t Free = 0;

  static std::uint64_t SlotFor(std::uint64_t hash, std::size_t index) {
    return (hash & 0xFFFFFFFF00000000ull) | (index + 1);
  }

  // The slot of the record of file with text, or the free slot where it would go.
  std::size_t SlotOf(const std::string& texts, std::uint32_t file, std::string_view text, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == Free) return i;
      if ((slot ^ hash) >> 32 != 0) continue;
      const Rec& e = Recs[(slot & 0xFFFFFFFFu) - 1];
      if (e.Hash == hash && e.File == file && std::string_view(texts).substr(e.TextAt, e.TextLen) == text) return i;
    }
  }

  std::vector<std::uint64_t> slots_;
};

// The entries whose first column is a text, in a file: the first of them, and whether there
// are several.
struct ColumnPlace {
  std::uint64_t Hash;
  std::uint32_t File;
  std::uint32_t TextAt;
  std::uint32_t TextLen;
  std::uint32_t Entry;  // its index among the entries' records
  bool Several;
};

}  // namespace entry_detail

// The entries of one source file, by their texts and first columns: made as the file is read,
// before it has its place, then kept with the others of the build for the see-also items of
// other files.
class EntryTable {
 public:
  // Empties the table for the count entries of file.
  void Begin(std::uint32_t file, std::size_t count);
  // Keeps the entry, unless the file has one with that text already: that one is given then.
  const EntryPlace* AddEntry(std::string_view text, std::uint32_t line, std::int32_t longNumber);
  // The entries with a text of their own lead to their long structures, at longs[number].
  void PlaceLongs(const std::vector<std::int32_t>& longs);
  // The entry that a see-also item names; nullptr for none.
  const EntryPlace* NamedEntry(std::string_view item) const;
  // The entries whose text, without its leading blanks, begins with trimmed (the first limit of
  // them, their texts without those blanks, into first); returns how many there are.
  std::size_t EntriesBeginningWith(std::string_view trimmed, std::size_t limit, std::vector<EntryCandidate>& first) const;
  // Entry record i (as NamedEntry's RecordOf tells), and the number of the record e.
  const EntryPlace& Record(std::uint32_t i) const { return entries_.Recs[i]; }
  std::uint32_t RecordOf(const EntryPlace& e) const { return static_cast<std::uint32_t>(&e - entries_.Recs.data()); }
  // Gives back the room the table does not use.
  void Trim();

 private:
  std::string_view TextOf(const EntryPlace& e) const { return std::string_view(texts_).substr(e.TextAt, e.TextLen); }

  std::uint32_t file_ = 0;
  std::string texts_;  // the texts of the entries, one after another
  entry_detail::TextTable<EntryPlace> entries_;
  entry_detail::TextTable<entry_detail::ColumnPlace> columns_;
};

// The item without its leading and trailing blanks.
std::string_view TrimmedItem(std::string_view item);

}  // namespace kivra
