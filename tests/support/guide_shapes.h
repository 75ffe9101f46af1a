// ShapedGuide: valid databases of many shapes, laid out by the builder from a seed, for the
// tests that export them and hold the pages against the source files. The same seed gives the
// same bytes on every platform and library.
//
//   const fixture::ShapedGuide g = fixture::MakeShapedGuide(17);
//   RunSetup o;
//   o.files["HELP.NG"] = g.bytes;
//
// A guide is header, menus, then file after file: a short structure followed by the long
// structures it shows (each with the short as parent), or a long structure without parent,
// which opens a file of its own; now and then a long whose parent is no structure (it lies in
// no file) between them. The first item of the first menu leads to the first structure after
// the menus, so that the index pass reads them all.
//
// What the guides hold, each in some of them:
//   - no menu, up to 14 menus, menus without items, menus of up to a dozen items; items to
//     short structures, to long structures that open a file, to long structures inside a
//     file, to nothing;
//   - short structures without entries (their count is 0; the body holds one), and entries to
//     their own longs, to the same long as an earlier entry (so a page holds that text twice),
//     to longs of other files and to longs in no file (written into this file too), to other
//     short structures and to longs that open a file ("!File:" lines), to nothing;
//   - long texts without lines (those have see-also entries), with empty lines, with up to 60
//     lines; see-also entries into the same file, into other files, into no file;
//   - texts with blank runs of 1 to 255, texts of more than 140 characters, high bytes
//     0x80..0xFE, control bytes 0x01..0x1F, & < > " and a 0xFF right before the ending NUL,
//     in lines, entries, see-also texts, menu items, titles and credit lines;
//   - one to a few hundred files (more, and smaller, on request), and zero fill or none at the
//     end.
//
// The text of a line never decodes to CR LF inside it, and no line begins with "!", so each
// line of a source file stands for one line of the database; no see-also text holds a quote
// followed by two blanks, which a see-also line of a source file could not tell from the end of
// an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivra::fixture {

// How many of each shape a guide holds; the tests check that a set of guides holds them all.
struct ShapeTally {
  std::size_t menus = 0;
  std::size_t emptyMenus = 0;          // menus without items
  std::size_t itemsToShorts = 0;
  std::size_t itemsToOpeners = 0;      // to long structures without parent
  std::size_t itemsToInnerLongs = 0;   // to long structures inside a file
  std::size_t itemsToNothing = 0;
  std::size_t files = 0;
  std::size_t shorts = 0;
  std::size_t emptyShorts = 0;         // short structures without entries
  std::size_t entriesToOwnLongs = 0;
  std::size_t entriesRepeated = 0;     // to a long that an earlier entry of the short shows
  std::size_t entriesToOtherLongs = 0; // to a long of another file, or of no file
  std::size_t entriesToShorts = 0;
  std::size_t entriesToOpeners = 0;
  std::size_t entriesToNothing = 0;
  std::size_t longs = 0;
  std::size_t openers = 0;             // long structures without parent
  std::size_t looseLongs = 0;          // long structures whose parent is no structure
  std::size_t longsWithoutLines = 0;
  std::size_t seeAlsoSameFile = 0;
  std::size_t seeAlsoOtherFile = 0;
  std::size_t seeAlsoNoFile = 0;
  std::size_t blankRuns = 0;
  std::size_t longTexts = 0;           // more than 140 characters
  std::size_t highBytes = 0;
  std::size_t controlBytes = 0;
  std::size_t markup = 0;              // & < > "
  std::size_t emptyLines = 0;
  std::size_t ffBeforeNul = 0;
  std::size_t zeroFill = 0;            // guides that end with zero fill
};

struct ShapedGuide {
  std::string bytes;
  ShapeTally tally;
};

// What a caller may fix of a guide's size; the seed chooses the rest.
struct ShapeLimits {
  // How many files the guide has; 0 lets the seed choose (mostly a few, sometimes dozens, now
  // and then a few hundred).
  std::size_t files = 0;
  // Files of at most four entries, long texts of at most four lines.
  bool smallFiles = false;
};

// The guide of this seed.
ShapedGuide MakeShapedGuide(std::uint64_t seed, const ShapeLimits& limits = {});

}  // namespace kivra::fixture
