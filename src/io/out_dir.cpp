#include "io/out_dir.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/stop.h"

namespace kivra {

namespace {

// mkdir for one directory of the path; one that is there already must be a directory.
void MakeDir(const std::string& dir, const std::string& shown) {
  if (::mkdir(dir.c_str(), 0777) == 0) return;
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    IoFail(ENOTDIR, "create", shown);
  }
  IoFail(err, "create", shown);
}

}  // namespace

int OpenOutputDir(const std::string& path) {
  // The parents first, each made when missing, then the directory itself.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (path[slash - 1] != '/') MakeDir(path.substr(0, slash), path);
  }
  MakeDir(path, path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) IoFail(errno, "create", path);
  return fd;
}

}  // namespace kivra
