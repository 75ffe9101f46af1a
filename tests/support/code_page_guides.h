// The guides of the code pages: one per code page other than 437, its texts in that code page's
// language and a table drawn with box characters, laid out by the builder in the code page's
// bytes. The texts are given in UTF-8, as every output of the guide in its code page shows
// them; a word of each language, in small letters and in capitals, stands in its texts for the
// search.
//
//   for (const testkit::CodePageGuide& g : testkit::CodePageGuides()) {
//     o.files["HELP.NG"] = g.Build();
//     ... RunKivra({"--sources", "--codepage", std::to_string(g.codePage), "out", "HELP.NG"}, o);
//   }
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "io/code_page.h"

namespace kivra::testkit {

// text, UTF-8, in the bytes of the code page; a character the code page lacks throws.
std::string EncodeIn(const CodePage& cp, const std::string& utf8);

// A table of two columns drawn with box characters: a head row and rows of a key and a text,
// each line ended by "\n". box: the eleven characters ─ │ ┌ ┬ ┐ ├ ┼ ┤ └ ┴ ┘ of one style.
std::string BoxTable(const std::string& box, const std::vector<std::pair<std::string, std::string>>& rows);

inline const std::string kSingleBox = "─│┌┬┐├┼┤└┴┘";
inline const std::string kDoubleBox = "═║╔╦╗╠╬╣╚╩╝";

struct CodePageGuide {
  std::uint16_t codePage;
  std::string language;
  std::string title;     // the guide's title and its menu's
  std::string heading;   // the first entry's text: it leads to the text and the table
  std::string text;      // lines ended by "\n", a table among them
  std::string second;    // the second entry's text, and the see-also item to it
  std::string lower;     // a word of the language in the text, small letters
  std::string upper;     // the same in capitals

  // The lines of text, without their ends.
  std::vector<std::string> Lines() const;
  // The database: a menu whose item leads to a short structure of the two entries, each
  // leading to a long text; the first holds the text and a see-also item to the second.
  std::string Build() const;
};

// One guide for each of 850, 852, 857, 860, 861, 863, 865 and 866, in that order.
const std::vector<CodePageGuide>& CodePageGuides();

}  // namespace kivra::testkit
