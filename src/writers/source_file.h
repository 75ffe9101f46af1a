// The source files: one per FileNode, with its "!Short:", text, "!File:" and "!Seealso:"
// lines; and partial mode, one source file for the structure at a given offset.
#pragma once

#include <cstdint>

#include "driver/text_out.h"

namespace kivra {

constexpr std::uint32_t PartialFileNumber = 112;

extern TextOut SourceOut;

void WriteSourceFile(TextOut& out, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso);
// Writes the long structure that StrucBuffer holds.
void WriteLongText(TextOut& out, std::uint32_t fileNumber, bool withSeeAlso);
void WriteAllSources();
[[noreturn]] void WritePartialSource();

void ResetSourceWriter();

}  // namespace kivra
