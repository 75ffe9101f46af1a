// The source files: one per FileNode, with its "!Short:", text, "!File:" and "!Seealso:"
// lines; and partial mode, one source file for the structure at a given offset.
#pragma once

#include <cstdint>

#include "io/text_out.h"

namespace kivra {

constexpr std::uint32_t PartialFileNumber = 112;

extern TextOut SourceOut;

void WriteSourceFile(TextOut& out, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso);
// Writes the long structure that StrucBuffer holds: its lines, then (withSeeAlso) its
// see-also line.
void WriteLongText(TextOut& out, std::uint32_t fileNumber, bool withSeeAlso);
void WriteLongLines(TextOut& out);
void WriteSeeAlso(TextOut& out, std::uint32_t fileNumber);
// The source pass: one source file per FileNode; under report only each goes to the null
// device, so that titles, console lines and report lines are still made.
void WriteAllSources(bool reportOnly);
// Partial mode: BaseName + "112.ASC" for the structure at offset, with an empty FileList.
void WritePartialSource(std::int32_t offset);

void ResetSourceWriter();

}  // namespace kivra
