// The folders of a run over several databases: one per database, named after its file, in a
// form that any file system and any DOS tool can hold, and never twice the same name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivra {

// The name of a database's folder: its file name (after the last '/', '\' or ':') without
// its last extension, cut to 200 bytes; every byte that no DOS file name holds (below 0x21,
// from 0x80 on, and " * + , ; < = > [ ] |) becomes '_', and so does a '.' that begins it, so
// that no folder is hidden or names a directory above. "guide" when nothing is left.
std::string FolderName(std::string_view path);

// The folder names of the databases, in their order: a name that an earlier one has, or one
// of reserved (both without regard to case), gets "-2", "-3", ... until it is free.
std::vector<std::string> UniqueFolderNames(const std::vector<std::string>& paths,
                                           const std::vector<std::string>& reserved);

}  // namespace kivra
