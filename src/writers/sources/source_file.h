// The source files: one per FileNode, with its "!Short:", text, "!File:" and "!Seealso:"
// lines; and partial mode, one source file for the structure at a given offset.
#pragma once

#include <cstdint>

#include "index/guide_index.h"
#include "index/source_walk.h"
#include "io/text_out.h"
#include "ngdb/guide.h"

namespace kivra {

constexpr std::uint32_t PartialFileNumber = 112;

extern TextOut SourceOut;

// Writes the source file of the structure at offset, numbered fileNumber, into out: its
// lines, and (withSeeAlso) the see-also line of each long text. The walk titles the files
// its entries lead to.
void WriteSourceFile(SourceWalk& walk, TextOut& out, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso);
// The source pass through the guide's cursor: one source file per FileNode, made in place; under
// report only each goes to the null device, so that titles, console lines and report lines are
// still made.
void WriteAllSources(const OutPlace& place, Guide& guide, GuideIndex& index, bool reportOnly);
// Partial mode: BaseName + "112.ASC" in place for the structure at offset, with an empty index.
void WritePartialSource(const OutPlace& place, Guide& guide, std::int32_t offset);

}  // namespace kivra
