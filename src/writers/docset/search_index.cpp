#include "writers/docset/search_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "index/guide_index.h"
#include "io/console.h"
#include "io/format.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "ngdb/layout.h"
#include "writers/docset/docset_name.h"
#include "writers/site/file_pages.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"

namespace kivra {

namespace {

constexpr char IndexName[] = "docSet.dsidx";

// SQLite writes the index through a file system of our own with one file in it: the
// descriptor that the run created under the temporary name, which no planted name can
// redirect. Each call says what failed through IndexErrno, so that the run stops with the
// system's own error; the methods never throw.
constexpr char VfsName[] = "kivra-index";
int IndexFd = -1;
int IndexErrno = 0;
const char* IndexOp = "write";

struct IndexFile {
  sqlite3_file Base;
  int Fd;
};

int Failed(int err, const char* op, int code) {
  IndexErrno = err;
  IndexOp = op;
  return code;
}

int FileClose(sqlite3_file*) { return SQLITE_OK; }

int FileRead(sqlite3_file* file, void* buf, int amount, sqlite3_int64 offset) {
  const int fd = reinterpret_cast<IndexFile*>(file)->Fd;
  auto* at = static_cast<unsigned char*>(buf);
  const auto n = static_cast<std::size_t>(amount);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, at + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Failed(errno, "read", SQLITE_IOERR_READ);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  if (done < n) {
    // Past the end of the file: SQLite takes the rest as zeros.
    std::memset(at + done, 0, n - done);
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int FileWrite(sqlite3_file* file, const void* buf, int amount, sqlite3_int64 offset) {
  const int fd = reinterpret_cast<IndexFile*>(file)->Fd;
  const auto* at = static_cast<const unsigned char*>(buf);
  const auto n = static_cast<std::size_t>(amount);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(fd, at + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
      return Failed(errno, "write", full ? SQLITE_FULL : SQLITE_IOERR_WRITE);
    }
    done += static_cast<std::size_t>(w);
  }
  return SQLITE_OK;
}

int FileTruncate(sqlite3_file* file, sqlite3_int64 size) {
  if (::ftruncate(reinterpret_cast<IndexFile*>(file)->Fd, static_cast<off_t>(size)) != 0) {
    return Failed(errno, "write", SQLITE_IOERR_TRUNCATE);
  }
  return SQLITE_OK;
}

// The index is renamed into place once it is whole; the pages are not synced either.
int FileSync(sqlite3_file*, int) { return SQLITE_OK; }

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  struct stat st {};
  if (::fstat(reinterpret_cast<IndexFile*>(file)->Fd, &st) != 0) return Failed(errno, "size", SQLITE_IOERR_FSTAT);
  *size = static_cast<sqlite3_int64>(st.st_size);
  return SQLITE_OK;
}

// The file is the run's alone: no other process knows its name.
int FileLock(sqlite3_file*, int) { return SQLITE_OK; }
int FileCheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int FileSectorSize(sqlite3_file*) { return 4096; }
int FileDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods IndexMethods = {
    1,         FileClose,   FileRead,     FileWrite,      FileTruncate,          FileSync,
    FileSize,  FileLock,    FileLock,     FileCheckReservedLock, FileControl,    FileSectorSize,
    FileDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The one file to open is the main database; SQLite keeps no journal (journal_mode OFF) and
// its temporary files in memory.
int VfsOpen(sqlite3_vfs*, sqlite3_filename, sqlite3_file* file, int flags, int* outFlags) {
  auto* f = reinterpret_cast<IndexFile*>(file);
  f->Base.pMethods = nullptr;
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || IndexFd < 0) return SQLITE_CANTOPEN;
  f->Fd = IndexFd;
  f->Base.pMethods = &IndexMethods;
  if (outFlags != nullptr) *outFlags = flags;
  return SQLITE_OK;
}

int VfsDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

// No journal or other file beside the index exists.
int VfsAccess(sqlite3_vfs*, const char*, int, int* result) {
  *result = 0;
  return SQLITE_OK;
}

int VfsFullPathname(sqlite3_vfs*, const char* name, int room, char* out) {
  sqlite3_snprintf(room, out, "%s", name);
  return SQLITE_OK;
}

// What needs no file (randomness, sleep, time) comes from the system's own file system.
sqlite3_vfs* SystemVfs() { return sqlite3_vfs_find(nullptr); }
void* VfsDlOpen(sqlite3_vfs*, const char*) { return nullptr; }
void VfsDlError(sqlite3_vfs*, int room, char* out) { sqlite3_snprintf(room, out, "no extensions"); }
void (*VfsDlSym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void VfsDlClose(sqlite3_vfs*, void*) {}
int VfsRandomness(sqlite3_vfs*, int n, char* out) { return SystemVfs()->xRandomness(SystemVfs(), n, out); }
int VfsSleep(sqlite3_vfs*, int us) { return SystemVfs()->xSleep(SystemVfs(), us); }
int VfsCurrentTime(sqlite3_vfs*, double* now) { return SystemVfs()->xCurrentTime(SystemVfs(), now); }
int VfsGetLastError(sqlite3_vfs*, int, char*) { return IndexErrno; }

sqlite3_vfs IndexVfs = {
    1,          static_cast<int>(sizeof(IndexFile)), 512,        nullptr,        VfsName,       nullptr,
    VfsOpen,    VfsDelete,  VfsAccess,  VfsFullPathname, VfsDlOpen, VfsDlError, VfsDlSym,  VfsDlClose,
    VfsRandomness, VfsSleep, VfsCurrentTime, VfsGetLastError, nullptr, nullptr, nullptr, nullptr,
};

TextOut PartOut;

// An SQLite call's outcome: the run stops with the system's error where the file failed,
// with 203 for memory, and with 162 and SQLite's own message otherwise.
void CheckSql(int rc, const std::string& shown) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  if (IndexErrno != 0) IoFail(IndexErrno, IndexOp, shown);
  if (rc == SQLITE_NOMEM) IoFail(ENOMEM, "write", shown);
  IoFailNumber(162, "write", shown, sqlite3_errstr(rc));
}

// The rows, gathered first: one per name and place, the first of them in guide order, then
// written in the order of the index, so that SQLite appends to its index instead of seeking
// through it for every row (which, once the index outgrows SQLite's cache, costs more than
// the pages took to write).
class IndexWriter {
 public:
  explicit IndexWriter(const std::string& shown) : shown_(shown) {}
  ~IndexWriter() {
    if (insert_ != nullptr) (void)sqlite3_finalize(insert_);
    if (db_ != nullptr) (void)sqlite3_close(db_);
  }
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // The empty table and its index, in a transaction that Finish commits.
  void Open() {
    if (!registered_) {
      CheckSql(sqlite3_vfs_register(&IndexVfs, 0), shown_);
      registered_ = true;
    }
    CheckSql(sqlite3_open_v2(IndexName, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, VfsName), shown_);
    Exec("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
         "PRAGMA temp_store=MEMORY; BEGIN; "
         "CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT); "
         "CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path);");
    CheckSql(sqlite3_prepare_v2(db_, "INSERT INTO searchIndex(name, type, path) VALUES (?1, ?2, ?3)", -1, &insert_,
                                nullptr),
             shown_);
  }

  // A row for text (of the guide's code page) named as a reader types it: its runs of blanks and
  // no-break spaces one blank, none at either end (the page shows the text as it stands);
  // none when nothing is left of it.
  void Row(std::string_view text, const char* type, std::string_view path) {
    const std::size_t at = texts_.size();
    AppendNameUtf8(texts_, text, PlannedOutline().Page);
    Gather(at, type, path);
  }
  // The same for a name already in UTF-8, taken as it is.
  void Utf8Row(std::string_view name, const char* type, std::string_view path) {
    const std::size_t at = texts_.size();
    texts_ += name;
    Gather(at, type, path);
  }

  // Writes the rows, commits them and closes the database.
  void Finish() {
    // One row per name and place: the first in guide order.
    std::sort(rows_.begin(), rows_.end(), [this](const Gathered& a, const Gathered& b) {
      if (const int c = Name(a).compare(Name(b))) return c < 0;
      if (const int c = Path(a).compare(Path(b))) return c < 0;
      return a.Order < b.Order;
    });
    rows_.erase(std::unique(rows_.begin(), rows_.end(),
                            [this](const Gathered& a, const Gathered& b) {
                              return Name(a) == Name(b) && Path(a) == Path(b);
                            }),
                rows_.end());
    // In the order of the index; SQLite compares texts byte by byte, as compare does.
    std::sort(rows_.begin(), rows_.end(), [this](const Gathered& a, const Gathered& b) {
      if (const int c = Name(a).compare(Name(b))) return c < 0;
      if (const int c = std::strcmp(a.Type, b.Type)) return c < 0;
      return Path(a) < Path(b);
    });
    std::size_t written = 0;
    for (const Gathered& row : rows_) {
      const std::string_view name = Name(row);
      const std::string_view path = Path(row);
      CheckSql(sqlite3_bind_text(insert_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC), shown_);
      CheckSql(sqlite3_bind_text(insert_, 2, row.Type, -1, SQLITE_STATIC), shown_);
      CheckSql(sqlite3_bind_text(insert_, 3, path.data(), static_cast<int>(path.size()), SQLITE_STATIC), shown_);
      CheckSql(sqlite3_step(insert_), shown_);
      CheckSql(sqlite3_reset(insert_), shown_);
      // A long index notices the interrupt on its way, as the pages do between them.
      if (++written % 4096 == 0) CheckInterrupt();
    }
    CheckSql(sqlite3_finalize(insert_), shown_);
    insert_ = nullptr;
    Exec("COMMIT;");
    const int rc = sqlite3_close(db_);
    db_ = nullptr;
    CheckSql(rc, shown_);
  }

 private:
  // A row: its name (UTF-8) and path in texts_, its type, and its place in guide order.
  struct Gathered {
    std::size_t NameAt;
    std::size_t PathAt;
    std::uint32_t NameLength;
    std::uint32_t PathLength;
    const char* Type;
    std::uint32_t Order;
  };
  std::string_view Name(const Gathered& row) const {
    return std::string_view(texts_).substr(row.NameAt, row.NameLength);
  }
  std::string_view Path(const Gathered& row) const {
    return std::string_view(texts_).substr(row.PathAt, row.PathLength);
  }

  // The row whose name texts_ holds from at; none when the name is empty.
  void Gather(std::size_t at, const char* type, std::string_view path) {
    Gathered row{};
    row.NameAt = at;
    row.NameLength = static_cast<std::uint32_t>(texts_.size() - at);
    if (row.NameLength == 0) return;
    row.PathAt = texts_.size();
    texts_ += path;
    row.PathLength = static_cast<std::uint32_t>(path.size());
    row.Type = type;
    row.Order = static_cast<std::uint32_t>(rows_.size());
    rows_.push_back(row);
  }

  void Exec(const char* sql) { CheckSql(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), shown_); }

  static inline bool registered_ = false;
  const std::string& shown_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::vector<Gathered> rows_;
  std::string texts_;
};

std::string PathOf(std::uint32_t page, std::int32_t section) {
  std::string path;
  AppendPageHref(path, page, section);
  return path;
}

void WriteRows(IndexWriter& index, const std::string& docsetName) {
  const GuideOutline& outline = PlannedOutline();
  std::string guideTitle;
  AppendNameUtf8(guideTitle, outline.Title.View(), outline.Page);
  index.Utf8Row(guideTitle.empty() ? docsetName : guideTitle, "Guide", "index.html");
  // Each menu item where the plan settled that it leads, as the index page links it; only to
  // pages written whole (none after a stop of the pages).
  for (const MenuPlace& m : MenuPlaces) {
    if (m.To.Page != NoFile && PageWhole(m.To.Page)) {
      index.Row(outline.Menus[m.Menu].Items[m.Item].Text.View(), "Category", PathOf(m.To.Page, m.To.Section));
    }
  }
  for (const SiteEntry& e : SiteEntries) {
    if (e.Page != NoFile && PageWhole(e.Page)) index.Row(EntryText(e), "Entry", PathOf(e.Page, e.Section));
  }
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    const OutlineFile& node = outline.Files[page - 1];
    if (node.Id != LongId || !PageWhole(page)) continue;
    // Named as its page is titled (by the first line of its text when the file has no title),
    // else by the page's name.
    const std::string_view title = PageTitleText(page);
    const std::string shownName = title.empty() ? PageName(page) : std::string(title);
    index.Row(shownName, "Section", PathOf(page, node.Offset));
  }
}

}  // namespace

void WriteSearchIndexAt(int dir, const std::string& shown, const std::string& shownName) {
  const std::string shownIndex = PathJoined(shown, IndexName);
  OutCreateReadWriteAt(PartOut, dir, IndexName, shownIndex);
  IndexFd = PartOut.Fd;
  IndexErrno = 0;
  try {
    {
      IndexWriter index(shownIndex);
      index.Open();
      WriteRows(index, shownName);
      index.Finish();
    }
    IndexFd = -1;
    OutClose(PartOut);
  } catch (...) {
    // No half-written index is left, under any name.
    IndexFd = -1;
    OutDiscard(PartOut);
    throw;
  }
}

}  // namespace kivra
