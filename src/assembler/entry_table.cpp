/*
 * Finds the entries of one source file by their whole text or by their first column. Begin empties
 * the table for a file, AddEntry fills two hashed sets whose records point into one shared string,
 * and NamedEntry asks the set of whole texts first, then that of columns. PlaceLongs later turns
 * the numbers of long structures into their offsets.
 */
#include "assembler/entry_table.h"

#include <cstring>
#include <string>

#include "ngdb/layout.h"

namespace kivra {

namespace {

std::uint64_t HashOf(std::uint32_t file, std::string_view text) {
  // Eight bytes at a time, each word multiplied in; the file number and the length first.
  constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
  // With the length mixed in, a text and the same text with zero bytes after it start from
  // different values, though their padded last words may be equal.
  std::uint64_t h = (static_cast<std::uint64_t>(file) << 32 | text.size()) * K;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * K;
    // Multiplying carries bits only upwards; this brings the high ones back down.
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
  // Single blanks stay inside a column: "  Open file  Opens it" gives {2, 9}. A text of blanks
  // alone gives length 0.
  const std::size_t at = LeadingBlanks(text);
  const std::size_t run = text.find("  ", at);
  return {at, (run == std::string_view::npos ? text.size() : run) - at};
}

}  // namespace

void EntryTable::Begin(std::uint32_t file, std::size_t count) {
  file_ = file;
  texts_.clear();
  entries_.Recs.clear();
  columns_.Recs.clear();
  entries_.Reserve(count);
  columns_.Reserve(count);
}

// Null when the entry is new, else the earlier entry with the same text, the table then staying as
// it was.
const EntryPlace* EntryTable::AddEntry(std::string_view text, std::uint32_t line, std::int32_t longNumber) {
  const auto at = static_cast<std::uint32_t>(texts_.size());
  texts_.append(text);
  const EntryPlace e{HashOf(file_, text), file_, at, static_cast<std::uint32_t>(text.size()), line, longNumber};
  if (const EntryPlace* first = entries_.Add(texts_, e)) {
    texts_.resize(at);
    return first;
  }
  const auto index = static_cast<std::uint32_t>(entries_.Recs.size() - 1);
  const auto [from, len] = FirstColumn(text);
  if (len == 0) return nullptr;
  const std::string_view column = text.substr(from, len);
  const entry_detail::ColumnPlace c{HashOf(file_, column), file_, at + static_cast<std::uint32_t>(from),
                                    static_cast<std::uint32_t>(len), index, false};
  // A column shared by different entries names none of them, so NamedEntry passes it over.
  if (entry_detail::ColumnPlace* other = columns_.Add(texts_, c)) other->Several = true;
  return nullptr;
}

// To be called once: afterwards Long holds an offset, no longer an index into longs.
void EntryTable::PlaceLongs(const std::vector<std::int32_t>& longs) {
  for (EntryPlace& e : entries_.Recs) {
    if (e.Long != NoOffset) e.Long = longs[static_cast<std::size_t>(e.Long)];
  }
}

std::string_view TrimmedItem(std::string_view item) {
  item.remove_prefix(LeadingBlanks(item));
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return item;
}

const EntryPlace* EntryTable::NamedEntry(std::string_view item) const {
  if (const EntryPlace* e = entries_.Find(texts_, file_, item, HashOf(file_, item))) return e;
  const std::string_view trimmed = TrimmedItem(item);
  if (trimmed.empty()) return nullptr;
  const entry_detail::ColumnPlace* c = columns_.Find(texts_, file_, trimmed, HashOf(file_, trimmed));
  // With entries "Open  A" and "Open  B", the item "Open" finds nothing, while "Open  A" is found
  // above by its whole text.
  return c == nullptr || c->Several ? nullptr : &entries_.Recs[c->Entry];
}

std::size_t EntryTable::EntriesBeginningWith(std::string_view trimmed, std::size_t limit,
                                             std::vector<EntryCandidate>& first) const {
  first.clear();
  if (trimmed.empty()) return 0;
  std::size_t count = 0;
  for (const EntryPlace& e : entries_.Recs) {
    std::string_view text = TextOf(e);
    text.remove_prefix(LeadingBlanks(text));
    if (text.compare(0, trimmed.size(), trimmed) != 0) continue;
    // Counting goes on past limit: 5 matches with a limit of 3 return 5 and list 3.
    if (++count <= limit) first.push_back({text, e.Line});
  }
  return count;
}

// Shrinking may move the storage, so pointers and views taken from the table before this must not
// be used after it.
void EntryTable::Trim() {
  texts_.shrink_to_fit();
  entries_.Recs.shrink_to_fit();
  columns_.Recs.shrink_to_fit();
}

}  // namespace kivra
