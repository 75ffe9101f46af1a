// The files of a build: the link control file BASE.LCF, and beside it the source files
// BASE001.ASC up to the last that exists, each found as a database is (as named, else its
// uppercased name, else the one name that equals it without regard to case). In the sources an
// object file BASEnnn.NGO stands for the source file BASEnnn.ASC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ngdb/database_file.h"

namespace kivra {

// The link control file as opened, and the directory part of that name ("" or ending in '/').
extern std::string LinkPath;
extern std::string SourceDir;
// BASE: the link control file's name without ".LCF", uppercased as the object names have it.
extern std::string SourceBase;
// The path of source file k at [k - 1], for k from 1 to the last of an unbroken row from 1;
// empty where several names match and none can be chosen.
extern std::vector<std::string> SourcePaths;

inline std::uint32_t SourceCount() { return static_cast<std::uint32_t>(SourcePaths.size()); }

// Finds the link control file named path, as typed, as a database is found (through file,
// closed again); false when it can't be had, as for a database (the end of the run names it
// with the reason file keeps).
bool OpenLinkControl(DatabaseFile& file, const std::string& path);
// Finds the source files beside it, and protects each from the output; a gap among them, or no
// source file at all, is a fault.
void FindSources();

// BASE + the number in at least three digits + ".ASC", and + ".NGO".
std::string SourceName(std::uint32_t number);
std::string ObjectName(std::uint32_t number);

// The source file that an object file name stands for.
enum class ObjectKind : unsigned char {
  File,     // one of the source files: number is its number
  Nowhere,  // 999 when there is no 999th file: the way a disassembly says "none"
  Missing,  // a number without a source file
  NotName,  // no object file name of this guide
};
struct ObjectRef {
  ObjectKind Kind = ObjectKind::NotName;
  std::uint32_t Number = 0;
};
// name in any case, with no blanks around it.
ObjectRef FindObject(std::string_view name);

void ResetSourceFiles();

}  // namespace kivra
