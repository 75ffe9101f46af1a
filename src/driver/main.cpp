// kivra: takes a compiled NG help database apart into the sources it was built from.
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/startup.h"

int main(int argc, char** argv) {
  // A standard stream that is closed is held by a read-only descriptor on the null device, so
  // that no file of the run can take its number; writing to it fails as on a closed one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) {
      const int held = ::open("/dev/null", O_RDONLY);
      if (held >= 0 && held != fd) {
        (void)::dup2(held, fd);
        (void)::close(held);
      }
    }
  }
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  const int status = kivra::KivraRun(params);
  kivra::EndLikeSignal(status);
  return status;
}
