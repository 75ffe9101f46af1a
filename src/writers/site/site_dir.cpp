#include "writers/site/site_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "io/out_dir.h"
#include "io/stop.h"
#include "writers/site/links.h"

namespace kivra {

namespace {

bool AllOf(const std::string& s, std::size_t from, std::size_t to, int (*is)(int)) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (is(static_cast<unsigned char>(s[i])) == 0) return false;
  }
  return true;
}

int IsDigit(int c) { return c >= '0' && c <= '9'; }
int IsNameChar(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A file page: up to four characters of a base name, then three or more digits.
bool IsPageName(const std::string& name) {
  if (!EndsWith(name, ".html")) return false;
  const std::size_t stem = name.size() - 5;
  std::size_t digits = stem;
  while (digits > 0 && IsDigit(static_cast<unsigned char>(name[digits - 1])) != 0) --digits;
  if (stem - digits < 3 || digits > 4) return false;
  for (std::size_t i = 0; i < digits; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x21 || c > 0x7E || c == '/' || c == '.') return false;
  }
  return true;
}

// A file of a site or of a shelf (the shelf's list of its guides is the one name of a shelf's
// own that no site has).
bool IsSiteOrShelfFile(const std::string& name) { return IsSiteFileName(name) || name == "search-shelf.js"; }

// A shelf's folder of a guide: never hidden.
bool IsShelfFolder(const std::string& name) { return IsListableName(name) && name[0] != '.'; }

}  // namespace

const ListRules SiteListRules{ManifestName, IsSiteOrShelfFile, IsShelfFolder};

bool IsSiteFileName(const std::string& name) {
  static constexpr const char* Fixed[] = {"index.html",   "entries.html", "search.html",   UnfiledPageName,
                                      "kivra.css",    "search.js",    "search-map.js"};
  for (const char* f : Fixed) {
    if (name == f) return true;
  }
  if (name.size() > 255 || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return false;
  // entries-A.html, entries-A-2.html: the pages of a letter.
  if (name.rfind("entries-", 0) == 0 && EndsWith(name, ".html")) {
    const std::size_t end = name.size() - 5;
    std::size_t dash = name.find('-', 8);
    if (dash == std::string::npos || dash > end) dash = end;
    return AllOf(name, 8, dash, IsNameChar) && (dash == end || AllOf(name, dash + 1, end, IsDigit));
  }
  // search-w12.js, search-n3.js, search-r7.js: the files of words, names and records (and
  // search-p3.js, the places of the sites of earlier versions).
  if (name.rfind("search-", 0) == 0 && name.size() > 8 && std::string_view("wnrp").find(name[7]) != std::string_view::npos &&
      EndsWith(name, ".js")) {
    return AllOf(name, 8, name.size() - 3, IsDigit);
  }
  return IsPageName(name);
}

SiteDir::~SiteDir() { CloseSiteDir(*this); }

void OpenSiteDir(SiteDir& dir, const std::string& path) {
  CloseSiteDir(dir);
  dir.Name = path;
  dir.Fd = OpenOutputDir(path);
  dir.List.Read(dir.Fd, dir.Name, SiteListRules);
}

void UseSiteDir(SiteDir& dir, int fd, const std::string& shown) {
  CloseSiteDir(dir);
  dir.Name = shown;
  dir.Fd = fd;
  dir.List.Read(dir.Fd, dir.Name, SiteListRules);
}

void CloseSiteDir(SiteDir& dir) {
  dir.List.Close();
  if (dir.Fd >= 0) (void)::close(dir.Fd);
  dir.Fd = -1;
}

std::string ShownSiteName(const SiteDir& dir, const std::string& name) {
  std::string shown = dir.Name;
  if (!shown.empty() && shown.back() != '/') shown += '/';
  return shown + name;
}

void BeginSiteManifest(SiteDir& dir) { dir.List.Begin(); }

void NoteSiteFile(SiteDir& dir, const std::string& name, const struct stat& st) { dir.List.NoteFile(name, st); }

void CreateSiteFile(SiteDir& dir, TextOut& out, const std::string& name) {
  OutCreateAt(out, dir.Fd, name, ShownSiteName(dir, name), 64 * 1024, &dir.List);
}

void RemoveSiteFile(SiteDir& dir, const std::string& name) {
  if (OutRemoveAt(dir.Fd, name)) dir.List.Forget(name);
}

void FinishSiteManifest(SiteDir& dir) { dir.List.Finish(); }

}  // namespace kivra
