// Outlines of guides held against each other: the outline of a database as a run makes it
// (see-also items kept), the outline as lines of text, and what a round trip (the database's
// sources built again) carries of it.
//
// Two forms of lines:
//   - OutlineLines: every field, offsets and all, for outlines of one layout (a build's outline
//     and the outline of the database it wrote);
//   - ShapeLines: what each target leads to instead of where it stands ("file 3", "the text of
//     entry 2.4", "unfiled 1", "elsewhere"), for outlines of two layouts (a database and the
//     one built from its sources). CarriedShapeLines gives the lines a round trip leads to from
//     the outline it starts with, by what sources can carry:
//       - a text that two entries show is two texts, and a text in no source file is gone;
//       - a see-also item leads to the entry its text names in the file the sources name (the
//         file whose range held its target): the entry whose text equals it, else the one
//         entry whose first column equals it without its blanks around it; one with a text of
//         its own, else nowhere; in a file without entries to its text;
//       - a menu item leads to the file it opened, else nowhere, but the first item of the first
//         menu, which leads to the first file; with 999 files or more, "nowhere" is file 999;
//       - a menu item's text ends where the blanks before its object file begin, and a title
//         made of it with it;
//       - a file of no lines (a short structure without entries) is a long text.
// FirstDifference names the first line where two sets of lines part, with the file it is in.
#pragma once

#include <string>
#include <vector>

#include "index/outline.h"

namespace kivra::testkit {

// The outline of the database at path, with its see-also items, as a run makes it: header,
// menus, index pass, the walk. The run's console and report are the caller's (the null device).
GuideOutline OutlineOfDatabase(const std::string& path);

std::vector<std::string> OutlineLines(const GuideOutline& o);
std::vector<std::string> ShapeLines(const GuideOutline& o);
std::vector<std::string> CarriedShapeLines(const GuideOutline& original);

// "" when the lines are the same; else the first line that differs (its number, the file or
// menu it belongs to, the line wanted and the line got).
std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got);

}  // namespace kivra::testkit
