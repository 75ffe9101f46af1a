// The entries of every source file by their texts, as see-also items find them. An item names
// the entry of its file whose text equals it; failing that, the one entry whose first column
// equals the item without its leading and trailing blanks, where an entry's first column is
// its text without its leading blanks, cut at its first run of two or more blanks (as authors
// write "Undo" for " Undo         Taking changes back"). An item of blanks alone names no entry
// by its first column, and neither does one that several first columns equal.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "writers/build/build_faults.h"

namespace kivra {

struct EntryPlace {
  std::uint64_t Hash;
  std::uint32_t File;
  std::uint32_t TextAt;  // in the table's texts
  std::uint32_t TextLen;
  std::uint32_t Line;
  std::int32_t Long;  // its long structure; NoOffset when it has no text of its own
};

// Keeps the entry, unless its file has one with that text already: that one is given then.
// The entries of a file are added one after another, before those of the next.
const EntryPlace* AddEntry(std::uint32_t file, std::string_view text, std::uint32_t line, std::int32_t longOffset);
// The entry of file that a see-also item names; nullptr for none.
const EntryPlace* NamedEntry(std::uint32_t file, std::string_view item);
// The item without its leading and trailing blanks.
std::string_view TrimmedItem(std::string_view item);
// The entries of file whose text, without its leading blanks, begins with trimmed (the first
// limit of them, their texts without those blanks, into first); returns how many there are.
std::size_t EntriesBeginningWith(std::uint32_t file, std::string_view trimmed, std::size_t limit,
                                 std::vector<EntryCandidate>& first);

void ResetEntryTable();

}  // namespace kivra
