// The structure reader over small databases opened in-process: what ReadStruc returns, where
// it leaves the file position and what the buffer holds, for whole, skipped, short, unknown
// and end-of-data structures; then the failures as a whole run shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ngbuilder.h"
#include "ngdb/database_file.h"
#include "ngdb/guide.h"
#include "ngdb/struc_reader.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace std::string_literals;
using namespace testkit;

constexpr std::int64_t kFirst = 378;  // the first structure, right after the guide header
constexpr std::int64_t kFileEnd = -1;  // the file's size
constexpr std::int64_t kBeyondEnd = -2;  // 100 bytes beyond the file's end

// What the reader's state holds before each case, so that a value it leaves alone shows.
constexpr std::uint16_t kIdBefore = 0x5A5A;
constexpr std::int32_t kOffsetBefore = 0x0BADCAFE;
constexpr std::uint16_t kLengthBefore = 0x7777;
constexpr unsigned char kFillBefore = 0xEE;
constexpr int kNoCheck = -1;

constexpr int kReturns = -1;

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 1) & 0xFF);
  return s;
}

std::string BufferBytes(const Guide& g, std::size_t from, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(g.Cursor.Buffer()) + from, n);
}

void PresetReader(Guide& g) {
  std::memset(g.Cursor.Buffer(), kFillBefore, sizeof(StrucBuf));
  g.Cursor.Last().Id = kIdBefore;
  g.Cursor.Last().Offset = kOffsetBefore;
  g.Cursor.Last().BodyLength = kLengthBefore;
}

// The next structure read from the database's position on, as the passes read one after
// another.
const StrucRead& ReadNext(Guide& g, bool readBody) {
  return ReadStrucAt(g, DatabasePos(g.File), readBody ? BodyRead::Whole : BodyRead::Skip);
}

// The reader's state afterwards (id to body) is checked only when the read returns; a row
// that stops the run leaves it out.
struct ReadCase {
  const char* name;
  std::string (*db)();
  std::int64_t start;      // kFirst, an offset, kFileEnd or kBeyondEnd
  bool readBody;
  int status;              // kReturns, or the status the run ends with
  std::string out = "";    // standard output
  std::uint16_t id = 0;
  std::int32_t offset = 0;
  std::uint16_t length = 0;
  std::int64_t pos = 0;    // an offset or kFileEnd
  std::string body = "";   // StrucBuffer from byte 26 on
  int after;               // the byte right after body: a value, or kNoCheck
};

// Structure "A" (a raw structure of the given id and body) at 378, then more.
std::string TwoStrucs(std::uint16_t id, std::string body) {
  NgBuilder b;
  b.RawStruc("A", id, std::move(body));
  b.RawStruc("B", 0, "next");
  return b.Build();
}

// Structure "A" announcing length bytes of which only body stands in the file.
std::string CutBody(std::uint16_t id, std::string body, std::uint16_t length) {
  NgBuilder b;
  b.RawStruc("A", id, std::move(body)).BodyLength(length);
  return b.Build();
}

const std::vector<ReadCase> kReads = {
    // Whole structures.
    {.name = "body read", .db = [] { return TwoStrucs(1, "hello\0world"s); }, .start = kFirst, .readBody = true,
     .status = kReturns, .id = 1, .offset = 378, .length = 11, .pos = 415, .body = "hello\0world"s,
     .after = kFillBefore},
    {.name = "body skipped: only the header is replaced", .db = [] { return TwoStrucs(1, "hello\0world"s); },
     .start = kFirst, .readBody = false, .status = kReturns, .id = 1, .offset = 378, .length = 11, .pos = 415,
     .after = kFillBefore},
    {.name = "short structure read", .db = [] { return TwoStrucs(0, "xy"); }, .start = kFirst, .readBody = true,
     .status = kReturns, .id = 0, .offset = 378, .length = 2, .pos = 406, .body = "xy", .after = kFillBefore},
    {.name = "menu structure read", .db = [] { return TwoStrucs(2, "m"); }, .start = kFirst, .readBody = true,
     .status = kReturns, .id = 2, .offset = 378, .length = 1, .pos = 405, .body = "m", .after = kFillBefore},
    {.name = "structure after the first", .db = [] { return TwoStrucs(1, "abc"); }, .start = 378 + 29, .readBody = true,
     .status = kReturns, .id = 0, .offset = 407, .length = 4, .pos = 437, .body = "next", .after = kFillBefore},
    {.name = "skipped body beyond the end of the file", .db = [] { return CutBody(0, "ab", 1000); }, .start = kFirst,
     .readBody = false, .status = kReturns, .id = 0, .offset = 378, .length = 1000, .pos = 378 + 26 + 1000,
     .after = kFillBefore},
    {.name = "body of 65,535 bytes read whole", .db = [] { return TwoStrucs(1, Pattern(65535)); }, .start = kFirst,
     .readBody = true, .status = kReturns, .id = 1, .offset = 378, .length = 65535, .pos = 378 + 26 + 65535,
     .body = Pattern(65535), .after = kNoCheck},

    // Bodies cut short by the end of the file.
    {.name = "short by one: NUL after the last byte read", .db = [] { return CutBody(1, "abcdef", 7); },
     .start = kFirst, .readBody = true, .status = kReturns, .id = 1, .offset = 378, .length = 7, .pos = kFileEnd,
     .body = "abcdef\0"s, .after = kFillBefore},
    {.name = "short by two: NUL after the last byte read", .db = [] { return CutBody(1, "abcdef", 8); },
     .start = kFirst, .readBody = true, .status = kReturns, .id = 1, .offset = 378, .length = 8, .pos = kFileEnd,
     .body = "abcdef\0"s, .after = kFillBefore},
    {.name = "short by three with data", .db = [] { return CutBody(1, "abcdef", 9); }, .start = kFirst,
     .readBody = true, .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "short by many with data", .db = [] { return CutBody(0, "abcdef", 60000); }, .start = kFirst,
     .readBody = true, .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "short with one byte of data among zeros", .db = [] { return CutBody(1, "\0\0\0x\0"s, 10); },
     .start = kFirst, .readBody = true, .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "short, all zero after descrambling", .db = [] { return CutBody(1, std::string(5, '\0'), 100); },
     .start = kFirst, .readBody = true, .status = kReturns, .id = EndOfData, .offset = 378, .length = 100,
     .pos = kFileEnd, .body = std::string(5, '\0'), .after = kFillBefore},
    {.name = "short by one, all zero: end of data, not accepted", .db = [] { return CutBody(1, "\0\0"s, 3); },
     .start = kFirst, .readBody = true, .status = kReturns, .id = EndOfData, .offset = 378, .length = 3,
     .pos = kFileEnd, .body = "\0\0"s, .after = kFillBefore},
    {.name = "no body byte, length 3", .db = [] { return CutBody(1, "", 3); }, .start = kFirst, .readBody = true,
     .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "no body byte, length 1: accepted", .db = [] { return CutBody(1, "", 1); }, .start = kFirst,
     .readBody = true, .status = kReturns, .id = 1, .offset = 378, .length = 1, .pos = kFileEnd, .after = 0},
    {.name = "no body byte, length 2: accepted", .db = [] { return CutBody(0, "", 2); }, .start = kFirst,
     .readBody = true, .status = kReturns, .id = 0, .offset = 378, .length = 2, .pos = kFileEnd, .after = 0},
    {.name = "no body byte, skipped", .db = [] { return CutBody(1, "", 3); }, .start = kFirst, .readBody = false,
     .status = kReturns, .id = 1, .offset = 378, .length = 3, .pos = 378 + 29, .after = kFillBefore},

    // Unknown ids: returned, the position right after the header, the body length kept.
    {.name = "unknown id 3, body asked for", .db = [] { return TwoStrucs(3, "xyz"); }, .start = kFirst,
     .readBody = true, .status = kReturns, .id = 3, .offset = 378, .length = kLengthBefore, .pos = 404,
     .after = kFillBefore},
    {.name = "unknown id 256, body skipped", .db = [] { return TwoStrucs(256, "xyz"); }, .start = kFirst,
     .readBody = false, .status = kReturns, .id = 256, .offset = 378, .length = kLengthBefore, .pos = 404,
     .after = kFillBefore},
    {.name = "unknown id 65535", .db = [] { return TwoStrucs(65535, "xyz"); }, .start = kFirst, .readBody = true,
     .status = kReturns, .id = 65535, .offset = 378, .length = kLengthBefore, .pos = 404, .after = kFillBefore},
    {.name = "unknown id 99 as read", .db = [] { return TwoStrucs(99, "xyz"); }, .start = kFirst, .readBody = true,
     .status = kReturns, .id = 99, .offset = 378, .length = kLengthBefore, .pos = 404, .after = kFillBefore},

    // Headers: body length 0, cut short, 0x1A fill.
    {.name = "body length 0 with an id", .db = [] { return CutBody(1, "abc", 0); }, .start = kFirst, .readBody = true,
     .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "body length 0 with an unknown id", .db = [] { return CutBody(7, "abc", 0); }, .start = kFirst,
     .readBody = false, .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "body length 0, only the last ignored byte set",
     .db = [] {
       NgBuilder b;
       b.Scrambled(std::string(25, '\0') + "\x01"s + "more");
       return b.Build();
     },
     .start = kFirst, .readBody = false, .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "header cut short with data",
     .db = [] {
       NgBuilder b;
       b.Scrambled("\x01\x00\x05"s);
       return b.Build();
     },
     .start = kFirst, .readBody = true, .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "header of 25 bytes with data in the last",
     .db = [] {
       NgBuilder b;
       b.Scrambled(std::string(24, '\0') + "\x01"s);
       return b.Build();
     },
     .start = kFirst, .readBody = false, .status = 8, .out = kUnexpectedEof, .after = kNoCheck},
    {.name = "0x1A fill of 26 bytes, then anything",
     .db = [] {
       NgBuilder b;
       b.ZeroFill(26).Plain("garbage");
       return b.Build();
     },
     .start = kFirst, .readBody = true, .status = kReturns, .id = EndOfData, .offset = 378, .length = kLengthBefore,
     .pos = kFileEnd, .after = kFillBefore},
    {.name = "0x1A fill of 26 bytes, body skipped",
     .db = [] {
       NgBuilder b;
       b.ZeroFill(40);
       return b.Build();
     },
     .start = kFirst, .readBody = false, .status = kReturns, .id = EndOfData, .offset = 378, .length = kLengthBefore,
     .pos = kFileEnd, .after = kFillBefore},
    {.name = "0x1A fill of 5 bytes to the end",
     .db = [] {
       NgBuilder b;
       b.ZeroFill(5);
       return b.Build();
     },
     .start = kFirst, .readBody = true, .status = kReturns, .id = EndOfData, .offset = 378, .length = kLengthBefore,
     .pos = kFileEnd, .after = kFillBefore},
    {.name = "0x1A fill of 1 byte to the end",
     .db = [] {
       NgBuilder b;
       b.ZeroFill(1);
       return b.Build();
     },
     .start = kFirst, .readBody = false, .status = kReturns, .id = EndOfData, .offset = 378, .length = kLengthBefore,
     .pos = kFileEnd, .after = kFillBefore},

    // Nothing left to read: nothing changes.
    {.name = "already at the end", .db = [] { return TwoStrucs(1, "abc"); }, .start = kFileEnd, .readBody = true,
     .status = kReturns, .id = kIdBefore, .offset = kOffsetBefore, .length = kLengthBefore, .pos = kFileEnd,
     .after = kFillBefore},
    {.name = "beyond the end", .db = [] { return TwoStrucs(1, "abc"); }, .start = kBeyondEnd, .readBody = false,
     .status = kReturns, .id = kIdBefore, .offset = kOffsetBefore, .length = kLengthBefore, .pos = kBeyondEnd,
     .after = kFillBefore},
};

TEST(ReadStruc, OutcomesAndPositions) {
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.name);
    const std::string db = c.db();
    const auto size = static_cast<std::int64_t>(db.size());
    const auto resolve = [size](std::int64_t at) {
      return at == kFileEnd ? size : at == kBeyondEnd ? size + 100 : at;
    };
    OpenDatabase open(db);
    Guide& g = open.Opened();
    const std::int64_t start = resolve(c.start);
    PresetReader(g);
    bool fresh = false;
    const Outcome o = CatchRunEnd(
        [&] { fresh = ReadStrucAt(g, start, c.readBody ? BodyRead::Whole : BodyRead::Skip).Fresh; }, &open.Run());
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    if (c.status != kReturns) continue;
    const StrucRead& s = g.Cursor.Last();
    EXPECT_EQ(s.Id, c.id);
    EXPECT_EQ(s.Offset, c.offset);
    EXPECT_EQ(s.BodyLength, c.length);
    EXPECT_EQ(DatabasePos(g.File), resolve(c.pos));
    EXPECT_EQ(DatabaseAtEnd(g.File), resolve(c.pos) >= size);
    // Something stood there to read, unless the read began at or beyond the end.
    EXPECT_EQ(fresh, start < size);
    // The header bytes read, descrambled; a header cut short leaves the rest as it was.
    const std::size_t got = start >= size ? 0 : std::min<std::size_t>(26, static_cast<std::size_t>(size - start));
    EXPECT_EQ(BufferBytes(g, 0, got), Xor(db.substr(static_cast<std::size_t>(std::min(start, size)), got)));
    EXPECT_EQ(BufferBytes(g, got, 26 - got), std::string(26 - got, static_cast<char>(kFillBefore)));
    EXPECT_EQ(BufferBytes(g, 26, c.body.size()), c.body);
    if (c.after != kNoCheck) {
      EXPECT_EQ(g.Cursor.Buffer()[26 + c.body.size()], c.after);
    }
  }
}

// A database read structure by structure, as the passes do, up to its end and once more.
TEST(ReadStruc, WalksToTheEndAndThenChangesNothing) {
  const NgBuilder b = kBareTinyGuide.Builder();
  const std::string db = b.Build();
  OpenDatabase open(db);
  Guide& g = open.Opened();
  ASSERT_TRUE(DatabaseSeek(g.File, kFirst));

  struct Step {
    bool readBody;
    std::uint16_t id;
    std::int32_t offset;
  };
  const Step steps[] = {{true, MenuId, b.OffsetOf("M")}, {false, ShortId, b.OffsetOf("S")},
                        {true, LongId, b.OffsetOf("L")}};
  for (const Step& s : steps) {
    const StrucRead& read = ReadNext(g, s.readBody);
    EXPECT_TRUE(read.Fresh);
    EXPECT_EQ(read.Id, s.id);
    EXPECT_EQ(read.Offset, s.offset);
  }
  EXPECT_TRUE(DatabaseAtEnd(g.File));
  EXPECT_EQ(BufferBytes(g, 26, 12), "Hello world\0"s);

  // The file ends right after the last structure: the next read finds nothing, and the cursor
  // still holds the structure read last.
  const StrucRead& none = ReadNext(g, true);
  EXPECT_FALSE(none.Fresh);
  EXPECT_EQ(none.Id, LongId);
  EXPECT_EQ(none.Offset, b.OffsetOf("L"));
  EXPECT_EQ(none.BodyLength, 12);
  EXPECT_EQ(DatabasePos(g.File), static_cast<std::int64_t>(db.size()));
  EXPECT_EQ(BufferBytes(g, 26, 12), "Hello world\0"s);
}

// The buffer beyond the current body holds what an earlier structure left there.
TEST(ReadStruc, BufferKeepsWhatTheCurrentStructureDoesNotCover) {
  NgBuilder b;
  b.RawStruc("A", 1, "0123456789");
  b.RawStruc("B", 0, "abc");
  b.RawStruc("C", 1, "XY");
  OpenDatabase open(b.Build());
  Guide& g = open.Opened();
  ASSERT_TRUE(DatabaseSeek(g.File, kFirst));
  ReadNext(g, true);
  ReadNext(g, true);
  EXPECT_EQ(BufferBytes(g, 26, 10), "abc3456789");
  const StrucRead& c = ReadNext(g, false);  // C's body is skipped: only its header replaces bytes
  EXPECT_EQ(c.Id, LongId);
  EXPECT_EQ(c.BodyLength, 2);
  EXPECT_EQ(WordAt(c.Buf(), 2), 2);
  EXPECT_EQ(BufferBytes(g, 26, 10), "abc3456789");
}

// ---- through the binary: a run stopped by a database cut short ----

TEST(ReadStrucRun, BodyCutShortInTheMenuPassLeavesAnEmptyFileTable) {
  const NgBuilder b = kTinyGuide.Builder();
  fixture::RunSetup setup;
  // The menu body loses its last three bytes: "rt" and the NUL of its item text.
  setup.files["HELP.NG"] = b.Truncated(static_cast<std::size_t>(b.OffsetOf("S")) - 3);
  const fixture::RunResult r = fixture::RunKivra({"HELP.NG"}, setup);
  EXPECT_EQ(r.exitCode, 8);
  EXPECT_EQ(r.out, kUnexpectedEof);
  EXPECT_EQ(r.files.at("HELP.RPT"), FileTable({}));
}

TEST(ReadStrucRun, HeaderCutShortInTheIndexPassLeavesTheFilesFoundSoFar) {
  NgBuilder b;
  b.Menu("M", "Topics").Item("Start", Lbl("L"));
  b.Long("L").Line("Hello world");
  b.Scrambled("\x01\x00\x05"s);
  fixture::RunSetup setup;
  setup.files["HELP.NG"] = b.Build();
  const fixture::RunResult r = fixture::RunKivra({"HELP.NG"}, setup);
  const std::int32_t l = b.OffsetOf("L");
  EXPECT_EQ(r.exitCode, 8);
  EXPECT_EQ(r.out, kUnexpectedEof);
  EXPECT_EQ(r.files.at("HELP.RPT"), FileTable({{.id = 1, .offset = l, .firstLong = l, .lastLong = l, .number = 1}}));
  EXPECT_EQ(r.files.count("HELP001.ASC"), 0u);
}

}  // namespace
}  // namespace kivra
