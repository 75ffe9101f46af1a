// A source file read as the database holds it. A file of "!Short:" lines is one short
// structure, an entry per "!Short:" line; the text lines under an entry make the long structure
// it leads to, "!File:" right after it makes it lead to that file's structure, and with neither
// it leads nowhere. A file without "!Short:" lines is one long structure. "!Seealso:" ends the
// text above it with its see-also block: an item "text" names the entry of this file with that
// text, BASEnnn.NGO:"text" the entry of file nnn (in a file without entries, its long structure).
// A line that begins with one of the three commands is that command; one that only looks like
// one is a text line, with a warning. A line out of place is told once for its text or entry.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "assembler/source_files.h"
#include "assembler/source_text.h"
#include "ngdb/layout.h"

namespace kivra {

struct SourceEntry {
  std::string_view Text;
  std::uint32_t Line = 0;
  EntryLeads Leads = EntryLeads::Nowhere;
  std::uint32_t File = 0;  // Leads OtherFile: the source file
  std::uint32_t Long = 0;  // Leads ThisFile: its long text, counted in the file
  bool Told = false;       // a line out of place in it was told
};

struct SeeAlsoItem {
  std::string_view Text;
  ObjectRef Names;  // the source file whose entry it names
  std::uint32_t Line = 0;
};

struct SourceLong {
  std::uint32_t FirstLine = 0;  // in ParsedSource::Lines
  std::uint32_t LineCount = 0;
  bool HasSeeAlso = false;
  std::uint32_t FirstItem = 0;  // in ParsedSource::Items
  std::uint32_t ItemCount = 0;
  std::uint32_t Line = 0;       // where it begins in the file
  bool Told = false;            // a line out of place in it was told
};

struct ParsedSource {
  std::uint32_t FileNumber = 0;
  bool HasEntries = false;
  std::vector<SourceEntry> Entries;
  std::vector<SourceLong> Longs;
  std::vector<std::string_view> Lines;
  std::vector<SeeAlsoItem> Items;
};

// The reading of the source files of a build: the file read last (its texts point into the
// SourceText it was read from), and the room its see-also lines are read in, kept from file to
// file.
struct SourceParse {
  ParsedSource Parsed;
  struct RawItem {
    std::string_view Prefix;  // the object file's name, without its colon; empty for none
    std::string_view Text;
  };
  std::vector<RawItem> RawItems;
  std::vector<std::size_t> ItemStarts;
  std::vector<unsigned char> ItemStates;
};

// Reads source file fileNumber out of text into parse.Parsed, with its faults.
void ParseSource(SourceParse& parse, const SourceText& text, std::uint32_t fileNumber, const SourceFiles& files,
                 FaultSink& faults);

}  // namespace kivra
