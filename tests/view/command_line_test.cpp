// The reader's command line, read the Unix way, through the binary (whose standard streams are
// pipes and the null device here: no terminal).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

const std::string kNeedsTerminal = "A terminal is needed.\r\n";

// --help wins and anything malformed is the usage line; a well-formed line without a terminal
// says that one is needed, status 2, before the database is even looked for. Nothing is made.
TEST(ViewCommandLine, UsageHelpAndTheTerminal) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err = "";
  };
  const std::vector<Case> cases = {
      {.args = {"--view", "--help"}, .status = 0, .out = kViewUsage},
      {.args = {"--view", "--help", "HELP.NG"}, .status = 0, .out = kViewUsage},
      {.args = {"--view", "HELP.NG", "OTHER.NG"}, .status = 2, .out = kViewUsage},
      {.args = {"--view", "--quiet", "HELP.NG"}, .status = 2, .out = kViewUsage, .err = UnknownOption("--quiet")},
      {.args = {"--view", "--bogus"}, .status = 2, .out = kViewUsage, .err = UnknownOption("--bogus")},
      {.args = {"--view", ""}, .status = 2, .out = kViewUsage},
      {.args = {"--view", "HELP.NG"}, .status = 2, .out = kNeedsTerminal},
      {.args = {"--view"}, .status = 2, .out = kNeedsTerminal},
      {.args = {"--view", "--", "--help"}, .status = 2, .out = kNeedsTerminal},
      {.args = {"--view", "MISSING.NG"}, .status = 2, .out = kNeedsTerminal},
  };
  const Files placed = {{"HELP.NG", kTinyGuide.Bytes()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectRun(RunKivra(c.args, WithFiles(placed)), c.status, c.out, c.err, placed);
  }
}

}  // namespace
}  // namespace kivra
