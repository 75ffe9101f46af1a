/*
 * Finds a file whose name differs from the given one only in the case of ASCII letters, trying the
 * all-capitals spelling first and then scanning the directory; the directory part is used as
 * given.
 */
#include "io/name_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include "io/format.h"

namespace kivra {

std::string FindWithoutCase(const std::string& path, bool* several) {
  if (several != nullptr) *several = false;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty()) return {};
  const std::string upper = UpperAll(last);
  struct stat st {};
  // An all-capitals file wins at once, even when other spellings exist, and several stays false.
  if (upper != last && ::stat((dir + upper).c_str(), &st) == 0) return dir + upper;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  int matches = 0;
  while (const dirent* e = ::readdir(d)) {
    if (UpperAll(e->d_name) == upper) {
      found = e->d_name;
      ++matches;
    }
  }
  (void)::closedir(d);
  if (several != nullptr) *several = matches > 1;
  // With two matches neither is picked.
  return matches == 1 ? dir + found : std::string();
}

}  // namespace kivra
