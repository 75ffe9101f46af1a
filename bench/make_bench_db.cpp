// Writes a large database for the benchmark, laid out the way real help guides are: several
// menus, then group after group of a short structure with dozens of entries followed by the
// long structures its entries show, and now and then a long structure of its own. Long texts
// have 5 to 60 lines with blank runs, key columns, rule lines in high characters and see-also
// blocks into the same file, into other files and into no file. A few entries lead to other
// short structures or to nothing. The same size always gives the same bytes (fixed seed).
//
// Usage: make_bench_db SIZE_MB OUTPUT
//        make_bench_db --shared FILES OUTPUT
//        make_bench_db --small OUTPUT
//
// The second form is the shape of shared texts: FILES short structures of 10 entries, each
// followed by the 10 long texts that belong to it, and every entry leads to a text of any
// file, so that a source file's texts lie all over the database.
//
// The third is a guide of two entries, each leading to a text of a few lines: the guide of a
// large shelf, where what a guide costs beside its own work shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ngbuilder.h"
#include "seeded_random.h"

using namespace kivra::fixture;

namespace {


const char* const kWords[] = {
    "the",      "file",     "window",   "cursor",   "line",     "block",    "text",     "key",
    "press",    "to",       "a",        "of",       "and",      "is",       "in",       "when",
    "current",  "buffer",   "select",   "marked",   "copy",     "move",     "delete",   "insert",
    "search",   "replace",  "option",   "default",  "value",    "returns",  "function", "argument",
    "string",   "number",   "array",    "element",  "length",   "position", "screen",   "column",
    "row",      "color",    "attribute","printer",  "device",   "drive",    "directory","path",
    "name",     "extension","error",    "message",  "code",     "level",    "record",   "field",
    "index",    "database", "table",    "order",    "filter",   "relation", "expression","logical",
    "numeric",  "date",     "memo",     "width",    "decimal",  "picture",  "template", "format",
    "command",  "clause",   "scope",    "all",      "next",     "rest",     "while",    "for",
    "first",    "last",     "each",     "every",    "no",       "any",      "only",     "also",
    "see",      "below",    "above",    "example",  "note",     "set",      "get",      "clear",
    "open",     "close",    "save",     "load",     "print",    "display",  "list",     "show",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

const char* const kNames[] = {
    "Open",   "Save",   "Close",  "Copy",   "Move",   "Delete", "Insert", "Find",   "Replace",
    "Goto",   "Mark",   "Print",  "Browse", "Index",  "Seek",   "Skip",   "Append", "Zap",
    "Pack",   "Sort",   "Total",  "Count",  "Sum",    "Average","Display","List",   "Edit",
    "Change", "Set",    "Store",  "Release","Restore","Public", "Private","Declare","Do",
    "Return", "Call",   "Run",    "Wait",   "Accept", "Input",  "Read",   "Keyboard","Menu",
    "Box",    "Scroll", "Color",  "Cursor", "Device", "Margin", "Eject",  "Quit",   "Cancel",
};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

std::string Word(Random& r) { return kWords[r.Range(0, kWordCount - 1)]; }

std::string Name(Random& r) {
  std::string n = kNames[r.Range(0, kNameCount - 1)];
  if (r.Percent(40)) n += kNames[r.Range(0, kNameCount - 1)];
  if (r.Percent(15)) n += "()";
  return n;
}

// Words up to about width characters.
std::string Prose(Random& r, std::size_t width) {
  std::string s = Word(r);
  s[0] = static_cast<char>(s[0] - 'a' + 'A');
  while (s.size() < width) s += " " + Word(r);
  if (r.Percent(60)) s += ".";
  return s;
}

// "Key" in a column of the given width, then its description: the blank run fills the gap.
std::string KeyColumn(const std::string& key, std::size_t width, const std::string& text) {
  const std::size_t pad = key.size() < width ? width - key.size() : 1;
  return key + Blanks(static_cast<unsigned>(pad)) + text;
}

// One coded line of a long text.
std::string TextLine(Random& r) {
  const std::size_t kind = r.Range(0, 99);
  if (kind < 10) return "";
  if (kind < 55) return Blanks(static_cast<unsigned>(r.Range(1, 4))) + Prose(r, r.Range(20, 70));
  if (kind < 75) {
    return Blanks(2) + KeyColumn(Name(r), 16, Prose(r, r.Range(15, 50)));
  }
  if (kind < 85) {
    return Blanks(static_cast<unsigned>(r.Range(6, 10))) + "USE " + Name(r) + " INDEX " + Name(r) +
           (r.Percent(50) ? " ALIAS " + Word(r) : std::string());
  }
  if (kind < 90) return Blanks(2) + std::string(r.Range(30, 74), '\xC4');
  // A table row: three columns.
  return Blanks(4) + KeyColumn(Word(r), 12, KeyColumn(Word(r), 14, Prose(r, r.Range(10, 30))));
}

// An entry text as short structures hold them: a name in a 14-column field, a description.
std::string EntryText(Random& r) {
  return " " + KeyColumn(Name(r), 13, Prose(r, r.Range(15, 45)));
}

std::string Label(char kind, std::size_t n) { return std::string(1, kind) + std::to_string(n); }

struct Generator {
  Random r;
  NgBuilder b;
  std::size_t bytes = kGuideHeaderSize;  // what the database will measure, kept up to date
  std::size_t groups = 0;                // short structures S0, S1, ...
  std::size_t longs = 0;                 // long structures L0, L1, ...
  std::vector<std::size_t> openers;      // longs without parent, each a file of its own

  // Long structure n; the longs sameFrom to sameTo - 1 lie in the same source file.
  void AddLong(std::size_t n, const std::string& parent, std::size_t sameFrom, std::size_t sameTo) {
    Struc& s = b.Long(Label('L', n));
    std::size_t body = 0;
    if (!parent.empty()) s.Parent(Lbl(parent));
    const std::size_t lines = r.Range(5, 60);
    for (std::size_t i = 0; i < lines; ++i) {
      const std::string line = i == 0 ? Blanks(2) + Name(r) : TextLine(r);
      body += line.size() + 1;
      s.Line(line);
    }
    if (r.Percent(65)) {
      const std::size_t count = r.Range(1, 6);
      body += 2;
      for (std::size_t k = 0; k < count; ++k) {
        const std::string text = Name(r);
        body += 4 + text.size() + 1;
        const std::size_t where = r.Range(0, 99);
        if (where < 60 && sameTo > sameFrom) {
          s.SeeAlso(text, Lbl(Label('L', r.Range(sameFrom, sameTo - 1))));
        } else if (where < 95 && longs > 0) {
          s.SeeAlso(text, Lbl(Label('L', r.Range(0, longs - 1))));
        } else if (groups > 0) {
          // A short structure lies in no file's range of long structures.
          s.SeeAlso(text, Lbl(Label('S', r.Range(0, groups - 1))));
        } else {
          s.SeeAlso(text, Off(0x7FFFFF00));
        }
      }
    }
    bytes += kStrucHeaderSize + body;
  }

  // A short structure with dozens of entries, then the long structures its entries show.
  void AddGroup() {
    const std::size_t g = groups++;
    const std::size_t entries = r.Range(12, 60);
    Struc& s = b.Short(Label('S', g));
    const std::size_t first = longs;
    std::size_t shown = 0;
    std::size_t body = 0;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::string text = EntryText(r);
      body += 6 + text.size() + 1;
      const std::size_t what = r.Range(0, 99);
      if (what < 3) {
        s.Entry(text, NoTarget);
      } else if (what < 8 && g > 0) {
        s.Entry(text, Lbl(Label('S', r.Range(0, g - 1))));  // a "!File:" line
      } else if (what < 10 && !openers.empty()) {
        s.Entry(text, Lbl(Label('L', openers[r.Range(0, openers.size() - 1)])));
      } else {
        s.Entry(text, Lbl(Label('L', first + shown)));
        ++shown;
      }
    }
    bytes += kStrucHeaderSize + body;
    longs += shown;
    for (std::size_t k = 0; k < shown; ++k) AddLong(first + k, Label('S', g), first, first + shown);
  }

  // A long structure without parent: a source file of its own.
  void AddOpener() {
    const std::size_t n = longs++;
    AddLong(n, "", n, n + 1);
    openers.push_back(n);
  }
};

}  // namespace

// The shape of shared texts, with files short structures.
NgBuilder SharedTexts(std::size_t files) {
  constexpr std::size_t PerFile = 10;
  Random r{0x5348415245ull};
  NgBuilder b;
  b.Title("Shared Texts Guide").Credit(0, "Every entry leads to a text of any file");
  b.Reserve(files * (PerFile + 1) + 8);
  Struc& topics = b.Menu("M_TOPICS", "Topics");
  for (std::size_t f = 0; f < files; ++f) {
    Struc& s = b.Short(Label('S', f));
    for (std::size_t i = 0; i < PerFile; ++i) {
      s.Entry(EntryText(r), Lbl(Label('L', r.Range(0, files * PerFile - 1))));
    }
    for (std::size_t i = 0; i < PerFile; ++i) {
      Struc& l = b.Long(Label('L', f * PerFile + i));
      l.Parent(Lbl(Label('S', f)));
      const std::size_t lines = r.Range(4, 12);
      for (std::size_t k = 0; k < lines; ++k) l.Line(k == 0 ? Blanks(2) + Name(r) : TextLine(r));
    }
  }
  for (std::size_t i = 0; i < 8 && i < files; ++i) topics.Item(Name(r), Lbl(Label('S', i * files / 8)));
  b.ZeroFill(26);
  return b;
}

// The guide of two entries.
NgBuilder SmallGuide() {
  NgBuilder b;
  b.Title("Small Guide").Credit(0, "Two entries");
  b.Menu("M_TOPICS", "Topics").Item("Overview", Lbl("S0"));
  b.Short("S0").Entry("First", Lbl("L0")).Entry("Second", Lbl("L1"));
  b.Long("L0").Parent(Lbl("S0")).Line("The first text.").Line("").Line("It says little.").SeeAlso("Second", Lbl("L1"));
  b.Long("L1").Parent(Lbl("S0")).Line("The second text.");
  return b;
}

int WriteDatabase(const std::string& db, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  if (std::fwrite(db.data(), 1, db.size(), out) != db.size() || std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--shared") {
    const long files = std::strtol(argv[2], nullptr, 10);
    if (files <= 0 || files > 1000000) {
      std::fprintf(stderr, "make_bench_db: files must be 1 to 1000000\n");
      return 2;
    }
    const std::string db = SharedTexts(static_cast<std::size_t>(files)).Build();
    if (const int status = WriteDatabase(db, argv[3])) return status;
    std::printf("%s: %zu bytes, %ld files of shared texts\n", argv[3], db.size(), files);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--small") {
    const std::string db = SmallGuide().Build();
    if (const int status = WriteDatabase(db, argv[2])) return status;
    std::printf("%s: %zu bytes, two entries\n", argv[2], db.size());
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: make_bench_db SIZE_MB OUTPUT\n       make_bench_db --shared FILES OUTPUT\n"
                 "       make_bench_db --small OUTPUT\n");
    return 2;
  }
  const long megabytes = std::strtol(argv[1], nullptr, 10);
  if (megabytes <= 0 || megabytes > 1024) {
    std::fprintf(stderr, "make_bench_db: size must be 1 to 1024 MB\n");
    return 2;
  }
  const std::size_t target = static_cast<std::size_t>(megabytes) << 20;

  Generator gen{Random{0x4B4956524142ull}, NgBuilder{}, kGuideHeaderSize, 0, 0, {}};
  NgBuilder& b = gen.b;
  b.Title("Benchmark Reference Guide")
      .Credit(0, "Benchmark Reference Guide, generated edition")
      .Credit(1, "Every byte laid out by make_bench_db")
      .Credit(3, "\xC4\xC4 \xFE \xC4\xC4");
  b.Reserve(target / 1000);
  // Menus first; their items are filled once the structures they lead to exist.
  Struc& topics = b.Menu("M_TOPICS", "Topics");
  Struc& commands = b.Menu("M_COMMANDS", "Commands");
  Struc& functions = b.Menu("M_FUNCTIONS", "Functions");
  Struc& index = b.Menu("M_INDEX", "Index");
  Struc& about = b.Menu("M_ABOUT", "About this guide");
  gen.bytes += 5 * 400;

  while (gen.bytes < target) {
    if (gen.groups > 0 && gen.r.Percent(8)) {
      gen.AddOpener();
    } else {
      gen.AddGroup();
    }
  }

  // The first item of the first menu leads to the first short structure: the index pass
  // starts there.
  const std::size_t g = gen.groups;
  for (std::size_t i = 0; i < 8; ++i) topics.Item(Name(gen.r), Lbl(Label('S', i * g / 8)));
  for (std::size_t i = 0; i < 6; ++i) commands.Item(Name(gen.r), Lbl(Label('S', gen.r.Range(0, g - 1))));
  for (std::size_t i = 0; i < 7; ++i) functions.Item(Name(gen.r), Lbl(Label('S', gen.r.Range(0, g - 1))));
  // Index items lead to long structures: inside a file (no file of their own) or openers.
  for (std::size_t i = 0; i < 8; ++i) {
    const bool opener = i % 2 == 1 && !gen.openers.empty();
    const std::size_t n = opener ? gen.openers[gen.r.Range(0, gen.openers.size() - 1)]
                                 : gen.r.Range(0, gen.longs - 1);
    index.Item(Name(gen.r), Lbl(Label('L', n)));
  }
  about.Item("Credits", Lbl(Label('S', g - 1)));
  b.ZeroFill(26);

  const std::string db = b.Build();
  if (const int status = WriteDatabase(db, argv[2])) return status;
  std::printf("%s: %zu bytes, %zu short and %zu long structures, %zu source files\n", argv[2],
              db.size(), gen.groups, gen.longs, gen.groups + gen.openers.size());
  return 0;
}
