// Two guides open at once: each Guide (its database, read window, header, menus and cursor),
// its index and its outline are values of their own. Reads of one guide's structures and
// walks of its source files, interleaved with those of another guide in the same thread, or
// run on threads of their own, give what each gives alone, byte for byte, down to the bytes
// that an earlier structure of the same guide left in its buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "demo_guide.h"
#include "index/guide_index.h"
#include "index/index_pass.h"
#include "index/outline.h"
#include "index/source_walk.h"
#include "io/console.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "ngdb/guide.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "ngdb/text_decoder.h"
#include "test_kit.h"

namespace kivra {
namespace {

using namespace testkit;

// The demo guide with a file whose second text is cut short: its body ends in the middle of
// its line, which runs on into what the first text, longer, left in the buffer.
std::string SpillingGuide() {
  NgBuilder b = DemoGuide();
  b.Short("SP").Entry("Long one", Lbl("T1")).Entry("Cut one", Lbl("T2"));
  b.Long("T1").Parent(Lbl("SP")).Line(std::string(90, 'x') + " the end of the first");
  b.Long("T2").Parent(Lbl("SP")).RawBody("spi").Count(1);
  return b.Build();
}

// Another guide with other words everywhere, so that a byte one guide took from the other
// would show.
std::string OtherGuide() {
  NgBuilder b;
  b.Title("Other").Credit(0, "Another guide");
  b.Menu("M", "Chapters").Item("First", Lbl("A")).Item("Second", Lbl("B")).Item("Third", Lbl("C"));
  b.Short("A").Entry("alpha", Lbl("A1")).Entry("beta", Lbl("A2")).Entry("to B", Lbl("B"));
  b.Long("A1").Parent(Lbl("A")).Line(std::string(120, '#')).Line("alpha text").SeeAlso("beta", Lbl("A2"));
  b.Long("A2").Parent(Lbl("A")).Line("beta text").SeeAlso("gamma", Lbl("B1")).SeeAlso("nowhere", Off(77));
  b.Short("B").Entry("gamma", Lbl("B1"));
  b.Long("B1").Parent(Lbl("B")).Line("gamma" + Blanks(30) + "text").Line("").Line("last");
  b.Long("C").Line("a file of its own").SeeAlso("alpha", Lbl("A1"));
  return b.Build();
}

// Everything the walk tells, as text: each text's lines as the source pass decodes them.
struct Recorder {
  static constexpr bool ReadsTexts = true;
  static constexpr bool MakesTitles = true;
  std::string& Out;

  void FileBegins(std::uint32_t file, std::int32_t offset) {
    Out += "file " + std::to_string(file) + " at " + std::to_string(offset) + "\n";
  }
  void ShortFile(std::uint32_t entries) { Out += std::to_string(entries) + " entries\n"; }
  void Entry(const WalkEntry& e) {
    Out += "entry " + std::string(e.Text) + " -> " + std::to_string(e.Target) + " leads " +
           std::to_string(static_cast<int>(e.Leads)) + " file " + std::to_string(e.File) + "\n";
  }
  void LongText(std::int32_t offset, const StrucRead& s, const WalkEntry*) {
    Out += "text at " + std::to_string(offset) + ", id " + std::to_string(s.Id) + "\n";
    std::vector<char> lines(1 << 17);
    LineCursor cur = FirstLine(s.Buf(), s.BodyLength);
    while (MoreLines(cur)) Out.append(lines.data(), DecodeLines(s.Buf(), cur, lines.data(), lines.size()));
  }
  void SeeAlso(const WalkSeeAlso& a) {
    Out += "see also " + std::string(a.Text) + " -> " + std::to_string(a.Target) + " in " + std::to_string(a.File) + "\n";
  }
  void LongEnds() { Out += "end of text\n"; }
  void FileEnds() { Out += "end of file\n"; }
};

// The outline as text.
std::string OutlineText(const GuideOutline& o) {
  std::string s = "title " + std::string(o.Title.View()) + "\n";
  for (const OutlineItem& i : o.Items) {
    s += "item " + std::string(o.Menus[i.Menu].Items[i.Item].Text.View()) + " opens " + std::to_string(i.Opens) +
         " held by " + std::to_string(i.Holder) + "\n";
  }
  for (std::uint32_t f = 1; f <= o.Files.size(); ++f) {
    const OutlineFile& file = o.Files[f - 1];
    s += "file " + std::to_string(file.Number) + " " + std::string(file.Title.View()) + "\n";
    for (std::uint32_t e = file.FirstEntry; e < EntriesEnd(o, f); ++e) s += " entry " + std::string(EntryText(o, o.Entries[e])) + "\n";
    for (std::uint32_t t = file.FirstText; t < TextsEnd(o, f); ++t) s += " text " + std::to_string(o.Texts[t].Offset) + "\n";
  }
  for (const std::int32_t u : o.Unfiled) s += "unfiled " + std::to_string(u) + "\n";
  return s;
}

// What a structure read gives: its id, offset, body length and its bytes with 40 more of the
// buffer after them.
std::string ReadText(Guide& guide, std::int32_t offset) {
  const StrucRead& s = ReadStrucAt(guide, offset);
  return std::to_string(s.Id) + " " + std::to_string(s.Offset) + " " + std::to_string(s.BodyLength) + " " +
         std::string(reinterpret_cast<const char*>(s.Buf()), StrucHeaderSize + s.BodyLength + 40u) + "\n";
}

// One guide, open from its file, and what it gives: the summary of its passes, its outline,
// the walk of its files through its own cursor, and reads of every structure its index met.
struct OneGuide {
  Guide Opened;
  GuideIndex Index;
  std::string Passes, Outline, Walk, Reads;

  explicit OneGuide(const std::string& path) {
    if (!DatabaseOpen(Opened.File, path)) throw std::runtime_error("the test database does not open");
  }
  void Header() {
    ReadGuideHeader(Opened);
    ReadMenus(Opened);
  }
  void IndexPass() {
    BuildIndex(Opened, Index);
    Passes = std::string(Opened.Title.View()) + " " + std::to_string(Opened.Menus.size()) + " menus, " +
             std::to_string(Index.FileCount) + " files, " + std::to_string(Index.LongCount) + " long";
  }
  void MakeOutline() { Outline = OutlineText(OutlineGuide(Opened, Index)); }
  bool WalkFile(std::size_t k) {
    if (k >= Index.Files().size()) return false;
    SourceWalk walk{Opened, Opened.Cursor, Index};
    Recorder r{Walk};
    WalkSourceFile(walk, r, Index.Files()[k].Offset, Index.Files()[k].FileNumber, true);
    return true;
  }
  bool ReadOne(std::size_t k) {
    if (k >= Index.IndexedStructures().size()) return false;
    Reads += ReadText(Opened, Index.IndexedStructures()[k].Offset);
    return true;
  }
  // All of it in the order of a run, this guide alone.
  void Alone() {
    Header();
    IndexPass();
    MakeOutline();
    for (std::size_t k = 0; WalkFile(k); ++k) {
    }
    for (std::size_t k = 0; ReadOne(k); ++k) {
    }
  }
};

void ExpectSame(const OneGuide& got, const OneGuide& alone) {
  EXPECT_EQ(got.Passes, alone.Passes);
  EXPECT_EQ(got.Outline, alone.Outline);
  EXPECT_EQ(got.Walk, alone.Walk);
  EXPECT_EQ(got.Reads, alone.Reads);
}

class TwoGuides : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRun();
    OpenConsoleOut(true);
    OutOpenNull(Report, "NUL", 4096);
    dir_.Put("A.NG", SpillingGuide());
    dir_.Put("B.NG", OtherGuide());
  }
  void TearDown() override {
    DiscardOpenOuts();
    ResetRun();
  }
  std::string A() const { return dir_.PathOf("A.NG"); }
  std::string B() const { return dir_.PathOf("B.NG"); }

  ScratchDir dir_;
};

TEST_F(TwoGuides, EachAloneShowsWhatTheTestLooksFor) {
  OneGuide a(A());
  a.Alone();
  // The cut text's line runs past its body into the first text's bytes.
  EXPECT_NE(a.Walk.find("spi" + std::string(87, 'x') + " the end of the first\r\n"), std::string::npos) << a.Walk;
  EXPECT_NE(a.Outline.find("file 2 Topics: Commands\n entry Copy\n text 753\n"), std::string::npos) << a.Outline;
  EXPECT_NE(a.Outline.find("unfiled 856"), std::string::npos) << a.Outline;
  OneGuide b(B());
  b.Alone();
  EXPECT_NE(b.Walk.find("see also nowhere -> 77 in 4294967295"), std::string::npos) << b.Walk;
  EXPECT_NE(a.Reads, b.Reads);
}

TEST_F(TwoGuides, InterleavedInOneThreadGiveWhatEachGivesAlone) {
  OneGuide aloneA(A());
  aloneA.Alone();
  OneGuide aloneB(B());
  aloneB.Alone();

  // Both open at once, every step of one followed by the same step of the other.
  OneGuide a(A());
  OneGuide b(B());
  a.Header();
  b.Header();
  a.IndexPass();
  b.IndexPass();
  a.MakeOutline();
  b.MakeOutline();
  for (std::size_t k = 0;; ++k) {
    const bool more = a.WalkFile(k);
    if (!b.WalkFile(k) && !more) break;
  }
  for (std::size_t k = 0;; ++k) {
    const bool more = b.ReadOne(k);
    if (!a.ReadOne(k) && !more) break;
  }
  ExpectSame(a, aloneA);
  ExpectSame(b, aloneB);

  // A third open of the first guide beside the two, walked file by file between reads of the
  // others' structures.
  OneGuide again(A());
  again.Header();
  again.IndexPass();
  again.MakeOutline();
  for (std::size_t k = 0; again.WalkFile(k); ++k) {
    (void)a.ReadOne(k);
    (void)b.ReadOne(k);
  }
  for (std::size_t k = 0; again.ReadOne(k); ++k) (void)b.WalkFile(k);
  ExpectSame(again, aloneA);
}

TEST_F(TwoGuides, OnThreadsOfTheirOwnGiveWhatEachGivesAlone) {
  OneGuide aloneA(A());
  aloneA.Alone();
  OneGuide aloneB(B());
  aloneB.Alone();
  // The index pass writes its progress on the console, which is the process's: it runs here;
  // the outline, the walks and the reads run on the threads, many times over.
  constexpr int Rounds = 20;
  std::vector<OneGuide> as, bs;
  as.reserve(Rounds);
  bs.reserve(Rounds);
  for (int r = 0; r < Rounds; ++r) {
    as.emplace_back(A());
    bs.emplace_back(B());
    as.back().Header();
    as.back().IndexPass();
    bs.back().Header();
    bs.back().IndexPass();
  }
  const auto work = [](std::vector<OneGuide>& guides) {
    for (OneGuide& g : guides) {
      g.MakeOutline();
      for (std::size_t k = 0; g.WalkFile(k); ++k) {
      }
      for (std::size_t k = 0; g.ReadOne(k); ++k) {
      }
    }
  };
  std::thread ta(work, std::ref(as));
  std::thread tb(work, std::ref(bs));
  ta.join();
  tb.join();
  for (int r = 0; r < Rounds; ++r) {
    SCOPED_TRACE(r);
    ExpectSame(as[static_cast<std::size_t>(r)], aloneA);
    ExpectSame(bs[static_cast<std::size_t>(r)], aloneB);
  }
}

}  // namespace
}  // namespace kivra
