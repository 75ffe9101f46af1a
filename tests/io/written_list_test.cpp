// The list of written files, in-process: its form, read back entry by entry; the lines it
// passes over (another kind, a field that is no number, a name that is no plain name, a last
// line cut short); the later line of a name winning; a folder's database path with any bytes;
// and what the removal of an earlier folder takes (its listed files, its list, the folder when
// nothing else is left) and leaves (the user's files; another folder under the name).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "io/stop.h"
#include "io/written_list.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

bool AnyName(const std::string& name) { return IsListableName(name); }

const ListRules kRules{".kivra-files", AnyName, AnyName};
const ListRules kFilesAlone{".kivra-files", AnyName, nullptr};

// The directory open, for a list of it.
class OpenDir {
 public:
  explicit OpenDir(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path;
  }
  ~OpenDir() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenDir(const OpenDir&) = delete;
  OpenDir& operator=(const OpenDir&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(WrittenList, WrittenAndReadBack) {
  const ScratchDir scratch;
  scratch.Put("B.html", "bee");
  scratch.Put("A.html", "a");
  ASSERT_EQ(::mkdir(scratch.PathOf("G").c_str(), 0755), 0);
  const std::string key = std::string("/data/my guide\n%\xC3\xA9\x7F\x01.ng");
  const OpenDir dir(scratch.Path());
  {
    WrittenList list;
    list.Read(dir.Fd(), "OUT", kRules);
    EXPECT_TRUE(list.Earlier().empty());
    list.Begin();
    // Begun: the list stands, and each file is added as it is noted.
    EXPECT_EQ(ReadFileBytes(scratch.PathOf(".kivra-files")), kListHead);
    list.NoteFile("B.html", StatOf(scratch.PathOf("B.html")));
    EXPECT_EQ(ReadFileBytes(scratch.PathOf(".kivra-files")), kListHead + ListLineOf(scratch.PathOf("B.html"), "B.html"));
    list.NoteFile("A.html", StatOf(scratch.PathOf("A.html")));
    list.NoteFolder("G", key, StatOf(scratch.PathOf("G")));
    list.Finish();
  }
  // Whole, in the order of the names.
  const struct stat g = StatOf(scratch.PathOf("G"));
  const std::string folderLine = "d " + std::to_string(g.st_dev) + " " + std::to_string(g.st_ino) +
                                 " G /data/my%20guide%0A%25%C3%A9%7F%01.ng\n";
  EXPECT_EQ(ReadFileBytes(scratch.PathOf(".kivra-files")),
            kListHead + ListLineOf(scratch.PathOf("A.html"), "A.html") + ListLineOf(scratch.PathOf("B.html"), "B.html") +
                folderLine);
  EXPECT_EQ(::access(scratch.PathOf(".kivra-files.new").c_str(), F_OK), -1) << "the temporary name stayed";

  WrittenList again;
  again.Read(dir.Fd(), "OUT", kRules);
  ASSERT_EQ(again.Earlier().size(), 3u);
  EXPECT_EQ(again.Earlier().at("A.html").Id, FileIdentityOf(StatOf(scratch.PathOf("A.html"))));
  EXPECT_FALSE(again.Earlier().at("A.html").Folder);
  EXPECT_TRUE(again.Earlier().at("G").Folder);
  EXPECT_EQ(again.Earlier().at("G").Key, key);
  EXPECT_TRUE(again.IsEarlierFolder("G", g));
  EXPECT_FALSE(again.IsEarlierFolder("A.html", StatOf(scratch.PathOf("A.html"))));
  // A list of files alone passes over its folders.
  WrittenList files;
  files.Read(dir.Fd(), "OUT", kFilesAlone);
  EXPECT_EQ(files.Earlier().count("G"), 0u);
  EXPECT_EQ(files.Earlier().size(), 2u);
}

TEST(WrittenList, LinesThatAreNoEntryArePassedOver) {
  const ScratchDir scratch;
  const OpenDir dir(scratch.Path());
  const std::string list = kListHead +
                           "f 1 2 3 4.000000005 good\n"
                           "f 1 2 3 4.000000005 twice\n"
                           "f 9 9 9 9.000000009 twice\n"
                           "d 7 8 folder /a%20b\n"
                           "x 1 2 3 4.000000005 kind\n"
                           "f 1 2 3 4 notime\n"
                           "f 1 2 3 4.00000005 shorttime\n"
                           "f -1 2 3 4.000000005 signed\n"
                           "f 1 2 99999999999999999999 4.000000005 overflow\n"
                           "f 1 2 3 4.000000005 sub/name\n"
                           "f 1 2 3 4.000000005 ..\n"
                           "f 1 2 3 4.000000005 two words\n"
                           "f 1 2 3\n"
                           "d 7 8 nokey\n"
                           "d 7 8 badkey /a%2\n"
                           "\n"
                           "f 1 2 3 4.000000005 cut";
  scratch.Put(".kivra-files", list);
  WrittenList read;
  read.Read(dir.Fd(), "OUT", kRules);
  std::set<std::string> names;
  for (const auto& [name, entry] : read.Earlier()) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"folder", "good", "twice"}));
  const FileIdentity twice{.Dev = 9, .Ino = 9, .Size = 9, .Seconds = 9, .Nanoseconds = 9};
  EXPECT_EQ(read.Earlier().at("twice").Id, twice) << "the later line of a name wins";
  EXPECT_EQ(read.Earlier().at("folder").Key, "/a b");

  // Not the list's first line: nothing.
  scratch.Put(".kivra-files", "# The files that kivra --html wrote here.\nf 1 2 3 4.000000005 good\n");
  read.Read(dir.Fd(), "OUT", kRules);
  EXPECT_TRUE(read.Earlier().empty());
}

// An earlier folder: its own list's files that are as recorded go, its list goes, and the
// folder goes when nothing else is in it; a page changed since or a file of the user's keeps
// the folder, which is the user's from then on; another folder under the name is not touched.
// In each case the new list names the folder no more.
TEST(WrittenList, AnEarlierFolderGoesWithWhatItsListNames) {
  struct Case {
    const char* what;
    bool pageChanged;
    bool usersFile;
    bool replaced;  // the folder under the name is another one
  };
  const std::vector<Case> cases = {
      {.what = "nothing but its own", .pageChanged = false, .usersFile = false, .replaced = false},
      {.what = "a page changed since", .pageChanged = true, .usersFile = false, .replaced = false},
      {.what = "a file of the user's in it", .pageChanged = false, .usersFile = true, .replaced = false},
      {.what = "another folder under its name", .pageChanged = false, .usersFile = false, .replaced = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDir scratch;
    ASSERT_EQ(::mkdir(scratch.PathOf("G").c_str(), 0755), 0);
    scratch.Put("G/G001.html", "page");
    scratch.Put("G/G002.html", "page");
    {
      const OpenDir inner(scratch.PathOf("G"));
      WrittenList list;
      list.Read(inner.Fd(), "OUT/G", kRules);
      list.Begin();
      list.NoteFile("G001.html", StatOf(scratch.PathOf("G/G001.html")));
      list.NoteFile("G002.html", StatOf(scratch.PathOf("G/G002.html")));
      list.Finish();
    }
    const OpenDir dir(scratch.Path());
    {
      WrittenList list;
      list.Read(dir.Fd(), "OUT", kRules);
      list.Begin();
      list.NoteFolder("G", "/g.ng", StatOf(scratch.PathOf("G")));
      list.Finish();
    }
    if (c.pageChanged) scratch.Put("G/G002.html", "edited");
    if (c.usersFile) scratch.Put("G/notes.txt", "mine");
    if (c.replaced) {
      ASSERT_EQ(::rename(scratch.PathOf("G").c_str(), scratch.PathOf("H").c_str()), 0);
      ASSERT_EQ(::mkdir(scratch.PathOf("G").c_str(), 0755), 0);
      scratch.Put("G/G001.html", "another's");
    }
    WrittenList list;
    list.Read(dir.Fd(), "OUT", kRules);
    ASSERT_EQ(list.Earlier().count("G"), 1u);
    list.Begin();
    list.Finish();
    EXPECT_EQ(ReadFileBytes(scratch.PathOf(".kivra-files")), kListHead);
    if (c.replaced) {
      EXPECT_EQ(ReadFileBytes(scratch.PathOf("G/G001.html")), "another's");
      EXPECT_EQ(ReadFileBytes(scratch.PathOf("H/G001.html")), "page");
      EXPECT_EQ(ReadFileBytes(scratch.PathOf("H/G002.html")), "page");
      continue;
    }
    const bool stays = c.pageChanged || c.usersFile;
    EXPECT_EQ(::access(scratch.PathOf("G").c_str(), F_OK) == 0, stays);
    if (!stays) continue;
    EXPECT_EQ(::access(scratch.PathOf("G/G001.html").c_str(), F_OK), -1);
    EXPECT_EQ(::access(scratch.PathOf("G/.kivra-files").c_str(), F_OK), -1);
    if (c.pageChanged) {
      EXPECT_EQ(ReadFileBytes(scratch.PathOf("G/G002.html")), "edited");
    } else {
      EXPECT_EQ(::access(scratch.PathOf("G/G002.html").c_str(), F_OK), -1);
    }
    if (c.usersFile) {
      EXPECT_EQ(ReadFileBytes(scratch.PathOf("G/notes.txt")), "mine");
    }
  }
}

}  // namespace
}  // namespace kivra
