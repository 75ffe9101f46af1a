#include "io/text_out.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "io/cp437.h"
#include "io/stop.h"
#include "io/written_list.h"

namespace kivra {

namespace {

constexpr std::size_t MaxOpenOuts = 16;
TextOut* OpenOuts[MaxOpenOuts] = {};
// Streams may be opened and closed on a second thread (the site's search index is written on
// one): the table changes under this lock. Flushing and discarding them all happens once that
// thread has ended.
std::mutex OpenOutsLock;

// Where OutCreate makes its files, and in which form.
int PlaceDir = AT_FDCWD;
std::string PlacePrefix;
bool PlaceUtf8 = false;
WrittenList* PlaceList = nullptr;

// The files that no output may replace: the database, or every database of a run over several,
// or the sources of a build; each with what it is, as a refusal names it. Builds on threads of
// their own protect their sources at once: the list changes under its lock.
struct Identity {
  dev_t Dev;
  ino_t Ino;
  const char* What;  // as the first to protect it named it
  std::uint32_t Holds;  // how many protect it
};
std::vector<Identity> Protected;
std::mutex ProtectedLock;

// What the protected file st is; nullptr when it is none.
const char* ProtectedAs(const struct stat& st) {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  for (const Identity& p : Protected) {
    if (st.st_dev == p.Dev && st.st_ino == p.Ino) return p.What;
  }
  return nullptr;
}

bool IsProtected(const struct stat& st) { return ProtectedAs(st) != nullptr; }

// Refuses a name in dir that is a protected file (as it stands, or through a link) with error 5.
void RefuseProtected(int dir, const std::string& name, const struct stat& lst, const std::string& shown) {
  const char* what = ProtectedAs(lst);
  struct stat st {};
  if (what == nullptr && ::fstatat(dir, name.c_str(), &st, 0) == 0) what = ProtectedAs(st);
  if (what != nullptr) IoFailNumber(5, "create", shown, std::string("Output file would replace ") + what);
}

// The streams of OutCreateBeside, whose files go when a run ends before they are in place;
// each leaves the list once its file is put in place or removed. It changes under
// OpenOutsLock.
std::vector<TextOut*> Besides;
// The temporary names tried before a creation beside a name gives up.
constexpr unsigned MaxTempNames = 9999;

void Register(TextOut& out) {
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  for (TextOut*& slot : OpenOuts) {
    if (slot == &out) return;
  }
  for (TextOut*& slot : OpenOuts) {
    if (slot == nullptr) {
      slot = &out;
      return;
    }
  }
}

void Unregister(TextOut& out) {
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  for (TextOut*& slot : OpenOuts) {
    if (slot == &out) slot = nullptr;
  }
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
  out.Hand = nullptr;
  out.List = nullptr;
  if (out.Buf.size() < bufferSize) out.Buf.resize(bufferSize);
  Register(out);
}

// Closes fd and fails with err, for a file made or opened before the failure.
[[noreturn]] void CloseAndFail(int fd, int err, const std::string& shown) {
  (void)::close(fd);
  IoFail(err, "create", shown);
}

// Makes name in dir a regular file of this run that holds nothing, and opens it for writing.
// A name taken already is never followed: a symbolic link (dangling or not), a file with
// other names, a FIFO, a socket or a device is removed and the file made anew; a regular file
// with one name is emptied in place. The database, by any of its names, and a directory are
// refused. A name that changes between the look and the open is looked at again, once.
int CreateFile(int dir, const std::string& name, const std::string& shown, int access = O_WRONLY) {
  for (int attempt = 0;; ++attempt) {
    // A file that the open makes anew can't be the database: only a name that is taken
    // already is looked at first, so a fresh directory costs one call per file.
    int fd = ::openat(dir, name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 2) IoFail(errno, "create", shown);
    struct stat lst {};
    if (::fstatat(dir, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      IoFail(errno, "create", shown);
    }
    RefuseProtected(dir, name, lst, shown);
    if (S_ISDIR(lst.st_mode)) IoFail(EISDIR, "create", shown);
    if (S_ISREG(lst.st_mode) && lst.st_nlink == 1) {
      // Opened without following and without waiting, then checked to be that same kind of
      // file before it is emptied.
      fd = ::openat(dir, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO) continue;
        IoFail(errno, "create", shown);
      }
      struct stat fst {};
      if (::fstat(fd, &fst) != 0) CloseAndFail(fd, errno, shown);
      if (S_ISREG(fst.st_mode) && fst.st_nlink == 1 && !IsProtected(fst)) {
        if (::ftruncate(fd, 0) != 0) CloseAndFail(fd, errno, shown);
        return fd;
      }
      (void)::close(fd);
      continue;
    }
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) IoFail(errno, "create", shown);
  }
}

}  // namespace

void OutSetPlace(int dir, const std::string& shownPrefix, bool utf8, WrittenList* list) {
  OutResetPlace();
  PlaceDir = dir;
  PlacePrefix = shownPrefix;
  PlaceUtf8 = utf8;
  PlaceList = list;
}

void OutResetPlace() {
  if (PlaceDir >= 0) (void)::close(PlaceDir);
  PlaceDir = AT_FDCWD;
  PlacePrefix.clear();
  PlaceUtf8 = false;
  PlaceList = nullptr;
}

void OutCreate(TextOut& out, const std::string& name, std::size_t bufferSize) {
  OutCreateAt(out, PlaceDir, name, PlacePrefix + name, bufferSize, PlaceList);
  out.Utf8 = PlaceUtf8;
}

int OutCreateFdAt(int dir, const std::string& name, const std::string& shown) { return CreateFile(dir, name, shown); }

void OutCreateAt(TextOut& out, int dir, const std::string& name, const std::string& shown, std::size_t bufferSize,
                 WrittenList* list) {
  Prepare(out, CreateFile(dir, name, shown), true, shown, bufferSize);
  out.List = list;
  out.ListedName = name;
}

void OutCreateReadWriteAt(TextOut& out, int dir, const std::string& name, const std::string& shown) {
  Prepare(out, CreateFile(dir, name, shown, O_RDWR), true, shown, 0);
}

void OutProtect(const struct stat& st, const char* what) {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  for (Identity& p : Protected) {
    if (st.st_dev == p.Dev && st.st_ino == p.Ino) {
      ++p.Holds;
      return;
    }
  }
  Protected.push_back(Identity{st.st_dev, st.st_ino, what, 1});
}

void OutUnprotect() {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  std::vector<Identity>().swap(Protected);
}

OutProtections::~OutProtections() {
  const std::lock_guard<std::mutex> lock(ProtectedLock);
  for (const struct stat& st : held_) {
    const auto p = std::find_if(Protected.begin(), Protected.end(),
                                [&st](const Identity& i) { return st.st_dev == i.Dev && st.st_ino == i.Ino; });
    if (p != Protected.end() && --p->Holds == 0) Protected.erase(p);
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
    if (fd >= 0) return fd;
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

void OutRenameAt(int dir, const std::string& from, const std::string& to, const std::string& shown) {
  struct stat st {};
  if (::fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    RefuseProtected(dir, to, st, shown);
    if (S_ISDIR(st.st_mode)) IoFail(EISDIR, "create", shown);
  }
  if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) IoFail(errno, "create", shown);
}

void OutCheckReplaceable(const std::string& path) {
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) != 0) {
    if (errno == ENOENT) return;
    IoFail(errno, "create", path);
  }
  RefuseProtected(AT_FDCWD, path, lst, path);
  if (S_ISDIR(lst.st_mode)) IoFail(EISDIR, "create", path);
}

void OutCreateBeside(TextOut& out, const std::string& path, std::size_t bufferSize) {
  OutCheckReplaceable(path);
  {
    const std::lock_guard<std::mutex> lock(OpenOutsLock);
    Besides.push_back(&out);
  }
  out.FinalPath = path;
  // path.PID.K for the first K that no name holds: made anew (never opened through a link
  // planted under it), with the mode every new file gets.
  const std::string stem = path + "." + std::to_string(::getpid()) + ".";
  for (unsigned k = 0;; ++k) {
    std::string temp = stem + std::to_string(k);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      out.TempPath = std::move(temp);
      Prepare(out, fd, true, path, bufferSize);
      return;
    }
    if (errno != EEXIST || k == MaxTempNames) IoFail(errno, "create", path);
  }
}

void OutWriteAt(TextOut& out, std::int64_t pos, std::string_view bytes) {
  OutFlush(out);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w =
        ::pwrite(out.Fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      IoFail(errno, "write", out.Name);
    }
    done += static_cast<std::size_t>(w);
  }
}

namespace {

// A stream of OutCreateBeside whose file is in place or gone.
void LeaveBesides(TextOut& out) {
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  Besides.erase(std::remove(Besides.begin(), Besides.end(), &out), Besides.end());
}

}  // namespace

void OutDropBeside(TextOut& out) {
  if (out.IsOpen) {
    out.IsOpen = false;
    out.Used = 0;
    Unregister(out);
    (void)::close(out.Fd);
    out.Fd = -1;
  }
  if (!out.TempPath.empty()) (void)::unlink(out.TempPath.c_str());
  out.TempPath.clear();
  LeaveBesides(out);
}

void OutCloseInto(TextOut& out) {
  OutClose(out);
  OutCheckReplaceable(out.FinalPath);
  if (::rename(out.TempPath.c_str(), out.FinalPath.c_str()) != 0) IoFail(errno, "rename", out.FinalPath);
  out.TempPath.clear();
  LeaveBesides(out);
}

void OutOpenNull(TextOut& out, const std::string& name, std::size_t bufferSize) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) IoFail(errno, "open", name);
  Prepare(out, fd, true, name, bufferSize);
}

void OutAttach(TextOut& out, int fd, const std::string& name, std::size_t bufferSize) {
  Prepare(out, fd, false, name, bufferSize);
}

void OutWriteFull(TextOut& out, std::string_view text) {
  if (const int err = Drain(out)) IoFail(err, "write", out.Name);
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
  if (const int err = WriteAll(out.Fd, text.data(), text.size(), done)) IoFail(err, "write", out.Name);
}

void OutWriteUtf8(TextOut& out, std::string_view text) {
  // A piece at a time, each with room for three bytes a character.
  constexpr std::size_t Piece = 1024;
  for (std::size_t at = 0; at < text.size(); at += Piece) {
    const std::size_t n = text.size() - at < Piece ? text.size() - at : Piece;
    if (OutFree(out) < 3 * n) {
      if (const int err = Drain(out)) IoFail(err, "write", out.Name);
    }
    char* o = OutTail(out);
    for (std::size_t i = 0; i < n; ++i) {
      const Utf8Char& u = Cp437Utf8[static_cast<unsigned char>(text[at + i])];
      std::memcpy(o, u.Bytes, 3);
      o += u.Len;
    }
    OutCommit(out, static_cast<std::size_t>(o - OutTail(out)));
  }
}

void OutFlush(TextOut& out) {
  if (!out.IsOpen) return;
  if (const int err = Drain(out)) IoFail(err, "write", out.Name);
}

void OutClose(TextOut& out) {
  if (!out.IsOpen) return;
  OutFlush(out);
  // The file as it stands now is what its list records (a rename keeps all of it).
  struct stat listed {};
  if (out.List != nullptr && ::fstat(out.Fd, &listed) != 0) IoFail(errno, "close", out.Name);
  out.IsOpen = false;
  Unregister(out);
  if (out.OwnsFd && ::close(out.Fd) != 0) {
    const int err = errno;
    out.Fd = -1;
    IoFail(err, "close", out.Name);
  }
  out.Fd = -1;
  if (out.List != nullptr) out.List->NoteFile(out.ListedName, listed);
}

void OutDiscard(TextOut& out) {
  if (out.IsOpen) Unregister(out);
  if (out.IsOpen && out.OwnsFd && out.Fd >= 0) (void)::close(out.Fd);
  out.IsOpen = false;
  out.Fd = -1;
  out.Used = 0;
}

bool OutRemoveAt(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || IsProtected(st)) return true;
  // unlinkat never follows a name: one that turned into a link since is removed as the link.
  return ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
}

void FlushOpenOuts() {
  for (TextOut* out : OpenOuts) {
    if (out != nullptr) OutFlush(*out);
  }
}

void FlushOpenOutsQuietly() {
  for (TextOut* out : OpenOuts) {
    if (out != nullptr && out->IsOpen) (void)Drain(*out);
  }
}

void DiscardOpenOuts() {
  for (TextOut*& out : OpenOuts) {
    if (out == nullptr) continue;
    // A file left as it stands is still one the run wrote: its list records it, if it can.
    struct stat listed {};
    if (out->List != nullptr && out->IsOpen && out->Fd >= 0 && ::fstat(out->Fd, &listed) == 0) {
      try {
        out->List->NoteFile(out->ListedName, listed);
      } catch (const RunStop&) {
      }
    }
    if (out->OwnsFd && out->Fd >= 0) (void)::close(out->Fd);
    out->Fd = -1;
    out->IsOpen = false;
    out->Used = 0;
    out = nullptr;
  }
  const std::lock_guard<std::mutex> lock(OpenOutsLock);
  for (TextOut* out : Besides) {
    if (!out->TempPath.empty()) (void)::unlink(out->TempPath.c_str());
    out->TempPath.clear();
  }
  Besides.clear();
}

}  // namespace kivra
