// A run's output directory: made with its parents when it is missing, and locked for the run,
// so that two runs into one directory take turns and each leaves its files whole.
#pragma once

#include <string>

namespace kivra {

// Makes the directory, with its parents, when it is missing, opens it and takes the run's lock
// on it (LockOutputDir); returns the open descriptor. One that can't be made, or is there and
// is no directory, is an input/output failure of "create".
int OpenOutputDir(const std::string& path);

// Takes an exclusive lock (flock) on the directory open as dir (AT_FDCWD: the current one),
// held until ReleaseOutputDirs: while another run holds it, the console says so once and the
// run waits (an interrupt ends the wait). Then the temporary files that runs which no longer
// exist left there are removed. A directory this run holds already is not locked again; a
// file system without such locks is written unlocked.
void LockOutputDir(int dir, const std::string& shown);
// The same for the directory at path (the current one for "."); one that can't be opened is
// left to the creation of the file, which then fails with its own error.
void LockOutputPath(const std::string& path);
// The run's locks are given back: the end of a run. A process forked from the run that took
// them keeps its share of them to its end.
void ReleaseOutputDirs();

}  // namespace kivra
