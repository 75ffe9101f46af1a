// DatabaseFile: the database, open read-only for the whole run, with a position that may
// stand beyond the end of the file. The file is mapped, so a skipped body costs nothing and
// a read is a copy out of the mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace kivra {

extern std::int32_t DatabaseSize;

// Opens path read-only (then its uppercased form, when path does not exist). Only a regular
// file of at most 2,147,483,647 bytes is a database; false when it can't be had.
bool DatabaseOpen(const std::string& path, const std::string& upperPath);
void DatabaseClose();
// What the system said of the open database when it was opened: its device and inode name
// it by any of its names.
const struct stat& DatabaseIdentity();

std::int64_t DatabasePos();
// At or beyond the end of the file.
bool DatabaseAtEnd();
// Reads up to n bytes at the position and moves past them; returns how many were read.
std::size_t DatabaseRead(unsigned char* dst, std::size_t n);
// Moves past up to n bytes at the position and gives where they stand in the mapped file,
// so that a reader can copy them once in its own way; got receives how many there are.
const unsigned char* DatabaseTake(std::size_t n, std::size_t& got);
// Asks for the bytes from..to of the file to be fetched into the processor's caches, for a
// reader that will come to them soon. Costs no read and no fault.
void DatabasePrefetch(std::int64_t from, std::int64_t to);
// Moves the position; a negative position is refused (false), as the file system does.
bool DatabaseSeek(std::int64_t pos);
// The same, where a refusal is an input/output failure of the run.
void DatabaseSeekOrFail(std::int64_t pos);
const std::string& DatabaseOpenedName();

void ResetDatabase();

}  // namespace kivra
