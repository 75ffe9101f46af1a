// The folder of the UTF-8 sources (--sources) and its list of the files written there
// (SourcesListName, io/written_list.h): a run removes, before it writes, the files that the
// earlier one wrote there and that are still as it wrote them, so that the folder holds this
// guide's sources alone (a build reads every numbered source file it finds) and the files
// that KIVRA did not write.
#pragma once

#include <string>

#include "io/text_out.h"
#include "io/written_list.h"

namespace kivra {

inline constexpr char SourcesListName[] = ".kivra-sources";

// The folder of a run's UTF-8 sources and its list: the run's own value, which closes both when
// it goes.
class SourcesDir {
 public:
  SourcesDir() = default;
  SourcesDir(const SourcesDir&) = delete;
  SourcesDir& operator=(const SourcesDir&) = delete;

  // Makes the folder, with its parents, when it is missing, opens it (for the run alone) and
  // reads the earlier run's list; every file that OutCreate makes in Place() goes there, in the
  // UTF-8 form, and is listed once it has taken its name.
  void Open(const std::string& path);
  // Removes the earlier run's files and begins this run's list: before the run writes anything
  // there but once the database is known to be a guide.
  void RemoveEarlier();
  // The end of the run: the list anew, whole.
  void Finish();
  const OutPlace& Place() const { return place_; }

 private:
  WrittenList list_;
  OutPlace place_;  // names list_, and goes before it
};

// True when name is one that --sources writes: a source file, the report, the link control
// file of a base name, the Makefile, or the file of the code page.
bool IsSourcesFileName(const std::string& name);

}  // namespace kivra
