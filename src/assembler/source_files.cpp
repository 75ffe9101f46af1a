#include "assembler/source_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "assembler/build_faults.h"
#include "io/ascii_case.h"
#include "io/format.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"

namespace kivra {

namespace {

constexpr std::uint32_t NoFileShownNumber = 999;

// The number of an uppercased name base + digits + ending, written as Num3 writes it; 0 when
// the name is none such.
std::uint32_t NumberIn(std::string_view base, std::string_view upper, std::string_view ending) {
  if (upper.size() < base.size() + 3 + ending.size()) return 0;
  if (upper.compare(0, base.size(), base) != 0) return 0;
  if (upper.compare(upper.size() - ending.size(), ending.size(), ending) != 0) return 0;
  const std::string_view digits = upper.substr(base.size(), upper.size() - base.size() - ending.size());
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

// No output of the build may replace a file of its sources; gives its size.
std::uint64_t Protect(SourceFiles& files, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  files.Protections.Add(st, "a source file");
  return st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

bool OpenLinkControl(SourceFiles& files, const std::string& path, std::string& refusal) {
  // Found and refused as a database is: the end of the run names it with the reason.
  FoundFile found;
  if (!FindDatabaseFile(path, found)) {
    refusal = found.Refusal;
    return false;
  }
  files.Protections.Add(found.Identity, "a source file");
  if (::close(found.Fd) != 0) IoFail(errno, "close", found.Name);
  files.LinkPath = found.Name;
  const std::size_t slash = found.Name.rfind('/');
  files.Dir = slash == std::string::npos ? std::string() : found.Name.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? found.Name : found.Name.substr(slash + 1);
  if (name.size() > 4 && EndsWithAnyCase(name, ".LCF")) name.resize(name.size() - 4);
  files.Base = UpperAll(name);
  return true;
}

void FindSources(SourceFiles& files, BuildFaults& faults) {
  // Every name in the directory that stands for a source file, by number.
  std::map<std::uint32_t, std::vector<std::string>> names;
  const std::string dir = files.Dir.empty() ? "." : files.Dir;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) IoFail(errno, "read", dir);
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::uint32_t number = NumberIn(files.Base, UpperAll(e->d_name), ".ASC");
    if (number != 0) names[number].emplace_back(e->d_name);
  }
  (void)::closedir(d);

  for (std::uint32_t k = 1; names.count(k) == 1; ++k) {
    const std::vector<std::string>& found = names[k];
    std::vector<std::uint64_t> sizes;
    for (const std::string& name : found) sizes.push_back(Protect(files, files.Dir + name));
    // The uppercased name first, else the one name that matches; several and none of them
    // uppercased can't be told apart.
    const std::string upper = files.SourceName(k);
    const auto named = std::find(found.begin(), found.end(), upper);
    if (named != found.end()) {
      files.Paths.push_back(files.Dir + upper);
      files.Sizes.push_back(sizes[static_cast<std::size_t>(named - found.begin())]);
    } else if (found.size() == 1) {
      files.Paths.push_back(files.Dir + found.front());
      files.Sizes.push_back(sizes.front());
    } else {
      faults.Error(files.Dir + upper, 0, fault::SeveralMatch());
      files.Paths.emplace_back();
      files.Sizes.push_back(0);
    }
  }
  if (files.Paths.empty()) faults.Error(files.LinkPath, 0, fault::NoSources(files.SourceName(1)));
  if (!names.empty() && names.rbegin()->first > files.Count()) {
    faults.Error(files.Dir + files.SourceName(files.Count() + 1), 0,
                 fault::SourceGap(files.SourceName(names.rbegin()->first)));
  }
}

std::string SourceFiles::SourceName(std::uint32_t number) const { return Base + Num3(number) + ".ASC"; }

std::string SourceFiles::ObjectName(std::uint32_t number) const { return Base + Num3(number) + ".NGO"; }

ObjectRef SourceFiles::FindObject(std::string_view name) const {
  ObjectRef ref;
  const std::uint32_t number = NumberIn(Base, UpperAll(name), ".NGO");
  if (number == 0) return ref;
  ref.Number = number;
  if (number <= Count()) {
    ref.Kind = ObjectKind::File;
  } else if (number == NoFileShownNumber) {
    ref.Kind = ObjectKind::Nowhere;
  } else {
    ref.Kind = ObjectKind::Missing;
  }
  return ref;
}

}  // namespace kivra
