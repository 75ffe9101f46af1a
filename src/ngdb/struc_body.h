// Reading the bodies of structures as the source files show them: a file's own structure, the
// entries of a short structure, the see-also block of a long one.
#pragma once

#include <cstdint>

#include "io/text.h"
#include "ngdb/struc_buffer.h"

namespace kivra {

// The short structure whose entries are being taken: reading a target replaces
// StrucBuffer, so the short structure is copied here first.
extern StrucBuf ShortBuffer;
// Body length of the short structure copied into ShortBuffer.
extern std::uint16_t ShortBodyLength;

// Moves the database to a structure and reads it with its body.
void ReadStrucAt(std::int32_t offset);
// Reads the structure that opens a source file: one of an id above 2 (the end of the data
// among them) stops the run.
void ReadFileStruc(std::int32_t offset);
// The see-also block of the long structure in StrucBuffer: where it stands, and how many of
// the entries it announces lie inside the body (none without a block).
struct SeeAlsoBlock {
  std::uint32_t At = 0;       // body position of the block
  std::uint32_t Count = 0;    // the entries the block announces
  std::uint32_t Entries = 0;  // the first that lie inside the body
};
SeeAlsoBlock SeeAlsoOf();
// Copies the short structure (or a menu, which takes the same path) that StrucBuffer holds
// into ShortBuffer, and gives the number of its entries: no more than its body holds.
std::uint32_t TakeShort();
// Entry i of the short structure in ShortBuffer: its text and its target.
void ShortEntry(std::uint32_t i, Text140& text, std::int32_t& target);

void ResetStrucBody();

}  // namespace kivra
