// The guides the reader offers when it is started without one: the NG databases in the folders
// that KIVRA_PATH names, each with the title its header holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/text.h"

namespace kivra {

struct GuideEntry {
  std::string Path;                       // as it is opened: the folder as named, then the file's name
  std::string Shown;                      // the file's name, after its folder unless that is "."
  FixedText<TitleCapacity> Title;         // code page 437, as the header holds it
};

// The guides in the folders of path, a colon-separated list in which an empty part is the
// current directory: in each folder, in the order named, every regular file whose name ends in
// ".ng" in any case and whose header is an NG database header, by name. A file that two parts
// name is listed once. A folder or file that can't be read is left out.
std::vector<GuideEntry> ListGuides(std::string_view path);
// The folders of KIVRA_PATH, or the current directory when it is not set.
std::string GuidePathVariable();

}  // namespace kivra
