// The manual page says what the program says: it renders without a warning, its list of the
// forms under --help is the one the program prints, and its synopsis and its list of usage
// lines are the usage lines of every form, no more and no fewer. Its blocks are closed where
// they end, which groff does not warn of.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? "" : path;
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// text's lines (ended by LF or CR LF), without the blanks around them, runs of blanks inside
// kept as they are.
std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string line : SplitLines(text, "\n")) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t last = line.find_last_not_of(' ');
    lines.push_back(first == std::string::npos ? std::string() : line.substr(first, last - first + 1));
  }
  return lines;
}

// line with every run of blanks as one blank.
std::string OneBlank(const std::string& line) {
  std::string out;
  for (const char c : line) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// What the program prints for args on standard output, as lines, with status 0 or 2.
std::vector<std::string> ProgramLines(const std::vector<std::string>& args) {
  const RunResult r = RunKivra(args);
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << testing::PrintToString(args) << ": " << r.exitCode;
  return TrimmedLines(r.out);
}

TEST(ManualPage, SaysWhatTheProgramSays) {
  if (!OnPath("groff")) GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
  // One line per paragraph, so that no line of a synopsis or a list is broken.
  RunSetup o;
  o.binary = "groff";
  o.env = {{"LC_ALL", "C"}};
  const RunResult page = RunKivra({"-man", "-Tutf8", "-ww", "-P-c", "-P-b", "-P-u", "-rLL=2000n",
                                   std::string(KIVRA_TEST_DATA) + "/../packaging/kivra.1"},
                                  o);
  ASSERT_EQ(page.exitCode, 0);
  EXPECT_EQ(page.err, "") << "groff warns";
  const std::vector<std::string> manual = TrimmedLines(page.out);

  // The forms after the help text: the lines of --help that begin with "--".
  std::vector<std::string> forms;
  for (const std::string& line : ProgramLines({"--help"})) {
    if (line.compare(0, 2, "--") == 0) forms.push_back(line);
  }
  ASSERT_FALSE(forms.empty());
  // The manual's list: from the line of the first form to the empty line after the list.
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < manual.size(); ++i) {
    if (manual[i] != forms[0]) continue;
    for (std::size_t k = i; k < manual.size() && !manual[k].empty(); ++k) listed.push_back(manual[k]);
    break;
  }
  EXPECT_EQ(listed, forms) << "the manual's list of the forms under --help";

  // The usage line of every form: the described one, and each form's --help but --version's.
  std::set<std::string> usages;
  for (const std::string& line : ProgramLines({})) usages.insert(line);
  for (const std::string& form : forms) {
    const std::string word = form.substr(0, form.find(' '));
    if (word == "--version") continue;
    for (const std::string& line : ProgramLines({word, "--help"})) usages.insert(line);
  }
  usages.erase("");
  ASSERT_EQ(usages.size(), forms.size());
  std::set<std::string> shown;
  for (const std::string& line : manual) {
    if (line.compare(0, 13, "Usage: KIVRA ") == 0) shown.insert(line);
  }
  EXPECT_EQ(shown, usages) << "the usage lines the manual shows whole";

  // The synopsis: a line for every usage line, and the help and version forms.
  std::set<std::string> synopsis;
  bool inSynopsis = false;
  for (const std::string& line : manual) {
    if (line == "SYNOPSIS" || line == "DESCRIPTION") {
      inSynopsis = line == "SYNOPSIS";
    } else if (inSynopsis && !line.empty()) {
      synopsis.insert(OneBlank(line));
    }
  }
  std::set<std::string> expected = {"kivra --help", "kivra -h", "kivra --version"};
  for (const std::string& usage : usages) expected.insert("kivra " + usage.substr(13));
  EXPECT_EQ(synopsis, expected);
}

// Every example (.nf) ends (.fi) before the next paragraph or section begins, and every
// indented block (.RS) ends (.RE) before its section does: else the text after it is set as a
// part of it.
TEST(ManualPage, BlocksAreClosed) {
  const std::vector<std::string> source =
      TrimmedLines(ReadFileBytes(std::string(KIVRA_TEST_DATA) + "/../packaging/kivra.1"));
  bool noFill = false;
  int indents = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const std::string request = source[i].substr(0, source[i].find(' '));
    if (request == ".nf") {
      EXPECT_FALSE(noFill) << "an example inside an example";
      noFill = true;
    } else if (request == ".fi") {
      EXPECT_TRUE(noFill) << "the end of no example";
      noFill = false;
    } else if (request == ".RS") {
      ++indents;
    } else if (request == ".RE") {
      EXPECT_GT(indents, 0) << "the end of no indented block";
      --indents;
    } else if (request == ".SH" || request == ".SS" || request == ".TP" || request == ".PP" ||
               request == ".IP") {
      EXPECT_FALSE(noFill) << request << " inside an example";
      if (request == ".SH" || request == ".SS") {
        EXPECT_EQ(indents, 0) << "a section inside an indented block";
      }
    }
  }
  EXPECT_FALSE(noFill) << "the last example does not end";
  EXPECT_EQ(indents, 0) << "the last indented block does not end";
}

}  // namespace
}  // namespace kivra
