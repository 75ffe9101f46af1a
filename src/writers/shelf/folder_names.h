// The folders of a run over several databases: one per database, named after its file, in a
// form that any file system and any DOS tool can hold, and never twice the same name.
#pragma once

#include <functional>
#include <map>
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

// The key of a database on a shelf: its path as given, made absolute with cwd (the directory
// the run works in; a relative path stays relative when that is empty), without empty or "."
// parts, so that the same database keeps its folder however it is reached from where.
std::string DatabaseKey(std::string_view path, std::string_view cwd);

// The same for a shelf exported again, so that a guide that stays keeps its folder: a database
// whose key (keys[k], its path) earlier gives a folder keeps that folder, unless an earlier
// database of this run has it, it is reserved, or it is taken (by something the shelf did not
// write); the others are named as above, passing over the folders kept and the names taken.
std::vector<std::string> ShelfFolderNames(const std::vector<std::string>& paths, const std::vector<std::string>& keys,
                                          const std::map<std::string, std::string>& earlier,
                                          const std::vector<std::string>& reserved,
                                          const std::function<bool(const std::string&)>& taken);

}  // namespace kivra
