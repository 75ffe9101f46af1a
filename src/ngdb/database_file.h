// DatabaseFile: a database open read-only, with a position that may stand beyond the end of
// the file. The file is read with pread through a window, never mapped: a file that shrinks
// or changes while a run reads it gives what a file ending there (or holding those bytes)
// gives, never a signal. Each open database is a value of its own: two of them, in one thread
// or in two, share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kivra {

// The most bytes read ahead of a request: what a read delivers may come from the file as it
// was when the window was filled, up to this many bytes before. Reads that go on from one
// another (or skip forward past bodies) read further ahead, fill after fill, up to this; a
// move elsewhere reads only what it asks for, so reads that jump about cost what they take.
// A move backwards reads the file afresh.
constexpr std::size_t DatabaseReadAhead = 256 * 1024;

// The state of one open database; the procedures below are its only readers and writers.
struct DatabaseFile {
  DatabaseFile() = default;
  // A database still open is closed without a word: DatabaseClose is the close that is checked.
  ~DatabaseFile();
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;
  DatabaseFile(DatabaseFile&& other) noexcept;
  DatabaseFile& operator=(DatabaseFile&& other) noexcept;

  int Fd = -1;
  std::int64_t Pos = 0;
  // Where the file ends as far as the reader knows: its size when opened, lowered when a read
  // finds it ending sooner.
  std::int64_t End = 0;
  // The size of the file when it was opened, as the summary block shows it.
  std::int32_t Size = 0;
  struct stat Identity {};
  std::string OpenedName;
  // Why the last open found no database.
  std::string Refusal;
  // The read window: the bytes of the file from WindowStart, as read when it was filled.
  std::vector<unsigned char> Window;
  std::int64_t WindowStart = 0;
  std::size_t WindowLength = 0;
  // The reads go on from where the last one ended (or skip forward past bodies): the next
  // fill reads ahead, twice as far as the last fill up to the window's size. A move elsewhere
  // ends that, and the next fill reads only what is asked for.
  bool Following = true;
  std::size_t LastFill = DatabaseReadAhead;
  // What the reader knows a read away from the window at ExpectedAt takes: a whole structure.
  std::int64_t ExpectedAt = -1;
  std::size_t Expected = 0;
  std::uint64_t BytesRead = 0;
};

// Opens path read-only into db (closing what db held). When no such file exists, the
// directory part stays as typed and the last name is looked for there without regard to case:
// its uppercased form first, else the one entry that equals it when both are uppercased. Only
// a regular file of at most 2,147,483,647 bytes is a database; false when none can be had.
bool DatabaseOpen(DatabaseFile& db, const std::string& path);
// A file found as DatabaseOpen finds a database, open read-only (Fd, which the finder's caller
// closes), with the name it was found under and what the system said of it; or why none can
// be had (Refusal, as DatabaseRefusal says it). A failure to look at a file that was opened
// is an input/output failure of the run.
struct FoundFile {
  int Fd = -1;
  std::string Name;
  struct stat Identity {};
  std::string Refusal;
};
bool FindDatabaseFile(const std::string& path, FoundFile& found);
// True when path names something that DatabaseOpen would find: as typed, or by its last name
// without regard to case (one entry or several). What it names need not be a database.
bool DatabaseNameTaken(const std::string& path);
// Why the last DatabaseOpen of db gave false, as the line that names the database says it:
// the system's message for the open that failed (for the name as typed when no name matched
// without regard to case), or that the file is a directory, not a regular file, too large,
// or one of several names that match without regard to case.
const std::string& DatabaseRefusal(const DatabaseFile& db);
// Closes the database; a failure of the close is an input/output failure of the run.
void DatabaseClose(DatabaseFile& db);
bool DatabaseIsOpen(const DatabaseFile& db);
// What the system said of the open database when it was opened: its device and inode name
// it by any of its names.
const struct stat& DatabaseIdentity(const DatabaseFile& db);
// The size of the file when it was opened, as the summary block shows it.
std::int32_t DatabaseSize(const DatabaseFile& db);
// The name under which the database was opened.
const std::string& DatabaseOpenedName(const DatabaseFile& db);

std::int64_t DatabasePos(const DatabaseFile& db);
// At or beyond the end of the file: its size when opened, or where a read found it ending.
bool DatabaseAtEnd(const DatabaseFile& db);
// The bytes from the position to that end (none beyond it).
std::int64_t DatabaseLeft(const DatabaseFile& db);
// Reads up to n bytes at the position and moves past them; returns how many were read.
std::size_t DatabaseRead(DatabaseFile& db, unsigned char* dst, std::size_t n);
// Moves past up to n bytes (at most DatabaseReadAhead) at the position and gives where they
// stand in the read window, valid until the next read, so that a reader can copy them once
// in its own way; got receives how many there are.
const unsigned char* DatabaseTake(DatabaseFile& db, std::size_t n, std::size_t& got);
// Moves the position; a negative position is refused (false), as the file system does.
bool DatabaseSeek(DatabaseFile& db, std::int64_t pos);
// Moves the position forward past n bytes that the reader passes over, as reading on would.
void DatabaseSkip(DatabaseFile& db, std::uint32_t n);
// A read away from the window at pos is known to take n bytes (a whole structure): they are
// read at once.
void DatabaseExpect(DatabaseFile& db, std::int64_t pos, std::size_t n);
// The bytes read from the database since it was opened.
std::uint64_t DatabaseBytesRead(const DatabaseFile& db);
// The same as DatabaseSeek, where a refusal is an input/output failure of the run.
void DatabaseSeekOrFail(DatabaseFile& db, std::int64_t pos);

}  // namespace kivra
