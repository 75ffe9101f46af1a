// A guide in which every key of the reader can act, each one differently from the others:
// three menus (Topics: "One", "Two", "Three", all leading to S; Index: "Text" and More: "Last",
// leading to L0), S with the entries "Entry 0" to "Entry 2" leading to L0 to L2, each a text of
// 40 lines of 88 characters with the see-also references "First", "Second", "Third" (to L0,
// L1, L2), and 300 short texts after them, so that a search of the guide takes steps.
#pragma once

#include <string>

#include "ngbuilder.h"

namespace kivra::testkit {

inline std::string RoundGuide() {
  using namespace fixture;
  NgBuilder b;
  b.Title("Round");
  b.Menu("M", "Topics").Item("One", Lbl("S")).Item("Two", Lbl("S")).Item("Three", Lbl("S"));
  b.Menu("N", "Index").Item("Text", Lbl("L0"));
  b.Menu("O", "More").Item("Last", Lbl("L0"));
  Struc& s = b.Short("S");
  for (int i = 0; i < 3; ++i) s.Entry("Entry " + std::to_string(i), Lbl("L" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) {
    Struc& text = b.Long("L" + std::to_string(i)).Parent(Lbl("S"));
    for (int line = 0; line < 40; ++line) {
      text.Line("Line " + std::string(line < 10 ? "0" : "") + std::to_string(line) + " " + std::string(80, 'x'));
    }
    text.SeeAlso("First", Lbl("L0")).SeeAlso("Second", Lbl("L1")).SeeAlso("Third", Lbl("L2"));
  }
  for (int i = 0; i < 300; ++i) b.Long("F" + std::to_string(i)).Parent(Lbl("S")).Line("filler");
  return b.Build();
}

}  // namespace kivra::testkit
