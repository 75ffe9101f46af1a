// Threads beside the run's own (the export's page writer, the search's, the sorter of its
// entries). A run may have none: KIVRA_JOBS=1, a limit on open files too low for their files,
// or a thread that the system can't start. Every user of a thread then does its work on the
// run's own thread, and writes the same bytes.
#pragma once

#include <functional>
#include <thread>

namespace kivra {

// Whether the run may start threads of its own: not under KIVRA_JOBS=1, nor when the limit
// on open files (RLIMIT_NOFILE) leaves no room for the files they write at once.
bool ThreadsAllowed();
// How many threads a run may keep busy at once, its own among them: the processors it may run
// on, at most KIVRA_JOBS when that is a number from 1 on.
unsigned RunJobs();

// Starts fn on thread, which holds none: false, with thread left as it was, when threads are
// not allowed or the system can't start one. The new thread takes none of the signals that
// end a run (SIGINT, SIGTERM, SIGHUP): they reach the run's own thread.
bool StartThread(std::thread& thread, const std::function<void()>& fn);

}  // namespace kivra
