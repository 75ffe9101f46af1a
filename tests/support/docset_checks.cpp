/*
 * Checks a docset held in memory as a map of file names to bytes. DocsetsIn and OnlyDocset find
 * the docset's directory in a run's files, and FilesUnder cuts that prefix off so that
 * DocsetProblems sees names relative to the docset. DocsetProblems then reads the index through
 * IndexRows and tests each row against the pages. What it finds wrong comes back as text, and an
 * index that can't be queried becomes one more problem in that list.
 */
#include "docset_checks.h"

#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

#include "link_checker.h"

namespace kivra::testkit {

namespace {

// SQL NULL becomes an empty string, so a row with a NULL name is later reported as "no name". The
// length is asked for after the text, when it counts the UTF-8 bytes.
std::string Text(sqlite3_stmt* st, int column) {
  const unsigned char* t = sqlite3_column_text(st, column);
  return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t),
                                                    static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes a relative URL names: %XX decoded; empty when an escape is broken.
std::string Decoded(const std::string& url, bool& ok) {
  std::string out;
  ok = true;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] != '%') {
      out += url[i];
      continue;
    }
    // Both digits must lie inside the string: "%41" passes at i = 0 because 2 < 3, while "%4"
    // gives -1 and fails.
    const int hi = i + 2 < url.size() ? HexDigit(url[i + 1]) : -1;
    const int lo = i + 2 < url.size() ? HexDigit(url[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      ok = false;
      return {};
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::vector<IndexRow> IndexRows(const std::string& dsidx, std::vector<std::string>* schema) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
  // SQLite reads the database in place from this buffer, so the copy must stay alive and unchanged
  // until the connection is closed.
  std::string copy = dsidx;
  const auto size = static_cast<sqlite3_int64>(copy.size());
  if (sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(copy.data()), size, size,
                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("not an SQLite database");
  }
  std::vector<IndexRow> rows;
  const auto query = [&](const char* sql, const auto& each) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
      // The message belongs to the connection, so it is copied before the close.
      const std::string message = sqlite3_errmsg(db);
      sqlite3_close(db);
      throw std::runtime_error(message);
    }
    while (sqlite3_step(st) == SQLITE_ROW) each(st);
    sqlite3_finalize(st);
  };
  if (schema != nullptr) {
    schema->clear();
    query("SELECT sql FROM sqlite_master ORDER BY name", [&](sqlite3_stmt* st) { schema->push_back(Text(st, 0)); });
  }
  query("SELECT id, name, type, path FROM searchIndex ORDER BY id", [&](sqlite3_stmt* st) {
    rows.push_back(IndexRow{sqlite3_column_int64(st, 0), Text(st, 1), Text(st, 2), Text(st, 3)});
  });
  sqlite3_close(db);
  return rows;
}

Files FilesUnder(const Files& files, const std::string& dir) {
  Files under;
  // The slash keeps "out2/x" from counting as a file of "out".
  const std::string prefix = dir + "/";
  for (const auto& [name, bytes] : files) {
    if (name.compare(0, prefix.size(), prefix) == 0) under.emplace(name.substr(prefix.size()), bytes);
  }
  return under;
}

std::vector<std::string> DocsetsIn(const Files& files, const std::string& dir) {
  std::set<std::string> names;
  const std::string prefix = dir + "/";
  for (const auto& [name, bytes] : files) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // For "out/HELP.docset/meta.json" the slash is found at 15, and 15 - 4 gives the 11 characters
    // "HELP.docset". Without a further slash the count is huge and substr takes the rest of the
    // name.
    const std::string first = name.substr(prefix.size(), name.find('/', prefix.size()) - prefix.size());
    // More than 7 characters, so a bare ".docset" is no docset. The set folds a docset's many
    // files into one name.
    if (first.size() > 7 && first.compare(first.size() - 7, 7, ".docset") == 0) names.insert(first);
  }
  return {names.begin(), names.end()};
}

std::string OnlyDocset(const Files& files, const std::string& dir) {
  const std::vector<std::string> names = DocsetsIn(files, dir);
  return dir + "/" + (names.size() == 1 ? names[0] : "(none).docset");
}

std::vector<std::string> DocsetProblems(const Files& docset) {
  std::vector<std::string> problems;
  if (docset.count("Contents/Info.plist") == 0) problems.push_back("no Contents/Info.plist");
  if (docset.count("meta.json") == 0) problems.push_back("no meta.json");
  const auto index = docset.find("Contents/Resources/docSet.dsidx");
  if (index == docset.end()) {
    problems.push_back("no Contents/Resources/docSet.dsidx");
    return problems;
  }
  std::vector<std::string> schema;
  std::vector<IndexRow> rows;
  try {
    rows = IndexRows(index->second, &schema);
  } catch (const std::exception& e) {
    problems.push_back(std::string("the index can't be read: ") + e.what());
    return problems;
  }
  if (schema != kIndexSchema) problems.push_back("the index's schema differs");
  const Files documents = FilesUnder(docset, "Contents/Resources/Documents");
  const std::set<std::string> types = {"Guide", "Category", "Entry", "Section"};
  std::set<std::pair<std::string, std::string>> seen;
  for (const IndexRow& row : rows) {
    const std::string where = "row " + std::to_string(row.id) + " (" + row.name + ", " + row.path + "): ";
    if (types.count(row.type) == 0) problems.push_back(where + "type " + row.type);
    if (row.name.empty()) problems.push_back(where + "no name");
    if (row.name.find("  ") != std::string::npos) problems.push_back(where + "two blanks in a row");
    if (!row.name.empty() && (row.name.front() == ' ' || row.name.back() == ' ')) {
      problems.push_back(where + "a blank at an end");
    }
    if (row.name.find("\xC2\xA0") != std::string::npos) problems.push_back(where + "a no-break space");
    // The type is left out of the pair: the unique index of the schema lets one name and path
    // stand under two types, but this check reports it.
    if (!seen.insert({row.name, row.path}).second) problems.push_back(where + "a second row of that name and path");
    const std::size_t hash = row.path.find('#');
    bool ok = true;
    // The path is split at '#' before decoding, so an escaped %23 stays part of the page's name:
    // "A%23B.html#s1" names page "A#B.html" and id "s1".
    const std::string page = Decoded(row.path.substr(0, hash), ok);
    if (!ok || documents.count(page) == 0) {
      problems.push_back(where + "no such page");
      // Without its page the row's fragment can't be looked up; at(page) below relies on this.
      continue;
    }
    if (hash == std::string::npos) continue;
    const std::string id = row.path.substr(hash + 1);
    if (fixture::ScanPage(documents.at(page)).Ids.count(id) == 0) problems.push_back(where + "no such id on its page");
  }
  return problems;
}

}  // namespace kivra::testkit
