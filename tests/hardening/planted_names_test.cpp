// Names planted under the outputs of a run: whatever stands under an output name (a link
// to a file elsewhere, a dangling link, a second name of a file elsewhere, a FIFO, a socket),
// the run ends with the name a regular file holding exactly what a clean run writes, and
// nothing outside the run directory changes or appears. A name that is the database (by a
// symbolic or a hard link) or a directory is refused, and the database keeps every byte. The
// same holds for the files of an exported site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// A directory outside the run directory, on the same file system (so a hard link can reach
// it), holding one file that a planted name points at.
class Outside {
 public:
  Outside() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivra-outside-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    WriteFileBytes(Victim(), kVictimBytes);
    inode_ = Inode(Victim());
  }
  ~Outside() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;

  std::string Victim() const { return dir_ + "/victim.txt"; }
  std::string Missing() const { return dir_ + "/new.txt"; }

  // The directory holds the victim alone, with its bytes, its inode and one name.
  void ExpectUntouched() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"victim.txt"}) << "something was made outside";
    EXPECT_EQ(ReadFileBytes(Victim()), kVictimBytes) << "the file outside changed";
    struct stat st {};
    ASSERT_EQ(::lstat(Victim().c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode_);
    EXPECT_EQ(st.st_nlink, 1u);
  }

  static constexpr const char* kVictimBytes = "a file of someone else's\n";

 private:
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat failed");
    return st.st_ino;
  }
  std::string dir_;
  ino_t inode_ = 0;
};

// Plants something under the name (relative to the run directory dir).
using Plant = std::function<void(const std::string& dir, const std::string& name, const Outside& outside)>;

void MakeSocket(const std::string& path) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::close(s);
}

struct Thing {
  const char* what;
  Plant plant;
  // Refused: the run stops with 5 at this name, with this system message (empty: the run
  // writes everything).
  const char* refusal;
};

struct Kind {
  const char* name;
  std::vector<std::string> args;
  Files clean;    // everything a clean run writes
  Files before;   // what a run refused at this name has written
};

// What may stand under an output name, and how the run takes it.
std::vector<Thing> Things() {
  return {
      {.what = "a symbolic link to a file outside",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside& o) { ASSERT_EQ(::symlink(o.Victim().c_str(), (d + "/" + n).c_str()), 0); },
       .refusal = ""},
      {.what = "a dangling link pointing outside",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside& o) { ASSERT_EQ(::symlink(o.Missing().c_str(), (d + "/" + n).c_str()), 0); },
       .refusal = ""},
      {.what = "a hard link to a file outside",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside& o) { ASSERT_EQ(::link(o.Victim().c_str(), (d + "/" + n).c_str()), 0); },
       .refusal = ""},
      {.what = "a FIFO",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside&) { ASSERT_EQ(::mkfifo((d + "/" + n).c_str(), 0644), 0); },
       .refusal = ""},
      {.what = "a socket",
       .plant = [](const std::string& d, const std::string& n, const Outside&) { MakeSocket(d + "/" + n); },
       .refusal = ""},
      {.what = "a symbolic link to the database",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside&) { ASSERT_EQ(::symlink((d + "/HELP.NG").c_str(), (d + "/" + n).c_str()), 0); },
       .refusal = "Output file would replace the database"},
      {.what = "a hard link to the database",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside&) { ASSERT_EQ(::link((d + "/HELP.NG").c_str(), (d + "/" + n).c_str()), 0); },
       .refusal = "Output file would replace the database"},
      {.what = "a directory",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside&) { ASSERT_EQ(::mkdir((d + "/" + n).c_str(), 0755), 0); },
       .refusal = "Is a directory"},
  };
}

TEST(PlantedNames, NeverFollowedNeverWrittenThrough) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::string report = kHardeningGuide.Report("HELP.NG", "HELP");
  const std::string linkFile = kHardeningGuide.LinkFile("HELP");
  const Files full = kHardeningGuide.Outputs("HELP.NG", "HELP");
  const std::vector<Kind> kinds = {
      {.name = "HELP001.ASC", .args = {"HELP.NG", "/Q"}, .clean = full, .before = {{"HELP.RPT", ""}}},
      {.name = "HELP.RPT", .args = {"HELP.NG", "/Q"}, .clean = full, .before = {}},
      {.name = "HELP.LCF",
       .args = {"HELP.NG", "/Q"},
       .clean = full,
       .before = {{"HELP.RPT", report}, {"HELP001.ASC", kTinySource}}},
      {.name = "HELP.MAK",
       .args = {"HELP.NG", "/Q"},
       .clean = full,
       .before = {{"HELP.RPT", report}, {"HELP001.ASC", kTinySource}, {"HELP.LCF", linkFile}}},
      {.name = "HELP112.ASC", .args = {"HELP.NG", "/P1B5", "/Q"}, .clean = {{"HELP112.ASC", kTinySource}}, .before = {}},
  };
  const std::vector<Thing> things = Things();
  for (const Kind& kind : kinds) {
    for (const Thing& thing : things) {
      SCOPED_TRACE(std::string(thing.what) + " under " + kind.name);
      const Outside outside;
      RunSetup o;
      o.files["HELP.NG"] = guide;
      o.prepare = [&](const std::string& d) { thing.plant(d, kind.name, outside); };
      const RunResult r = RunKivra(kind.args, o);
      ExpectSane(r);
      outside.ExpectUntouched();
      EXPECT_TRUE(r.files.at("HELP.NG") == guide) << "the database changed";
      if (*thing.refusal == '\0') {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kDone);
        EXPECT_EQ(Written(r, o.files), kind.clean);
      } else {
        EXPECT_EQ(r.exitCode, 5);
        EXPECT_EQ(r.out, "Runtime error 005 at create " + std::string(kind.name) + " (" + thing.refusal + ").\r\n");
        Files left = kind.before;
        // A second name of the database is a regular file of its own and stays as it was.
        if (std::strstr(thing.what, "hard link to the database") != nullptr) left[kind.name] = guide;
        EXPECT_EQ(Written(r, o.files), left);
      }
    }
  }
}

// The same under the files of an exported site: each is written as in a clean export, or the
// export stops at it with what it wrote before, in the order of the export (the site's list
// of files, the style sheet, the script, the page, the index pages), and without the files of
// the search's index, which are there only when the index is whole (they are written beside
// the pages). A page that is refused is the exception: the export finishes the rest of the site
// without it and then ends with the refusal; so is a file of the index, whose failure leaves
// the site whole, only without the index. The list of files stands from the start: it names
// every file made before the stop.
TEST(PlantedNames, ExportNeverFollowsNorWritesThrough) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::vector<std::string> args = {"--html", "--quiet", "OUT", "HELP.NG"};
  const Files placed = {{"HELP.NG", guide}};
  const Files clean = Written(RunKivra(args, WithFiles(placed)), placed);
  const std::string list = "OUT/.kivra-files";
  const std::vector<std::string> order = {list,
                                          "OUT/kivra.css",
                                          "OUT/search.js",
                                          "OUT/HELP001.html",
                                          "OUT/index.html",
                                          "OUT/entries.html",
                                          "OUT/search.html",
                                          "OUT/search-p0.js",
                                          "OUT/search-p2.js",
                                          "OUT/search-w0.js",
                                          "OUT/search-map.js"};
  const auto isIndex = [](const std::string& name) { return name.rfind("OUT/search-", 0) == 0; };
  ASSERT_EQ(clean.size(), order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const bool page = order[k] == "OUT/HELP001.html";
    Files before;
    for (std::size_t j = 0; j < k; ++j) {
      if (!isIndex(order[j])) before[order[j]] = clean.at(order[j]);
    }
    for (const Thing& thing : Things()) {
      SCOPED_TRACE(std::string(thing.what) + " under " + order[k]);
      const Outside outside;
      RunSetup o = WithFiles(placed);
      o.prepare = [&](const std::string& d) {
        ASSERT_EQ(::mkdir((d + "/OUT").c_str(), 0755), 0);
        thing.plant(d, order[k], outside);
      };
      const RunResult r = RunKivra(args, o);
      ExpectSane(r);
      outside.ExpectUntouched();
      EXPECT_TRUE(r.files.at("HELP.NG") == guide) << "the database changed";
      Files written = Written(r, o.files);
      if (*thing.refusal == '\0') {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kDone);
        EXPECT_EQ(written, clean);
        continue;
      }
      EXPECT_EQ(r.exitCode, 5);
      EXPECT_EQ(r.out, "Runtime error 005 at create " + order[k] + " (" + thing.refusal + ").\r\n");
      const bool hardLink = std::strstr(thing.what, "hard link to the database") != nullptr;
      if (k > 0) {
        // The list names what was made, the refused name among what was to be.
        ASSERT_EQ(written.count(list), 1u);
        for (std::size_t j = 1; j <= k; ++j) {
          EXPECT_NE(written.at(list).find("\n" + order[j].substr(4) + "\n"), std::string::npos) << order[j];
        }
        written.erase(list);
        before.erase(list);
      }
      if (page || isIndex(order[k])) {
        // Every file but the refused one; without the page the index pages say why it is
        // missing; without a file of the index there is no index.
        Files want = clean;
        want.erase(list);
        want.erase(order[k]);
        if (page) {
          for (const char* name : {"OUT/index.html", "OUT/entries.html", "OUT/search.html"}) {
            ASSERT_EQ(written.count(name), 1u) << name;
            EXPECT_NE(written.at(name).find("<p class=\"incomplete\">This export is incomplete: the pages from "
                                             "source file 1 on could not be written (\"Runtime error 005\")"),
                      std::string::npos)
                << name;
            want[name] = written.at(name);
          }
        } else {
          for (const std::string& name : order) {
            if (isIndex(name)) want.erase(name);
          }
        }
        if (hardLink) want[order[k]] = guide;
        EXPECT_EQ(written, want);
        continue;
      }
      Files left = before;
      if (hardLink) left[order[k]] = guide;
      EXPECT_EQ(written, left);
    }
  }
}

}  // namespace
}  // namespace kivra
