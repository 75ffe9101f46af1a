// Checks of a build from sources against full runs: the sources of a full run in UTF-8, a round
// trip (full run, build of its sources, full run of the built database), and the comparisons
// of the two runs' files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "runner.h"

namespace kivra::testkit {

// A file of a full run's sources in UTF-8 with LF line ends: split at CR LF, every byte of a line
// through the code page 437 table (a CR or LF byte inside a line as its graphic character).
std::string Utf8Source(const std::string& cp437);
// Those of the files that are sources (.ASC, .LCF), so converted; the others as they are.
Files Utf8Sources(const Files& files);

// The files with some of them replaced or added by changes; a change of an empty text takes a
// file away.
Files Changed(Files files, const Files& changes);

// The sources and the link control file of a run, by name: BASEnnn.ASC and BASE.LCF.
Files SourcesOf(const Files& files);

// The files of a full run of db as name (say "HELP.NG"), in a fresh directory; the database not
// among them.
fixture::RunResult FullRun(const std::string& db, const std::string& name);

// A build of sources (by name, placed under src/) into out (-o), with args before "-o".
fixture::RunResult BuildRun(const Files& sources, const std::string& lcf, const std::string& out,
                            const std::vector<std::string>& options = {});

// One round: the full run of db, the build of its sources (in UTF-8 when utf8; its warnings
// shown), the full run of the database built, under the same name.
struct RoundTrip {
  fixture::RunResult first;
  fixture::RunResult build;
  fixture::RunResult second;
  std::string built;  // the database the build wrote; empty when none
};
RoundTrip RunRoundTrip(const std::string& db, const std::string& name, bool utf8 = false);

// The warnings of a build's standard error, each line whole.
std::vector<std::string> BuildWarningsOf(const std::string& err);
// The lines of a build's standard error but its progress ("File : ..."): the faults, the lines
// that say how many more of a kind a file had, and the totals.
std::vector<std::string> FaultLinesOf(const std::string& err);

// The see-also items of a "!Seealso:" line as the disassembly writes them: the object-file
// prefix of each (empty for none) and its text. Items end at a closing quote followed by two
// blanks and the start of another item, or by the end of the line.
struct SeeAlsoItemText {
  std::string prefix;
  std::string text;
};
std::vector<SeeAlsoItemText> SplitSeeAlso(const std::string& line);

// The structures of a database after its header, descrambled, one after another up to the end
// of the file (or a header of zeros): a reader apart from the product's, for the tests of what a
// build writes.
struct StrucOfDb {
  std::int32_t offset = 0;
  unsigned id = 0;
  unsigned count = 0;
  unsigned seeAlso = 0;
  std::int32_t parent = 0;
  std::string body;
};
std::vector<StrucOfDb> StrucsOf(const std::string& db);
// The texts of a long structure's lines, and of its see-also entries with their targets.
std::vector<std::string> LinesOfLong(const StrucOfDb& s);
std::vector<std::pair<std::string, std::int32_t>> SeeAlsoOfLong(const StrucOfDb& s);
// A coded text as the decoder reads it (0xFF n is n blanks, an 0xFF before the NUL itself).
std::string DecodedText(const std::string& coded);

// The report with every offset it shows blanked: the file size line, the four offset columns
// of the file table, and the offsets of the index pass's warnings.
std::string WithoutOffsets(const std::string& report);

#ifdef KIVRA_MAKE_BENCH_DB
// The benchmark's guide of mb MB ("1", "4"), as its generator makes it; "" (and a failure of
// the test) when the generator fails.
std::string BenchGuide(const std::string& mb);
#endif

}  // namespace kivra::testkit
