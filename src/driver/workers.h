// A run over several databases: each is run in a process of its own, with its own tables, at
// most one process per core at once, and a damaged database stops only its own process.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kivra {

// How one database's process ended.
struct WorkerEnd {
  int Status = 0;      // its exit status (128 + the signal's number when a signal ended it)
  std::string Line;    // the first line it wrote on standard output, without CR LF
  std::string Record;  // what it handed back after that
  bool Interrupted = false;  // it ended with the interrupt
};

// In the process of database k: runs it to its end, writing its end on standard output, fills
// record and returns the exit status.
using WorkerRun = std::function<int(std::size_t k, std::string& record)>;
// In this process, as the process of database k has ended, in the order they end.
using WorkerEnded = std::function<void(std::size_t k, const WorkerEnd& end)>;

// Runs databases 0 to count - 1, each in a process that starts from a fresh run state (the
// tables put back and the interrupt noted), at most workers at once, in their order; fewer when
// the system can't start more (a pipe or a process beyond its limits), none of them failing for
// it while one runs. A SIGINT, SIGTERM or SIGHUP noted here is passed on to every running process
// and no new one starts; once all have ended, it returns that signal (0 when none came), which
// then no longer ends the run at the console (HoldInterrupt): the caller finishes and stops. A
// stop in ended waits for every process first.
int RunWorkers(std::size_t count, unsigned workers, const WorkerRun& run, const WorkerEnded& ended);

// How many processes at once for count databases: one per core this process may run on, at
// most KIVRA_JOBS when that is a number from 1 on, at most count; within the limits on open
// files (a descriptor each) and on the user's processes.
unsigned WorkerCount(std::size_t count);

}  // namespace kivra
