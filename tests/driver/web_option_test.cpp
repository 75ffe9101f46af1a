// kivra --web OUTDIR: the browser reader's files, as installed beside the program
// (PREFIX/bin/kivra and PREFIX/share/kivra/web), written into a directory. The program runs
// from a prefix of the test's own, a copy of this build's binary, with a reader of stand-in
// files that hold every byte value.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;


const std::vector<std::string> kReaderFiles = {"index.html", "kivra-guide.js", "kivra-wasm.js", "kivra.css",
                                               "kivra.js",   "kivra.mjs",      "kivra.wasm",    "package.json",
                                               "reader.css", "reader.js"};

// A prefix with the program and the reader's files.
class Prefix {
 public:
  Prefix() {
    std::filesystem::create_directories(Folder());
    std::filesystem::create_directories(dir_.PathOf("prefix/bin"));
    std::filesystem::copy_file(KivraBinary(), Program());
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const std::string& name : kReaderFiles) {
      files_["out/" + name] = name + "\n" + all;
      WriteFileBytes(Folder() + "/" + name, files_["out/" + name]);
    }
  }
  std::string Program() const { return dir_.PathOf("prefix/bin/kivra"); }
  std::string Folder() const { return dir_.PathOf("prefix/share/kivra/web"); }
  // What the reader's files are, under out/.
  const Files& Written() const { return files_; }

 private:
  ScratchDir dir_;
  Files files_;
};

RunResult RunFrom(const Prefix& prefix, const std::vector<std::string>& args) {
  RunSetup o;
  o.binary = prefix.Program();
  return RunKivra(args, o);
}

// --help wins and anything malformed is the usage line; nothing is made.
TEST(WebOption, UsageAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {.args = {"--web", "--help"}, .status = 0, .err = {}},
      {.args = {"--web", "out", "--help"}, .status = 0, .err = {}},
      {.args = {"--web"}, .status = 2, .err = {}},
      {.args = {"--web", "out", "other"}, .status = 2, .err = {}},
      {.args = {"--web", ""}, .status = 2, .err = {}},
      // The reader's form takes no --quiet: it writes nothing but its end line.
      {.args = {"--web", "--quiet", "out"}, .status = 2, .err = UnknownOption("--quiet")},
      {.args = {"--web", "--bogus", "out"}, .status = 2, .err = UnknownOption("--bogus")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectRun(RunKivra(c.args, {}), c.status, kWebUsage, c.err, {});
  }
}

// Every file, byte for byte; again over the files of an earlier run; "--" before a name that
// begins with a dash.
TEST(WebOption, WritesTheReaderBesideTheProgram) {
  const Prefix prefix;
  ExpectRun(RunFrom(prefix, {"--web", "out"}), 0, "Done.\r\n", "", prefix.Written());
  Files again;
  for (const auto& [name, bytes] : prefix.Written()) again["-odd/" + name.substr(4)] = bytes;
  RunSetup o;
  o.binary = prefix.Program();
  o.files = {{"-odd/index.html", "an earlier page"}, {"-odd/reader.js", ""}};
  ExpectRun(RunKivra({"--web", "--", "-odd"}, o), 0, "Done.\r\n", "", again);
}

// A file of the reader that is missing: its runtime error, and nothing written, since every
// file is opened before the first is written. The reader's own folder as the output: refused
// before a byte of it changes.
TEST(WebOption, AMissingFileAndTheReadersOwnFolder) {
  const Prefix prefix;
  std::filesystem::remove(prefix.Folder() + "/reader.js");
  ExpectRun(RunFrom(prefix, {"--web", "out"}), 2,
            "Runtime error 002 at open " + prefix.Folder() + "/reader.js (No such file or directory).\r\n", "", {});

  const Prefix whole;
  const RunResult r = RunFrom(whole, {"--web", whole.Folder()});
  ExpectRun(r, 5,
            "Runtime error 005 at create " + whole.Folder() +
                "/kivra.wasm (Output file would replace the browser reader's file).\r\n",
            "", {});
  for (const auto& [name, bytes] : whole.Written()) {
    EXPECT_EQ(ReadFileBytes(whole.Folder() + "/" + name.substr(4)), bytes) << name;
  }
}

}  // namespace
}  // namespace kivra
