// In-process runs of a part of the program: a database opened as the run's own, and a
// procedure run until it returns or stops the run, with what the end of the run prints.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "capture.h"
#include "driver/run_end.h"
#include "driver/startup.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "scratch_dir.h"

namespace kivra::testkit {

// A fresh run state with bytes as the database of its guide, GUIDE.NG in a scratch directory,
// while the object lives.
class OpenDatabase {
 public:
  explicit OpenDatabase(const std::string& bytes) {
    const std::string path = dir_.PathOf("GUIDE.NG");
    dir_.Put("GUIDE.NG", bytes);
    ResetRun();
    if (!DatabaseOpen(run_.Opened.File, path)) throw std::runtime_error("the test database does not open");
  }
  ~OpenDatabase() { ResetRun(); }
  OpenDatabase(const OpenDatabase&) = delete;
  OpenDatabase& operator=(const OpenDatabase&) = delete;

  // The guide of the run, open on the database, and the run's values.
  Guide& Opened() { return run_.Opened; }
  RunGuide& Run() { return run_; }

 private:
  ScratchDir dir_;
  RunGuide run_;
};

// What a procedure did: the status it ended the run with (-1: it returned) and what it wrote
// on standard output meanwhile.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs fn with standard output caught; a stop of the run is finished as the entry finishes it,
// with run's values (when given; else values of a run that opened nothing).
inline Outcome CatchRunEnd(const std::function<void()>& fn, RunGuide* run = nullptr) {
  Outcome o;
  CaptureFd out(STDOUT_FILENO);
  RunGuide none;
  try {
    fn();
  } catch (const RunStop& stop) {
    o.status = FinishStopped(run != nullptr ? *run : none, stop);
  }
  o.out = out.Take();
  return o;
}

}  // namespace kivra::testkit
