/*
 * Turns database paths into folder names and into keys that recognise a database again.
 * ShelfFolderNames settles names in two passes over one set of claimed names, held in upper case:
 * first the folders kept from earlier, then new names built by FolderName. UniqueFolderNames is
 * the same work with nothing kept.
 */
#include "writers/shelf/folder_names.h"

#include <set>

#include "io/format.h"

namespace kivra {

namespace {

// The suffix that ShelfFolderNames adds comes on top of this, so a final name can be longer.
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
  // "HELP.NG" becomes "HELP".
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  std::string name(file.substr(0, FolderNameCapacity));
  for (char& c : name) {
    if (IsBadFolderChar(c)) c = '_';
  }
  if (name.empty()) return "guide";
  if (name[0] == '.') name[0] = '_';
  return name;
}

std::string DatabaseKey(std::string_view path, std::string_view cwd) {
  std::string joined = path.empty() || path[0] == '/' ? std::string(path) : PathJoined(cwd, path);
  std::string key;
  std::size_t at = 0;
  while (at <= joined.size()) {
    std::size_t slash = joined.find('/', at);
    if (slash == std::string::npos) slash = joined.size();
    const std::string_view part = std::string_view(joined).substr(at, slash - at);
    if (!part.empty() && part != ".") {
      // An absolute path gets its leading '/' here, a relative one none: "/a//./b/" gives "/a/b".
      // A ".." part is kept as it is.
      if (!key.empty() || joined[0] == '/') key += '/';
      key += part;
    }
    at = slash + 1;
  }
  // Nothing is left of a path such as "/", which then is its own key.
  return key.empty() ? joined : key;
}

std::vector<std::string> UniqueFolderNames(const std::vector<std::string>& paths,
                                           const std::vector<std::string>& reserved) {
  // Without keys the first pass does not run, and the null function counts no name as taken.
  return ShelfFolderNames(paths, {}, {}, reserved, nullptr);
}

std::vector<std::string> ShelfFolderNames(const std::vector<std::string>& paths, const std::vector<std::string>& keys,
                                          const std::map<std::string, std::string>& earlier,
                                          const std::vector<std::string>& reserved,
                                          const std::function<bool(const std::string&)>& taken) {
  // Names without regard to case: a folder of one case must not hide another's on a file
  // system that ignores it.
  std::set<std::string> claimed;
  for (const std::string& r : reserved) claimed.insert(UpperAll(r));
  const auto isTaken = [&](const std::string& name) { return taken && taken(name); };
  std::vector<std::string> names(paths.size());
  // This pass must end before new names are made, or a new database could claim a folder that a
  // later one keeps.
  for (std::size_t k = 0; k < paths.size() && k < keys.size(); ++k) {
    const auto it = earlier.find(keys[k]);
    if (it == earlier.end() || claimed.count(UpperAll(it->second)) != 0 || isTaken(it->second)) continue;
    names[k] = it->second;
    claimed.insert(UpperAll(it->second));
  }
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (!names[k].empty()) continue;
    const std::string base = FolderName(paths[k]);
    std::string name = base;
    // The number is put to base, not to the last try: "a/HELP.NG" and "b/help.ng" give "HELP" and
    // "help-2", and a third gets "-3".
    for (unsigned n = 2; claimed.count(UpperAll(name)) != 0 || isTaken(name); ++n) name = base + "-" + std::to_string(n);
    claimed.insert(UpperAll(name));
    names[k] = name;
  }
  return names;
}

}  // namespace kivra
