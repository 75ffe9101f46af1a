#include "ngdb/database_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "io/stop.h"

namespace kivra {

std::int32_t DatabaseSize = 0;

namespace {
int Fd = -1;
const unsigned char* Data = nullptr;
std::int64_t Pos = 0;
struct stat Identity {};
std::string OpenedName;

void Unmap() {
  if (Data != nullptr) (void)::munmap(const_cast<unsigned char*>(Data), static_cast<std::size_t>(DatabaseSize));
  Data = nullptr;
}
}  // namespace

void ResetDatabase() {
  Unmap();
  if (Fd >= 0) (void)::close(Fd);
  Fd = -1;
  Pos = 0;
  DatabaseSize = 0;
  OpenedName.clear();
}

bool DatabaseOpen(const std::string& path, const std::string& upperPath) {
  if (path.empty()) return false;
  // O_NONBLOCK keeps a FIFO from holding the run; it is refused below anyway.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  OpenedName = path;
  if (fd < 0 && errno == ENOENT && upperPath != path) {
    fd = ::open(upperPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    OpenedName = upperPath;
  }
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    (void)::close(fd);
    IoFail(err, "size", OpenedName);
  }
  if (!S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    (void)::close(fd);
    return false;
  }
  Fd = fd;
  Identity = st;
  DatabaseSize = static_cast<std::int32_t>(st.st_size);
  Pos = 0;
  if (DatabaseSize > 0) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(DatabaseSize), PROT_READ, MAP_PRIVATE, Fd, 0);
    if (map == MAP_FAILED) IoFail(errno, "read", OpenedName);
    Data = static_cast<const unsigned char*>(map);
  }
  return true;
}

void DatabaseClose() {
  Unmap();
  if (Fd >= 0) {
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) IoFail(errno, "close", OpenedName);
  }
}

const struct stat& DatabaseIdentity() { return Identity; }

std::int64_t DatabasePos() { return Pos; }

bool DatabaseAtEnd() { return Pos >= DatabaseSize; }

std::size_t DatabaseRead(unsigned char* dst, std::size_t n) {
  std::size_t got = 0;
  const unsigned char* src = DatabaseTake(n, got);
  if (got != 0) std::memcpy(dst, src, got);
  return got;
}

const unsigned char* DatabaseTake(std::size_t n, std::size_t& got) {
  got = 0;
  if (Pos >= DatabaseSize) return nullptr;
  const auto left = static_cast<std::size_t>(DatabaseSize - Pos);
  got = n < left ? n : left;
  const unsigned char* at = Data + Pos;
  Pos += static_cast<std::int64_t>(got);
  return at;
}

void DatabasePrefetch(std::int64_t from, std::int64_t to) {
  if (from < 0) from = 0;
  if (to > DatabaseSize) to = DatabaseSize;
  for (std::int64_t p = from & ~std::int64_t{63}; p < to; p += 64) __builtin_prefetch(Data + p);
}

bool DatabaseSeek(std::int64_t pos) {
  if (pos < 0) return false;
  Pos = pos;
  return true;
}

void DatabaseSeekOrFail(std::int64_t pos) {
  if (!DatabaseSeek(pos)) IoFail(EINVAL, "seek", OpenedName);
}

const std::string& DatabaseOpenedName() { return OpenedName; }

}  // namespace kivra
