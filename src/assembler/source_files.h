// The files of a build: the link control file BASE.LCF, and beside it the source files
// BASE001.ASC up to the last that exists, each found as a database is (as named, else its
// uppercased name, else the one name that equals it without regard to case). In the sources an
// object file BASEnnn.NGO stands for the source file BASEnnn.ASC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/code_page.h"
#include "io/text_out.h"

namespace kivra {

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

class BuildFaults;

// The files of one build and their names.
struct SourceFiles {
  // The link control file as opened, and the directory part of that name ("" or ending in '/').
  std::string LinkPath;
  std::string Dir;
  // BASE: the link control file's name without ".LCF", uppercased as the object names have it.
  std::string Base;
  // The path of source file k at [k - 1], for k from 1 to the last of an unbroken row from 1;
  // empty where several names match and none can be chosen.
  std::vector<std::string> Paths;
  // The size of each as found (0 for one without a path): what reading it takes.
  std::vector<std::uint64_t> Sizes;
  // No output of the build may replace one of them, for as long as it runs.
  OutProtections Protections;
  // The code page that the characters of UTF-8 sources are taken back into.
  CodePage Page = CodePage437;

  std::uint32_t Count() const { return static_cast<std::uint32_t>(Paths.size()); }
  // BASE + the number in at least three digits + ".ASC", and + ".NGO".
  std::string SourceName(std::uint32_t number) const;
  std::string ObjectName(std::uint32_t number) const;
  // name in any case, with no blanks around it.
  ObjectRef FindObject(std::string_view name) const;
};

// Finds the link control file named path, as typed, as a database is found; false when it
// can't be had, with the reason (as for a database: the end of the run names it).
bool OpenLinkControl(SourceFiles& files, const std::string& path, std::string& refusal);
// Finds the source files beside it, and protects each from the output; a gap among them, or no
// source file at all, is a fault.
void FindSources(SourceFiles& files, BuildFaults& faults);

}  // namespace kivra
