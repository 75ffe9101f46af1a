// Runs kivra in this process with the arguments given, in the current directory, and prints
// on standard error the bytes it read from the database, the database's size (the first
// argument that names a regular file) and the exit status: "bytes_read db_size status".
//
// Usage: bench_reads ARG...
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "driver/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> params(argv + 1, argv + argc);
  std::uint64_t bytesRead = 0;
  const int status = kivra::KivraRun(params, &bytesRead);
  long long size = -1;
  for (const std::string& p : params) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      size = static_cast<long long>(st.st_size);
      break;
    }
  }
  std::fprintf(stderr, "%llu %lld %d\n", static_cast<unsigned long long>(bytesRead), size, status);
  return status;
}
