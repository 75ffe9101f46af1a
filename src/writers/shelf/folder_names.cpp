/*
 * Turns database paths into folder names that differ even where case doesn't count. FolderName
 * cleans one path by itself, and UniqueFolderNames numbers its results where they clash.
 */
#include "writers/shelf/folder_names.h"

#include <set>

#include "io/format.h"

namespace kivra {

namespace {

constexpr std::size_t FolderNameCapacity = 200;

bool IsBadFolderChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x21 || b >= 0x80 || std::string_view("\"*+,;<=>[]|").find(c) != std::string_view::npos;
}

}  // namespace

std::string FolderName(std::string_view path) {
  const std::size_t sep = path.find_last_of(":\\/");
  std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
  const std::size_t dot = file.rfind('.');
  // A dot in first place starts no extension: ".ng" stays whole here and ends as "_ng", while
  // "a.b.ng" gives "a.b".
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  std::string name(file.substr(0, FolderNameCapacity));
  for (char& c : name) {
    if (IsBadFolderChar(c)) c = '_';
  }
  if (name.empty()) return "guide";
  if (name[0] == '.') name[0] = '_';
  return name;
}

// Names are compared in upper case but returned as spelled: "x/Dos.ng", "y/DOS.ng" and "z/dos.ng"
// give "Dos", "DOS-2" and "dos-3". The suffix comes after the cut, so a name can exceed
// FolderNameCapacity.
std::vector<std::string> UniqueFolderNames(const std::vector<std::string>& paths,
                                           const std::vector<std::string>& reserved) {
  std::set<std::string> taken;
  for (const std::string& r : reserved) taken.insert(UpperAll(r));
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) {
    const std::string base = FolderName(path);
    std::string name = base;
    for (unsigned k = 2; taken.count(UpperAll(name)) != 0; ++k) name = base + "-" + std::to_string(k);
    taken.insert(UpperAll(name));
    names.push_back(name);
  }
  return names;
}

}  // namespace kivra
