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

int SiteDir = -1;
std::string SiteDirName;

namespace {

// The list of the files that the export writes, and of those the earlier one wrote.
WrittenList SiteList;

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
  static const char* const Fixed[] = {"index.html",   "entries.html", "search.html",   UnfiledPageName,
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

void ResetSiteDir() {
  CloseSiteDir();
  SiteDirName.clear();
  SiteList.Close();
}

void OpenSiteDir(const std::string& path) {
  SiteDirName = path;
  SiteDir = OpenOutputDir(path);
  SiteList.Read(SiteDir, SiteDirName, SiteListRules);
}

void UseSiteDir(int dir, const std::string& shown) {
  CloseSiteDir();
  SiteDirName = shown;
  SiteDir = dir;
  SiteList.Read(SiteDir, SiteDirName, SiteListRules);
}

void CloseSiteDir() {
  SiteList.Close();
  if (SiteDir >= 0) (void)::close(SiteDir);
  SiteDir = -1;
}

std::string ShownSiteName(const std::string& name) {
  std::string shown = SiteDirName;
  if (!shown.empty() && shown.back() != '/') shown += '/';
  return shown + name;
}

void BeginSiteManifest() { SiteList.Begin(); }

void NoteSiteFile(const std::string& name, const struct stat& st) { SiteList.NoteFile(name, st); }

void CreateSiteFile(TextOut& out, const std::string& name) {
  OutCreateAt(out, SiteDir, name, ShownSiteName(name), 64 * 1024, &SiteList);
}

void RemoveSiteFile(const std::string& name) {
  if (OutRemoveAt(SiteDir, name)) SiteList.Forget(name);
}

void FinishSiteManifest() { SiteList.Finish(); }

}  // namespace kivra
