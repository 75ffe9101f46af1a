#include "writers/build/entry_table.h"

#include <cstring>
#include <string>

namespace kivra {

namespace {

// A table of open addressing over texts of a file kept one after another: a slot holds the
// high half of a record's hash and its index + 1 (0: a free slot), so that a look-up that finds
// nothing touches no record. Rec has Hash, File, TextAt and TextLen.
template <typename Rec>
class TextTable {
 public:
  std::vector<Rec> Recs;

  // The record of file with text, or nullptr.
  Rec* Find(const std::string& texts, std::uint32_t file, std::string_view text, std::uint64_t hash) {
    if (slots_.empty()) return nullptr;
    const std::uint64_t slot = slots_[SlotOf(texts, file, text, hash)];
    return slot == Free ? nullptr : &Recs[(slot & 0xFFFFFFFFu) - 1];
  }

  // Adds r, unless a record of its file and text is there: that one is given then.
  Rec* Add(const std::string& texts, const Rec& r) {
    if (2 * (Recs.size() + 1) > slots_.size()) {
      // Half full at most: the table doubles, and every record finds its slot again.
      slots_.assign(slots_.empty() ? 1024 : 2 * slots_.size(), Free);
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

  void Reset() {
    std::vector<Rec>().swap(Recs);
    std::vector<std::uint64_t>().swap(slots_);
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
  std::uint32_t Entry;  // in Entries
  bool Several;
};

std::string EntryTexts;  // the texts of the entries, one after another
TextTable<EntryPlace> Entries;
TextTable<ColumnPlace> Columns;
// The entries of file k: Entries.Recs[FileEntries[k].first, FileEntries[k].second).
std::vector<std::pair<std::uint32_t, std::uint32_t>> FileEntries;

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

std::size_t LeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// Where the first column of text begins, and how long it is.
std::pair<std::size_t, std::size_t> FirstColumn(std::string_view text) {
  const std::size_t at = LeadingBlanks(text);
  const std::size_t run = text.find("  ", at);
  return {at, (run == std::string_view::npos ? text.size() : run) - at};
}

std::string_view TextOf(const EntryPlace& e) { return std::string_view(EntryTexts).substr(e.TextAt, e.TextLen); }

}  // namespace

const EntryPlace* AddEntry(std::uint32_t file, std::string_view text, std::uint32_t line, std::int32_t longOffset) {
  const auto at = static_cast<std::uint32_t>(EntryTexts.size());
  EntryTexts.append(text);
  const EntryPlace e{HashOf(file, text), file, at, static_cast<std::uint32_t>(text.size()), line, longOffset};
  if (const EntryPlace* first = Entries.Add(EntryTexts, e)) {
    EntryTexts.resize(at);
    return first;
  }
  const auto index = static_cast<std::uint32_t>(Entries.Recs.size() - 1);
  if (FileEntries.size() <= file) FileEntries.resize(file + 1, {0, 0});
  if (FileEntries[file].second != index) FileEntries[file].first = index;
  FileEntries[file].second = index + 1;
  const auto [from, len] = FirstColumn(text);
  if (len == 0) return nullptr;
  const std::string_view column = text.substr(from, len);
  const ColumnPlace c{HashOf(file, column), file, at + static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(len),
                      index, false};
  if (ColumnPlace* other = Columns.Add(EntryTexts, c)) other->Several = true;
  return nullptr;
}

std::string_view TrimmedItem(std::string_view item) {
  item.remove_prefix(LeadingBlanks(item));
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return item;
}

const EntryPlace* NamedEntry(std::uint32_t file, std::string_view item) {
  if (const EntryPlace* e = Entries.Find(EntryTexts, file, item, HashOf(file, item))) return e;
  const std::string_view trimmed = TrimmedItem(item);
  if (trimmed.empty()) return nullptr;
  const ColumnPlace* c = Columns.Find(EntryTexts, file, trimmed, HashOf(file, trimmed));
  return c == nullptr || c->Several ? nullptr : &Entries.Recs[c->Entry];
}

std::size_t EntriesBeginningWith(std::uint32_t file, std::string_view trimmed, std::size_t limit,
                                 std::vector<EntryCandidate>& first) {
  first.clear();
  if (trimmed.empty() || file >= FileEntries.size()) return 0;
  std::size_t count = 0;
  for (std::uint32_t k = FileEntries[file].first; k < FileEntries[file].second; ++k) {
    std::string_view text = TextOf(Entries.Recs[k]);
    text.remove_prefix(LeadingBlanks(text));
    if (text.compare(0, trimmed.size(), trimmed) != 0) continue;
    if (++count <= limit) first.push_back({text, Entries.Recs[k].Line});
  }
  return count;
}

void ResetEntryTable() {
  std::string().swap(EntryTexts);
  Entries.Reset();
  Columns.Reset();
  std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(FileEntries);
}

}  // namespace kivra
