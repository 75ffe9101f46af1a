// Checks of a docset as a run left it: its search index read back with SQLite's library, and
// every row of it leading to a page and a section that exist.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expected_texts.h"

namespace kivra::testkit {

// A row of a docset's search index.
struct IndexRow {
  std::int64_t id = 0;
  std::string name;
  std::string type;
  std::string path;
  bool operator==(const IndexRow&) const = default;
};

// The rows of the index whose bytes are dsidx, in the order of their ids; schema receives the
// statements that made its table and indexes, in the order of their names. Throws
// std::runtime_error when the bytes are no SQLite database with that table.
std::vector<IndexRow> IndexRows(const std::string& dsidx, std::vector<std::string>* schema = nullptr);

// The statements of the index's schema that a docset must have.
inline const std::vector<std::string> kIndexSchema = {
    "CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path)",
    "CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT)",
};

// The problems of a docset, given its files by their names inside NAME.docset: Info.plist,
// meta.json and Contents/Resources/docSet.dsidx are there, the index has the schema above,
// each row's path (percent escapes decoded) names a page of Contents/Resources/Documents and
// its fragment, when it has one, an id of that page, the types are Guide, Category, Entry and
// Section, no name and path stand in two rows, and every name is as a reader types it: no two
// blanks in a row, no blank at either end, no no-break space.
std::vector<std::string> DocsetProblems(const Files& docset);

// The files under dir/ of a run's files, by their names inside it.
Files FilesUnder(const Files& files, const std::string& dir);

// The names NAME.docset of the docsets that the files hold in dir, in byte order.
std::vector<std::string> DocsetsIn(const Files& files, const std::string& dir);
// dir/NAME.docset of the one docset that the files hold in dir; dir/(none).docset when they
// hold none, or several.
std::string OnlyDocset(const Files& files, const std::string& dir);

}  // namespace kivra::testkit
