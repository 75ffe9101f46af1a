// One source file of a build read, parsed and coded on its own, before its place in the
// database is known: its structures are coded as if the file began at offset 0, and its faults
// are kept in their order. What depends on the files before it (where it stands, where its
// entries and see-also items lead, its faults among the others') is settled when its turn comes
// (GuideCoder), so that files can be read and coded on threads of their own while the database
// is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "assembler/build_faults.h"
#include "assembler/entry_table.h"
#include "assembler/source_files.h"
#include "assembler/source_parse.h"
#include "assembler/source_text.h"
#include "ngdb/layout.h"

namespace kivra {

// Where a see-also item's target goes in a file coded: its position from the file's start, and
// the item (of the parsed file's Items).
struct ItemAt {
  std::size_t At;
  std::uint32_t Item;
};

// A source file coded apart; the storage is kept from file to file.
struct CodedFile {
  std::uint32_t Number = 0;
  // Nothing was read: the file has no path (several names match), or it can't be read as a
  // source (Read says why).
  bool Skipped = false;
  ReadOutcome Read = ReadOutcome::Read;
  SourceText Text;
  SourceParse Parse;
  FaultLog Faults;  // of reading and parsing, and of structures too big for the format
  // Every structure fits the format and the file has no error: Out holds it coded.
  bool Coded = false;
  // The short structure of a file with entries (header and body, the entries' targets left at
  // 0), then the long structures (their parents left at NoOffset, their see-also targets at 0),
  // positions counted from the file's start.
  std::vector<unsigned char> Out;
  std::size_t Used = 0;
  std::vector<std::size_t> Longs;  // where each long structure begins
  std::vector<ItemAt> Items;       // where each see-also target goes
  // The file's entries by their texts, each with the number of its long text in the file.
  EntryTable Entries;
  // The entries whose text an earlier one of the file has: the entry, and that one.
  struct Twice {
    std::uint32_t Entry;
    std::uint32_t First;
  };
  std::vector<Twice> NamedTwice;
  // For each see-also item that names an entry of this file: the record of that entry + 1,
  // 0 when it names none; items of other files are 0.
  std::vector<std::uint32_t> ItemEntries;
  // A failure to read the file (a RunStop of the run), raised when its turn comes.
  std::exception_ptr Failed;
};

// A word and a long of the database, little-endian, at pos of at.
inline void PutWord(unsigned char* at, std::size_t pos, std::uint32_t v) {
  at[pos] = static_cast<unsigned char>(v & 0xFF);
  at[pos + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
inline void PutLong(unsigned char* at, std::size_t pos, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < LongSize; ++i) at[pos + i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

// Reads source file k of files in the encoding given (or found), parses and codes it into f.
// Touches nothing but f and what the file system holds: files can be coded at once on several
// threads.
void CodeSourceFile(CodedFile& f, std::uint32_t k, const SourceFiles& files, TextEncoding encoding);

}  // namespace kivra
