// The database that a build writes, made in memory as the source files are read, one after
// another in number order: each file's own structure, then the long structures of its entries
// in entry order, as they will stand in the file after the header and the menus. The targets
// that name what may come later (see-also items, "!File:" lines) are filled in once every
// file has been read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "writers/build/source_files.h"

namespace kivra {

// Where the structure of a source file stands.
struct FilePlace {
  std::int32_t Offset = -1;
  bool IsShort = false;
};
extern std::vector<FilePlace> FilePlaces;  // [k - 1] for source file k

// The structures after the menus, plain (not yet scrambled): ImageSize bytes from offset
// ImageBase of the database on.
extern std::unique_ptr<unsigned char[]> GuideImage;
extern std::size_t ImageSize;
extern std::int64_t ImageBase;

// Reads every source file, shows its faults, and codes its structures. Once the sources have
// an error nothing more is coded, but every file is still read for its faults.
void CodeSources();
// Fills in the targets that name other files; a see-also item that names no entry leads
// nowhere, with a warning.
void ResolveTargets();
// The structure that a menu item or a "!File:" line leads to: that source file's own; -1 for
// none.
std::int32_t FileTarget(const ObjectRef& leads);

void ResetGuideImage();

}  // namespace kivra
