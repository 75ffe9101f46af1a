// Names planted under the outputs of a run: whatever stands under an output name (a link
// to a file elsewhere, a dangling link, a second name of a file elsewhere, a FIFO, a socket),
// the run ends with the name a regular file holding exactly what a clean run writes, and
// nothing outside the run directory changes or appears. A name that is the database (by a
// symbolic or a hard link) or a directory is refused, and the database keeps every byte. The
// same holds for the files of an exported site.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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

  std::string Dir() const { return dir_; }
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
      {.what = "a symbolic link to a directory outside",
       .plant = [](const std::string& d, const std::string& n,
                   const Outside& o) { ASSERT_EQ(::symlink(o.Dir().c_str(), (d + "/" + n).c_str()), 0); },
       .refusal = ""},
  };
}

// What a folder's name takes: a directory is used, a regular file (any second name of a file)
// is refused as no directory, anything else is removed and the folder made.
const char* FolderRefusal(const Thing& thing) {
  if (std::strstr(thing.what, "hard link") != nullptr) return "Not a directory";
  return "";
}

// The lines of standard output, sorted: the guides of a run over several end in any order.
std::vector<std::string> SortedLines(const std::string& out) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find("\r\n", at);
    end = end == std::string::npos ? out.size() : end + 2;
    lines.push_back(out.substr(at, end - at));
    at = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Makes the parents of name in d.
void MakeParents(const std::string& d, const std::string& name) {
  std::filesystem::create_directories(std::filesystem::path(d + "/" + name).parent_path());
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
// export stops at it with what it wrote before (the style sheet, the pages, then index.html and
// entries.html, in this order).
TEST(PlantedNames, ExportNeverFollowsNorWritesThrough) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::vector<std::string> args = {"--html", "--quiet", "OUT", "HELP.NG"};
  const Files placed = {{"HELP.NG", guide}};
  const Files clean = Written(RunKivra(args, WithFiles(placed)), placed);
  const std::vector<std::string> order = {"OUT/kivra.css", "OUT/HELP001.html", "OUT/index.html", "OUT/entries.html"};
  ASSERT_EQ(clean.size(), order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    Files before;
    for (std::size_t j = 0; j < k; ++j) before[order[j]] = clean.at(order[j]);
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
      if (*thing.refusal == '\0') {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kDone);
        EXPECT_EQ(Written(r, o.files), clean);
      } else {
        EXPECT_EQ(r.exitCode, 5);
        EXPECT_EQ(r.out, "Runtime error 005 at create " + order[k] + " (" + thing.refusal + ").\r\n");
        Files left = before;
        if (std::strstr(thing.what, "hard link to the database") != nullptr) left[order[k]] = guide;
        EXPECT_EQ(Written(r, o.files), left);
      }
    }
  }
}

// The same under the shelf's own files, under a guide's folder and under a page in it, for a
// shelf of two guides. A refused file stops what writes it: the shelf (its line after the
// guides'), or the one guide, which the shelf then names.
TEST(PlantedNames, ShelfNeverFollowsNorWritesThrough) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::vector<std::string> args = {"--html", "--quiet", "OUT", "HELP.NG", "TWO.NG"};
  const Files placed = {{"HELP.NG", guide}, {"TWO.NG", guide}};
  const RunResult cleanRun = RunKivra(args, WithFiles(placed));
  ASSERT_EQ(cleanRun.exitCode, 0);
  const Files clean = Written(cleanRun, placed);
  const std::vector<std::string> doneLines = {"HELP.NG: Done.\r\n", "TWO.NG: Done.\r\n"};
  struct Name {
    std::string name;
    bool folder;     // the guide's folder
    bool ofTheShelf; // written by the shelf, after the guides
  };
  const std::vector<Name> names = {{.name = "OUT/kivra.css", .folder = false, .ofTheShelf = true},
                                   {.name = "OUT/index.html", .folder = false, .ofTheShelf = true},
                                   {.name = "OUT/HELP", .folder = true, .ofTheShelf = false},
                                   {.name = "OUT/HELP/HELP001.html", .folder = false, .ofTheShelf = false}};
  for (const Name& n : names) {
    for (const Thing& thing : Things()) {
      SCOPED_TRACE(std::string(thing.what) + " under " + n.name);
      const Outside outside;
      RunSetup o = WithFiles(placed);
      o.prepare = [&](const std::string& d) {
        MakeParents(d, n.name);
        thing.plant(d, n.name, outside);
      };
      const RunResult r = RunKivra(args, o);
      ExpectSane(r);
      outside.ExpectUntouched();
      EXPECT_TRUE(r.files.at("HELP.NG") == guide) << "the database changed";
      const char* refusal = n.folder ? FolderRefusal(thing) : thing.refusal;
      if (*refusal == '\0') {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(SortedLines(r.out), doneLines);
        EXPECT_EQ(Written(r, o.files), clean);
        continue;
      }
      const int status = n.folder ? 3 : 5;
      EXPECT_EQ(r.exitCode, status);
      const std::string error = "Runtime error " + N3(static_cast<std::uint64_t>(status)) + " at create " + n.name +
                                " (" + refusal + ").\r\n";
      if (n.ofTheShelf) {
        EXPECT_EQ(r.out.substr(r.out.size() - error.size()), error);
        EXPECT_EQ(SortedLines(r.out.substr(0, r.out.size() - error.size())), doneLines);
      } else {
        EXPECT_EQ(SortedLines(r.out), (std::vector<std::string>{"HELP.NG: " + error, "TWO.NG: Done.\r\n"}));
        EXPECT_NE(r.files.at("OUT/index.html")
                      .find("Its export ended with \"Runtime error " + N3(static_cast<std::uint64_t>(status)) +
                            "\", so it has no pages."),
                  std::string::npos);
        for (const auto& [name, bytes] : clean) {
          if (name.rfind("OUT/TWO/", 0) == 0) {
            EXPECT_EQ(r.files.at(name), bytes) << name;
          }
        }
      }
    }
  }
}

// The same under every name of a docset: its folders (taken as the guide's folder above), its
// Info.plist, a page of its Documents, and the index, under its temporary name and its own.
// An earlier index is removed, whatever stands there, before the pages are written; only a
// directory stays, and the index can't take its place.
TEST(PlantedNames, DocsetNeverFollowsNorWritesThrough) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::vector<std::string> args = {"--docset", "--quiet", "OUT", "HELP.NG"};
  const Files placed = {{"HELP.NG", guide}};
  const RunResult cleanRun = RunKivra(args, WithFiles(placed));
  ASSERT_EQ(cleanRun.exitCode, 0);
  const Files clean = Written(cleanRun, placed);
  const std::string docset = "OUT/HELP.docset";
  const std::string resources = docset + "/Contents/Resources";
  struct Name {
    std::string name;
    bool folder;
    bool index;  // the index's own name
  };
  const std::vector<Name> names = {
      {.name = docset, .folder = true, .index = false},
      {.name = docset + "/Contents", .folder = true, .index = false},
      {.name = resources, .folder = true, .index = false},
      {.name = resources + "/Documents", .folder = true, .index = false},
      {.name = docset + "/Contents/Info.plist", .folder = false, .index = false},
      {.name = resources + "/Documents/HELP001.html", .folder = false, .index = false},
      {.name = resources + "/docSet.dsidx.part", .folder = false, .index = false},
      {.name = resources + "/docSet.dsidx", .folder = false, .index = true},
  };
  for (const Name& n : names) {
    for (const Thing& thing : Things()) {
      SCOPED_TRACE(std::string(thing.what) + " under " + n.name);
      const Outside outside;
      RunSetup o = WithFiles(placed);
      o.prepare = [&](const std::string& d) {
        MakeParents(d, n.name);
        thing.plant(d, n.name, outside);
      };
      const RunResult r = RunKivra(args, o);
      ExpectSane(r);
      outside.ExpectUntouched();
      EXPECT_TRUE(r.files.at("HELP.NG") == guide) << "the database changed";
      const char* refusal = n.folder ? FolderRefusal(thing) : thing.refusal;
      if (n.index) refusal = std::strcmp(thing.what, "a directory") == 0 ? "Is a directory" : "";
      if (*refusal == '\0') {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kDone);
        EXPECT_EQ(Written(r, o.files), clean);
        continue;
      }
      const int status = n.folder ? 3 : 5;
      EXPECT_EQ(r.exitCode, status);
      EXPECT_EQ(r.out, "Runtime error " + N3(static_cast<std::uint64_t>(status)) + " at create " + n.name + " (" +
                           refusal + ").\r\n");
      EXPECT_EQ(r.files.count(resources + "/docSet.dsidx"), 0u);
      // A second name of the database stays as it was; no index is left under the other.
      if (std::strstr(thing.what, "hard link to the database") != nullptr && !n.folder) {
        EXPECT_EQ(r.files.at(n.name), guide);
      } else {
        EXPECT_EQ(r.files.count(resources + "/docSet.dsidx.part"), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace kivra
