// Times how long the terminal reader takes to open a guide, without a terminal: the model's
// open (the database, its header and menus, the first page read) and the first screen
// composed, in this process, as often as asked; the median of those times and the process's
// peak resident memory are printed.
//
// Usage: bench_view_open DATABASE REPETITIONS
// Prints one line: median_ns maxrss_kb
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include "driver/startup.h"
#include "ngdb/database_file.h"
#include "view/reader.h"
#include "view/screen.h"

namespace {

long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_view_open DATABASE REPETITIONS\n");
    return 2;
  }
  const std::string path = argv[1];
  const int reps = std::max(1, std::atoi(argv[2]));
  std::vector<long> times;
  for (int i = 0; i < reps; ++i) {
    kivra::ResetRun();
    const long start = NowNs();
    kivra::Guide guide;
    if (!kivra::DatabaseOpen(guide.File, path)) {
      std::fprintf(stderr, "bench_view_open: %s can't be opened\n", path.c_str());
      return 1;
    }
    kivra::Reader reader;
    kivra::ReaderStart(reader, path, std::move(guide));
    kivra::ComposeScreen(reader, 24, 80);
    times.push_back(NowNs() - start);
    if (reader.Here.Kind == kivra::PageKind::Empty) {
      std::fprintf(stderr, "bench_view_open: %s opens on no page: %s\n", path.c_str(), kivra::StatusNote(reader).c_str());
      return 1;
    }
  }
  kivra::ResetRun();
  std::sort(times.begin(), times.end());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld %ld\n", times[times.size() / 2], usage.ru_maxrss);
  return 0;
}
