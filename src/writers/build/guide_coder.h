// The database that a build writes, coded as the source files are read, one after another in
// number order, and written as it is coded: the header, the menus, then each file's own
// structure followed by the long structures of its entries in entry order. A target that names
// a later file (a menu item, a "!File:" line, a see-also item) is written once that file is
// placed. The database goes under a temporary name beside its own, which it takes only when it
// is whole; from the first error in the sources on nothing more is written, and the temporary
// file goes, but every file is still read for its faults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writers/build/source_files.h"
#include "writers/build/source_text.h"

namespace kivra {

// Where the structure of a source file stands.
struct FilePlace {
  std::int32_t Offset = -1;
  bool IsShort = false;
};
extern std::vector<FilePlace> FilePlaces;  // [k - 1] for source file k

// Reads every source file in the encoding given (or found), shows its faults, and writes the
// database beside outPath while the sources have no error.
void CodeSources(const std::string& outPath, TextEncoding encoding);
// The see-also items that name later files: their targets, with a warning for each that leads
// nowhere.
void ResolveTargets();
// A warning for each source file that no menu item, no "!File:" line and no see-also item of
// another file names (but the first, where the index of a disassembly starts): a file left
// over from another guide is built too.
void WarnUnnamedSources();
// Writes the targets that named later files, and puts the database in place.
void FinishGuide();

void ResetGuideCoder();

}  // namespace kivra
