// Names planted under the outputs of a run: whatever stands under an output name (a link
// to a file elsewhere, a dangling link, a second name of a file elsewhere, a FIFO, a socket),
// the run ends with the name a regular file holding exactly what a clean run writes, and
// nothing outside the run directory changes or appears. A name that is the database (by a
// symbolic or a hard link) or a directory is refused, and the database keeps every byte. The
// same holds for the files of an exported site, and for the database of a build and the
// temporary name it is written under, where a source file is refused as the database is.
#include <gtest/gtest.h>

#include <algorithm>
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

// What a docset's folder's name takes: a directory is used, a regular file (any second name of
// a file) is refused as no directory, anything else is removed and the folder made. (A shelf
// passes over a name that something it did not write has taken.)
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
                                          "OUT/search-r0.js",
                                          "OUT/search-w0.js",
                                          "OUT/search-n0.js",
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
        // The list names each file made before the stop (those of the index aside, which its
        // threads write at moments of their own), and not the refused name.
        ASSERT_EQ(written.count(list), 1u);
        for (std::size_t j = 1; j < k; ++j) {
          if (isIndex(order[j])) continue;
          EXPECT_NE(written.at(list).find("\nf " + order[j].substr(4) + "\n"), std::string::npos) << order[j];
        }
        EXPECT_EQ(written.at(list).find("\nf " + order[k].substr(4) + "\n"), std::string::npos) << order[k];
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

// A build writes its database under a temporary name beside OUT.NG and renames it over
// whatever stands there, never through it; a source file under the name is refused, by any link.
TEST(PlantedNames, BuildNeverFollowsNorWritesThrough) {
  const Files sources = SourcesOf(FullRun(DemoGuide().Build(), "DEMO.NG").files);
  Files placed;
  for (const auto& [name, bytes] : sources) placed["src/" + name] = bytes;
  const std::vector<std::string> args = {"--build", "--quiet", "-o", "OUT.NG", "src/DEMO.LCF"};
  const RunResult cleanRun = RunKivra(args, WithFiles(placed));
  ASSERT_EQ(cleanRun.exitCode, 0);
  const Files clean = Written(cleanRun, placed);
  ASSERT_EQ(clean.size(), 1u);
  std::vector<Thing> things;
  for (const Thing& t : Things()) {
    if (std::strstr(t.what, "database") == nullptr) things.push_back(t);
  }
  things.push_back({.what = "a symbolic link to a source file",
                    .plant = [](const std::string& d, const std::string& n,
                                const Outside&) { ASSERT_EQ(::symlink((d + "/src/DEMO002.ASC").c_str(), (d + "/" + n).c_str()), 0); },
                    .refusal = "Output file would replace a source file"});
  things.push_back({.what = "a hard link to the link control file",
                    .plant = [](const std::string& d, const std::string& n,
                                const Outside&) { ASSERT_EQ(::link((d + "/src/DEMO.LCF").c_str(), (d + "/" + n).c_str()), 0); },
                    .refusal = "Output file would replace a source file"});
  for (const Thing& thing : things) {
    SCOPED_TRACE(thing.what);
    const Outside outside;
    RunSetup o = WithFiles(placed);
    o.prepare = [&](const std::string& d) { thing.plant(d, "OUT.NG", outside); };
    const RunResult r = RunKivra(args, o);
    outside.ExpectUntouched();
    for (const auto& [name, bytes] : placed) EXPECT_TRUE(r.files.at(name) == bytes) << name << " changed";
    if (*thing.refusal == '\0') {
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.out, kDone);
      EXPECT_EQ(Written(r, o.files), clean);
    } else {
      EXPECT_EQ(r.exitCode, 5);
      EXPECT_EQ(r.out, "Runtime error 005 at create OUT.NG (" + std::string(thing.refusal) + ").\r\n");
      Files left;
      if (std::strstr(thing.what, "hard link") != nullptr) left["OUT.NG"] = placed.at("src/DEMO.LCF");
      EXPECT_EQ(Written(r, o.files), left);
    }
  }
  // A source file named as the database, by its own name.
  const RunResult own = RunKivra({"--build", "--quiet", "-o", "src/DEMO001.ASC", "src/DEMO.LCF"}, WithFiles(placed));
  EXPECT_EQ(own.exitCode, 5);
  EXPECT_EQ(own.out, "Runtime error 005 at create src/DEMO001.ASC (Output file would replace a source file).\r\n");
  EXPECT_EQ(own.files, placed);
}

// The temporary names a build may take, .kivra-PID-K.tmp, planted before it starts (the shell
// plants them for its own process id and then becomes the build): each is passed over, never
// followed, and stays as it stood.
TEST(PlantedNames, BuildPassesOverPlantedTemporaryNames) {
  const Files sources = SourcesOf(FullRun(DemoGuide().Build(), "DEMO.NG").files);
  Files placed;
  for (const auto& [name, bytes] : sources) placed["src/" + name] = bytes;
  const RunResult cleanRun = RunKivra({"--build", "--quiet", "-o", "OUT.NG", "src/DEMO.LCF"}, WithFiles(placed));
  ASSERT_EQ(cleanRun.exitCode, 0);
  const Outside outside;
  RunSetup o = WithFiles(placed);
  // plant.sh plants the names for its own process id, then becomes the build; the outer shell
  // lists what stands under the planted names afterwards.
  o.files["plant.sh"] =
      "ln -s \"$2\" .kivra-$$-0.tmp && ln -s \"$3\" .kivra-$$-1.tmp && mkfifo .kivra-$$-2.tmp && "
      "mkdir .kivra-$$-3.tmp && "
      "exec \"$1\" --build --quiet -o OUT.NG src/DEMO.LCF\n";
  o.binary = "/bin/sh";
  const std::string script =
      "sh plant.sh \"$0\" \"$1\" \"$2\"; s=$?; for f in .kivra-*; do "
      "if [ -L \"$f\" ]; then echo \"link $(readlink \"$f\")\"; elif [ -p \"$f\" ]; then echo fifo; "
      "elif [ -d \"$f\" ]; then echo directory; else echo \"other $f\"; fi; done > after.txt; exit $s";
  const RunResult r = RunKivra({"-c", script, KivraBinary(), outside.Victim(), outside.Missing()}, o);
  outside.ExpectUntouched();
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.files.at("OUT.NG"), cleanRun.files.at("OUT.NG"));
  EXPECT_EQ(r.files.at("after.txt"), "link " + outside.Victim() + "\nlink " + outside.Missing() + "\nfifo\ndirectory\n");
  EXPECT_EQ(r.files.size(), placed.size() + 3) << "a file besides OUT.NG, plant.sh and after.txt";
}

// A run of args over placed with thing planted under name (its parents made first; or, again,
// in place of the file of an earlier run of args in the same directory): it ends sanely, and
// leaves the outside and the database HELP.NG as they were.
RunResult RunWithPlanted(const std::vector<std::string>& args, const Files& placed, const std::string& name,
                         const Thing& thing, bool again = false) {
  const Outside outside;
  const ScratchDir run;
  RunSetup o = WithFiles(placed);
  if (again) {
    o.dir = run.Path();
    const RunResult earlier = RunKivra(args, o);
    EXPECT_EQ(earlier.files.count(name), 1u) << "no earlier " << name;
  }
  o.prepare = [&](const std::string& d) {
    MakeParents(d, name);
    if (again) {
      ASSERT_EQ(::unlink((d + "/" + name).c_str()), 0);
    }
    thing.plant(d, name, outside);
  };
  const RunResult r = RunKivra(args, o);
  ExpectSane(r);
  outside.ExpectUntouched();
  EXPECT_TRUE(r.files.at("HELP.NG") == placed.at("HELP.NG")) << "the database changed";
  return r;
}

// The same under the shelf's own files (its list of what it writes first, the rest after the
// guides), and under a page in a guide's folder, for a shelf of two guides. A refused file stops
// what writes it: the whole run (the list), the shelf (its line after the guides'), or the one
// guide, which the shelf then names. Anything under a guide's folder's name is something the
// shelf did not write: the guide takes the next name and the thing stays as it stood.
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
    bool first = false;  // written before the guides
    bool again = false;  // in the folder of an earlier run (a folder the shelf wrote)
  };
  const std::vector<Name> names = {{.name = "OUT/.kivra-files", .folder = false, .ofTheShelf = true, .first = true},
                                   {.name = "OUT/kivra.css", .folder = false, .ofTheShelf = true},
                                   {.name = "OUT/index.html", .folder = false, .ofTheShelf = true},
                                   {.name = "OUT/search-map.js", .folder = false, .ofTheShelf = true},
                                   {.name = "OUT/search-r0.js", .folder = false, .ofTheShelf = true},
                                   {.name = "OUT/HELP", .folder = true, .ofTheShelf = false},
                                   {.name = "OUT/HELP/HELP001.html", .folder = false, .ofTheShelf = false,
                                    .again = true}};
  // What the shelf writes when the guide HELP takes the folder HELP-2.
  Files moved;
  for (const auto& [name, bytes] : clean) {
    std::string to = name;
    std::string b = bytes;
    if (name.rfind("OUT/HELP/", 0) == 0) to = "OUT/HELP-2/" + name.substr(9);
    const auto replace = [&b](const std::string& from, const std::string& with) {
      const std::size_t at = b.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      b.replace(at, from.size(), with);
    };
    if (name == "OUT/index.html") replace("href=\"HELP/", "href=\"HELP-2/");
    if (name == "OUT/search-map.js") replace("[\"HELP\",", "[\"HELP-2\",");
    if (name.rfind("OUT/search-r", 0) == 0) {
      for (std::size_t at = b.find("\"HELP/"); at != std::string::npos; at = b.find("\"HELP/", at + 8)) b.replace(at, 6, "\"HELP-2/");
    }
    if (name == "OUT/.kivra-files") replace("\nd HELP\n", "\nd HELP-2\n");
    moved[to] = b;
  }
  for (const Name& n : names) {
    for (const Thing& thing : Things()) {
      SCOPED_TRACE(std::string(thing.what) + " under " + n.name);
      const RunResult r = RunWithPlanted(args, placed, n.name, thing, n.again);
      if (n.folder) {
        // A folder's name taken by something the shelf did not write: the guide takes the next
        // name, and the thing stays as it stood (a second name of a file is a file the runner
        // sees).
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(SortedLines(r.out), doneLines);
        Files want = moved;
        if (std::strstr(thing.what, "hard link") != nullptr) {
          want[n.name] = std::strstr(thing.what, "database") != nullptr ? guide : Outside::kVictimBytes;
        }
        EXPECT_EQ(Written(r, placed), want);
        continue;
      }
      const char* refusal = thing.refusal;
      if (*refusal == '\0') {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(SortedLines(r.out), doneLines);
        EXPECT_EQ(Written(r, placed), clean);
        continue;
      }
      const int status = 5;
      EXPECT_EQ(r.exitCode, status);
      const std::string error = "Runtime error " + N3(static_cast<std::uint64_t>(status)) + " at create " + n.name +
                                " (" + refusal + ").\r\n";
      if (n.first) {
        EXPECT_EQ(r.out, error);
        Files left;
        if (std::strstr(thing.what, "hard link to the database") != nullptr) left[n.name] = guide;
        EXPECT_EQ(Written(r, placed), left);
      } else if (n.ofTheShelf) {
        EXPECT_EQ(r.out.substr(r.out.size() - error.size()), error);
        EXPECT_EQ(SortedLines(r.out.substr(0, r.out.size() - error.size())), doneLines);
      } else {
        EXPECT_EQ(SortedLines(r.out), (std::vector<std::string>{"HELP.NG: " + error, "TWO.NG: Done.\r\n"}));
        // A page refused: the guide's site is written without it, with its index pages, and
        // the shelf links to it, naming the guide by its file and title.
        EXPECT_NE(r.files.at("OUT/index.html")
                      .find("HELP.NG \xE2\x80\x94 Hardening: its export ended with \"Runtime error " +
                            N3(static_cast<std::uint64_t>(status)) + "\", so pages are missing."),
                  std::string::npos);
        EXPECT_EQ(r.files.count("OUT/HELP/index.html"), 1u);
        const Files written = Written(r, placed);
        for (const auto& [name, bytes] : clean) {
          if (name.rfind("OUT/TWO/", 0) == 0) {
            EXPECT_EQ(written.at(name), bytes) << name;
          }
        }
      }
    }
  }
}

// The same under every name of a docset: its folders (taken as the guide's folder above), its
// Info.plist and meta.json, a page of its Documents, and the index.
// An earlier index is removed, whatever stands there, before the pages are written; only a
// directory stays, and the index can't take its place.
TEST(PlantedNames, DocsetNeverFollowsNorWritesThrough) {
  const std::string guide = kHardeningGuide.Bytes();
  const std::vector<std::string> args = {"--docset", "--quiet", "OUT", "HELP.NG"};
  const Files placed = {{"HELP.NG", guide}};
  const RunResult cleanRun = RunKivra(args, WithFiles(placed));
  ASSERT_EQ(cleanRun.exitCode, 0);
  const Files clean = Written(cleanRun, placed);
  const std::string docset = "OUT/Hardening-HELP.docset";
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
      {.name = docset + "/meta.json", .folder = false, .index = false},
      {.name = resources + "/Documents/HELP001.html", .folder = false, .index = false},
      {.name = resources + "/docSet.dsidx", .folder = false, .index = true},
  };
  for (const Name& n : names) {
    for (const Thing& thing : Things()) {
      SCOPED_TRACE(std::string(thing.what) + " under " + n.name);
      const RunResult r = RunWithPlanted(args, placed, n.name, thing);
      const char* refusal = n.folder ? FolderRefusal(thing) : thing.refusal;
      if (n.index) refusal = std::strcmp(thing.what, "a directory") == 0 ? "Is a directory" : "";
      if (*refusal == '\0') {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kDone);
        EXPECT_EQ(Written(r, placed), clean);
        continue;
      }
      const int status = n.folder ? 3 : 5;
      EXPECT_EQ(r.exitCode, status);
      EXPECT_EQ(r.out, "Runtime error " + N3(static_cast<std::uint64_t>(status)) + " at create " + n.name + " (" +
                           refusal + ").\r\n");
      // A second name of the database stays as it was; no temporary file is left.
      if (std::strstr(thing.what, "hard link to the database") != nullptr && !n.folder) {
        EXPECT_EQ(r.files.at(n.name), guide);
      }
      EXPECT_EQ(Temporaries(r.files), std::vector<std::string>{});
      if (n.name != resources + "/Documents/HELP001.html") {
        EXPECT_EQ(r.files.count(resources + "/docSet.dsidx"), 0u);
        continue;
      }
      // A page refused: the site is written without it, with its index pages, and the index
      // leads only to the pages written whole, none of them here.
      const Files written = SiteOf(r, docset);
      EXPECT_EQ(DocsetProblems(written), Problems{});
      ASSERT_EQ(written.count("Contents/Resources/docSet.dsidx"), 1u);
      for (const IndexRow& row : IndexRows(written.at("Contents/Resources/docSet.dsidx"))) {
        EXPECT_EQ(row.path.rfind("HELP001.html", 0), std::string::npos) << row.path;
      }
    }
  }
}

}  // namespace
}  // namespace kivra
