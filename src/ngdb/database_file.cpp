#include "ngdb/database_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "io/format.h"
#include "io/messages.h"
#include "io/stop.h"

namespace kivra {

std::int32_t DatabaseSize = 0;

namespace {

int Fd = -1;
std::int64_t Pos = 0;
// Where the file ends as far as the run knows: its size when opened, lowered when a read
// finds it ending sooner.
std::int64_t End = 0;
struct stat Identity {};
std::string OpenedName;
// Why the last open found no database.
std::string Refusal;

// The read window: the bytes of the file from WindowStart, as read when it was filled.
std::vector<unsigned char> Window;
std::int64_t WindowStart = 0;
std::size_t WindowLength = 0;
// The reads go on from where the last one ended (or skip forward past bodies): the next fill
// reads ahead, twice as far as the last fill up to the window's size. A move elsewhere ends
// that, and the next fill reads only what is asked for.
bool Following = true;
std::size_t LastFill = DatabaseReadAhead;
// What the reader knows a read away from the window at ExpectedAt takes: a whole structure.
std::int64_t ExpectedAt = -1;
std::size_t Expected = 0;
std::uint64_t BytesRead = 0;

void DropWindow() {
  WindowStart = 0;
  WindowLength = 0;
}

// Fills the window from pos with at least want bytes (fewer where the file ends).
void FillWindow(std::int64_t pos, std::size_t want) {
  if (Window.size() < DatabaseReadAhead) Window.resize(DatabaseReadAhead);
  const auto left = static_cast<std::size_t>(End - pos);
  std::size_t ask = want;
  if (Following && 2 * LastFill > ask) ask = 2 * LastFill;
  if (!Following && pos == ExpectedAt && Expected > ask) ask = Expected;
  if (ask > left) ask = left;
  if (ask > Window.size()) ask = Window.size();
  std::size_t got = 0;
  while (got < ask) {
    const ssize_t r = ::pread(Fd, Window.data() + got, ask - got, static_cast<off_t>(pos) + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      DropWindow();
      IoFail(errno, "read", OpenedName);
    }
    if (r == 0) {
      // The file ends here now: it shrank while the run read it.
      End = pos + static_cast<std::int64_t>(got);
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  BytesRead += got;
  WindowStart = pos;
  WindowLength = got;
  LastFill = ask;
  Following = true;
}

int OpenReadOnly(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// The last name of path looked for in its directory without regard to case; empty when there
// is no single such entry, and matches then tells whether there were none or several.
std::string FindWithoutCase(const std::string& path, int& matches) {
  matches = 0;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty()) return {};
  const std::string upper = UpperAll(last);
  struct stat st {};
  if (upper != last && ::stat((dir + upper).c_str(), &st) == 0) {
    matches = 1;
    return dir + upper;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    if (UpperAll(e->d_name) == upper) {
      found = e->d_name;
      ++matches;
    }
  }
  (void)::closedir(d);
  return matches == 1 ? dir + found : std::string();
}

// Why the open of name failed with err: what the name is, when it is no regular file (a
// socket can't be opened at all), else the system's message.
std::string_view OpenRefusal(const std::string& name, int err) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return S_ISDIR(st.st_mode) ? ReasonDirectory : ReasonNotRegular;
  }
  return std::strerror(err);
}

}  // namespace

void ResetDatabase() {
  if (Fd >= 0) (void)::close(Fd);
  Fd = -1;
  Pos = 0;
  End = 0;
  DatabaseSize = 0;
  Identity = {};
  OpenedName.clear();
  Refusal.clear();
  DropWindow();
  std::vector<unsigned char>().swap(Window);
  Following = true;
  LastFill = DatabaseReadAhead;
  ExpectedAt = -1;
  Expected = 0;
}

bool FindDatabaseFile(const std::string& path, FoundFile& found) {
  found = FoundFile{};
  const auto refuse = [&found](std::string_view reason) {
    found.Refusal = reason;
    return false;
  };
  if (path.empty()) return refuse(std::strerror(ENOENT));
  // O_NONBLOCK keeps a FIFO from holding the run; it is refused below anyway.
  found.Name = path;
  int fd = OpenReadOnly(path);
  if (fd < 0 && errno == ENOENT) {
    int matches = 0;
    found.Name = FindWithoutCase(path, matches);
    if (found.Name.empty()) return refuse(matches > 1 ? ReasonSeveralMatch : std::strerror(ENOENT));
    fd = OpenReadOnly(found.Name);
  }
  if (fd < 0) return refuse(OpenRefusal(found.Name, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    (void)::close(fd);
    IoFail(err, "size", found.Name);
  }
  if (!S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    (void)::close(fd);
    return refuse(S_ISDIR(st.st_mode) ? ReasonDirectory : !S_ISREG(st.st_mode) ? ReasonNotRegular : ReasonTooLarge);
  }
  found.Fd = fd;
  found.Identity = st;
  return true;
}

bool DatabaseOpen(const std::string& path) {
  FoundFile found;
  const bool opened = FindDatabaseFile(path, found);
  Refusal = std::move(found.Refusal);
  // No name at all leaves the name opened last as it was.
  if (path.empty()) return false;
  BytesRead = 0;
  OpenedName = std::move(found.Name);
  if (!opened) return false;
  const struct stat& st = found.Identity;
  Fd = found.Fd;
  Identity = st;
  DatabaseSize = static_cast<std::int32_t>(st.st_size);
  End = DatabaseSize;
  Pos = 0;
  DropWindow();
  Following = true;
  LastFill = DatabaseReadAhead;
  return true;
}

bool DatabaseNameTaken(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  // A name that can't be looked at (a directory without search rights) may still be there.
  if (::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG)) return true;
  int matches = 0;
  (void)FindWithoutCase(path, matches);
  return matches > 0;
}

const std::string& DatabaseRefusal() { return Refusal; }

void DatabaseClose() {
  DropWindow();
  if (Fd >= 0) {
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) IoFail(errno, "close", OpenedName);
  }
}

const struct stat& DatabaseIdentity() { return Identity; }

std::int64_t DatabasePos() { return Pos; }

bool DatabaseAtEnd() { return Pos >= End; }

std::int64_t DatabaseLeft() { return Pos < End ? End - Pos : 0; }

std::size_t DatabaseRead(unsigned char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t got = 0;
    const unsigned char* src = DatabaseTake(n - done > DatabaseReadAhead ? DatabaseReadAhead : n - done, got);
    if (got == 0) break;
    std::memcpy(dst + done, src, got);
    done += got;
  }
  return done;
}

const unsigned char* DatabaseTake(std::size_t n, std::size_t& got) {
  got = 0;
  if (Pos >= End || n == 0) return nullptr;
  if (n > DatabaseReadAhead) n = DatabaseReadAhead;
  const auto left = static_cast<std::size_t>(End - Pos);
  const std::size_t want = n < left ? n : left;
  if (Pos < WindowStart || Pos + static_cast<std::int64_t>(want) > WindowStart + static_cast<std::int64_t>(WindowLength)) {
    FillWindow(Pos, want);
  }
  const std::int64_t held = WindowStart + static_cast<std::int64_t>(WindowLength) - Pos;
  if (held <= 0) return nullptr;
  got = want < static_cast<std::size_t>(held) ? want : static_cast<std::size_t>(held);
  const unsigned char* at = Window.data() + (Pos - WindowStart);
  Pos += static_cast<std::int64_t>(got);
  return at;
}

bool DatabaseSeek(std::int64_t pos) {
  if (pos < 0) return false;
  // A reader that goes back reads the file again, so it sees the file as it is now.
  if (pos < Pos) DropWindow();
  if (pos != Pos && (pos < WindowStart || pos > WindowStart + static_cast<std::int64_t>(WindowLength))) {
    Following = false;
  }
  Pos = pos;
  return true;
}

void DatabaseSkip(std::uint32_t n) { Pos += n; }

void DatabaseExpect(std::int64_t pos, std::size_t n) {
  ExpectedAt = pos;
  Expected = n;
}

std::uint64_t DatabaseBytesRead() { return BytesRead; }

void DatabaseSeekOrFail(std::int64_t pos) {
  if (!DatabaseSeek(pos)) IoFail(EINVAL, "seek", OpenedName);
}

const std::string& DatabaseOpenedName() { return OpenedName; }

}  // namespace kivra
