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

// The manifest's first line; the rest are names, one a line.
constexpr char ManifestHead[] = "# The files that kivra --html wrote here; the next export removes those its site lacks.\n";
// An earlier list longer than this is no list of an export.
constexpr std::size_t ManifestMost = 16u << 20;

// The files of the earlier export, as its list names them.
std::vector<std::string> OldFiles;
// The names this export's list holds on disk, and the files it wrote.
std::set<std::string> Listed;
std::set<std::string> Written;
TextOut ManifestOut;
std::mutex ManifestLock;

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

// The earlier export's list, when the directory holds one that is a regular file.
void ReadManifest() {
  OldFiles.clear();
  const int fd = ::openat(SiteDir, ManifestName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= ManifestMost) {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > ManifestMost) {
        if (n != 0) bytes.clear();
        break;
      }
      bytes.append(buf, static_cast<std::size_t>(n));
    }
  }
  (void)::close(fd);
  if (bytes.compare(0, sizeof ManifestHead - 1, ManifestHead) != 0) return;
  std::size_t at = sizeof ManifestHead - 1;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string name = bytes.substr(at, end - at);
    if (IsSiteFileName(name)) OldFiles.push_back(name);
    at = end + 1;
  }
}

void WriteListed(const std::string& name) {
  if (!Listed.insert(name).second) return;
  OutWrite(ManifestOut, name + "\n");
}

}  // namespace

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
  // search-w12.js, search-p3.js: the files of words and of places.
  if ((name.rfind("search-w", 0) == 0 || name.rfind("search-p", 0) == 0) && EndsWith(name, ".js")) {
    return AllOf(name, 8, name.size() - 3, IsDigit);
  }
  return IsPageName(name);
}

void ResetSiteDir() {
  CloseSiteDir();
  SiteDirName.clear();
  OldFiles.clear();
  Listed.clear();
  Written.clear();
  ManifestOut.IsOpen = false;
  ManifestOut.Used = 0;
}

void OpenSiteDir(const std::string& path) {
  SiteDirName = path;
  SiteDir = OpenOutputDir(path);
  ReadManifest();
}

void UseSiteDir(int dir, const std::string& shown) {
  CloseSiteDir();
  SiteDirName = shown;
  SiteDir = dir;
  ReadManifest();
}

void CloseSiteDir() {
  if (SiteDir >= 0) (void)::close(SiteDir);
  SiteDir = -1;
}

std::string ShownSiteName(const std::string& name) {
  std::string shown = SiteDirName;
  if (!shown.empty() && shown.back() != '/') shown += '/';
  return shown + name;
}

void BeginSiteManifest(const std::vector<std::string>& names) {
  const std::lock_guard<std::mutex> lock(ManifestLock);
  // Written at once, a name at a time, in place: a run that stops (or is killed) leaves every
  // name it made.
  OutCreateInPlaceAt(ManifestOut, SiteDir, ManifestName, ShownSiteName(ManifestName), 0);
  std::string text = ManifestHead;
  const std::vector<std::string>* lists[] = {&OldFiles, &names};
  for (const std::vector<std::string>* list : lists) {
    for (const std::string& name : *list) {
      if (Listed.insert(name).second) text += name + "\n";
    }
  }
  OutWrite(ManifestOut, text);
}

void NoteSiteFile(const std::string& name) {
  const std::lock_guard<std::mutex> lock(ManifestLock);
  Written.insert(name);
  if (ManifestOut.IsOpen) WriteListed(name);
}

void CreateSiteFile(TextOut& out, const std::string& name) {
  NoteSiteFile(name);
  OutCreateAt(out, SiteDir, name, ShownSiteName(name), 64 * 1024);
}

void RemoveSiteFile(const std::string& name) {
  if (OutRemoveAt(SiteDir, name)) {
    const std::lock_guard<std::mutex> lock(ManifestLock);
    Written.erase(name);
  }
}

void FinishSiteManifest() {
  const std::lock_guard<std::mutex> lock(ManifestLock);
  std::set<std::string> keep = Written;
  for (const std::string& name : OldFiles) {
    if (Written.count(name) == 0 && !OutRemoveAt(SiteDir, name)) keep.insert(name);
  }
  // The new list goes in whole under a temporary name, and then takes the list's name.
  OutClose(ManifestOut);
  OutCreateAt(ManifestOut, SiteDir, ManifestName, ShownSiteName(ManifestName), 0);
  std::string text = ManifestHead;
  for (const std::string& name : keep) text += name + "\n";
  OutWrite(ManifestOut, text);
  OutClose(ManifestOut);
}

}  // namespace kivra
