// DatabaseFile: the database, open read-only for the whole run, with a position that may
// stand beyond the end of the file. The file is read with pread through a window, never
// mapped: a file that shrinks or changes while a run reads it gives what a file ending there
// (or holding those bytes) gives, never a signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace kivra {

// The size of the file when it was opened, as the summary block shows it.
extern std::int32_t DatabaseSize;

// The most bytes read ahead of a request: what a read delivers may come from the file as it
// was when the window was filled, up to this many bytes before. Reads that go on from one
// another (or skip forward past bodies) read further ahead, fill after fill, up to this; a
// move elsewhere reads only what it asks for, so reads that jump about cost what they take.
// A move backwards reads the file afresh.
constexpr std::size_t DatabaseReadAhead = 256 * 1024;

// Opens path read-only. When no such file exists, the directory part stays as typed and the
// last name is looked for there without regard to case: its uppercased form first, else the
// one entry that equals it when both are uppercased. Only a regular file of at most
// 2,147,483,647 bytes is a database; false when none can be had.
bool DatabaseOpen(const std::string& path);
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
// Why the last DatabaseOpen gave false, as the line that names the database says it: the
// system's message for the open that failed (for the name as typed when no name matched
// without regard to case), or that the file is a directory, not a regular file, too large,
// or one of several names that match without regard to case.
const std::string& DatabaseRefusal();
void DatabaseClose();
// What the system said of the open database when it was opened: its device and inode name
// it by any of its names.
const struct stat& DatabaseIdentity();

std::int64_t DatabasePos();
// At or beyond the end of the file: its size when opened, or where a read found it ending.
bool DatabaseAtEnd();
// The bytes from the position to that end (none beyond it).
std::int64_t DatabaseLeft();
// Reads up to n bytes at the position and moves past them; returns how many were read.
std::size_t DatabaseRead(unsigned char* dst, std::size_t n);
// Moves past up to n bytes (at most DatabaseReadAhead) at the position and gives where they
// stand in the read window, valid until the next read, so that a reader can copy them once
// in its own way; got receives how many there are.
const unsigned char* DatabaseTake(std::size_t n, std::size_t& got);
// Moves the position; a negative position is refused (false), as the file system does.
bool DatabaseSeek(std::int64_t pos);
// Moves the position forward past n bytes that the reader passes over, as reading on would.
void DatabaseSkip(std::uint32_t n);
// A read away from the window at pos is known to take n bytes (a whole structure): they are
// read at once.
void DatabaseExpect(std::int64_t pos, std::size_t n);
// The bytes read from the database since it was opened, kept when the run ends.
std::uint64_t DatabaseBytesRead();
// The same, where a refusal is an input/output failure of the run.
void DatabaseSeekOrFail(std::int64_t pos);
// The name under which the database was opened.
const std::string& DatabaseOpenedName();

void ResetDatabase();

}  // namespace kivra
