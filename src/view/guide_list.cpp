/*
 * Turns a colon-separated list of folders into the list of NG databases found there. Each folder's
 * names are filtered and sorted first, then each file is opened and its header read. Device and
 * inode numbers are kept across all the folders, so a file reached twice, by a link too, stays
 * under the first path that led to it.
 */
#include "view/guide_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "io/format.h"
#include "ngdb/layout.h"

namespace kivra {

std::string GuidePathVariable() {
  const char* path = std::getenv("KIVRA_PATH");
  return path == nullptr ? std::string(".") : std::string(path);
}

namespace {

bool EndsInNg(const std::string& name) {
  // The size test keeps size() - 3 from wrapping below zero, and a file named just ".ng" is left
  // out.
  return name.size() > 3 && UpperAll(name.substr(name.size() - 3)) == ".NG";
}

// The header of the file at path, when it is a regular file whose first 378 bytes begin with
// the signature; the title goes into entry. Never blocks on a FIFO or a device.
bool ReadGuideTitle(const std::string& path, GuideEntry& entry, std::pair<dev_t, ino_t>& id) {
  // The file's type is known only from fstat on the open descriptor, so the open itself must not
  // wait for a FIFO's writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  unsigned char header[GuideHeaderSize];
  std::size_t got = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A read may give fewer bytes than asked, so it goes on from got; 0 means the file is shorter
  // than a header.
  while (ok && got < sizeof header) {
    const ssize_t r = ::pread(fd, header + got, sizeof header - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) ok = false;
    else got += static_cast<std::size_t>(r);
  }
  (void)::close(fd);
  if (!ok || header[SignatureOffset] != 'N' || header[SignatureOffset + 1] != 'G') return false;
  // A title that fills its field has no NUL, so the field's size bounds the search.
  std::size_t len = 0;
  while (len < TitleFieldSize && header[TitleOffset + len] != 0) ++len;
  entry.Title.Assign(std::string_view(reinterpret_cast<const char*>(header + TitleOffset), len));
  id = {st.st_dev, st.st_ino};
  return true;
}

// The names of the folder's entries that may be guides, in byte order.
std::vector<std::string> GuideNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (EndsInNg(name)) names.push_back(name);
  }
  (void)::closedir(dir);
  // readdir promises no order; by bytes, "B.NG" comes before "a.ng".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<GuideEntry> ListGuides(std::string_view path) {
  std::vector<GuideEntry> guides;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = path.find(':', from);
    std::string folder(path.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (folder.empty()) folder.assign(1, '.');
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (const std::string& name : GuideNames(folder)) {
      GuideEntry entry;
      entry.Path = folder == "/" ? "/" + name : folder + "/" + name;
      entry.Shown = folder == "." ? name : entry.Path;
      std::pair<dev_t, ino_t> id;
      // The id is set only when the header was read, so it must be inserted second.
      if (ReadGuideTitle(entry.Path, entry, id) && seen.insert(id).second) guides.push_back(std::move(entry));
    }
    if (colon == std::string_view::npos) break;
    // After a last colon from equals the path's size: "docs:" gives "docs", then an empty part.
    from = colon + 1;
  }
  return guides;
}

}  // namespace kivra
