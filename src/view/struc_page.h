// What a structure shows as lines in the reader: a short structure the texts of its entries, a
// long one its lines and its see-also entries, each taken as a source file takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ngdb/guide.h"
#include "ngdb/layout.h"

namespace kivra {

// A line of a page: code page 437 text, and where choosing it leads (NoOffset: nowhere).
struct PageLine {
  std::string Text;
  std::int32_t Target = NoOffset;
};

// Reads the structure at offset of the guide with its body, for a page, from the file as it is
// now. Stops as the full run stops on it: a negative offset fails as the seek of the source
// pass, a structure the file cuts short is "Unexpected Eof." (also one that would begin at or
// past the end of the file), an id above 2 (the end of the data among them) is "Unknown
// structure ID". Gives the structure, of id 0, 1 or 2.
const StrucRead& ReadPageStruc(Guide& guide, std::int32_t offset);

// The entries of the short structure the guide's cursor holds (a menu there goes the same way),
// as many as its body holds; this copies it into the cursor's ShortBuffer.
void TakeEntryLines(Guide& guide, std::vector<PageLine>& out);
// The lines of the long structure s: those that start inside its body.
void TakeTextLines(const StrucRead& s, std::vector<PageLine>& out);
// Its see-also entries that lie inside its body, with their texts.
void TakeSeeAlsoLinks(const StrucRead& s, std::vector<PageLine>& out);

// The lines of a long structure a piece at a time, for a reader that looks at many texts: each
// piece holds whole lines, each ended by a NUL, which no text holds.
struct LinePieces {
  const StrucBuf* Buf = nullptr;
  std::uint32_t Pos = 0;
  std::uint32_t Lines = 0;
  std::uint32_t End = 0;
};
LinePieces StartLinePieces(const StrucRead& s);
// Writes the next piece into out, which has room for LinePieceRoom bytes; 0 when no line is left.
constexpr std::size_t LinePieceRoom = 16384;
std::size_t NextLinePiece(LinePieces& pieces, char* out);

}  // namespace kivra
