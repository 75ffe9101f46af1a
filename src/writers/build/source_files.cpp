#include "writers/build/source_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "io/format.h"
#include "ngdb/database_file.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "writers/build/build_faults.h"

namespace kivra {

std::string LinkPath;
std::string SourceDir;
std::string SourceBase;
std::vector<std::string> SourcePaths;

namespace {

constexpr std::uint32_t NoFileShownNumber = 999;

// The number of an uppercased name BASE + digits + ending, written as Num3 writes it; 0 when
// the name is none such.
std::uint32_t NumberIn(std::string_view upper, std::string_view ending) {
  if (upper.size() < SourceBase.size() + 3 + ending.size()) return 0;
  if (upper.compare(0, SourceBase.size(), SourceBase) != 0) return 0;
  if (upper.compare(upper.size() - ending.size(), ending.size(), ending) != 0) return 0;
  const std::string_view digits = upper.substr(SourceBase.size(), upper.size() - SourceBase.size() - ending.size());
  if (digits.size() > 10) return 0;
  std::uint64_t v = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v == 0 || v > UINT32_MAX) return 0;
  const auto number = static_cast<std::uint32_t>(v);
  return Num3(number) == digits ? number : 0;
}

// No output may replace a file of the sources.
void Protect(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) OutProtect(st, "a source file");
}

}  // namespace

void ResetSourceFiles() {
  LinkPath.clear();
  SourceDir.clear();
  SourceBase.clear();
  std::vector<std::string>().swap(SourcePaths);
}

bool OpenLinkControl(DatabaseFile& file, const std::string& path) {
  // Found and refused as a database is: the end of the run names it with the reason.
  if (!DatabaseOpen(file, path)) return false;
  const std::string found = DatabaseOpenedName(file);
  OutProtect(DatabaseIdentity(file), "a source file");
  DatabaseClose(file);
  LinkPath = found;
  const std::size_t slash = found.rfind('/');
  SourceDir = slash == std::string::npos ? std::string() : found.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? found : found.substr(slash + 1);
  const std::string upper = UpperAll(name);
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".LCF") == 0) name.resize(name.size() - 4);
  SourceBase = UpperAll(name);
  return true;
}

void FindSources() {
  // Every name in the directory that stands for a source file, by number.
  std::map<std::uint32_t, std::vector<std::string>> names;
  const std::string dir = SourceDir.empty() ? "." : SourceDir;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) IoFail(errno, "read", dir);
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::uint32_t number = NumberIn(UpperAll(e->d_name), ".ASC");
    if (number != 0) names[number].emplace_back(e->d_name);
  }
  (void)::closedir(d);

  for (std::uint32_t k = 1; names.count(k) == 1; ++k) {
    const std::vector<std::string>& found = names[k];
    for (const std::string& name : found) Protect(SourceDir + name);
    // The uppercased name first, else the one name that matches; several and none of them
    // uppercased can't be told apart.
    const std::string upper = SourceName(k);
    if (std::find(found.begin(), found.end(), upper) != found.end()) {
      SourcePaths.push_back(SourceDir + upper);
    } else if (found.size() == 1) {
      SourcePaths.push_back(SourceDir + found.front());
    } else {
      SourceError(SourceDir + upper, 0, fault::SeveralMatch());
      SourcePaths.emplace_back();
    }
  }
  if (SourcePaths.empty()) SourceError(LinkPath, 0, fault::NoSources(SourceName(1)));
  if (!names.empty() && names.rbegin()->first > SourceCount()) {
    SourceError(SourceDir + SourceName(SourceCount() + 1), 0, fault::SourceGap(SourceName(names.rbegin()->first)));
  }
}

std::string SourceName(std::uint32_t number) { return SourceBase + Num3(number) + ".ASC"; }

std::string ObjectName(std::uint32_t number) { return SourceBase + Num3(number) + ".NGO"; }

ObjectRef FindObject(std::string_view name) {
  ObjectRef ref;
  const std::uint32_t number = NumberIn(UpperAll(name), ".NGO");
  if (number == 0) return ref;
  ref.Number = number;
  if (number <= SourceCount()) {
    ref.Kind = ObjectKind::File;
  } else if (number == NoFileShownNumber) {
    ref.Kind = ObjectKind::Nowhere;
  } else {
    ref.Kind = ObjectKind::Missing;
  }
  return ref;
}

}  // namespace kivra
