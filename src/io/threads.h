// Threads beside the run's own (the writers of whole files, the search's, the sorter of the
// export's entries) and the processes of a run over several databases. How many a run works
// with is RunJobs: the cores this process may run on, or fewer by KIVRA_JOBS. A run may have
// no thread of its own: KIVRA_JOBS=1, a limit on open files too low for their files, or a
// thread that the system can't start. Every user of a thread then does its work on the run's
// own thread, and writes the same bytes.
#pragma once

#include <functional>
#include <thread>

namespace kivra {

// The cores the run works on at once: those this process may run on (at least 1), at most
// KIVRA_JOBS when that is a number from 1 on.
unsigned RunJobs();

// Whether the run may start threads of its own: not when it works on one core (KIVRA_JOBS=1),
// nor when the limit on open files (RLIMIT_NOFILE) leaves no room for the files they write at
// once.
bool ThreadsAllowed();

// Starts fn on thread, which holds none: false, with thread left as it was, when threads are
// not allowed or the system can't start one. The new thread takes none of the signals that
// end a run (SIGINT, SIGTERM, SIGHUP): they reach the run's own thread.
bool StartThread(std::thread& thread, const std::function<void()>& fn);

}  // namespace kivra
