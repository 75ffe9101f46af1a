// Writes the fuzzer's seed corpus: databases of many shapes laid out by the test kit's
// builder, valid ones (menus, shorts, longs, see-also blocks, blank runs, many files, no
// menus) and damaged ones (cut short at various points, unknown ids, zero lengths, counts
// beyond bodies, targets that lead nowhere), and small guides of the test kit's many shapes.
//
// Usage: make_corpus DIR   (DIR is made when missing; one file per database)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "guide_shapes.h"
#include "ngbuilder.h"

using namespace kivra::fixture;

namespace {

struct Seed {
  std::string name;
  std::string bytes;
};

// Two menus, three files of shorts with their longs, a long without parent, see-also
// entries into the same file, into another file and to nowhere, zero fill at the end.
NgBuilder Guide() {
  NgBuilder b;
  b.Title("Seed Guide").Credit(0, "Seed credits").Credit(3, "line four");
  b.Menu("M1", "Topics").Item("First", Lbl("S1")).Item("Second", Lbl("S2"));
  b.Menu("M2", "Index").Item("Loose", Lbl("L9"));
  b.Short("S1").Entry(" One" + Blanks(5) + "first entry", Lbl("L1")).Entry("Two", Lbl("L2"))
      .Entry("To S2", Lbl("S2")).Entry("Nothing", NoTarget);
  b.Long("L1").Parent(Lbl("S1")).Line("Line one").Line("").Line(Blanks(8) + "indented")
      .SeeAlso("Two", Lbl("L2")).SeeAlso("Far", Lbl("L3")).SeeAlso("Lost", Off(0x7FFF0000));
  b.Long("L2").Parent(Lbl("S1")).Line("Second long").Line("x\xFF");
  b.Short("S2").Entry("Three", Lbl("L3")).Entry("Back", Lbl("S1"));
  b.Long("L3").Parent(Lbl("S2")).Line("Third").SeeAlso("One", Lbl("L1"));
  b.Long("L9").Parent(NoTarget).Line("Loose page").Line("\x80\x81\xFE");
  b.ZeroFill(4);
  return b;
}

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  auto add = [&seeds](std::string name, const NgBuilder& b) { seeds.push_back({std::move(name), b.Build()}); };
  auto addBytes = [&seeds](std::string name, std::string bytes) { seeds.push_back({std::move(name), std::move(bytes)}); };

  // ---- valid shapes ----
  add("guide", Guide());
  {
    NgBuilder b;  // no menus: the index starts at the first structure
    b.MenuCount(0);
    b.Short("S").Entry("a", Lbl("L")).Entry("b", NoTarget);
    b.Long("L").Parent(Lbl("S")).Line("text");
    add("no-menus-short-first", b);
  }
  {
    NgBuilder b;
    b.MenuCount(0);
    b.Long("L").Line("only a long").SeeAlso("self", Lbl("L"));
    add("no-menus-long-only", b);
  }
  {
    NgBuilder b;  // a menu without items, then the data
    b.Menu("M", "Empty menu");
    b.Long("L").Line("page");
    b.ZeroFill(26);
    add("menu-without-items", b);
  }
  {
    NgBuilder b;  // many files
    Struc& menu = b.Menu("M", "All");
    for (int i = 0; i < 40; ++i) {
      const std::string s = "S" + std::to_string(i);
      if (i < 8) menu.Item("Item " + std::to_string(i), Lbl(s));
      Struc& sh = b.Short(s);
      for (int j = 0; j < 3; ++j) sh.Entry("e" + std::to_string(j), Lbl(s + "L" + std::to_string(j)));
      for (int j = 0; j < 3; ++j) {
        b.Long(s + "L" + std::to_string(j)).Parent(Lbl(s)).Line("page " + std::to_string(i) + "." + std::to_string(j))
            .SeeAlso("next", Lbl("S" + std::to_string((i + 1) % 40) + "L0"));
      }
    }
    add("many-files", b);
  }
  {
    NgBuilder b;  // more menus and items than the old limits of 10 and 8
    for (int m = 0; m < 12; ++m) {
      Struc& menu = b.Menu("M" + std::to_string(m), "Menu number " + std::to_string(m));
      for (int i = 0; i < 10; ++i) menu.Item("it" + std::to_string(i), Lbl("L"));
    }
    b.Long("L").Line("target");
    add("many-menus", b);
  }
  {
    NgBuilder b;  // blank runs and long texts at the 140-character limit
    b.Menu("M", std::string(50, 'T')).Item(std::string(45, 'i'), Lbl("L"));
    b.Long("L").Line(Blanks(255)).Line(std::string(139, 'a') + Blanks(5)).Line(std::string(150, 'b'))
        .Line("end\xFF").Line(Blanks(1) + "x" + Blanks(200) + "y")
        .SeeAlso(std::string(160, 's'), Lbl("L")).SeeAlso(Blanks(150), Lbl("L"));
    add("blank-runs", b);
  }
  {
    NgBuilder b;  // see-also blocks away from the lines
    b.Menu("M", "m").Item("i", Lbl("S"));
    b.Short("S").Entry("a", Lbl("A")).Entry("b", Lbl("B"));
    b.Long("A").Parent(Lbl("S")).Line("a").Fill(0x55).SeeAlsoAt(20).SeeAlso("to b", Lbl("B"));
    b.Long("B").Parent(Lbl("S")).Line("bbbbbbbb").SeeAlsoAt(3).SeeAlso("over", Lbl("A"));
    b.Long("C").Parent(NoTarget).Line("c").SeeAlsoAt(4);
    add("see-also-placement", b);
  }
  {
    NgBuilder b;  // parents that are not found, interleaved files
    b.Menu("M", "m").Item("i", Lbl("S1"));
    b.Long("early").Parent(Lbl("S2")).Line("parent comes later");
    b.Short("S1").Entry("one", Lbl("A1"));
    b.Short("S2").Entry("two", Lbl("A2"));
    b.Long("A1").Parent(Lbl("S1")).Line("a1");
    b.Long("A2").Parent(Lbl("S2")).Line("a2").SeeAlso("a3", Lbl("A3"));
    b.Long("A3").Parent(Lbl("S1")).Line("a3");
    b.Long("chain").Parent(Lbl("A1")).Line("parent is a child");
    b.Short("S3").Parent(Off(12345)).Entry("short with a parent", NoTarget);
    add("parents-and-interleaving", b);
  }
  {
    NgBuilder b;  // a body longer than the old 17,408-byte buffers
    b.Menu("M", "m").Item("i", Lbl("L"));
    Struc& l = b.Long("L");
    for (int i = 0; i < 300; ++i) l.Line(std::string(70, static_cast<char>('A' + i % 26)));
    add("big-body", b);
  }
  {
    NgBuilder b;  // header texts that fill their fields
    b.Title(std::string(40, 'T'));
    for (std::size_t i = 0; i < 5; ++i) b.Credit(i, std::string(66, static_cast<char>('1' + i)));
    b.Menu("M", "m").Item("i", Lbl("L"));
    b.Long("L").Line("x");
    add("full-header-texts", b);
  }
  add("header-only", NgBuilder());

  // ---- cut short ----
  const NgBuilder guide = Guide();
  const std::size_t size = guide.Size();
  const auto cutAt = [&](const std::string& name, std::size_t n) { addBytes("cut-" + name, guide.Truncated(n)); };
  cutAt("10", 10);
  cutAt("377", 377);
  cutAt("390", 390);  // inside the first menu's header
  cutAt("menu-body", static_cast<std::size_t>(guide.BodyOffsetOf("M1")) + 5);
  cutAt("short-header", static_cast<std::size_t>(guide.OffsetOf("S1")) + 11);
  cutAt("short-body", static_cast<std::size_t>(guide.BodyOffsetOf("S1")) + 7);
  cutAt("after-header", static_cast<std::size_t>(guide.BodyOffsetOf("L2")));
  const std::size_t endL9 = size - 4;  // the last long ends before the zero fill
  cutAt("body-1", endL9 - 1);
  cutAt("body-2", endL9 - 2);
  cutAt("body-3", endL9 - 3);
  cutAt("zero-fill-part", size - 2);

  // ---- damaged structures ----
  const auto damaged = [&add](const std::string& name, const std::function<void(NgBuilder&)>& change) {
    NgBuilder b = Guide();
    change(b);
    add(name, b);
  };
  for (const std::uint16_t id : std::initializer_list<std::uint16_t>{3, 7, 99, 256, 65535}) {
    const std::string n = std::to_string(id);
    {
      NgBuilder b;  // amid the menus
      b.MenuCount(2);
      b.Menu("M", "m").Item("i", Lbl("L"));
      b.RawStruc("", id, "unknown body");
      b.Long("L").Line("l");
      add("id-" + n + "-in-menus", b);
    }
    {
      NgBuilder b;  // first, without menus
      b.MenuCount(0);
      b.RawStruc("", id, "unknown body");
      add("id-" + n + "-first", b);
    }
    {
      NgBuilder b;  // among the indexed structures
      b.Menu("M", "m").Item("i", Lbl("S"));
      b.Short("S").Entry("e", Lbl("X"));
      b.RawStruc("X", id, "unknown body");
      add("id-" + n + "-in-index", b);
    }
    {
      NgBuilder b;  // before the indexed area, reached by an entry in the source pass
      b.Menu("M", "m").Item("i", Lbl("S"));
      b.RawStruc("X", id, "unknown body").Count(2);
      b.Short("S").Entry("e", Lbl("X")).Entry("f", Lbl("L"));
      b.Long("L").Parent(Lbl("S")).Line("l");
      add("id-" + n + "-in-source", b);
    }
  }
  {
    NgBuilder b;  // an entry leading past the end of the data, into zero fill
    b.Menu("M", "m").Item("i", Lbl("S"));
    b.Short("S").Entry("e", Lbl("Z"));
    b.Mark("Z");
    b.ZeroFill(30);
    add("target-into-zero-fill", b);
  }
  {
    NgBuilder b;  // body length 0 with data after it
    b.Menu("M", "m").Item("i", Lbl("S"));
    b.Short("S").Entry("e", NoTarget).BodyLength(0);
    add("zero-length", b);
  }
  {
    NgBuilder b;  // counts and positions beyond the bodies
    b.Menu("M", "m").Item("i", Lbl("S")).Count(200);
    b.Short("S").Entry("e", Lbl("L")).Count(60000);
    b.Long("L").Parent(Lbl("S")).Line("l").Count(65535).SeeAlso("s", Lbl("L")).SeeAlsoCount(40000);
    b.Long("P").Parent(Lbl("S")).Line("p").SeeAlsoPos(60000);
    add("counts-beyond-body", b);
  }
  {
    NgBuilder b;  // text positions beyond the body and texts without NUL to the end
    b.Menu("M", "m").Item("i", Lbl("S"));
    b.Short("S").Entry("e", Lbl("L")).Patch(0, std::string("\xF0\xFF", 2));
    b.Long("L").Parent(Lbl("S")).RawBody(std::string(300, 'n')).Count(3);
    add("text-without-nul", b);
  }
  {
    NgBuilder b;  // negative and odd targets
    b.Menu("M", "m").Item("neg", Off(-5)).Item("zero", Off(0));
    b.Long("L").Line("x");
    add("negative-index-start", b);
  }
  {
    NgBuilder b;
    b.Menu("M", "m").Item("i", Lbl("S"));
    b.Short("S").Entry("neg", Off(-2)).Entry("mid", Lbl("L", 7)).Entry("head", Off(0)).Entry("past", Off(0x100000));
    b.Long("L").Parent(Lbl("S")).Line("l").SeeAlso("neg", Off(-100));
    add("odd-targets", b);
  }
  {
    NgBuilder b;  // a menu among the shorts
    b.Menu("M", "m").Item("i", Lbl("S"));
    b.Short("S").Entry("e", Lbl("X"));
    b.Menu("X", "late menu").Item("j", Lbl("S"));
    add("menu-among-shorts", b);
  }
  {
    NgBuilder b;  // a menu too short for its count
    b.Menu("M", "m").Item("i", Lbl("L")).RawBody("abc");
    b.Long("L").Line("l");
    add("menu-too-short", b);
  }
  damaged("menu-count-high", [](NgBuilder& b) { b.MenuCount(5); });
  damaged("menu-count-zero", [](NgBuilder& b) { b.MenuCount(0); });
  damaged("signature-lower", [](NgBuilder& b) { b.Signature("ng"); });
  {
    NgBuilder b;
    b.MenuCount(0);
    b.ZeroFill(26);
    add("no-menus-zero-fill", b);
  }
  // Valid guides of many shapes, the small ones: every kind of page and link of an export.
  std::size_t shaped = 0;
  for (std::uint64_t seed = 0; seed < 200 && shaped < 16; ++seed) {
    ShapedGuide g = MakeShapedGuide(seed);
    if (g.bytes.size() > 16384) continue;
    addBytes("shaped-" + std::to_string(seed), std::move(g.bytes));
    ++shaped;
  }
  return seeds;
}

bool WriteSeed(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(dir.c_str());
    return 1;
  }
  for (const Seed& seed : Seeds()) {
    const std::string path = dir + "/" + seed.name + ".ng";
    if (!WriteSeed(path, seed.bytes)) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
