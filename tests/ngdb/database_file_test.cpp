// The database file: what opens as a database, and reads and moves of the position that
// give what reads and seeks on the file give, positions beyond the end included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "driver/startup.h"
#include "ngdb/database_file.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra {
namespace {

class DatabaseFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.PathOf(name); }
  // A database of its own again, none open.
  void Fresh() { db_ = DatabaseFile{}; }
  std::string ReadAt(std::int64_t pos, std::size_t n) {
    EXPECT_TRUE(DatabaseSeek(db_, pos));
    std::string got(n, '\0');
    got.resize(DatabaseRead(db_, reinterpret_cast<unsigned char*>(got.data()), n));
    return got;
  }

  testkit::ScratchDir dir_;
  DatabaseFile db_;
};

TEST_F(DatabaseFileTest, ReadsAndPositions) {
  const std::string bytes = "0123456789";
  fixture::WriteFileBytes(Path("G.NG"), bytes);
  ASSERT_TRUE(DatabaseOpen(db_, Path("G.NG")));
  EXPECT_EQ(DatabaseSize(db_), 10);
  EXPECT_EQ(DatabasePos(db_), 0);
  struct Case {
    std::int64_t pos;
    std::size_t n;
    std::string got;
    std::int64_t after;
  };
  const Case cases[] = {
      {.pos = 0, .n = 4, .got = "0123", .after = 4},   {.pos = 6, .n = 4, .got = "6789", .after = 10},
      {.pos = 8, .n = 5, .got = "89", .after = 10},    {.pos = 9, .n = 1, .got = "9", .after = 10},
      {.pos = 10, .n = 3, .got = "", .after = 10},     {.pos = 50, .n = 3, .got = "", .after = 50},
      {.pos = 3, .n = 0, .got = "", .after = 3},       {.pos = 0, .n = 26, .got = bytes, .after = 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(ReadAt(c.pos, c.n), c.got);
    EXPECT_EQ(DatabasePos(db_), c.after);
    EXPECT_EQ(DatabaseAtEnd(db_), c.after >= 10);
  }
  // A negative position is refused, as the file system refuses it; the position stays.
  ASSERT_TRUE(DatabaseSeek(db_, 4));
  EXPECT_FALSE(DatabaseSeek(db_, -1));
  EXPECT_FALSE(DatabaseSeek(db_, -2147483647 - 1));
  EXPECT_EQ(DatabasePos(db_), 4);
  // Positions far beyond the end are legal.
  EXPECT_TRUE(DatabaseSeek(db_, std::int64_t{0xFFFFFFFF} + 26));
  EXPECT_TRUE(DatabaseAtEnd(db_));
}

TEST_F(DatabaseFileTest, EmptyFileIsAtItsEnd) {
  fixture::WriteFileBytes(Path("E.NG"), "");
  ASSERT_TRUE(DatabaseOpen(db_, Path("E.NG")));
  EXPECT_EQ(DatabaseSize(db_), 0);
  EXPECT_TRUE(DatabaseAtEnd(db_));
  EXPECT_EQ(ReadAt(0, 26), "");
}

TEST_F(DatabaseFileTest, WhatOpensAsADatabase) {
  fixture::WriteFileBytes(Path("HELP.NG"), "upper");
  fixture::WriteFileBytes(Path("both.ng"), "lower");
  fixture::WriteFileBytes(Path("BOTH.NG"), "upper");
  ASSERT_EQ(::mkdir(Path("DIR.NG").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(Path("FIFO.NG").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(Path("HELP.NG").c_str(), Path("LINK.NG").c_str()), 0);

  // The name as typed first; the uppercased last name only when no such file exists. The
  // directory part (this test's temporary directory, in lower case) stays as typed.
  ASSERT_TRUE(DatabaseOpen(db_, Path("help.ng")));
  EXPECT_EQ(DatabaseSize(db_), 5);
  EXPECT_EQ(DatabaseOpenedName(db_), Path("HELP.NG"));
  Fresh();
  ASSERT_TRUE(DatabaseOpen(db_, Path("both.ng")));
  EXPECT_EQ(ReadAt(0, 5), "lower");
  Fresh();
  EXPECT_TRUE(DatabaseOpen(db_, Path("LINK.NG")));
  Fresh();

  for (const char* name : {"DIR.NG", "FIFO.NG", "MISSING.NG"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DatabaseOpen(db_, Path(name)));
    Fresh();
  }
  EXPECT_FALSE(DatabaseOpen(db_, ""));
}

// A name typed in another case than the file's: the directory as typed, the last name found
// without regard to case, its uppercased form first, and never a guess between two names.
TEST_F(DatabaseFileTest, LastNameWithoutRegardToCase) {
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(Path("Two").c_str(), 0755), 0);
  fixture::WriteFileBytes(Path("sub/Mixed.Ng"), "mixed");
  fixture::WriteFileBytes(Path("sub/twice.ng"), "lower");
  fixture::WriteFileBytes(Path("sub/Twice.NG"), "mixed");
  fixture::WriteFileBytes(Path("sub/both.ng"), "lower");
  fixture::WriteFileBytes(Path("sub/Both.ng"), "mixed");
  fixture::WriteFileBytes(Path("sub/BOTH.NG"), "upper");
  fixture::WriteFileBytes(Path("Two/IN.NG"), "in two");
  struct Case {
    const char* typed;
    const char* opened;  // empty: no database
    const char* bytes;
  };
  const Case cases[] = {
      {.typed = "sub/mixed.ng", .opened = "sub/Mixed.Ng", .bytes = "mixed"},
      {.typed = "sub/MIXED.NG", .opened = "sub/Mixed.Ng", .bytes = "mixed"},
      {.typed = "sub/Mixed.Ng", .opened = "sub/Mixed.Ng", .bytes = "mixed"},
      // Two names that differ only in case, and neither is the uppercased form.
      {.typed = "sub/TWICE.ng", .opened = "", .bytes = ""},
      {.typed = "sub/twice.ng", .opened = "sub/twice.ng", .bytes = "lower"},
      // Several, one of them the uppercased form: that one.
      {.typed = "sub/bOTH.ng", .opened = "sub/BOTH.NG", .bytes = "upper"},
      // The directory is never looked for in another case.
      {.typed = "SUB/mixed.ng", .opened = "", .bytes = ""},
      {.typed = "two/in.ng", .opened = "", .bytes = ""},
      {.typed = "Two/in.ng", .opened = "Two/IN.NG", .bytes = "in two"},
      {.typed = "sub/", .opened = "", .bytes = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Fresh();
    const bool opened = DatabaseOpen(db_, Path(c.typed));
    EXPECT_EQ(opened, *c.opened != '\0');
    if (opened) {
      EXPECT_EQ(DatabaseOpenedName(db_), Path(c.opened));
      EXPECT_EQ(ReadAt(0, 16), c.bytes);
    }
  }
  // A name without a directory is looked for in the current one.
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(Path("sub"));
  Fresh();
  EXPECT_TRUE(DatabaseOpen(db_, "mixed.NG"));
  EXPECT_EQ(DatabaseOpenedName(db_), "Mixed.Ng");
  Fresh();
  EXPECT_FALSE(DatabaseOpen(db_, "TWICE.ng"));
  std::filesystem::current_path(old);
}

}  // namespace
}  // namespace kivra
