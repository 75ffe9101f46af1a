// Checks of what a run of the binary shows and leaves.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "runner.h"
#include "written_lists.h"

namespace kivra::testkit {

// Every part of what a run shows and leaves, compared byte for byte.
inline void ExpectRun(const fixture::RunResult& r, int status, const std::string& out, const std::string& err,
                      const Files& files) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.Exited()) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, status);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.files, files);
}

// What every run must show, whatever the database: it ended by itself (no signal, no
// timeout) and the sanitizers, in a build that has them, reported nothing. For runs under
// /Q, where standard error carries nothing but such reports.
inline void ExpectSane(const fixture::RunResult& r) {
  EXPECT_FALSE(r.timedOut) << "the run did not end";
  EXPECT_EQ(r.signal, 0) << "the run was ended by a signal";
  EXPECT_TRUE(r.Exited());
  EXPECT_EQ(r.err.find("ERROR: AddressSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err, "") << "standard error under /Q";
}

// True when the last part of path is a temporary name of an output: ".kivra-PID-K.tmp".
inline bool IsTemporaryName(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const std::string head = ".kivra-";
  const std::string tail = ".tmp";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  const std::string middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size()) return false;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < '0' || middle[i] > '9')) return false;
  }
  return true;
}

// The temporary files among files (none, when every output was put in place or removed).
inline std::vector<std::string> Temporaries(const Files& files) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : files) {
    if (IsTemporaryName(name)) found.push_back(name);
  }
  return found;
}

// A run's setup with these files placed before it.
inline fixture::RunSetup WithFiles(Files files) {
  fixture::RunSetup o;
  o.files = std::move(files);
  return o;
}

// a with the files of b added, b's bytes where both have a name.
inline Files Merge(Files a, const Files& b) {
  for (const auto& [name, bytes] : b) a[name] = bytes;
  return a;
}

// The files a run left besides the ones placed before it, its lists as ListNames gives them.
inline Files Written(const fixture::RunResult& r, const Files& placed) {
  Files out;
  for (const auto& [name, bytes] : r.files) {
    if (placed.count(name) == 0) out.emplace(name, bytes);
  }
  return WithListNames(std::move(out));
}

// The names of the files a run left.
inline std::set<std::string> Names(const fixture::RunResult& r) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : r.files) names.insert(name);
  return names;
}

}  // namespace kivra::testkit
