#include "assembler/entry_table.h"

#include <cstring>
#include <string>

namespace kivra {

namespace {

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

}  // namespace

const EntryPlace* EntryTable::AddEntry(std::uint32_t file, std::string_view text, std::uint32_t line,
                                       std::int32_t longOffset) {
  const auto at = static_cast<std::uint32_t>(texts_.size());
  texts_.append(text);
  const EntryPlace e{HashOf(file, text), file, at, static_cast<std::uint32_t>(text.size()), line, longOffset};
  if (const EntryPlace* first = entries_.Add(texts_, e)) {
    texts_.resize(at);
    return first;
  }
  const auto index = static_cast<std::uint32_t>(entries_.Recs.size() - 1);
  if (fileEntries_.size() <= file) fileEntries_.resize(file + 1, {0, 0});
  if (fileEntries_[file].second != index) fileEntries_[file].first = index;
  fileEntries_[file].second = index + 1;
  const auto [from, len] = FirstColumn(text);
  if (len == 0) return nullptr;
  const std::string_view column = text.substr(from, len);
  const entry_detail::ColumnPlace c{HashOf(file, column), file, at + static_cast<std::uint32_t>(from),
                                    static_cast<std::uint32_t>(len), index, false};
  if (entry_detail::ColumnPlace* other = columns_.Add(texts_, c)) other->Several = true;
  return nullptr;
}

std::string_view TrimmedItem(std::string_view item) {
  item.remove_prefix(LeadingBlanks(item));
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return item;
}

const EntryPlace* EntryTable::NamedEntry(std::uint32_t file, std::string_view item) const {
  if (const EntryPlace* e = entries_.Find(texts_, file, item, HashOf(file, item))) return e;
  const std::string_view trimmed = TrimmedItem(item);
  if (trimmed.empty()) return nullptr;
  const entry_detail::ColumnPlace* c = columns_.Find(texts_, file, trimmed, HashOf(file, trimmed));
  return c == nullptr || c->Several ? nullptr : &entries_.Recs[c->Entry];
}

std::size_t EntryTable::EntriesBeginningWith(std::uint32_t file, std::string_view trimmed, std::size_t limit,
                                             std::vector<EntryCandidate>& first) const {
  first.clear();
  if (trimmed.empty() || file >= fileEntries_.size()) return 0;
  std::size_t count = 0;
  for (std::uint32_t k = fileEntries_[file].first; k < fileEntries_[file].second; ++k) {
    std::string_view text = TextOf(entries_.Recs[k]);
    text.remove_prefix(LeadingBlanks(text));
    if (text.compare(0, trimmed.size(), trimmed) != 0) continue;
    if (++count <= limit) first.push_back({text, entries_.Recs[k].Line});
  }
  return count;
}

}  // namespace kivra
