/*
 * Finds a database file, opens it read-only and serves its bytes from one window of read-ahead.
 * DatabaseTake hands out pointers into the window and has FillWindow read when the wanted bytes
 * aren't in it; DatabaseRead copies what DatabaseTake gives, piece by piece. Seeking and skipping
 * only move Pos, which may lie past End, and the disk is read at the next take. The size of a fill
 * doubles while reading follows on and starts small after a jump, unless DatabaseExpect announced
 * more. This state has no lock, so one DatabaseFile serves one thread at a time.
 */
#include "ngdb/database_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "io/format.h"
#include "io/messages.h"
#include "io/stop.h"

namespace kivra {

namespace {

int OpenReadOnly(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// The last name of path looked for in its directory without regard to case; empty when there
// is no single such entry, and matches then tells whether there were none or several.
std::string FindWithoutCase(const std::string& path, int& matches) {
  matches = 0;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path that ends in a slash has no last name to look for.
  if (last.empty()) return {};
  const std::string upper = UpperAll(last);
  struct stat st {};
  // The upper-case spelling is tried first, which saves reading the directory. It wins even where
  // other spellings stand beside it, and matches is then 1.
  if (upper != last && ::stat((dir + upper).c_str(), &st) == 0) {
    matches = 1;
    return dir + upper;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  // A directory that can't be read leaves matches at 0, the same as no such entry.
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
std::string OpenRefusal(const std::string& name, int err) {
  // err came in by value, so this stat may change errno without losing the reason for the failed
  // open.
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return S_ISDIR(st.st_mode) ? ReasonDirectory : ReasonNotRegular;
  }
  return std::strerror(err);
}

}  // namespace

namespace {

// Only the range is emptied; the buffer stays allocated for the next fill.
void DropWindow(DatabaseFile& db) {
  db.WindowStart = 0;
  db.WindowLength = 0;
}

// Fills the window from pos with at least want bytes (fewer where the file ends).
void FillWindow(DatabaseFile& db, std::int64_t pos, std::size_t want) {
  if (db.Window.size() < DatabaseReadAhead) db.Window.resize(DatabaseReadAhead);
  // pos must be below End, or the cast would wrap to a huge count; DatabaseTake checks that before
  // it calls.
  const auto left = static_cast<std::size_t>(db.End - pos);
  std::size_t ask = want;
  // After a jump that took 100 bytes, the next fills ask for at least 200 and then 400, up to the
  // size of the window.
  if (db.Following && 2 * db.LastFill > ask) ask = 2 * db.LastFill;
  // The hint counts only for a fill that begins exactly at the announced place after a jump.
  if (!db.Following && pos == db.ExpectedAt && db.Expected > ask) ask = db.Expected;
  if (ask > left) ask = left;
  if (ask > db.Window.size()) ask = db.Window.size();
  std::size_t got = 0;
  while (got < ask) {
    const ssize_t r = ::pread(db.Fd, db.Window.data() + got, ask - got, static_cast<off_t>(pos) + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      // The buffer may be partly overwritten by now, so the old range no longer describes it.
      DropWindow(db);
      IoFail(errno, "read", db.OpenedName);
    }
    // End is lowered for the calls that follow, while Size keeps the length found at the open.
    if (r == 0) {
      // The file ends here now: it shrank while the run read it.
      db.End = pos + static_cast<std::int64_t>(got);
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  db.BytesRead += got;
  db.WindowStart = pos;
  db.WindowLength = got;
  db.LastFill = ask;
  // The next fill counts as following on unless a seek away from the window says otherwise.
  db.Following = true;
}

}  // namespace

DatabaseFile::~DatabaseFile() {
  if (Fd >= 0) (void)::close(Fd);
}

DatabaseFile::DatabaseFile(DatabaseFile&& other) noexcept { *this = std::move(other); }

DatabaseFile& DatabaseFile::operator=(DatabaseFile&& other) noexcept {
  if (this == &other) return *this;
  if (Fd >= 0) (void)::close(Fd);
  Fd = other.Fd;
  other.Fd = -1;
  Pos = other.Pos;
  End = other.End;
  Size = other.Size;
  Identity = other.Identity;
  OpenedName = std::move(other.OpenedName);
  Refusal = std::move(other.Refusal);
  Window = std::move(other.Window);
  WindowStart = other.WindowStart;
  WindowLength = other.WindowLength;
  Following = other.Following;
  LastFill = other.LastFill;
  ExpectedAt = other.ExpectedAt;
  Expected = other.Expected;
  BytesRead = other.BytesRead;
  // The buffer has moved away, so the other object's range must be empty or a take there would
  // point into nothing.
  DropWindow(other);
  return *this;
}


// On true the caller owns found.Fd and must close it; on false found.Refusal holds the reason and
// no descriptor stays open.
bool FindDatabaseFile(const std::string& path, FoundFile& found) {
  found = FoundFile{};
  const auto refuse = [&found](std::string reason) {
    found.Refusal = std::move(reason);
    return false;
  };
  if (path.empty()) return refuse(std::strerror(ENOENT));
  // O_NONBLOCK keeps a FIFO from holding the run; it is refused below anyway.
  found.Name = path;
  int fd = OpenReadOnly(path);
  // Only a missing name starts the search without case. A file that exists but can't be opened is
  // refused under the name given.
  if (fd < 0 && errno == ENOENT) {
    int matches = 0;
    found.Name = FindWithoutCase(path, matches);
    if (found.Name.empty()) return refuse(matches > 1 ? ReasonSeveralMatch : std::strerror(ENOENT));
    fd = OpenReadOnly(found.Name);
  }
  if (fd < 0) return refuse(OpenRefusal(found.Name, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // The close may change errno, so it is kept first.
    const int err = errno;
    (void)::close(fd);
    IoFail(err, "size", found.Name);
  }
  // The upper bound makes the cast to 32 bits in DatabaseOpen exact.
  if (!S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    (void)::close(fd);
    return refuse(S_ISDIR(st.st_mode) ? ReasonDirectory : !S_ISREG(st.st_mode) ? ReasonNotRegular : ReasonTooLarge);
  }
  found.Fd = fd;
  found.Identity = st;
  return true;
}

bool DatabaseOpen(DatabaseFile& db, const std::string& path) {
  FoundFile found;
  const bool opened = FindDatabaseFile(path, found);
  // Taken before the return for an empty path, so DatabaseRefusal can give the reason in that case
  // too.
  db.Refusal = std::move(found.Refusal);
  // No name at all leaves the database as it was.
  if (path.empty()) return false;
  // The former file is closed even when the new one was refused, unless the path was empty.
  if (db.Fd >= 0) (void)::close(db.Fd);
  db.Fd = -1;
  db.BytesRead = 0;
  db.OpenedName = std::move(found.Name);
  if (!opened) return false;
  db.Fd = found.Fd;
  db.Identity = found.Identity;
  db.Size = static_cast<std::int32_t>(found.Identity.st_size);
  db.End = db.Size;
  db.Pos = 0;
  DropWindow(db);
  db.Following = true;
  // Twice this is more than the window holds, so the first fill takes a whole window, or the whole
  // file if that is shorter. No position is negative, so -1 below means that nothing is expected.
  db.LastFill = DatabaseReadAhead;
  db.ExpectedAt = -1;
  db.Expected = 0;
  return true;
}

bool DatabaseNameTaken(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  // A name that can't be looked at (a directory without search rights) may still be there.
  if (::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG)) return true;
  int matches = 0;
  (void)FindWithoutCase(path, matches);
  // Several spellings count as taken too, though opening such a path would be refused.
  return matches > 0;
}

const std::string& DatabaseRefusal(const DatabaseFile& db) { return db.Refusal; }

void DatabaseClose(DatabaseFile& db) {
  DropWindow(db);
  if (db.Fd >= 0) {
    const int fd = db.Fd;
    // Cleared before the close, so that after a failure the destructor doesn't close the same
    // number again.
    db.Fd = -1;
    if (::close(fd) != 0) IoFail(errno, "close", db.OpenedName);
  }
}

bool DatabaseIsOpen(const DatabaseFile& db) { return db.Fd >= 0; }

const struct stat& DatabaseIdentity(const DatabaseFile& db) { return db.Identity; }

std::int32_t DatabaseSize(const DatabaseFile& db) { return db.Size; }

const std::string& DatabaseOpenedName(const DatabaseFile& db) { return db.OpenedName; }

std::int64_t DatabasePos(const DatabaseFile& db) { return db.Pos; }

bool DatabaseAtEnd(const DatabaseFile& db) { return db.Pos >= db.End; }

std::int64_t DatabaseLeft(const DatabaseFile& db) { return db.Pos < db.End ? db.End - db.Pos : 0; }

std::size_t DatabaseRead(DatabaseFile& db, unsigned char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t got = 0;
    const unsigned char* src = DatabaseTake(db, n - done > DatabaseReadAhead ? DatabaseReadAhead : n - done, got);
    // Nothing more came, so the file has ended; the caller sees this as a count below n.
    if (got == 0) break;
    std::memcpy(dst + done, src, got);
    done += got;
  }
  return done;
}

// The pointer stays good only until the window is filled again, so a caller uses or copies the
// bytes before the next take. got may be less than n, at the end of the file or when n exceeds
// DatabaseReadAhead.
const unsigned char* DatabaseTake(DatabaseFile& db, std::size_t n, std::size_t& got) {
  got = 0;
  if (db.Pos >= db.End || n == 0) return nullptr;
  if (n > DatabaseReadAhead) n = DatabaseReadAhead;
  const auto left = static_cast<std::size_t>(db.End - db.Pos);
  const std::size_t want = n < left ? n : left;
  // All wanted bytes must lie in the window. With 0 to 4096 held, 10 bytes at 4090 would end at
  // 4100, so the window is filled anew from 4090.
  if (db.Pos < db.WindowStart ||
      db.Pos + static_cast<std::int64_t>(want) > db.WindowStart + static_cast<std::int64_t>(db.WindowLength)) {
    FillWindow(db, db.Pos, want);
  }
  // The fill may have found the file shorter than End said, even with nothing left at Pos.
  const std::int64_t held = db.WindowStart + static_cast<std::int64_t>(db.WindowLength) - db.Pos;
  if (held <= 0) return nullptr;
  got = want < static_cast<std::size_t>(held) ? want : static_cast<std::size_t>(held);
  const unsigned char* at = db.Window.data() + (db.Pos - db.WindowStart);
  db.Pos += static_cast<std::int64_t>(got);
  return at;
}

bool DatabaseSeek(DatabaseFile& db, std::int64_t pos) {
  if (pos < 0) return false;
  // A reader that goes back reads the file again, so it sees the file as it is now.
  if (pos < db.Pos) DropWindow(db);
  // The place just past the window still follows on: with 0 to 4096 held, a seek to 4096 keeps the
  // growth and one to 5000 ends it. After a drop the window is empty at 0, so going back to 0
  // leaves Following as it was.
  if (pos != db.Pos &&
      (pos < db.WindowStart || pos > db.WindowStart + static_cast<std::int64_t>(db.WindowLength))) {
    db.Following = false;
  }
  db.Pos = pos;
  return true;
}

// Following is left alone, so the fill after a skip keeps its growing size, unlike one after a far
// seek.
void DatabaseSkip(DatabaseFile& db, std::uint32_t n) { db.Pos += n; }

void DatabaseExpect(DatabaseFile& db, std::int64_t pos, std::size_t n) {
  db.ExpectedAt = pos;
  db.Expected = n;
}

std::uint64_t DatabaseBytesRead(const DatabaseFile& db) { return db.BytesRead; }

// Only a negative position fails; one past the end is accepted and the next take gives nothing.
void DatabaseSeekOrFail(DatabaseFile& db, std::int64_t pos) {
  if (!DatabaseSeek(db, pos)) IoFail(EINVAL, "seek", db.OpenedName);
}

}  // namespace kivra
