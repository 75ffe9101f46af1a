// libFuzzer target of the build: the input bytes are the sources of a guide, cut at NUL bytes
// into the link control file FUZZ.LCF and the source files FUZZ001.ASC, FUZZ002.ASC, ... (at
// most 16 of them). Each input is built in this process (by the build's own entry, which tells
// what it found), and a database built is taken apart again by a full run. After every run the invariants below are checked; a violation traps, so
// libFuzzer keeps the input as a finding:
//   - the build ends with "Done." (0) or with faults in the sources (65), or out of memory;
//   - it leaves the sources as they were and writes nothing but OUT.NG, and that only when it
//     ends with 0; no temporary file stays, no descriptor is left open, nothing is made next to
//     the run directory;
//   - the outline it gives of the database, made from the parsed sources, is the outline that
//     a reader makes of the database written, field by field;
//   - the database built runs through the full run without a fault, and without a warning of
//     the index pass; its report holds an "Unresolved S/A" line for each see-also item that the
//     build said leads nowhere, and no other (unless the first menu item leads past the first
//     source file, so that the full run leaves files out);
//   - the full run's sources, read as code page 437, build the very same database again (but
//     where a text holds CR LF, which only UTF-8 sources can carry, or where files were left
//     out);
//   - the UTF-8 sources of the database built (--sources into SRC) build it again too, CR LF
//     in a text and all.
//
// The runs happen in a private directory made at start (<tmp>/kivra-build-fuzz-XXXXXX/run),
// which the process enters; give libFuzzer absolute paths. Standard output is pointed at
// /dev/null at start, and standard error while a run goes on (the faults of the sources go
// there), so that libFuzzer's own lines still show.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "assembler/build.h"
#include "driver/startup.h"
#include "fuzz_kit.h"
#include "io/console.h"
#include "io/out_dir.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "outline_checks.h"

namespace {

using namespace fuzzkit;

constexpr std::size_t MaxSources = 16;
int NullFd = -1;

// The files of the run directory by name; only regular files may be there.
std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  for (const std::string& name : Entries(".")) {
    struct stat st {};
    Check(::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode), "a run left something that is not a file");
    std::string bytes;
    Check(ReadFile(name, bytes), "a file of a run can't be read");
    files.emplace(name, std::move(bytes));
  }
  return files;
}

const std::string SourcesDir = "SRC";

void CleanRunDir() {
  struct stat st {};
  if (::lstat(SourcesDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    for (const std::string& name : Entries(SourcesDir)) {
      Check(::unlink((SourcesDir + "/" + name).c_str()) == 0, "a file of the UTF-8 sources can't be removed");
    }
    Check(::rmdir(SourcesDir.c_str()) == 0, "the directory of the UTF-8 sources can't be removed");
  }
  for (const std::string& name : Entries(".")) Check(::unlink(name.c_str()) == 0, "a file of a run can't be removed");
}

std::string Num3(std::size_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03zu", n);
  return buf;
}

// What run() returns, from a run in this process, checked to leave its descriptors and the
// directories around it alone.
template <typename Run>
int Checked(Run&& run) {
  const int fds = OpenDescriptors();
  const int savedErr = ::dup(STDERR_FILENO);
  if (savedErr < 0 || ::dup2(NullFd, STDERR_FILENO) < 0) Violation("standard error can't be pointed at /dev/null");
  const int status = run();
  if (::dup2(savedErr, STDERR_FILENO) < 0 || ::close(savedErr) != 0) Violation("standard error can't be restored");
  Check(OpenDescriptors() == fds, "a descriptor was left open");
  Check(Entries(ParentDir) == std::vector<std::string>{"run"}, "something was made outside the run directory");
  return status;
}

int Run(const std::vector<std::string>& params) {
  return Checked([&] { return kivra::KivraRun(params); });
}

// The build of FUZZ.LCF into OUT.NG, quiet, by the build's own entry: the status a run of it
// ends with (0, 65 for faults in the sources, 203 out of memory; 4 when the link control file
// can't be had, -1 for a failure to read or write), what the build found, and its outline of
// the database.
int Build(kivra::BuildOutcome& outcome, kivra::GuideOutline& outline) {
  return Checked([&] {
    try {
      kivra::BuildSettings settings;
      settings.LinkFile = "FUZZ.LCF";
      settings.OutFile = "OUT.NG";
      settings.Quiet = true;
      settings.Progress = false;
      settings.Outline = &outline;
      outcome = kivra::BuildGuide(settings);
    } catch (const std::bad_alloc&) {
      kivra::ReleaseOutputDirs();
      return 203;
    } catch (const kivra::RunStop&) {
      kivra::ReleaseOutputDirs();
      return -1;
    }
    // The end of the run, as the entry ends it: the lock of the database's folder goes.
    kivra::ReleaseOutputDirs();
    switch (outcome.Ended) {
      case kivra::BuildOutcome::End::Built: return 0;
      case kivra::BuildOutcome::End::BadSources: return 65;
      case kivra::BuildOutcome::End::NoLinkControl: break;
    }
    return 4;
  });
}

// The outline that a reader makes of the database at path, as lines, with the run's console and
// report on the null device.
std::vector<std::string> ReadOutline(const std::string& path) {
  kivra::ResetRun();
  kivra::OpenConsoleOut(true);
  kivra::OutOpenNull(kivra::Report, "NUL", 4096);
  std::vector<std::string> lines;
  try {
    lines = kivra::testkit::OutlineLines(kivra::testkit::OutlineOfDatabase(path));
  } catch (const kivra::RunStop&) {
    Violation("the outline of a database built can't be read");
  }
  kivra::DiscardOpenOuts();
  kivra::ResetRun();
  return lines;
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  NullFd = PointStandardOutputAtNull();
  MakePrivateDir("build_fuzz", "kivra-build-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CleanRunDir();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; parts.size() <= MaxSources;) {
    const std::size_t nul = input.find('\0', at);
    parts.push_back(input.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at));
    if (nul == std::string_view::npos) break;
    at = nul + 1;
  }
  std::map<std::string, std::string> sources;
  sources["FUZZ.LCF"] = std::string(parts[0]);
  for (std::size_t k = 1; k < parts.size(); ++k) sources["FUZZ" + Num3(k) + ".ASC"] = std::string(parts[k]);
  for (const auto& [name, bytes] : sources) WriteFile(name, bytes, "a source can't be written");

  kivra::BuildOutcome outcome;
  kivra::GuideOutline outline;
  const int status = Build(outcome, outline);
  Check(status == 0 || status == 65 || status == 203, "a build ended with a status no sources may give");
  std::map<std::string, std::string> files = Files();
  const auto built = files.find("OUT.NG");
  Check((built != files.end()) == (status == 0), "a database was left by a build that failed, or none by one that did not");
  if (built != files.end()) files.erase(built);
  Check(files == sources, "the sources changed, or a build left another file");
  if (status != 0) return 0;
  Check(ReadOutline("OUT.NG") == kivra::testkit::OutlineLines(outline),
        "the build's outline is not the outline of the database it wrote");

  const std::uint32_t nowhere = outcome.SeeAlsoNowhere;
  const bool skips = outcome.FirstItemSkips;
  const int full = Run({"OUT.NG", "/Q"});
  Check(full == 0 || full == 203, "a database built does not run through the full run");
  if (full != 0) return 0;
  std::string report;
  Check(ReadFile("OUT_.RPT", report), "the full run of a database built wrote no report");
  Check(report.find("WARNING: Parent not found") == std::string::npos, "a database built holds a structure outside a file");
  if (skips) return 0;
  Check(Count(report, "Unresolved S/A") == nowhere, "the see-also items that lead nowhere are not those the build told");

  std::string first;
  Check(ReadFile("OUT.NG", first), "a database built can't be read");
  // The full run's sources build the same database again, where they can hold it whole.
  const bool crLf = input.find("\xE2\x99\xAA\xE2\x97\x99") != std::string_view::npos;
  if (!crLf) {
    const int again = Run({"--build", "--quiet", "--encoding=cp437", "-o", "OUT2.NG", "OUT_.LCF"});
    Check(again == 0 || again == 203, "the sources of a database built have faults");
    std::string second;
    if (again == 0) {
      Check(ReadFile("OUT2.NG", second), "a database built can't be read");
      Check(first == second, "the sources of a database built build another one");
    }
  }
  // So do its UTF-8 sources.
  const int written = Run({"--sources", "--quiet", SourcesDir, "OUT.NG"});
  Check(written == 0 || written == 203, "the UTF-8 sources of a database built could not be written");
  if (written != 0) return 0;
  const int utf8 = Run({"--build", "--quiet", "-o", "OUT3.NG", SourcesDir + "/OUT_.LCF"});
  Check(utf8 == 0 || utf8 == 203, "the UTF-8 sources of a database built have faults");
  if (utf8 != 0) return 0;
  std::string third;
  Check(ReadFile("OUT3.NG", third), "a database built can't be read");
  Check(first == third, "the UTF-8 sources of a database built build another one");
  CleanRunDir();
  return 0;
}
