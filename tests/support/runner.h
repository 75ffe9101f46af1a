// Runs the kivra binary (or any program) as a separate process in a fresh
// temporary directory and collects what it left behind.
//
//   using namespace kivra::fixture;
//   RunSetup o;
//   o.files["GUIDE.NG"] = db;                       // placed before the run
//   RunResult r = RunKivra({"GUIDE.NG"}, o);
//   EXPECT_EQ(r.exitCode, 0);
//   EXPECT_EQ(r.files.at("GUIDE.MAK"), "...");      // files left in the dir
//
// The child gets /dev/null as standard input, the run directory as working
// directory, default signal dispositions and an empty signal mask. Standard
// output and standard error are captured (both pipes, or pseudo-terminals, are
// drained together, so a chatty child cannot block). The directory is removed
// afterwards, even when the test made parts of it unreadable.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kivra::fixture {

struct RunSetup {
  // Program to start. Empty: $KIVRA_BINARY from the environment if set, else
  // the kivra binary of this build.
  std::string binary = {};
  // argv[0]. Empty: the last path component of the binary.
  std::string argv0 = {};
  // Files placed in the run directory before the start (name -> bytes); a
  // name may contain '/', missing directories are made.
  std::map<std::string, std::string> files = {};
  // Called with the run directory's path after the files are placed: make
  // subdirectories, FIFOs, symlinks, change modes.
  std::function<void(const std::string& dir)> prepare = {};
  // Standard output goes to this path (opened for writing, created if
  // missing, truncated; relative to the run directory) instead of being
  // captured, e.g. "/dev/full".
  std::optional<std::string> stdoutPath = {};
  // Start the child with standard error closed.
  bool closeStderr = false;
  // RLIMIT_FSIZE for the child, in bytes, as `ulimit -f` sets it: SIGXFSZ keeps
  // its default action, which ends a program that does not ignore it.
  std::optional<std::uint64_t> fileSizeLimit = {};
  // Standard output, standard error: each on a pseudo-terminal of its own
  // instead of a pipe, in raw mode (bytes pass unchanged, no CR is added), and
  // captured the same way.
  bool stdoutTerminal = false;
  bool stderrTerminal = false;
  // Run the program as this user id (and the group of the same number), with no
  // supplementary groups. Only root can do that; the prepared run directory
  // must let that user in.
  std::optional<unsigned> userId = {};
  // The child is killed (SIGKILL) when it runs longer.
  std::chrono::milliseconds timeout{60000};
  // Variables set in the child's environment, over those of this process.
  std::map<std::string, std::string> env;
  // Run in this directory, which the caller made and which stays after the run (a ScratchDir),
  // so that runs one after another work in one place; empty: a fresh directory that goes.
  std::string dir = {};
};

struct RunResult {
  std::string out = {};       // standard output (empty when redirected)
  std::string err = {};       // standard error (empty when closed)
  int exitCode = -1;          // exit status when the child exited, else -1
  int signal = 0;             // the signal that ended the child, else 0
  bool timedOut = false;      // killed because of the timeout
  // Every regular file left in the run directory, recursively, by path
  // relative to it ("OUT.TXT", "sub/OUT.TXT"); symlinks are not followed.
  std::map<std::string, std::string> files = {};
  std::string dir = {};       // the run directory (already removed, unless RunSetup::dir)

  bool Exited() const { return signal == 0 && exitCode >= 0; }
};

// The binary RunKivra starts by default.
std::string KivraBinary();

// Runs the program of options.binary (default: KivraBinary()) with args.
// Throws std::runtime_error when the run directory cannot be made or the
// program cannot be started.
RunResult RunKivra(const std::vector<std::string>& args, const RunSetup& options = {});

// Reads a whole file; throws std::runtime_error when it cannot.
std::string ReadFileBytes(const std::string& path);
// Writes a whole file (mode 0644); throws std::runtime_error when it cannot.
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace kivra::fixture
