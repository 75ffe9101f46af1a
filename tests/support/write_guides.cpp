// Writes the test kit's databases into a directory under stable names, for tools that run two
// builds on the same guides and compare what they write (scripts/compare_outputs.sh):
//   DEMO.NG               the demo guide of the golden runs
//   SHAPEnnn.NG           the shaped guide of seed nnn, for seeds 0 to SHAPES - 1
//   PARTS.NG              a guide of 4,800 entries, most of them links, whose entries.html
//                         goes by letter, the 3,600 of A in parts
//   QUERIES.NG            a guide for the search's table of queries (tests/browser/search_table.py):
//                         "default" alone and among other words, C++, C#, 3.14, .NET, x-ray,
//                         café, Über, naïve, printer, two words side by side and apart
//   PAGES.NG              a guide of 250 texts that hold "cursor", for the pages of results
//   DAMAGEnn.NG           the database of row nn of the damaged table
//   DAMAGEnn.ARGS         that row's switches, one a line, when it has any
//   GUIDES.TXT            one line per database: its file name, a tab, what it is
//
// Usage: write_guides DIR [SHAPES]   (DIR is made when missing; SHAPES defaults to 120)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "damaged_guides.h"
#include "demo_guide.h"
#include "guide_shapes.h"
#include "ngbuilder.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "write_guides: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "write_guides: %s: write failed\n", path.c_str());
    return false;
  }
  return true;
}

// n with at least `digits` digits, zero-filled.
std::string Numbered(const char* prefix, std::size_t n, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%0*zu", prefix, digits, n);
  return buf;
}

// 60 source files of 80 entries each, "A entry 0 &&&...": those of the first 45 files begin
// with A, of the next 10 with b, of the rest with 7; every second entry leads to its file's
// text, the others nowhere. Entries of more than 2 MB in all, so that entries.html leads to a
// page per letter, and A, of more than 2 MB alone, is cut into parts.
std::string PartsGuide() {
  using namespace kivra::fixture;
  NgBuilder b;
  b.Title("Parts");
  b.Menu("M", "Topics").Item("Start", Lbl("S0"));
  for (int f = 0; f < 60; ++f) {
    const std::string n = std::to_string(f);
    Struc& s = b.Short("S" + n);
    for (int i = 0; i < 80; ++i) {
      const char letter = f < 45 ? 'A' : f < 55 ? 'b' : '7';
      s.Entry(std::string(1, letter) + " entry " + std::to_string(f * 100 + i) + " " + std::string(100, '&'),
              i % 2 == 0 ? Lbl("L" + n) : NoTarget);
    }
    b.Long("L" + n).Parent(Lbl("S" + n)).Line("The text of file " + n + ".");
  }
  return b.Build();
}

// The guide of the search's table of queries: its entries and texts (code page 437).
std::string QueriesGuide() {
  using namespace kivra::fixture;
  NgBuilder b;
  b.Title("Queries");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S")
      .Entry("file default short SWITCH", Lbl("L1"))
      .Entry("object macro default", Lbl("L2"))
      .Entry("default", Lbl("L3"))
      .Entry("C++ classes", Lbl("L4"))
      .Entry("C# notes", Lbl("L5"))
      .Entry("Numbers", Lbl("L6"))
      .Entry("Frameworks", Lbl("L7"))
      .Entry("Words", Lbl("L8"))
      .Entry("Apart", Lbl("L9"));
  b.Long("L1").Parent(Lbl("S")).Line("The switch sets the file's default.");
  b.Long("L2").Parent(Lbl("S")).Line("An object macro holds a default value.");
  b.Long("L3").Parent(Lbl("S")).Line("What the default is.");
  b.Long("L4").Parent(Lbl("S")).Line("Classes of C++ and their templates.").Line("Caf\x82 is no language.");
  b.Long("L5").Parent(Lbl("S")).Line("Delegates of C#.");
  b.Long("L6").Parent(Lbl("S")).Line("alert(3) shows three").Line("3.14 and 1,000");
  b.Long("L7").Parent(Lbl("S")).Line("The .NET runtime").Line("an x-ray view");
  b.Long("L8")
      .Parent(Lbl("S"))
      .Line("a caf\x82 on the corner")
      .Line("\x9A" "ber alles")
      .Line("a na\x8Bve reader")
      .Line("send it to the printer")
      .Line("the quick brown fox jumps");
  b.Long("L9").Parent(Lbl("S")).Line("brown, then quick");
  return b.Build();
}

// A guide of 250 texts that hold "cursor", in 5 files of 50.
std::string PagesGuide() {
  using namespace kivra::fixture;
  NgBuilder b;
  b.Title("Pages");
  Struc& m = b.Menu("M", "Topics");
  for (int f = 0; f < 5; ++f) m.Item("File " + std::to_string(f), Lbl("S" + std::to_string(f)));
  for (int f = 0; f < 5; ++f) {
    Struc& s = b.Short("S" + std::to_string(f));
    for (int i = 0; i < 50; ++i) {
      const std::string n = std::to_string(f * 50 + i);
      s.Entry("Text " + n, Lbl("L" + n));
      b.Long("L" + n).Parent(Lbl("S" + std::to_string(f))).Line("number " + n + " moves the cursor");
    }
  }
  return b.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: write_guides DIR [SHAPES]\n");
    return 2;
  }
  const std::string dir = argv[1];
  char* end = nullptr;
  const unsigned long shapes = argc == 3 ? std::strtoul(argv[2], &end, 10) : 120;
  if (argc == 3 && (end == argv[2] || *end != '\0')) {
    std::fprintf(stderr, "write_guides: SHAPES must be a number\n");
    return 2;
  }
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "write_guides: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }

  std::string list;
  bool ok = true;
  const auto put = [&](const std::string& name, const std::string& bytes, const std::string& what) {
    ok = WriteFile(dir + "/" + name, bytes) && ok;
    list += name + "\t" + what + "\n";
  };

  put("DEMO.NG", kivra::testkit::DemoGuide().Build(), "the demo guide");
  for (std::size_t seed = 0; seed < shapes; ++seed) {
    put(Numbered("SHAPE", seed, 3) + ".NG", kivra::fixture::MakeShapedGuide(seed).bytes,
        "the shaped guide of seed " + std::to_string(seed));
  }
  put("PARTS.NG", PartsGuide(), "a guide whose list of entries goes by letter, in parts");
  put("QUERIES.NG", QueriesGuide(), "a guide for the search's table of queries");
  put("PAGES.NG", PagesGuide(), "a guide of 250 texts that hold cursor");
  const std::vector<kivra::testkit::damaged::Case> cases = kivra::testkit::damaged::Cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const kivra::testkit::damaged::Case& c = cases[i];
    const std::string name = Numbered("DAMAGE", i, 2);
    put(name + ".NG", c.db, "damaged: " + c.what);
    if (!c.args.empty()) {
      std::string args;
      for (const std::string& a : c.args) args += a + "\n";
      ok = WriteFile(dir + "/" + name + ".ARGS", args) && ok;
    }
  }
  ok = WriteFile(dir + "/GUIDES.TXT", list) && ok;
  return ok ? 0 : 1;
}
