// Tests of the test kit itself: the database builder and the process runner.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ngbuilder.h"
#include "runner.h"
#include "test_kit.h"

namespace kivra::fixture {
namespace {

using namespace std::string_literals;
using testkit::Xor;

// ---- an independent reading of the bytes, written from the format alone ----

unsigned WordAt(const std::string& s, std::size_t at) {
  // The low byte comes first: the bytes 07 FF read as 0xFF07. The casts to unsigned char are
  // needed where char is signed, or a byte from 0x80 up would spread ones over the high bits.
  // Reading past the end throws, through at().
  return static_cast<unsigned char>(s.at(at)) | (static_cast<unsigned>(static_cast<unsigned char>(s.at(at + 1))) << 8);
}

std::int32_t LongAt(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // The bytes are put together unsigned, because shifting a high byte into the sign bit of a
  // signed value is not portable. Four FF bytes become -1 in the cast that follows.
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + i))) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The expected bytes are put together with these two short names and Head, apart from the builder
// under test.
std::string W(unsigned v) { return testkit::Le16(v); }
std::string L(std::int32_t v) { return testkit::Le32(v); }

// A plain structure header: id, length, count, see-also, word 8, parent, 12 ignored bytes.
std::string Head(unsigned id, unsigned len, unsigned count, unsigned seeAlso, std::int32_t parent, unsigned w8 = 0,
                 const std::string& tail = std::string(12, '\0')) {
  // Fields start at 0 (id), 2 (length), 4 (count), 6 (see-also), 8 (word 8), 10 (parent) and 14
  // (tail). With a tail of 12 bytes this makes 26, the header size the tests reckon with
  // throughout.
  return W(id) + W(len) + W(count) + W(seeAlso) + W(w8) + L(parent) + tail;
}

// A text as long as the field or longer fills it with no NUL at the end; a shorter one is padded
// with NULs.
std::string Field(const std::string& text, std::size_t size) {
  std::string f = text.substr(0, size);
  f.resize(size, '\0');
  return f;
}

// The plain part of a structure (header + body) at off.
std::string StrucAt(const std::string& db, std::size_t off) {
  // The header is unscrambled first to learn the body's length from the word at 2, then header and
  // body together. This relies on the length being true, so a structure whose length was falsified
  // has to be cut out by hand.
  const std::string head = Xor(db.substr(off, 26));
  return Xor(db.substr(off, 26 + WordAt(head, 2)));
}

// ---------------------------------------------------------------- builder

TEST(NgBuilder, TinyDatabaseExactBytes) {
  // The expected bytes are worked out by hand, so this test pins down the layout of all three
  // kinds of structure at once. Forward links (M to L) and backward links (L to S) both occur.
  NgBuilder b;
  b.Title("T").Credit(0, "C0").Credit(4, "C4").HeaderIgnored("\x01\x02\x03\x04");
  b.Menu("M", "Mn").Item("It", Lbl("L"));
  b.Short("S").Parent(Lbl("M")).Entry("A", Lbl("L")).Entry("B", NoTarget);
  b.Long("L").Parent(Lbl("S")).Line("x" + Blanks(3) + "y").Line("").SeeAlso("S", Lbl("S"));
  b.ZeroFill(3);

  // The file header takes 2 + 4 + 2 + 40 + 5 * 66 = 378 bytes. The menu body has 26 (4 + 2 * 8 +
  // 6), the short body 16 (2 * 6 + 4), and each structure adds a header of 26, which puts S at 430
  // and L at 472.
  const std::int32_t m = 378, s = 378 + 26 + 26, l = s + 26 + 16;
  std::string header = "NG\x01\x02\x03\x04"s + W(1) + Field("T", 40) + Field("C0", 66) + Field("", 66) +
                       Field("", 66) + Field("", 66) + Field("C4", 66);
  ASSERT_EQ(header.size(), 378u);
  // Menu, count 2: one target, two 8-byte records, the title at 20, the item text after it.
  const std::string menuBody = L(l) + W(23) + std::string(6, '\0') + std::string(8, '\0') + "Mn\0It\0"s;
  // Each entry is a word with the place of its text and a long with its target. Two of them take
  // 12 bytes, so the texts stand at 12 and 14.
  const std::string shortBody = W(12) + L(l) + W(14) + L(-1) + "A\0B\0"s;
  // The run of three blanks is packed as FF 03. The two lines with their NULs take 6 bytes, which
  // is the see-also position in the header; after it come the number of links, the targets and the
  // texts.
  const std::string longBody = "x\xFF\x03y\0\0"s + W(1) + L(s) + "S\0"s;
  // The menu's count is 2 for a single item, as its title counts too. The three zero bytes at the
  // end appear as 1A because the fill is scrambled like the structures.
  const std::string expected = header + Xor(Head(2, 26, 2, 0, -1) + menuBody) +
                               Xor(Head(0, 16, 2, 0, m) + shortBody) + Xor(Head(1, 14, 2, 6, s) + longBody) +
                               "\x1A\x1A\x1A"s;

  const std::string db = b.Build();
  EXPECT_EQ(db, expected);
  EXPECT_EQ(b.OffsetOf("M"), m);
  EXPECT_EQ(b.OffsetOf("S"), s);
  EXPECT_EQ(b.OffsetOf("L"), l);
  EXPECT_EQ(b.BodyOffsetOf("L"), l + 26);
  EXPECT_EQ(b.Size(), expected.size());
  // A cut may fall inside a structure: 400 lies within the menu's header. A length beyond the end
  // gives the whole database.
  EXPECT_EQ(b.Truncated(400), expected.substr(0, 400));
  EXPECT_EQ(b.Truncated(100000), expected);
}

TEST(NgBuilder, EmptyDatabaseIsTheHeaderAlone) {
  NgBuilder b;
  const std::string db = b.Build();
  // An assertion that ends the test, as the comparisons below rely on this length.
  ASSERT_EQ(db.size(), 378u);
  EXPECT_EQ(db.substr(0, 2), "NG");
  EXPECT_EQ(db.substr(2), std::string(376, '\0'));
}

TEST(NgBuilder, HeaderOverrides) {
  NgBuilder b;
  // The texts are longer than their fields of 40 and 66 bytes and are cut. A menu count set by
  // hand wins over the two menus that follow.
  b.Signature("XY").MenuCount(65535).Title(std::string(45, 'a')).Credit(1, std::string(70, 'c'));
  b.Menu("M1", "one");
  b.Menu("M2", "two");
  // Byte 6 is the low half of the menu count, so 0xFFFF becomes 0xFF07. Byte 380 lies in the first
  // menu's scrambled header, yet the patch goes in as given.
  b.PatchFile(6, "\x07").PatchFile(380, "\xEE");
  const std::string db = b.Build();
  EXPECT_EQ(db.substr(0, 2), "XY");
  EXPECT_EQ(WordAt(db, 6), 0xFF07u);  // override, then the byte patch on top
  EXPECT_EQ(db.substr(8, 40), std::string(40, 'a'));  // a full field: no NUL left
  EXPECT_EQ(db.substr(48, 66), std::string(66, '\0'));
  EXPECT_EQ(db.substr(114, 66), std::string(66, 'c'));
  EXPECT_EQ(db[380], '\xEE');  // plain, not scrambled

  // Only menus are counted: the short structure between the two leaves the count at 2.
  NgBuilder counted;
  counted.Menu("A");
  counted.Short("S");
  counted.Menu("B");
  EXPECT_EQ(WordAt(counted.Build(), 6), 2u);

  NgBuilder grown;
  // A patch beyond the end makes the file longer. From 378 to 400 it is filled with 22 plain NULs,
  // not scrambled ones, and the two bytes bring it to 402.
  grown.PatchFile(400, "zz");
  const std::string g = grown.Build();
  EXPECT_EQ(g.size(), 402u);
  EXPECT_EQ(g.substr(378, 22), std::string(22, '\0'));
  EXPECT_EQ(grown.Size(), 402u);
}

TEST(NgBuilder, ForwardBackwardAndRawTargets) {
  NgBuilder b;
  // A target may be the structure itself, a label defined later, a place some bytes past a label,
  // a raw number or a mark. Labels are resolved at layout, so the order of definition does not
  // matter.
  b.Short("S").Entry("back", Lbl("S")).Entry("fwd", Lbl("L", 5)).Entry("raw", Off(0x12345678)).Entry("mark",
                                                                                                     Lbl("END"));
  b.Long("L").Line("l").Parent(Off(-7));
  b.ZeroFill(2);
  b.Mark("END");
  const std::string db = b.Build();
  const std::string s = StrucAt(db, 378);
  // Entries are 6 bytes each with the target 2 bytes in, so the four targets stand at 2, 8, 14 and
  // 20 of the body.
  EXPECT_EQ(LongAt(s, 26 + 2), b.OffsetOf("S"));
  EXPECT_EQ(LongAt(s, 26 + 8), b.OffsetOf("L") + 5);
  EXPECT_EQ(LongAt(s, 26 + 14), 0x12345678);
  // The mark stands behind the fill with nothing after it, so its offset equals the size of the
  // file.
  EXPECT_EQ(LongAt(s, 26 + 20), static_cast<std::int32_t>(db.size()));
  EXPECT_EQ(b.OffsetOf("END"), static_cast<std::int32_t>(db.size()));
  const std::string l = StrucAt(db, static_cast<std::size_t>(b.OffsetOf("L")));
  EXPECT_EQ(LongAt(l, 10), -7);
}

TEST(NgBuilder, SeeAlsoBlockPlacement) {
  NgBuilder b;
  // The line with its NUL takes 3 bytes. The fill byte closes the gap up to 6, where the block was
  // asked for.
  b.Long("gap").Line("ab").Fill(0x55).SeeAlsoAt(6).SeeAlso("x", Off(1));
  b.Long("over").Line("abcdef").SeeAlsoAt(2).SeeAlso("y", Off(2));
  // Asking for a place is enough to get a block, here one with a link count of 0. Without a fill
  // byte the gap is padded with NULs, and without a place or a link, as in "none", there is no
  // block and the header word is 0.
  b.Long("empty").Line("z").SeeAlsoAt(4);
  b.Long("none").Line("n");
  // SeeAlsoPos changes only what the header says, whereas SeeAlsoAt moves the block. SeeAlsoCount
  // likewise writes 9 into the block though a single link follows.
  b.Long("forced").Line("q").SeeAlso("r", Off(3)).SeeAlsoPos(1).SeeAlsoCount(9);
  const std::string db = b.Build();

  auto body = [&](const char* label) {
    const std::string s = StrucAt(db, static_cast<std::size_t>(b.OffsetOf(label)));
    return std::make_pair(s.substr(0, 26), s.substr(26));
  };
  auto [gh, gb] = body("gap");
  EXPECT_EQ(WordAt(gh, 6), 6u);
  EXPECT_EQ(gb, "ab\0\x55\x55\x55"s + W(1) + L(1) + "x\0"s);

  auto [oh, ob] = body("over");
  EXPECT_EQ(WordAt(oh, 6), 2u);
  // The count still says one line, although the block has replaced the end of that line and its
  // NUL.
  EXPECT_EQ(WordAt(oh, 4), 1u);
  EXPECT_EQ(ob, "ab"s + W(1) + L(2) + "y\0"s);  // the block overwrites the line from 2 on

  auto [eh, eb] = body("empty");
  EXPECT_EQ(WordAt(eh, 6), 4u);
  EXPECT_EQ(eb, "z\0\0\0"s + W(0));

  auto [nh, nb] = body("none");
  EXPECT_EQ(WordAt(nh, 6), 0u);
  EXPECT_EQ(nb, "n\0"s);

  auto [fh, fb] = body("forced");
  EXPECT_EQ(WordAt(fh, 6), 1u);              // header word overridden
  EXPECT_EQ(fb, "q\0"s + W(9) + L(3) + "r\0"s);  // block still right after the lines
}

TEST(NgBuilder, DamagedStructures) {
  NgBuilder b;
  // The setters falsify the header fields only. The body is laid out as before, so the next
  // structure does not move.
  b.Short("S").Entry("e", NoTarget).Id(99).BodyLength(0).Count(500).Word8(0xBEEF).Tail("0123456789AB");
  b.Long("L").Line("abc").HeaderBytes(0, "\xFF\xFF").HeaderBytes(24, "zz");
  b.Menu("M", "t").RawBody("no nul");
  // "abc" and its NUL take 4 bytes. The patch at 1 overwrites, the patch at 6 lengthens the body
  // and fills 4 and 5 with dots, and the appended byte comes last: aXY, NUL, two dots, "!", FF.
  b.Long("P").Line("abc").Fill('.').Patch(1, "XY").Patch(6, "!").Append("\xFF");
  b.RawStruc("R", 256, "\x01\x02").Count(3).Parent(Lbl("S"));
  b.Plain("plain");
  b.Scrambled("scr");
  const std::string db = b.Build();

  // S: header fields replaced, the laid-out body (8 bytes) still follows.
  const std::size_t s = static_cast<std::size_t>(b.OffsetOf("S"));
  // StrucAt would stop after the header here, because the length was set to 0; header and body are
  // therefore cut out separately.
  const std::string sh = Xor(db.substr(s, 26));
  EXPECT_EQ(sh, Head(99, 0, 500, 0, -1, 0xBEEF, "0123456789AB"));
  EXPECT_EQ(Xor(db.substr(s + 26, 8)), W(6) + L(-1) + "e\0"s);
  EXPECT_EQ(b.OffsetOf("L"), static_cast<std::int32_t>(s + 26 + 8));

  const std::string lh = Xor(db.substr(static_cast<std::size_t>(b.OffsetOf("L")), 26));
  EXPECT_EQ(WordAt(lh, 0), 0xFFFFu);
  EXPECT_EQ(WordAt(lh, 2), 4u);
  EXPECT_EQ(lh.substr(24), "zz");

  const std::string m = StrucAt(db, static_cast<std::size_t>(b.OffsetOf("M")));
  EXPECT_EQ(WordAt(m, 0), 2u);
  // A raw body replaces the bytes but not the count, which stays at 1 for the menu's title.
  EXPECT_EQ(WordAt(m, 4), 1u);
  EXPECT_EQ(m.substr(26), "no nul");

  const std::string p = StrucAt(db, static_cast<std::size_t>(b.OffsetOf("P")));
  EXPECT_EQ(p.substr(26), "aXY\0..!\xFF"s);

  const std::string r = StrucAt(db, static_cast<std::size_t>(b.OffsetOf("R")));
  EXPECT_EQ(r, Head(256, 2, 3, 0, b.OffsetOf("S")) + "\x01\x02");

  // R takes 26 bytes of header and 2 of body. Of the two loose parts behind it, one goes in as
  // given and the other scrambled.
  const std::size_t after = static_cast<std::size_t>(b.OffsetOf("R")) + 28;
  EXPECT_EQ(db.substr(after), "plain" + Xor("scr"));
}

TEST(NgBuilder, LayoutFollowsLaterChanges) {
  NgBuilder b;
  // The reference is used again after further structures are added and after the builder is moved,
  // so the builder must not relocate the structures it has handed out.
  Struc& first = b.Long("A").Line("1");
  b.Long("B").Line("2");
  EXPECT_EQ(b.OffsetOf("B"), 378 + 26 + 2);
  first.Line("longer");
  // Asking for an offset does not freeze the layout: "longer" and its NUL push B back by 7 bytes.
  EXPECT_EQ(b.OffsetOf("B"), 378 + 26 + 2 + 7);
  b.Short("C").Entry("to A", Lbl("A"));
  // A now has 26 + 9 bytes, B 26 + 2 and C 26 + 11, the last being one entry of 6 bytes and "to A"
  // with its NUL.
  EXPECT_EQ(b.Size(), static_cast<std::size_t>(378 + 35 + 28 + 26 + 11));

  // Moving the builder keeps the structures it handed out usable.
  NgBuilder moved = std::move(b);
  first.Line("x");
  EXPECT_EQ(moved.OffsetOf("B"), 378 + 26 + 11);
}

// A good guide harmed after it is built up: a labelled structure taken back for more changes,
// a link pointed elsewhere, parts laid out in front of a label. The result is the database
// built in that order from the start.
TEST(NgBuilder, DamageAfterTheGuideIsBuilt) {
  NgBuilder b;
  b.Menu("M", "Topics").Item("Start", Lbl("S")).Item("More", Lbl("L"));
  b.Short("S").Entry("Hello", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("Hello world");
  // Items and entries are numbered from 0, so 1 is "More".
  b.Part("M").Retarget(1, Off(7)).Count(9);
  // The target X does not exist yet at this point. That is no mistake until the database is laid
  // out.
  b.Part("S").Retarget(0, Lbl("X")).Entry("Two", Lbl("L", 2));
  // The insertion point stays in force until InsertAtEnd: X and the mark after it both go in front
  // of S, in the order they are added.
  b.InsertBefore("S").RawStruc("X", 99, "xy");
  b.Mark("BEFORE_S");
  b.InsertAtEnd().ZeroFill(2);
  b.Part("L").Line("second");

  NgBuilder want;
  want.Menu("M", "Topics").Item("Start", Lbl("S")).Item("More", Off(7)).Count(9);
  want.RawStruc("X", 99, "xy");
  want.Mark("BEFORE_S");
  want.Short("S").Entry("Hello", Lbl("X")).Entry("Two", Lbl("L", 2));
  want.Long("L").Parent(Lbl("S")).Line("Hello world").Line("second");
  want.ZeroFill(2);
  EXPECT_EQ(b.Build(), want.Build());
  for (const char* label : {"M", "X", "BEFORE_S", "S", "L"}) {
    EXPECT_EQ(b.OffsetOf(label), want.OffsetOf(label)) << label;
  }
  // The mark stands after X and directly before S. It has no bytes of its own, so both have the
  // same offset.
  EXPECT_EQ(b.OffsetOf("BEFORE_S"), b.OffsetOf("S"));
  EXPECT_EQ(WordAt(b.Build(), 6), 1u);  // the menu count is still the number of menus

  // A menu laid out in front of another is counted too.
  NgBuilder menus;
  menus.Menu("A");
  // Parts laid out in front come first in the file, so B is at 378, right behind the file header.
  menus.InsertBefore("A").Menu("B");
  EXPECT_EQ(WordAt(menus.Build(), 6), 2u);
  EXPECT_EQ(menus.OffsetOf("B"), 378);

  EXPECT_THROW(b.Part("nowhere"), std::invalid_argument);
  EXPECT_THROW(b.Part("BEFORE_S"), std::invalid_argument);  // a mark, no structure
  EXPECT_THROW(b.InsertBefore("nowhere"), std::invalid_argument);
  // S has the entries 0 and 1 by now. A long has none at all, which is a different error from a
  // number out of range.
  EXPECT_THROW(b.Part("S").Retarget(2, NoTarget), std::out_of_range);
  EXPECT_THROW(b.Part("L").Retarget(0, NoTarget), std::logic_error);
  EXPECT_THROW(b.InsertBefore("S").Short("M"), std::invalid_argument);  // labels stay unique
}

TEST(NgBuilder, Mistakes) {
  {
    NgBuilder b;
    // An unknown target is found only at layout, since it might still be defined later. Any call
    // that needs the layout then fails, even for the offset of a label that exists.
    b.Short("S").Entry("x", Lbl("nowhere"));
    EXPECT_THROW((void)b.Build(), std::invalid_argument);
    EXPECT_THROW((void)b.OffsetOf("S"), std::invalid_argument);
  }
  {
    NgBuilder b;
    b.Short("S");
    EXPECT_THROW(b.Long("S"), std::invalid_argument);
    EXPECT_THROW(b.Mark("S"), std::invalid_argument);
    EXPECT_THROW((void)b.OffsetOf("T"), std::invalid_argument);
  }
  {
    NgBuilder b;
    Struc& s = b.Short("S");
    // Items belong to menus, and lines and see-also links to longs. A short refuses them at the
    // call itself, not at Build.
    EXPECT_THROW(s.Item("x", NoTarget), std::logic_error);
    EXPECT_THROW(s.Line("x"), std::logic_error);
    EXPECT_THROW(s.SeeAlso("x", NoTarget), std::logic_error);
    // Two bytes from 25 would end at 27, one past the header of 26.
    EXPECT_THROW(s.HeaderBytes(25, "ab"), std::out_of_range);
  }
  {
    NgBuilder b;
    // The line and its NUL make 70001 bytes, more than the 16-bit length word can hold. With a
    // length given by hand nothing has to fit, and the body is written in full.
    b.Long("L").Line(std::string(70000, 'x'));
    EXPECT_THROW((void)b.Build(), std::length_error);
    NgBuilder ok;
    ok.Long("L").Line(std::string(70000, 'x')).BodyLength(7);
    EXPECT_EQ(ok.Build().size(), 378u + 26 + 70001);
  }
  // A run is FF and one byte for its length, so 255 is the longest.
  EXPECT_THROW(Blanks(256), std::invalid_argument);
  EXPECT_EQ(Blanks(255), "\xFF\xFF");
  EXPECT_EQ(Blanks(0), "\xFF\0"s);
}

// Walks the structures the way a reader would and checks each lands where the
// builder says: catches layout and length drift over many structures, and
// quadratic steps in the builder.
TEST(NgBuilder, LargeDatabaseFast) {
  const int shorts = 20000;
  const int longsPer = 4;
  NgBuilder b;
  b.Reserve(static_cast<std::size_t>(shorts * (longsPer + 1) + 2));
  Struc& menu = b.Menu("M", "Big");
  // The hundred labels are all forward links, as no short exists yet.
  for (int i = 0; i < 100; ++i) menu.Item("item " + std::to_string(i), Lbl("S" + std::to_string(i)));
  const std::string line(120, 'w');
  for (int i = 0; i < shorts; ++i) {
    const std::string sl = "S" + std::to_string(i);
    // Both s and l stay in use while the builder goes on growing, so this loop also depends on
    // references that remain valid.
    Struc& s = b.Short(sl).Parent(NoTarget);
    for (int j = 0; j < longsPer; ++j) {
      const std::string ll = "L" + std::to_string(i) + "_" + std::to_string(j);
      s.Entry("entry " + std::to_string(j), Lbl(ll));
      Struc& l = b.Long(ll).Parent(Lbl(sl));
      for (int k = 0; k < 6; ++k) l.Line(line + Blanks(4));
      l.SeeAlso("next", Lbl("S" + std::to_string((i + 1) % shorts)));
    }
  }
  b.ZeroFill(8);

  const std::string db = b.Build();
  // Each long takes 26 + 6 * 123 + 11 = 775 bytes, which for 80000 longs is 62.0 million. The
  // shorts add 82 bytes each, enough to pass the limit of about 62.9 million.
  EXPECT_GT(db.size(), 60u * 1024 * 1024);

  std::size_t at = 378;
  int seen = 0;
  // Steps from header to header by the length word. The fill of 8 bytes is shorter than a header,
  // so the walk ends by the bound of the loop and must stop exactly 8 bytes before the end.
  while (at + 26 <= db.size()) {
    const std::string head = Xor(db.substr(at, 26));
    if (head == std::string(26, '\0')) break;
    ++seen;
    at += 26 + WordAt(head, 2);
  }
  EXPECT_EQ(seen, 1 + shorts * (longsPer + 1));
  EXPECT_EQ(at + 8, db.size());
  const std::size_t last = static_cast<std::size_t>(b.OffsetOf("L19999_3"));
  const std::string l = StrucAt(db, last);
  EXPECT_EQ(LongAt(l, 10), b.OffsetOf("S19999"));
  // The word at 6 says where the block starts in the body; its first 2 bytes are the number of
  // links, then comes the target. The last short's link wraps around: (19999 + 1) % 20000 is 0.
  EXPECT_EQ(LongAt(l, 26 + WordAt(l, 6) + 2), b.OffsetOf("S0"));
}

// ---------------------------------------------------------------- runner

RunSetup Sh() {
  // The runner is tried out on the shell, whose behaviour is known, instead of the default binary.
  // The timeout turns a hang into a failure.
  RunSetup o;
  o.binary = "/bin/sh";
  o.timeout = std::chrono::seconds(30);
  return o;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so a symbolic link that leads nowhere still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(Runner, ExitStatusAndStreams) {
  const RunResult r = RunKivra({"-c", "printf out; printf err >&2; exit 3"}, Sh());
  EXPECT_TRUE(r.Exited());
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_TRUE(r.files.empty());
  EXPECT_FALSE(r.dir.empty());
  // The directory is gone by the time the result is handed over; only its name remains, for
  // messages and comparisons.
  EXPECT_FALSE(Exists(r.dir));
}

TEST(Runner, ArgumentsPassedAsTheyAre) {
  RunSetup o = Sh();
  o.argv0 = "zero";
  // With -c the first argument after the script becomes $0, so "a0" is printed instead of argv0.
  // printf repeats its format for each argument, which makes the empty one visible as two bars in
  // a row.
  const RunResult r = RunKivra({"-c", "printf '%s|' \"$0\" \"$@\"", "a0", "a b", "*", "", "$HOME"}, o);
  EXPECT_EQ(r.out, "a0|a b|*||$HOME|");
  const RunResult z = RunKivra({"-c", "printf %s \"$0\""}, o);
  EXPECT_EQ(z.out, "zero");
}

// Both streams well beyond a pipe buffer, stderr only after stdout is done:
// reading one stream to its end before the other would hang.
TEST(Runner, LargeOutputOnBothStreams) {
  const RunResult r = RunKivra(
      {"-c", "head -c 300000 /dev/zero | tr '\\0' a; head -c 400000 /dev/zero | tr '\\0' b >&2; printf z"}, Sh());
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string(300000, 'a') + "z");
  EXPECT_EQ(r.err, std::string(400000, 'b'));
}

TEST(Runner, FilesInAndOutAndStdinIsEmpty) {
  RunSetup o = Sh();
  o.files["IN.NG"] = "\x00\x1A\xFF"s;
  o.files["sub/deep/x"] = "x";
  // The first cat reads standard input. It must find the end at once, or the script would wait
  // there; as it prints nothing, the output is the directory alone.
  const RunResult r =
      RunKivra({"-c", "cat; cat IN.NG > OUT; mkdir made; printf m > made/f; rm sub/deep/x; pwd"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, r.dir + "\n");
  // The files collected are those present after the run: inputs left in place are included, the
  // removed one is not, and the emptied directories under sub leave no trace.
  const std::map<std::string, std::string> want{{"IN.NG", "\x00\x1A\xFF"s}, {"OUT", "\x00\x1A\xFF"s}, {"made/f", "m"}};
  EXPECT_EQ(r.files, want);
  EXPECT_FALSE(Exists(r.dir));
}

TEST(Runner, PrepareAndOnlyRegularFilesCollected) {
  RunSetup o = Sh();
  o.files["a"] = "A";
  o.prepare = [](const std::string& dir) {
    // Opening a FIFO without a writer would block, and following the links would collect a file
    // twice or one from outside the directory. All three are passed over.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("a", (dir + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", (dir + "/outside").c_str()), 0);
    ASSERT_EQ(::mkdir((dir + "/locked").c_str(), 0755), 0);
    WriteFileBytes(dir + "/locked/f", "F");
    // The file is locked before its directory, as a user other than root could no longer reach it
    // afterwards. Both the collecting and the removal have to cope with the missing permissions.
    ASSERT_EQ(::chmod((dir + "/locked/f").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir + "/locked").c_str(), 0), 0);
  };
  const RunResult r = RunKivra({"-c", "test -p fifo && test -L link && echo ok"}, o);
  EXPECT_EQ(r.out, "ok\n");
  const std::map<std::string, std::string> want{{"a", "A"}, {"locked/f", "F"}};
  EXPECT_EQ(r.files, want);
  EXPECT_FALSE(Exists(r.dir));
}

TEST(Runner, StdoutToDevFull) {
  RunSetup o = Sh();
  o.stdoutPath = "/dev/full";
  // Every write to /dev/full fails for lack of space. The external echo gives its own message
  // before the status, so the status is searched for in stderr rather than compared with the
  // whole.
  const RunResult r = RunKivra({"-c", "/bin/echo hello; echo rc=$? >&2"}, o);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("rc=1"), std::string::npos) << r.err;
}

TEST(Runner, StdoutToFileInRunDir) {
  RunSetup o = Sh();
  // A relative path is taken within the run's directory, so the output turns up among the
  // collected files and r.out stays empty.
  o.stdoutPath = "captured.txt";
  o.closeStderr = true;
  const RunResult r = RunKivra({"-c", "printf hi"}, o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.files.at("captured.txt"), "hi");
}

TEST(Runner, ClosedStderr) {
  RunSetup o = Sh();
  o.closeStderr = true;
  const RunResult r = RunKivra({"-c", "if test -e /proc/self/fd/2; then echo open; else echo closed; fi; echo lost >&2; echo after"},
                               o);
  EXPECT_EQ(r.err, "");
  // Only the first line is compared, so the result does not depend on whether the shell goes on to
  // "after" when its redirection to the closed descriptor fails.
  EXPECT_EQ(r.out.substr(0, 7), "closed\n") << r.out;
}

TEST(Runner, FileSizeLimit) {
  RunSetup o = Sh();
  o.fileSizeLimit = 1000;
  // The limit kills head, not the shell. The shell reports 128 plus the signal number and then
  // ends with 0, and the 1000 bytes written before the limit remain.
  const RunResult r = RunKivra({"-c", "head -c 5000 /dev/zero > big; echo rc=$?"}, o);
  EXPECT_TRUE(r.Exited());
  EXPECT_EQ(r.exitCode, 0);
  // As under a shell's limit: a program that keeps SIGXFSZ's default action dies of it.
  EXPECT_EQ(r.out, "rc=" + std::to_string(128 + SIGXFSZ) + "\n");
  EXPECT_EQ(r.files.at("big").size(), 1000u);
}

// Each stream on a terminal of its own, the other on its pipe; the bytes pass unchanged.
TEST(Runner, StreamsOnPseudoTerminals) {
  RunSetup o = Sh();
  // A terminal normally turns a newline into a carriage return and a newline, so output that comes
  // back exactly as printed shows that this translation is off. The last printf runs in either
  // case and reaches stderr whatever it is connected to.
  const std::string script =
      "test -t 1 && printf 'out:tty\\r\\n'; test -t 2 && printf 'err:tty\\n' >&2; printf 'a\\tb\\033' >&2";
  o.stdoutTerminal = true;
  RunResult r = RunKivra({"-c", script}, o);
  EXPECT_EQ(r.out, "out:tty\r\n");
  EXPECT_EQ(r.err, "a\tb\033");
  o.stdoutTerminal = false;
  o.stderrTerminal = true;
  r = RunKivra({"-c", script}, o);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "err:tty\na\tb\033");
  EXPECT_TRUE(r.Exited());
}

TEST(Runner, AnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user";
  RunSetup o = Sh();
  o.userId = 65534;
  // Opens the directory to the other user, who does not own it.
  o.prepare = [](const std::string& dir) { ASSERT_EQ(::chmod(dir.c_str(), 0755), 0); };
  const RunResult r = RunKivra({"-c", "id -u; id -g; id -G"}, o);
  // The third line lists all groups: the supplementary groups of root must be given up along with
  // the user and group id.
  EXPECT_EQ(r.out, "65534\n65534\n65534\n");
}

TEST(Runner, TimeoutKillsTheChild) {
  RunSetup o = Sh();
  o.timeout = std::chrono::milliseconds(300);
  // exec puts sleep in the place of the shell. As a child of the shell it would outlive the kill
  // and hold the pipes open. What was printed before the kill is still delivered.
  const RunResult r = RunKivra({"-c", "printf started; exec sleep 30"}, o);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_FALSE(r.Exited());
  EXPECT_EQ(r.out, "started");

  // Nothing left to read from: the timeout still applies.
  o.stdoutPath = "/dev/null";
  o.closeStderr = true;
  const RunResult q = RunKivra({"-c", "exec sleep 30"}, o);
  EXPECT_TRUE(q.timedOut);
  EXPECT_EQ(q.signal, SIGKILL);
}

TEST(Runner, KilledBySignal) {
  const RunResult r = RunKivra({"-c", "kill -TERM $$"}, Sh());
  // A signal the program got by itself is told from the runner's own kill by timedOut.
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_FALSE(r.timedOut);
  EXPECT_FALSE(r.Exited());
}

TEST(Runner, SignalsStartAtDefault) {
  // A test process that ignores SIGPIPE must not hand that on.
  const auto old = std::signal(SIGPIPE, SIG_IGN);
  const RunResult r = RunKivra({"-c", "yes | head -c 3"}, Sh());
  std::signal(SIGPIPE, old);
  EXPECT_EQ(r.out, "y\ny");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Runner, MissingProgramThrows) {
  RunSetup o;
  o.binary = "/nonexistent/kivra";
  // A program that cannot be started is an error of the test itself and is thrown, not returned as
  // an exit status. The same holds for an output path that cannot be opened.
  EXPECT_THROW(RunKivra({}, o), std::runtime_error);
  RunSetup bad = Sh();
  bad.stdoutPath = "/nonexistent/dir/out";
  EXPECT_THROW(RunKivra({"-c", "true"}, bad), std::runtime_error);
}

TEST(Runner, DefaultBinaryIsTheProduct) {
  const std::string bin = KivraBinary();
  ASSERT_FALSE(bin.empty());
  // The binary's name comes from KivraBinary; being executable for the current user is all that is
  // asked of it here.
  EXPECT_EQ(::access(bin.c_str(), X_OK), 0) << bin;
}

}  // namespace
}  // namespace kivra::fixture
