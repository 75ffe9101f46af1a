#include "io/text_out.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <dirent.h>
#include <mutex>
#include <signal.h>
#include <unordered_map>

#include "io/cp437.h"
#include "io/stop.h"
#include "io/written_list.h"

namespace kivra {

namespace {

// The open streams. Streams may be opened and closed on other threads (the site's search
// index is written on some): the table changes under this lock. Flushing and discarding them
// all happens once those threads have ended.
std::vector<TextOut*> OpenOuts;
std::mutex OpenOutsLock;

// The files that no output may replace: the database, or every database of a run over several,
// or the sources of a build; each with what it is, as a refusal names it. Looked up by
// identity in constant time, so that a shelf of many databases pays nothing per file for
// their number. Builds on threads of their own protect their sources at once: the table
// changes under its lock.
struct IdentityKey {
  dev_t Dev;
  ino_t Ino;
  bool operator==(const IdentityKey&) const = default;
};
struct IdentityHash {
  std::size_t operator()(const IdentityKey& k) const noexcept {
    const auto dev = static_cast<std::uint64_t>(k.Dev);
    const auto ino = static_cast<std::uint64_t>(k.Ino);
    return static_cast<std::size_t>((ino ^ (dev * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull);
  }
};
struct Identity {
  const char* What;     // as the first to protect it named it
  std::uint32_t Holds;  // how many protect it
};
std::unordered_map<IdentityKey, Identity, IdentityHash> Protected;
std::mutex ProtectedLock;

IdentityKey KeyOf(const struct stat& st) { return IdentityKey{st.st_dev, st.st_ino}; }

// What the protected file st is; nullptr when it is none.
const char* ProtectedAs(const struct stat& st) {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  const auto p = Protected.find(KeyOf(st));
  return p == Protected.end() ? nullptr : p->second.What;
}

bool IsProtected(const struct stat& st) { return ProtectedAs(st) != nullptr; }

// Refuses a name in dir that is a protected file (as it stands, or through a link) with error 5.
void RefuseProtected(int dir, const std::string& name, const struct stat& lst, const std::string& shown) {
  const char* what = ProtectedAs(lst);
  struct stat st {};
  if (what == nullptr && S_ISLNK(lst.st_mode) && ::fstatat(dir, name.c_str(), &st, 0) == 0) what = ProtectedAs(st);
  if (what != nullptr) IoFailNumber(5, "create", shown, std::string("Output file would replace ") + what);
}

// Looks at what stands under the name a file is to take: nothing (false), or something that
// may be replaced (true, lst says what). The protected file, by any link, and a directory are
// refused.
bool LookAtName(int dir, const std::string& name, const std::string& shown, struct stat& lst) {
  if (::fstatat(dir, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    IoFail(errno, "create", shown);
  }
  RefuseProtected(dir, name, lst, shown);
  if (S_ISDIR(lst.st_mode)) IoFail(EISDIR, "create", shown);
  return true;
}

// The temporary names: ".kivra-PID-K.tmp", K counting up in the process.
constexpr char TempHead[] = ".kivra-";
constexpr char TempTail[] = ".tmp";
std::atomic<unsigned> TempCount{0};

// The directory part of path, with its slash ("" for a name alone).
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Makes a file of the run under a temporary name beside name in dir, for name to take when it
// is whole; a regular file under name gives the new one its permission bits.
int CreateTemp(int dir, const std::string& name, const std::string& shown, int access, OutFile& file) {
  struct stat lst {};
  const bool replaces = LookAtName(dir, name, shown, lst);
  const pid_t pid = ::getpid();
  const std::string stem = DirectoryOf(name) + TempHead + std::to_string(pid) + "-";
  for (;;) {
    std::string temp = stem + std::to_string(TempCount++) + TempTail;
    // Made anew, never through a name planted under it.
    const int fd = ::openat(dir, temp.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      IoFail(errno, "create", shown);
    }
    file.Dir = dir;
    file.Temp = std::move(temp);
    file.Name = name;
    file.Shown = shown;
    file.Owner = pid;
    if (replaces && S_ISREG(lst.st_mode) && ::fchmod(fd, lst.st_mode & 0777) != 0) {
      const int err = errno;
      OutDropFd(file, fd);
      IoFail(err, "create", shown);
    }
    return fd;
  }
}

void Register(TextOut& out) {
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  if (std::find(OpenOuts.begin(), OpenOuts.end(), &out) == OpenOuts.end()) OpenOuts.push_back(&out);
}

void Unregister(TextOut& out) {
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  const auto at = std::find(OpenOuts.begin(), OpenOuts.end(), &out);
  if (at != OpenOuts.end()) OpenOuts.erase(at);
}

// The open streams as they stand: a stream closed on the way leaves the table.
std::vector<TextOut*> OpenNow() {
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  return OpenOuts;
}

// Writes all of data; returns 0 or the error number.
int WriteAll(int fd, const char* data, std::size_t n, std::size_t& done) {
  done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

// Sends the held text; on failure keeps what did not go out and returns the error number.
int Drain(TextOut& out) {
  if (out.Used == 0) return 0;
  if (out.Hand != nullptr) {
    out.Hand(out);
    return 0;
  }
  std::size_t done = 0;
  const int err = WriteAll(out.Fd, out.Buf.data(), out.Used, done);
  if (done > 0 && done < out.Used) {
    out.Buf.erase(out.Buf.begin(), out.Buf.begin() + static_cast<std::ptrdiff_t>(done));
    out.Buf.resize(out.Limit);
  }
  out.Used -= done;
  return err;
}

void Prepare(TextOut& out, int fd, bool owns, const std::string& name, std::size_t bufferSize) {
  out.Fd = fd;
  out.OwnsFd = owns;
  out.IsOpen = true;
  out.Name = name;
  out.Used = 0;
  out.Limit = bufferSize;
  out.Utf8 = false;
  out.Utf8Chars = Cp437Utf8.data();
  out.Hand = nullptr;
  out.HandTo = nullptr;
  out.List = nullptr;
  if (out.Buf.size() < bufferSize) out.Buf.resize(bufferSize);
  Register(out);
}

// A write to the stream failed: the file being written is not whole, and goes.
[[noreturn]] void FailWrite(TextOut& out, int err, std::string_view op) {
  const std::string name = out.Name;
  OutDiscard(out);
  IoFail(err, op, name);
}

// The stream's descriptor is closed and forgotten.
void Forget(TextOut& out) {
  out.IsOpen = false;
  out.Used = 0;
  out.Fd = -1;
}

// The identity of the file open as fd, under its temporary name; a failure gives it up.
struct stat TempIdentity(OutFile& file, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    OutDropFd(file, fd);
    IoFail(err, "close", file.Shown);
  }
  return st;
}

// Puts the file under its name; a failure gives it up (and closes fd, when it is one).
void PutInPlace(OutFile& file, int fd) {
  // What stands under the name now is looked at again right before it is replaced: the
  // database (by any link) and a directory are refused still.
  try {
    struct stat lst {};
    (void)LookAtName(file.Dir, file.Name, file.Shown, lst);
  } catch (const RunStop&) {
    OutDropFd(file, fd);
    throw;
  }
  if (::renameat(file.Dir, file.Temp.c_str(), file.Dir, file.Name.c_str()) != 0) {
    const int err = errno;
    OutDropFd(file, fd);
    IoFail(err, "create", file.Shown);
  }
  file.Temp.clear();
}

}  // namespace

void OutPlace::Close() {
  if (Dir >= 0) (void)::close(Dir);
  Dir = AT_FDCWD;
  ShownPrefix.clear();
  Utf8 = false;
  List = nullptr;
}

void OutCreate(TextOut& out, const OutPlace& place, const std::string& name, std::size_t bufferSize) {
  OutCreateAt(out, place.Dir, name, place.ShownPrefix + name, bufferSize, place.List);
  out.Utf8 = place.Utf8;
}

int OutCreateFdAt(int dir, const std::string& name, const std::string& shown, OutFile& file) {
  return CreateTemp(dir, name, shown, O_WRONLY, file);
}

void OutCreateAt(TextOut& out, int dir, const std::string& name, const std::string& shown, std::size_t bufferSize,
                 WrittenList* list) {
  const int fd = CreateTemp(dir, name, shown, O_WRONLY, out.File);
  Prepare(out, fd, true, shown, bufferSize);
  out.List = list;
  out.ListedName = name;
}

void OutAdoptFd(TextOut& out, int fd, OutFile file, const std::string& shown, std::size_t bufferSize,
                WrittenList* list, const std::string& listedName) {
  out.File = std::move(file);
  Prepare(out, fd, true, shown, bufferSize);
  out.List = list;
  out.ListedName = listedName;
}

void OutCreateReadWriteAt(TextOut& out, int dir, const std::string& name, const std::string& shown) {
  const int fd = CreateTemp(dir, name, shown, O_RDWR, out.File);
  Prepare(out, fd, true, shown, 0);
}

void OutCreatePath(TextOut& out, const std::string& path, std::size_t bufferSize) {
  const int fd = CreateTemp(AT_FDCWD, path, path, O_WRONLY, out.File);
  Prepare(out, fd, true, path, bufferSize);
}

struct stat OutCommitFd(OutFile& file, int fd) {
  const struct stat st = OutFinishFd(file, fd);
  PutInPlace(file, -1);
  return st;
}

struct stat OutFinishFd(OutFile& file, int fd) {
  const struct stat st = TempIdentity(file, fd);
  if (::close(fd) != 0) {
    const int err = errno;
    OutDropFd(file, -1);
    IoFail(err, "close", file.Shown);
  }
  return st;
}

void OutPlaceFinished(OutFile& file) { PutInPlace(file, -1); }

struct stat OutPlaceFd(OutFile& file, int fd) {
  const struct stat st = TempIdentity(file, fd);
  PutInPlace(file, fd);
  return st;
}

void OutDropFd(OutFile& file, int fd) {
  if (fd >= 0) (void)::close(fd);
  if (!file.Temp.empty() && file.Owner == ::getpid()) (void)::unlinkat(file.Dir, file.Temp.c_str(), 0);
  file.Temp.clear();
}

void OutProtect(const struct stat& st, const char* what) {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  const auto [p, added] = Protected.try_emplace(KeyOf(st), Identity{what, 1});
  if (!added) ++p->second.Holds;
}

void OutUnprotect() {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  decltype(Protected)().swap(Protected);
}

OutProtections::~OutProtections() {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  for (const struct stat& st : held_) {
    const auto p = Protected.find(KeyOf(st));
    if (p != Protected.end() && --p->second.Holds == 0) Protected.erase(p);
  }
}

void OutProtections::Add(const struct stat& st, const char* what) {
  OutProtect(st, what);
  held_.push_back(st);
}

int OutCreateDirAt(int dir, const std::string& name, const std::string& shown) {
  for (int attempt = 0;; ++attempt) {
    if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) IoFail(errno, "create", shown);
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      OutSweepTemporaries(fd);
      return fd;
    }
    if ((errno != ENOTDIR && errno != ELOOP) || attempt == 2) IoFail(errno, "create", shown);
    // Something else stands under the name. A regular file is someone's file, and refused; a
    // link, a FIFO, a socket or a device is removed, never followed, and the directory made.
    struct stat lst {};
    if (::fstatat(dir, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      IoFail(errno, "create", shown);
    }
    if (S_ISREG(lst.st_mode)) IoFail(ENOTDIR, "create", shown);
    if (S_ISDIR(lst.st_mode)) continue;
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) IoFail(errno, "create", shown);
  }
}

bool IsOutTemporary(std::string_view name, long* pid) {
  const std::string_view head = TempHead;
  const std::string_view tail = TempTail;
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail) {
    return false;
  }
  const std::string_view middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size() || dash > 9) return false;
  long n = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9') return false;
    if (i < dash) n = n * 10 + (middle[i] - '0');
  }
  if (pid != nullptr) *pid = n;
  return true;
}

void OutSweepTemporaries(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    (void)::close(fd);
    return;
  }
  const long self = static_cast<long>(::getpid());
  std::vector<std::string> gone;
  while (const dirent* e = ::readdir(d)) {
    long pid = 0;
    if (!IsOutTemporary(e->d_name, &pid) || pid == self || pid <= 0) continue;
    // A process that exists (ours or another user's) may still be writing it.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    gone.emplace_back(e->d_name);
  }
  // unlinkat never follows a name: one planted under such a name goes as itself.
  for (const std::string& name : gone) (void)::unlinkat(::dirfd(d), name.c_str(), 0);
  (void)::closedir(d);
}

void OutCheckReplaceable(const std::string& path) {
  struct stat lst {};
  (void)LookAtName(AT_FDCWD, path, path, lst);
}

void OutWriteAt(TextOut& out, std::int64_t pos, std::string_view bytes) {
  OutFlush(out);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w =
        ::pwrite(out.Fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      FailWrite(out, errno, "write");
    }
    done += static_cast<std::size_t>(w);
  }
}

void OutOpenNull(TextOut& out, const std::string& name, std::size_t bufferSize) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) IoFail(errno, "open", name);
  out.File.Temp.clear();
  Prepare(out, fd, true, name, bufferSize);
}

namespace {

// A memory stream's held text, to the end of its string.
void HandToMemory(TextOut& out) {
  static_cast<std::string*>(out.HandTo)->append(out.Buf.data(), out.Used);
  out.Used = 0;
}

}  // namespace

void OutOpenMemory(TextOut& out, std::string& into, std::size_t bufferSize) {
  out.Fd = -1;
  out.OwnsFd = false;
  out.IsOpen = true;
  out.Name = "memory";
  out.Used = 0;
  out.Limit = bufferSize;
  out.Utf8 = false;
  out.File.Temp.clear();
  out.Hand = HandToMemory;
  out.HandTo = &into;
  out.List = nullptr;
  if (out.Buf.size() < bufferSize) out.Buf.resize(bufferSize);
}

void OutAttach(TextOut& out, int fd, const std::string& name, std::size_t bufferSize) {
  out.File.Temp.clear();
  Prepare(out, fd, false, name, bufferSize);
}

void OutWriteFull(TextOut& out, std::string_view text) {
  if (const int err = Drain(out)) FailWrite(out, err, "write");
  if (text.size() <= out.Limit) {
    if (!text.empty()) text.copy(out.Buf.data(), text.size());
    out.Used = text.size();
    return;
  }
  if (out.Hand != nullptr) {
    // A piece of a buffer at a time.
    for (std::size_t at = 0; at < text.size(); at += out.Limit) {
      const std::size_t n = std::min(out.Limit, text.size() - at);
      text.copy(out.Buf.data(), n, at);
      out.Used = n;
      out.Hand(out);
    }
    return;
  }
  std::size_t done = 0;
  if (const int err = WriteAll(out.Fd, text.data(), text.size(), done)) FailWrite(out, err, "write");
}

void OutWriteUtf8(TextOut& out, std::string_view text) {
  // A piece at a time, each with room for three bytes a character.
  constexpr std::size_t Piece = 1024;
  for (std::size_t at = 0; at < text.size(); at += Piece) {
    const std::size_t n = text.size() - at < Piece ? text.size() - at : Piece;
    if (OutFree(out) < 3 * n) {
      if (const int err = Drain(out)) FailWrite(out, err, "write");
    }
    char* o = OutTail(out);
    for (std::size_t i = 0; i < n; ++i) {
      const Utf8Char& u = out.Utf8Chars[static_cast<unsigned char>(text[at + i])];
      std::memcpy(o, u.Bytes, 3);
      o += u.Len;
    }
    OutCommit(out, static_cast<std::size_t>(o - OutTail(out)));
  }
}

void OutFlush(TextOut& out) {
  if (!out.IsOpen) return;
  if (const int err = Drain(out)) FailWrite(out, err, "write");
}

void OutClose(TextOut& out) {
  if (!out.IsOpen) return;
  OutFlush(out);
  out.IsOpen = false;
  Unregister(out);
  const int fd = out.Fd;
  out.Fd = -1;
  if (!out.File.Temp.empty()) {
    out.Whole = OutCommitFd(out.File, fd);
    // The file as it took its name is what its list records: the rename keeps all of it.
    if (out.List != nullptr) out.List->NoteFile(out.ListedName, out.Whole);
    return;
  }
  if (out.OwnsFd && ::close(fd) != 0) IoFail(errno, "close", out.Name);
}

TextOut::~TextOut() {
  if (IsOpen || !File.Temp.empty()) OutDiscard(*this);
}

void OutDiscard(TextOut& out) {
  if (out.IsOpen) Unregister(out);
  const bool owns = out.IsOpen && out.OwnsFd && out.Fd >= 0;
  if (!out.File.Temp.empty()) {
    OutDropFd(out.File, owns ? out.Fd : -1);
  } else if (owns) {
    (void)::close(out.Fd);
  }
  Forget(out);
}

bool OutRemoveAt(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || IsProtected(st)) return true;
  // unlinkat never follows a name: one that turned into a link since is removed as the link.
  return ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
}

void FlushOpenOuts() {
  for (TextOut* out : OpenNow()) OutFlush(*out);
}

void CloseOpenOuts() {
  for (TextOut* out : OpenNow()) {
    if (!out->File.Temp.empty()) OutClose(*out);
  }
}

void CloseOpenOutsQuietly() {
  for (TextOut* out : OpenNow()) {
    if (out->File.Temp.empty()) {
      if (out->IsOpen) (void)Drain(*out);
      continue;
    }
    try {
      OutClose(*out);
    } catch (const RunStop&) {
      // Removed by the failure: the name keeps what it held.
    }
  }
}

void DropOpenOuts() {
  for (TextOut* out : OpenNow()) {
    if (!out->File.Temp.empty()) {
      OutDiscard(*out);
    } else if (out->IsOpen) {
      (void)Drain(*out);
    }
  }
}

void DiscardOpenOuts() {
  for (TextOut* out : OpenNow()) {
    OutDiscard(*out);
    out->IsOpen = false;
  }
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  OpenOuts.clear();
}

}  // namespace kivra
