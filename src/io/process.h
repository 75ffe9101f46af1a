// What is one per process, and why; nothing else is. Everything else a run needs (its guide,
// its outputs, its directories, a writer's state) lives in the values the run makes and hands
// down, so that nothing needs resetting between runs. The options of this invocation are the
// other process-wide value (driver/options.h: Options, DatabasePath): one command line per
// process.
#pragma once

#include <csignal>
#include <ctime>

#include "io/text_out.h"

namespace kivra {

// The signals of the process. A signal is delivered to the process, not to a run, and its
// handler can reach nothing but a variable of the process: the first of SIGINT, SIGTERM and
// SIGHUP noted, whether the run holds it off for now, and the actions the process had for
// each signal before the run installed its own, which come back at its end.
struct ProcessSignals {
  struct Saved {
    int Signal;
    struct sigaction Action;
    bool Installed;
  };
  volatile std::sig_atomic_t Seen = 0;  // the first signal noted; 0 when none
  bool Held = false;                    // a signal noted does not end the run at the console
  Saved Actions[3] = {{SIGINT, {}, false}, {SIGTERM, {}, false}, {SIGHUP, {}, false}};
  struct sigaction FileSize {};         // SIGXFSZ's action before the run ignored it
  bool FileSizeInstalled = false;
};
extern ProcessSignals Signals;

// The console: the process has one standard error, so one progress stream writes to it and
// one progress line is held there (a run on a thread of its own writes no progress).
extern TextOut ConsoleOut;
struct ProcessConsole {
  bool Terminal = false;           // standard error is a terminal: decided when it is opened
  std::timespec LastFlush{};       // when the progress line last went out
};
extern ProcessConsole Console;

}  // namespace kivra
