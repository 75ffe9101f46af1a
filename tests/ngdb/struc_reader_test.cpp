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

std::string BufferBytes(std::size_t from, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(StrucBuffer) + from, n);
}

void PresetReader() {
  std::memset(StrucBuffer, kFillBefore, sizeof StrucBuffer);
  CurrentStrucId = kIdBefore;
  StrucOffset = kOffsetBefore;
  BodyLength = kLengthBefore;
}

struct ReadCase {
  const char* name;
  std::string (*db)();
  std::int64_t start;  // kFirst, an offset, kFileEnd or kBeyondEnd
  bool readBody;
  int status;          // kReturns, or the status the run ends with
  std::string out;     // standard output
  std::uint16_t id;
  std::int32_t offset;
  std::uint16_t length;
  std::int64_t pos;    // an offset or kFileEnd
  std::string body;    // StrucBuffer from byte 26 on
  int after;           // the byte right after body: a value, or kNoCheck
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
    {"body read", [] { return TwoStrucs(1, "hello\0world"s); }, kFirst, true, kReturns, "", 1, 378, 11, 415,
     "hello\0world"s, kFillBefore},
    {"body skipped: only the header is replaced", [] { return TwoStrucs(1, "hello\0world"s); }, kFirst, false,
     kReturns, "", 1, 378, 11, 415, "", kFillBefore},
    {"short structure read", [] { return TwoStrucs(0, "xy"); }, kFirst, true, kReturns, "", 0, 378, 2, 406, "xy",
     kFillBefore},
    {"menu structure read", [] { return TwoStrucs(2, "m"); }, kFirst, true, kReturns, "", 2, 378, 1, 405, "m",
     kFillBefore},
    {"structure after the first", [] { return TwoStrucs(1, "abc"); }, 378 + 29, true, kReturns, "", 0, 407, 4, 437,
     "next", kFillBefore},
    {"skipped body beyond the end of the file", [] { return CutBody(0, "ab", 1000); }, kFirst, false, kReturns, "",
     0, 378, 1000, 378 + 26 + 1000, "", kFillBefore},
    {"body of 65,535 bytes read whole", [] { return TwoStrucs(1, Pattern(65535)); }, kFirst, true, kReturns, "", 1,
     378, 65535, 378 + 26 + 65535, Pattern(65535), kNoCheck},

    // Bodies cut short by the end of the file.
    {"short by one: NUL after the last byte read", [] { return CutBody(1, "abcdef", 7); }, kFirst, true, kReturns,
     "", 1, 378, 7, kFileEnd, "abcdef\0"s, kFillBefore},
    {"short by two: NUL after the last byte read", [] { return CutBody(1, "abcdef", 8); }, kFirst, true, kReturns,
     "", 1, 378, 8, kFileEnd, "abcdef\0"s, kFillBefore},
    {"short by three with data", [] { return CutBody(1, "abcdef", 9); }, kFirst, true, 8, kUnexpectedEof,
     0, 0, 0, 0, "", kNoCheck},
    {"short by many with data", [] { return CutBody(0, "abcdef", 60000); }, kFirst, true, 8,
     kUnexpectedEof, 0, 0, 0, 0, "", kNoCheck},
    {"short with one byte of data among zeros", [] { return CutBody(1, "\0\0\0x\0"s, 10); }, kFirst, true, 8,
     kUnexpectedEof, 0, 0, 0, 0, "", kNoCheck},
    {"short, all zero after descrambling", [] { return CutBody(1, std::string(5, '\0'), 100); }, kFirst, true,
     kReturns, "", EndOfData, 378, 100, kFileEnd, std::string(5, '\0'), kFillBefore},
    {"short by one, all zero: end of data, not accepted", [] { return CutBody(1, "\0\0"s, 3); }, kFirst, true,
     kReturns, "", EndOfData, 378, 3, kFileEnd, "\0\0"s, kFillBefore},
    {"no body byte, length 3", [] { return CutBody(1, "", 3); }, kFirst, true, 8, kUnexpectedEof, 0, 0, 0,
     0, "", kNoCheck},
    {"no body byte, length 1: accepted", [] { return CutBody(1, "", 1); }, kFirst, true, kReturns, "", 1, 378, 1,
     kFileEnd, "", 0},
    {"no body byte, length 2: accepted", [] { return CutBody(0, "", 2); }, kFirst, true, kReturns, "", 0, 378, 2,
     kFileEnd, "", 0},
    {"no body byte, skipped", [] { return CutBody(1, "", 3); }, kFirst, false, kReturns, "", 1, 378, 3, 378 + 29, "",
     kFillBefore},

    // Unknown ids: returned, the position right after the header, the body length kept.
    {"unknown id 3, body asked for", [] { return TwoStrucs(3, "xyz"); }, kFirst, true, kReturns, "", 3, 378,
     kLengthBefore, 404, "", kFillBefore},
    {"unknown id 256, body skipped", [] { return TwoStrucs(256, "xyz"); }, kFirst, false, kReturns, "", 256, 378,
     kLengthBefore, 404, "", kFillBefore},
    {"unknown id 65535", [] { return TwoStrucs(65535, "xyz"); }, kFirst, true, kReturns, "", 65535, 378,
     kLengthBefore, 404, "", kFillBefore},
    {"unknown id 99 as read", [] { return TwoStrucs(99, "xyz"); }, kFirst, true, kReturns, "", 99, 378,
     kLengthBefore, 404, "", kFillBefore},

    // Headers: body length 0, cut short, 0x1A fill.
    {"body length 0 with an id", [] { return CutBody(1, "abc", 0); }, kFirst, true, 8, kUnexpectedEof, 0,
     0, 0, 0, "", kNoCheck},
    {"body length 0 with an unknown id", [] { return CutBody(7, "abc", 0); }, kFirst, false, 8,
     kUnexpectedEof, 0, 0, 0, 0, "", kNoCheck},
    {"body length 0, only the last ignored byte set",
     [] {
       NgBuilder b;
       b.Scrambled(std::string(25, '\0') + "\x01"s + "more");
       return b.Build();
     },
     kFirst, false, 8, kUnexpectedEof, 0, 0, 0, 0, "", kNoCheck},
    {"header cut short with data",
     [] {
       NgBuilder b;
       b.Scrambled("\x01\x00\x05"s);
       return b.Build();
     },
     kFirst, true, 8, kUnexpectedEof, 0, 0, 0, 0, "", kNoCheck},
    {"header of 25 bytes with data in the last",
     [] {
       NgBuilder b;
       b.Scrambled(std::string(24, '\0') + "\x01"s);
       return b.Build();
     },
     kFirst, false, 8, kUnexpectedEof, 0, 0, 0, 0, "", kNoCheck},
    {"0x1A fill of 26 bytes, then anything",
     [] {
       NgBuilder b;
       b.ZeroFill(26).Plain("garbage");
       return b.Build();
     },
     kFirst, true, kReturns, "", EndOfData, 378, kLengthBefore, kFileEnd, "", kFillBefore},
    {"0x1A fill of 26 bytes, body skipped",
     [] {
       NgBuilder b;
       b.ZeroFill(40);
       return b.Build();
     },
     kFirst, false, kReturns, "", EndOfData, 378, kLengthBefore, kFileEnd, "", kFillBefore},
    {"0x1A fill of 5 bytes to the end",
     [] {
       NgBuilder b;
       b.ZeroFill(5);
       return b.Build();
     },
     kFirst, true, kReturns, "", EndOfData, 378, kLengthBefore, kFileEnd, "", kFillBefore},
    {"0x1A fill of 1 byte to the end",
     [] {
       NgBuilder b;
       b.ZeroFill(1);
       return b.Build();
     },
     kFirst, false, kReturns, "", EndOfData, 378, kLengthBefore, kFileEnd, "", kFillBefore},

    // Nothing left to read: nothing changes.
    {"already at the end", [] { return TwoStrucs(1, "abc"); }, kFileEnd, true, kReturns, "", kIdBefore,
     kOffsetBefore, kLengthBefore, kFileEnd, "", kFillBefore},
    {"beyond the end", [] { return TwoStrucs(1, "abc"); }, kBeyondEnd, false, kReturns, "", kIdBefore,
     kOffsetBefore, kLengthBefore, kBeyondEnd, "", kFillBefore},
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
    const std::int64_t start = resolve(c.start);
    ASSERT_TRUE(DatabaseSeek(start));
    PresetReader();
    const Outcome o = CatchRunEnd([&] { ReadStruc(CurrentStrucId, c.readBody); });
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    if (c.status != kReturns) continue;
    EXPECT_EQ(CurrentStrucId, c.id);
    EXPECT_EQ(StrucOffset, c.offset);
    EXPECT_EQ(BodyLength, c.length);
    EXPECT_EQ(DatabasePos(), resolve(c.pos));
    EXPECT_EQ(DatabaseAtEnd(), resolve(c.pos) >= size);
    // The header bytes read, descrambled; a header cut short leaves the rest as it was.
    const std::size_t got = start >= size ? 0 : std::min<std::size_t>(26, static_cast<std::size_t>(size - start));
    EXPECT_EQ(BufferBytes(0, got), Xor(db.substr(static_cast<std::size_t>(std::min(start, size)), got)));
    EXPECT_EQ(BufferBytes(got, 26 - got), std::string(26 - got, static_cast<char>(kFillBefore)));
    EXPECT_EQ(BufferBytes(26, c.body.size()), c.body);
    if (c.after != kNoCheck) {
      EXPECT_EQ(StrucBuffer[26 + c.body.size()], c.after);
    }
  }
}

// A database read structure by structure, as the passes do, up to its end and once more.
TEST(ReadStruc, WalksToTheEndAndThenChangesNothing) {
  const NgBuilder b = kBareTinyGuide.Builder();
  const std::string db = b.Build();
  OpenDatabase open(db);
  ASSERT_TRUE(DatabaseSeek(kFirst));

  struct Step {
    bool readBody;
    std::uint16_t id;
    std::int32_t offset;
  };
  const Step steps[] = {{true, MenuId, b.OffsetOf("M")}, {false, ShortId, b.OffsetOf("S")},
                        {true, LongId, b.OffsetOf("L")}};
  for (const Step& s : steps) {
    ReadStruc(CurrentStrucId, s.readBody);
    EXPECT_EQ(CurrentStrucId, s.id);
    EXPECT_EQ(StrucOffset, s.offset);
  }
  EXPECT_TRUE(DatabaseAtEnd());
  EXPECT_EQ(BufferBytes(26, 12), "Hello world\0"s);

  // The file ends right after the last structure: the next read finds nothing.
  ReadStruc(CurrentStrucId, true);
  EXPECT_EQ(CurrentStrucId, LongId);
  EXPECT_EQ(StrucOffset, b.OffsetOf("L"));
  EXPECT_EQ(BodyLength, 12);
  EXPECT_EQ(DatabasePos(), static_cast<std::int64_t>(db.size()));
  EXPECT_EQ(BufferBytes(26, 12), "Hello world\0"s);
}

// The buffer beyond the current body holds what an earlier structure left there.
TEST(ReadStruc, BufferKeepsWhatTheCurrentStructureDoesNotCover) {
  NgBuilder b;
  b.RawStruc("A", 1, "0123456789");
  b.RawStruc("B", 0, "abc");
  b.RawStruc("C", 1, "XY");
  OpenDatabase open(b.Build());
  ASSERT_TRUE(DatabaseSeek(kFirst));
  ReadStruc(CurrentStrucId, true);
  ReadStruc(CurrentStrucId, true);
  EXPECT_EQ(BufferBytes(26, 10), "abc3456789");
  ReadStruc(CurrentStrucId, false);  // C's body is skipped: only its header replaces bytes
  EXPECT_EQ(CurrentStrucId, LongId);
  EXPECT_EQ(BodyLength, 2);
  EXPECT_EQ(WordAt(StrucBuffer, 2), 2);
  EXPECT_EQ(BufferBytes(26, 10), "abc3456789");
}

// ---- through the binary: a run stopped by a database cut short ----

TEST(ReadStrucRun, BodyCutShortInTheMenuPassLeavesAnEmptyFileTable) {
  NgBuilder b;
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("Hello", fixture::NoTarget);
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
