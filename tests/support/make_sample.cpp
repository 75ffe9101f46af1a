// Writes the demo database: a tiny help guide for a text editor.
//
//   Topics menu: Files, Editing, Searching (one short structure each)
//   Index menu:  Cursor keys (a long structure inside the Editing file)
//   Longs hang below their shorts; "About" has no parent, and "Old commands"
//   names a parent that is no structure, so no file holds it.
//   See-also entries lead into the same file, into another file and to
//   "Old commands"; each names its entry as an author writes it, by the entry's
//   first column ("Cut, paste" for " Cut, paste   Moving text"), so that the
//   sources build every link again but the one to "Old commands", which no
//   source file holds. Four 0x1A bytes end the data.
//   "Cursor keys" is a key table drawn with the box characters of code page
//   437, and the title of "About" is underlined with a double rule.
//
// Usage: make_sample OUTPUT
#include <cstddef>
#include <cstdio>
#include <string>

#include "ngbuilder.h"

using namespace kivra::fixture;

namespace {

// "key" padded with a blank run to a 14-column key field, then the text.
std::string KeyLine(const std::string& key, const std::string& text) {
  const unsigned pad = key.size() < 14 ? static_cast<unsigned>(14 - key.size()) : 1u;
  return Blanks(2) + key + Blanks(pad) + text;
}

// The key table of "Cursor keys", drawn with the single-line box characters of code page 437:
// a key column and a text column, each with one blank on either side.
constexpr std::size_t KeyCell = 13;
constexpr std::size_t TextCell = 26;

// A cell's text padded to the cell: a run of two or more blanks is coded as a blank run.
std::string Cell(const std::string& text, std::size_t width) {
  const std::size_t pad = width - 1 - text.size();
  return " " + text + (pad == 1 ? std::string(" ") : Blanks(static_cast<unsigned>(pad)));
}

std::string BoxRow(const std::string& key, const std::string& text) {
  return "\xB3" + Cell(key, KeyCell) + "\xB3" + Cell(text, TextCell) + "\xB3";
}

// A horizontal line of the table: left corner or tee, the cross between the columns, right.
std::string BoxRule(char left, char cross, char right) {
  return left + std::string(KeyCell, '\xC4') + cross + std::string(TextCell, '\xC4') + right;
}

NgBuilder SampleGuide() {
  NgBuilder b;
  b.Title("Sample Guide")
      .Credit(0, "Editor help, sample edition")
      .Credit(1, "Written by the documentation team");

  b.Menu("M_TOPICS", "Topics")
      .Item("Files", Lbl("S_FILES"))
      .Item("Editing", Lbl("S_EDIT"))
      .Item("Searching", Lbl("S_SEARCH"));
  b.Menu("M_INDEX", "Index").Item("Cursor keys", Lbl("L_CURSOR"));

  // ---- Files ----
  b.Short("S_FILES")
      .Entry(" Open" + Blanks(9) + "Load a file into a window", Lbl("L_OPEN"))
      .Entry(" Save" + Blanks(9) + "Write the window back to its file", Lbl("L_SAVE"))
      .Entry(" Quit" + Blanks(9) + "Leave the editor", Lbl("L_QUIT"));
  b.Long("L_OPEN")
      .Parent(Lbl("S_FILES"))
      .Line("Open a file")
      .Line("")
      .Line(KeyLine("Ctrl+O", "asks for a file name and loads the file"))
      .Line(Blanks(16) + "into a new window. A name that does not")
      .Line(Blanks(16) + "exist yet starts an empty file.")
      .Line("")
      .Line(KeyLine("Alt+O", "reopens the file of the current window,"))
      .Line(Blanks(16) + "dropping all changes.")
      .SeeAlso("Save", Lbl("L_SAVE"))
      .SeeAlso("Find", Lbl("L_FIND"))
      .SeeAlso("Old commands", Lbl("L_LEGACY"));
  b.Long("L_SAVE")
      .Parent(Lbl("S_FILES"))
      .Line("Save a file")
      .Line("")
      .Line(KeyLine("Ctrl+S", "writes the window to its file."))
      .Line(KeyLine("Ctrl+Shift+S", "asks for a new name first."))
      .Line("")
      .Line("A backup copy" + Blanks(1) + "(name.BAK) is kept of the old file.")
      .SeeAlso("Open", Lbl("L_OPEN"))
      .SeeAlso("Quit", Lbl("L_QUIT"));
  b.Long("L_QUIT")
      .Parent(Lbl("S_FILES"))
      .Line("Leave the editor")
      .Line("")
      .Line(KeyLine("Alt+X", "closes every window and ends the editor."))
      .Line(Blanks(16) + "Windows with changes ask first.");

  // ---- Editing ----
  b.Short("S_EDIT")
      .Entry(" Cursor keys" + Blanks(2) + "Moving around", Lbl("L_CURSOR"))
      .Entry(" Cut, paste" + Blanks(3) + "Moving text", Lbl("L_CUT"))
      .Entry(" Undo" + Blanks(9) + "Taking changes back", Lbl("L_UNDO"));
  b.Long("L_CURSOR")
      .Parent(Lbl("S_EDIT"))
      .Line("Cursor keys")
      .Line("")
      .Line(BoxRule('\xDA', '\xC2', '\xBF'))
      .Line(BoxRow("Key", "Moves the cursor to"))
      .Line(BoxRule('\xC3', '\xC5', '\xB4'))
      .Line(BoxRow("Left, Right", "the next character"))
      .Line(BoxRow("Ctrl+Left", "the next word"))
      .Line(BoxRow("Home, End", "start or end of the line"))
      .Line(BoxRow("PgUp, PgDn", "one screen up or down"))
      .Line(BoxRow("Ctrl+Home", "start of the file"))
      .Line(BoxRule('\xC0', '\xC1', '\xD9'))
      .SeeAlso("Cut, paste", Lbl("L_CUT"))
      .SeeAlso("Find", Lbl("L_FIND"));
  b.Long("L_CUT")
      .Parent(Lbl("S_EDIT"))
      .Line("Cut and paste")
      .Line("")
      .Line(KeyLine("Shift+arrows", "mark a block"))
      .Line(KeyLine("Ctrl+X", "cut the block to the clipboard"))
      .Line(KeyLine("Ctrl+C", "copy the block"))
      .Line(KeyLine("Ctrl+V", "insert the clipboard at the cursor"))
      .SeeAlso("Undo", Lbl("L_UNDO"));
  b.Long("L_UNDO")
      .Parent(Lbl("S_EDIT"))
      .Line("Undo")
      .Line("")
      .Line(KeyLine("Ctrl+Z", "takes the last change back; up to"))
      .Line(Blanks(16) + "100 changes are remembered per window.")
      .Line(KeyLine("Ctrl+Y", "redoes what Ctrl+Z took back."));

  // ---- Searching ----
  b.Short("S_SEARCH")
      .Entry(" Find" + Blanks(9) + "Searching for text", Lbl("L_FIND"))
      .Entry(" Replace" + Blanks(6) + "Searching and replacing", Lbl("L_REPLACE"))
      .Entry(Blanks(14) + "(see also the Index menu)", NoTarget);
  b.Long("L_FIND")
      .Parent(Lbl("S_SEARCH"))
      .Line("Find")
      .Line("")
      .Line(KeyLine("Ctrl+F", "asks for the text and finds it"))
      .Line(Blanks(16) + "after the cursor.")
      .Line(KeyLine("F3", "finds the next one."))
      .Line("")
      .Line("Options:" + Blanks(4) + "C = match case, W = whole words,")
      .Line(Blanks(12) + "B = search backwards.")
      .SeeAlso("Replace", Lbl("L_REPLACE"))
      .SeeAlso("Open", Lbl("L_OPEN"));
  b.Long("L_REPLACE")
      .Parent(Lbl("S_SEARCH"))
      .Line("Replace")
      .Line("")
      .Line(KeyLine("Ctrl+R", "asks for the text, its replacement"))
      .Line(Blanks(16) + "and the options, then asks at each")
      .Line(Blanks(16) + "place: Yes, No, All or Stop.")
      .SeeAlso("Find", Lbl("L_FIND"));

  // ---- Stand-alone pages ----
  b.Long("L_ABOUT")
      .Parent(NoTarget)
      .Line("About this guide")
      .Line(std::string(16, '\xCD'))
      .Line("This guide covers the commands of the editor.")
      .Line("Keys are written as" + Blanks(3) + "Ctrl+key, Alt+key, Shift+key.")
      .SeeAlso("Open", Lbl("L_OPEN"));
  b.Long("L_LEGACY")
      .Parent(Off(0x0BADF00D))
      .Line("Old commands")
      .Line("")
      .Line("The commands of earlier editions still work:")
      .Line(KeyLine("Ctrl+K Ctrl+S", "save"))
      .Line(KeyLine("Ctrl+Q Ctrl+F", "find"))
      .SeeAlso("Find", Lbl("L_FIND"));

  b.ZeroFill(4);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUTPUT\n");
    return 2;
  }
  const std::string bytes = SampleGuide().Build();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
