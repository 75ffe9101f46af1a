#include "writers/docset/search_index.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "io/threads.h"
#include "ngdb/layout.h"
#include "writers/docset/docset_name.h"
#include "writers/site/file_pages.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"

namespace kivra {

namespace {

constexpr char IndexName[] = "docSet.dsidx";

// SQLite writes an index through a file system of the index's own with one file in it: the
// descriptor that the run created under the temporary name, which no planted name can
// redirect. Each call says what failed through the state's Errno, so that the run stops with
// the system's own error; the methods never throw. Each index registers a file system of its
// own, so that two at once never share one.
struct IndexState {
  int Fd = -1;
  int Errno = 0;
  const char* Op = "write";
  std::string VfsName;
  sqlite3_vfs Vfs{};
};

struct IndexFile {
  sqlite3_file Base;
  IndexState* State;
};

IndexState& StateOf(sqlite3_file* file) { return *reinterpret_cast<IndexFile*>(file)->State; }

int Failed(IndexState& state, int err, const char* op, int code) {
  state.Errno = err;
  state.Op = op;
  return code;
}

int FileClose(sqlite3_file*) { return SQLITE_OK; }

int FileRead(sqlite3_file* file, void* buf, int amount, sqlite3_int64 offset) {
  IndexState& state = StateOf(file);
  auto* at = static_cast<unsigned char*>(buf);
  const auto n = static_cast<std::size_t>(amount);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(state.Fd, at + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Failed(state, errno, "read", SQLITE_IOERR_READ);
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
  IndexState& state = StateOf(file);
  const auto* at = static_cast<const unsigned char*>(buf);
  const auto n = static_cast<std::size_t>(amount);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(state.Fd, at + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
      return Failed(state, errno, "write", full ? SQLITE_FULL : SQLITE_IOERR_WRITE);
    }
    done += static_cast<std::size_t>(w);
  }
  return SQLITE_OK;
}

int FileTruncate(sqlite3_file* file, sqlite3_int64 size) {
  IndexState& state = StateOf(file);
  if (::ftruncate(state.Fd, static_cast<off_t>(size)) != 0) return Failed(state, errno, "write", SQLITE_IOERR_TRUNCATE);
  return SQLITE_OK;
}

// The index is renamed into place once it is whole; the pages are not synced either.
int FileSync(sqlite3_file*, int) { return SQLITE_OK; }

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  IndexState& state = StateOf(file);
  struct stat st {};
  if (::fstat(state.Fd, &st) != 0) return Failed(state, errno, "size", SQLITE_IOERR_FSTAT);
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

constexpr sqlite3_io_methods IndexMethods = {
    1,         FileClose,   FileRead,     FileWrite,      FileTruncate,          FileSync,
    FileSize,  FileLock,    FileLock,     FileCheckReservedLock, FileControl,    FileSectorSize,
    FileDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The one file to open is the main database; SQLite keeps no journal (journal_mode OFF) and
// its temporary files in memory.
int VfsOpen(sqlite3_vfs* vfs, sqlite3_filename, sqlite3_file* file, int flags, int* outFlags) {
  auto* f = reinterpret_cast<IndexFile*>(file);
  f->Base.pMethods = nullptr;
  auto* state = static_cast<IndexState*>(vfs->pAppData);
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || state->Fd < 0) return SQLITE_CANTOPEN;
  f->State = state;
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
int VfsGetLastError(sqlite3_vfs* vfs, int, char*) { return static_cast<IndexState*>(vfs->pAppData)->Errno; }

// An SQLite call's outcome: the run stops with the system's error where the file failed,
// with 203 for memory, and with 162 and SQLite's own message otherwise.
void CheckSql(const IndexState& state, int rc, const std::string& shown) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  if (state.Errno != 0) IoFail(state.Errno, state.Op, shown);
  if (rc == SQLITE_NOMEM) IoFail(ENOMEM, "write", shown);
  IoFailNumber(162, "write", shown, sqlite3_errstr(rc));
}

// The rows, gathered first: one per name and place, the first of them in guide order, then
// written in the order of the index, so that SQLite appends to its index instead of seeking
// through it for every row (which, once the index outgrows SQLite's cache, costs more than
// the pages took to write).
class IndexRows {
 public:
  // The code page of the guide's texts.
  const CodePage* Page = &CodePage437;

  // A row for text (of the guide's code page) named as a reader types it: its runs of blanks
  // and no-break spaces one blank, none at either end (the page shows the text as it stands);
  // none when nothing is left of it.
  void Row(std::string_view text, const char* type, std::string_view path) {
    const std::size_t at = texts_.size();
    AppendNameUtf8(texts_, text, *Page);
    Gather(at, type, path);
  }
  // The same for a name already in UTF-8, taken as it is.
  void Utf8Row(std::string_view name, const char* type, std::string_view path) {
    const std::size_t at = texts_.size();
    texts_ += name;
    Gather(at, type, path);
  }

  // One row per name and place, the first in guide order, and in the order of the index.
  void Settle() {
    SortByPlace();
    Unique();
    SortForIndex();
  }
  // The same for the rows from first on, which come after those before it in guide order, and
  // which those before it, settled already, win over; then all of them in the order of the
  // index. The rows before first are left in place.
  void SettleFrom(std::size_t first) {
    std::vector<Gathered> settled(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
    Settle();
    std::vector<Gathered> byPlace = settled;
    std::sort(byPlace.begin(), byPlace.end(), [this](const Gathered& a, const Gathered& b) { return PlaceBefore(a, b); });
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&](const Gathered& row) {
                                 return std::binary_search(byPlace.begin(), byPlace.end(), row,
                                                           [this](const Gathered& a, const Gathered& b) {
                                                             return PlaceBefore(a, b);
                                                           });
                               }),
                rows_.end());
    const auto middle = static_cast<std::ptrdiff_t>(settled.size());
    settled.insert(settled.end(), rows_.begin(), rows_.end());
    rows_ = std::move(settled);
    std::inplace_merge(rows_.begin(), rows_.begin() + middle, rows_.end(),
                       [this](const Gathered& a, const Gathered& b) { return IndexBefore(a, b); });
  }
  std::size_t Count() const { return rows_.size(); }

  // Writes the rows, in their order, into db through insert.
  template <typename Step>
  void Write(const Step& step) const {
    for (const Gathered& row : rows_) step(Name(row), row.Type, Path(row));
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
  // By name and place alone.
  bool PlaceBefore(const Gathered& a, const Gathered& b) const {
    if (const int c = Name(a).compare(Name(b))) return c < 0;
    return Path(a).compare(Path(b)) < 0;
  }
  // In the order of the index; SQLite compares texts byte by byte, as compare does.
  bool IndexBefore(const Gathered& a, const Gathered& b) const {
    if (const int c = Name(a).compare(Name(b))) return c < 0;
    if (const int c = std::strcmp(a.Type, b.Type)) return c < 0;
    return Path(a) < Path(b);
  }
  void SortByPlace() {
    std::sort(rows_.begin(), rows_.end(), [this](const Gathered& a, const Gathered& b) {
      if (const int c = Name(a).compare(Name(b))) return c < 0;
      if (const int c = Path(a).compare(Path(b))) return c < 0;
      return a.Order < b.Order;
    });
  }
  void Unique() {
    rows_.erase(std::unique(rows_.begin(), rows_.end(),
                            [this](const Gathered& a, const Gathered& b) {
                              return Name(a) == Name(b) && Path(a) == Path(b);
                            }),
                rows_.end());
  }
  void SortForIndex() {
    std::sort(rows_.begin(), rows_.end(), [this](const Gathered& a, const Gathered& b) { return IndexBefore(a, b); });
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

  std::vector<Gathered> rows_;
  std::string texts_;
};

std::string PathOf(const Site& site, std::uint32_t page, std::int32_t section) {
  std::string path;
  site.Names.AppendPageHref(path, page, section);
  return path;
}

// The rows of the plan: the guide's, its menu items' and its entries', each menu item and entry
// where the plan settled that it leads, as the index page and the pages link it; only to pages
// written whole (none after a stop of the pages).
void GatherPlanRows(const Site& site, const std::string& docsetName, IndexRows& rows) {
  rows.Page = &site.Plan.Outline.Page;
  const SitePlan& plan = site.Plan;
  const GuideOutline& outline = plan.Outline;
  std::string guideTitle;
  AppendNameUtf8(guideTitle, outline.Title.View(), outline.Page);
  rows.Utf8Row(guideTitle.empty() ? docsetName : guideTitle, "Guide", "index.html");
  for (const MenuPlace& m : plan.MenuPlaces) {
    if (m.To.Page != NoFile && PageWhole(site, m.To.Page)) {
      rows.Row(outline.Menus[m.Menu].Items[m.Item].Text.View(), "Category", PathOf(site, m.To.Page, m.To.Section));
    }
  }
  for (const SiteEntry& e : plan.SiteEntries) {
    if (e.Page != NoFile && PageWhole(site, e.Page)) rows.Row(plan.EntryText(e), "Entry", PathOf(site, e.Page, e.Section));
  }
}

// The rows of the texts of the files opened by a long structure, named as their pages are
// titled (by the first line of a text when the file has no title), else by the page's name:
// once the pages are read.
void GatherSectionRows(const Site& site, IndexRows& rows) {
  const SitePlan& plan = site.Plan;
  for (std::uint32_t page = 1; page <= plan.PagesPlanned; ++page) {
    const OutlineFile& node = plan.Outline.Files[page - 1];
    if (node.Id != LongId || !PageWhole(site, page)) continue;
    const std::string_view title = PageTitleText(site, page);
    const std::string shownName = title.empty() ? site.Names.PageName(page) : std::string(title);
    rows.Row(shownName, "Section", PathOf(site, page, node.Offset));
  }
}

// The rows written into a new database in the file part (open for reading and writing), and
// the database closed; what stops it is raised. leave is looked at between rows: set, the
// writing stops (the file is given up by the caller).
void WriteIndexFile(const IndexRows& rows, TextOut& part, const std::string& shown, const std::atomic<bool>* leave) {
  IndexState state;
  state.Fd = part.Fd;
  state.VfsName = "kivra-index-" + std::to_string(reinterpret_cast<std::uintptr_t>(&state));
  sqlite3_vfs& vfs = state.Vfs;
  vfs.iVersion = 1;
  vfs.szOsFile = static_cast<int>(sizeof(IndexFile));
  vfs.mxPathname = 512;
  vfs.zName = state.VfsName.c_str();
  vfs.pAppData = &state;
  vfs.xOpen = VfsOpen;
  vfs.xDelete = VfsDelete;
  vfs.xAccess = VfsAccess;
  vfs.xFullPathname = VfsFullPathname;
  vfs.xDlOpen = VfsDlOpen;
  vfs.xDlError = VfsDlError;
  vfs.xDlSym = VfsDlSym;
  vfs.xDlClose = VfsDlClose;
  vfs.xRandomness = VfsRandomness;
  vfs.xSleep = VfsSleep;
  vfs.xCurrentTime = VfsCurrentTime;
  vfs.xGetLastError = VfsGetLastError;
  CheckSql(state, sqlite3_vfs_register(&vfs, 0), shown);
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  const auto close = [&] {
    if (insert != nullptr) (void)sqlite3_finalize(insert);
    if (db != nullptr) (void)sqlite3_close(db);
    insert = nullptr;
    db = nullptr;
    (void)sqlite3_vfs_unregister(&vfs);
  };
  try {
    const auto exec = [&](const char* sql) { CheckSql(state, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), shown); };
    // The empty table and its index, in a transaction that the end commits.
    CheckSql(state, sqlite3_open_v2(IndexName, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, state.VfsName.c_str()),
             shown);
    exec("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
         "PRAGMA temp_store=MEMORY; BEGIN; "
         "CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT); "
         "CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path);");
    CheckSql(state,
             sqlite3_prepare_v2(db, "INSERT INTO searchIndex(name, type, path) VALUES (?1, ?2, ?3)", -1, &insert, nullptr),
             shown);
    std::size_t written = 0;
    struct Left {};
    rows.Write([&](std::string_view name, const char* type, std::string_view path) {
      CheckSql(state, sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC), shown);
      CheckSql(state, sqlite3_bind_text(insert, 2, type, -1, SQLITE_STATIC), shown);
      CheckSql(state, sqlite3_bind_text(insert, 3, path.data(), static_cast<int>(path.size()), SQLITE_STATIC), shown);
      CheckSql(state, sqlite3_step(insert), shown);
      CheckSql(state, sqlite3_reset(insert), shown);
      // A long index notices the interrupt on its way, as the pages do between them; on a
      // thread of its own, the end of the run.
      if (++written % 4096 != 0) return;
      if (leave == nullptr) {
        CheckInterrupt();
      } else if (leave->load(std::memory_order_acquire)) {
        throw Left{};
      }
    });
    CheckSql(state, sqlite3_finalize(insert), shown);
    insert = nullptr;
    exec("COMMIT;");
    const int rc = sqlite3_close(db);
    db = nullptr;
    CheckSql(state, rc, shown);
    close();
  } catch (...) {
    close();
    throw;
  }
}

}  // namespace

DocsetIndex::~DocsetIndex() { Abandon(); }

void DocsetIndex::Start(const Site& site, int dir, const std::string& shown, const std::string& shownName) {
  site_ = &site;
  dir_ = dir;
  shown_ = PathJoined(shown, IndexName);
  shownName_ = shownName;
  finished_ = written_ = false;
  leaving_ = false;
  (void)StartThread(thread_, [this] { Work(); });
}

// The thread's work: the plan's rows settled at once, the titles' rows once the pages are
// read, the file written; it is put in place on the run's thread. What fails here is met again
// there.
void DocsetIndex::Work() {
  bool written = false;
  try {
    IndexRows rows;
    GatherPlanRows(*site_, shownName_, rows);
    rows.Settle();
    const std::size_t planned = rows.Count();
    if (site_->Read.Wait(leaving_) && !leaving_.load(std::memory_order_acquire)) {
      GatherSectionRows(*site_, rows);
      rows.SettleFrom(planned);
      OutCreateReadWriteAt(part_, dir_, IndexName, shown_);
      WriteIndexFile(rows, part_, shown_, &leaving_);
      written = true;
    }
  } catch (...) {
    if (part_.IsOpen) OutDiscard(part_);
  }
  const std::lock_guard<std::mutex> lock(lock_);
  written_ = written;
  finished_ = true;
  done_.notify_all();
}

void DocsetIndex::Finish(const Site& site) {
  if (thread_.joinable()) {
    // The wait ends with the thread's work, or with an interrupt, which ends the run without
    // an index.
    std::unique_lock<std::mutex> lock(lock_);
    while (!finished_) {
      lock.unlock();
      CheckInterrupt();
      lock.lock();
      done_.wait_for(lock, std::chrono::milliseconds(20));
    }
    lock.unlock();
    thread_.join();
  }
  try {
    if (!written_ || site.Pages.Stopped) {
      // Without the thread, or after a stop of the pages: the index of the pages written whole,
      // written now. What failed on the thread fails here again, if it does.
      if (part_.IsOpen) OutDiscard(part_);
      IndexRows rows;
      GatherPlanRows(site, shownName_, rows);
      GatherSectionRows(site, rows);
      rows.Settle();
      OutCreateReadWriteAt(part_, dir_, IndexName, shown_);
      WriteIndexFile(rows, part_, shown_, nullptr);
    }
    OutClose(part_);
  } catch (...) {
    // No half-written index is left, under any name.
    if (part_.IsOpen) OutDiscard(part_);
    throw;
  }
}

void DocsetIndex::Abandon() {
  leaving_ = true;
  if (thread_.joinable()) thread_.join();
  if (part_.IsOpen) OutDiscard(part_);
}

}  // namespace kivra
