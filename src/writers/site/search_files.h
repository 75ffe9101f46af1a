// The files of the site's search, written beside the pages as scripts that search.js adds to a
// page when a query needs them (a browser loads no data files from file: URLs otherwise), and
// read back by the shelf, which makes one index of its guides' (shelf/shelf_search.h). Every
// result is a place: a section of a page (the long text there), a page's top, or a menu item
// or short entry that leads nowhere else; a menu item or an entry that leads to a section or a
// page is found as that place (one result per place).
//
//   search-map.js  KivraSearch.map({places, records, words, wordFiles, names, nameFiles
//                  [, guides]}): how many places; how many records a file of records holds;
//                  the first word of each file of words and the number that names that file;
//                  the same for the files of names; on a shelf, each guide as [folder, name]
//   search-wN.js   KivraSearch.words(N, [[word, entries, headings, texts, lines], ...]): the
//                  words in the order of their bytes from the N-th on, each with its lists of
//                  places (search_lists.h): the places whose menu items and entries hold it,
//                  the sections whose heading holds it, the sections whose lines hold it, and
//                  for each of those a tag: how many words the shortest line holding it has
//   search-nN.js   KivraSearch.names(N, [[name, place], ...]): the texts of the menu items and
//                  entries, folded, their blanks collapsed, in the order of their bytes from the
//                  N-th on, each with its place
//   search-rN.js   KivraSearch.records(N, [[href, title(, guide)], ...], [[page, text, id(,
//                  lines)], ...]): the records of the places from N * records on, one for
//                  each: the page it stands on (by its place in the pages before, each with its
//                  address, its title and, on a shelf, its guide's number in the map's guides),
//                  the text that heads the result, the id there (empty for the page's top) and,
//                  for a section, a few of its lines: the shortest that hold words that no line
//                  before held
//
// Places are numbered in the guide's order: the menu items that lead nowhere, then page by page
// the page's top, the page's entries that lead nowhere and its sections (a shelf: guide after
// guide).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/code_page.h"
#include "io/text_out.h"
#include "writers/site/search_lists.h"

namespace kivra {

// A file of records holds the records of this many places.
constexpr std::uint32_t RecordsPerFile = 8;
// A file of words (names) is closed once it holds this many bytes.
constexpr std::size_t WordsFileBytes = 16u << 10;
constexpr std::size_t NamesFileBytes = 16u << 10;
// The most lines a section's record keeps.
constexpr std::size_t RecordLinesMost = 6;

// ---------------------------------------------------------------- JavaScript strings

// UTF-8 as the contents of a JavaScript string: " and \ escaped, a control byte as \u00XX.
void AppendJsUtf8(std::string& out, std::string_view utf8);
// Code page text without the blanks around it as a JavaScript string in double quotes.
void AppendJsText(std::string& out, std::string_view text, const CodePage& cp);
// HTML text without its escapes and the blanks around it, as a JavaScript string in double
// quotes (a title as the pages hold it).
void AppendJsHtml(std::string& out, std::string_view html);

// ---------------------------------------------------------------- writing

// Where the search's files go: a file made (under a temporary name, in place when closed), a
// file removed.
struct SearchOut {
  std::function<void(TextOut& out, const std::string& name)> Create;
  std::function<void(const std::string& name)> Remove;
};

// The files written so far, by any thread: an index is whole or not there, so one that stops
// before it is whole removes them.
class SearchFiles {
 public:
  explicit SearchFiles(SearchOut out) : out_(std::move(out)) {}
  // Writes the file name whole; one that fails is not made (its name keeps what it held).
  void Write(TextOut& out, const std::string& name, std::string_view head, std::string_view body, std::string_view tail);
  void Remove(const std::string& name) { out_.Remove(name); }
  void RemoveAll();
  // The index is whole: its files stay.
  void Keep();

 private:
  SearchOut out_;
  std::mutex lock_;
  std::vector<std::string> written_;
};

// The records, place after place, into files of RecordsPerFile.
class RecordFiles {
 public:
  explicit RecordFiles(SearchFiles& files) : files_(files) {}
  // The record of the next place: page is its page's entry ("href","title" or with ",guide"),
  // rest what follows its page in the record ("text","id"[,[lines]]).
  void Add(std::string_view page, std::string_view rest);
  // The places so far.
  std::uint32_t Count() const { return count_; }
  void Close();

 private:
  SearchFiles& files_;
  TextOut out_;
  std::vector<std::string> pages_;
  std::string records_;
  std::uint32_t count_ = 0;
};

// The words of an index: each word's bytes (folded UTF-8) by its number, and its lists.
struct WordsOfIndex {
  std::vector<std::uint32_t> Starts;  // word k: Bytes from Starts[k], Lengths[k] bytes
  std::vector<std::uint8_t> Lengths;
  std::string Bytes;
  ListStore Entries;
  ListStore Headings;
  ListStore Texts{true};

  std::string_view Word(std::uint32_t k) const { return std::string_view(Bytes).substr(Starts[k], Lengths[k]); }
  std::uint32_t Add(std::string_view word);
  void Clear();
};

// A name and the place it leads to.
struct SearchName {
  std::string Name;
  std::uint32_t Place;
};

// The files of words and names are named by the rank of their first entry.
struct FirstsOfFiles {
  std::vector<std::string> Firsts;
  std::vector<std::uint32_t> Numbers;
};

// Writes the files of words, in the order of their bytes, with as many threads as can be
// started (up to threads) besides this one; the files are the same whatever the threads.
FirstsOfFiles WriteWordFiles(const WordsOfIndex& words, SearchFiles& files, std::size_t threads);
// Writes the files of names (sorted here).
FirstsOfFiles WriteNameFiles(std::vector<SearchName>& names, SearchFiles& files);
// Writes the map; guides is the JSON of the shelf's guides ([..],[..]), empty on a guide's site.
void WriteSearchMap(SearchFiles& files, std::uint32_t places, const FirstsOfFiles& words, const FirstsOfFiles& names,
                    std::string_view guides);

// ---------------------------------------------------------------- reading back

// A value of the files' JavaScript: a string, a number (a whole number of at most 32 bits),
// an array, an object.
struct JsValue {
  enum Kind : std::uint8_t { String, Number, Array, Object } What = Number;
  std::string Text;               // a string's UTF-8
  std::uint32_t Value = 0;        // a number's value
  std::vector<JsValue> Items;     // an array's items, an object's values
  std::vector<std::string> Keys;  // an object's keys

  const JsValue* Find(std::string_view key) const;
  bool IsString() const { return What == String; }
  bool IsNumber() const { return What == Number; }
  bool IsArray() const { return What == Array; }
};

// The arguments of a file of the search, "KivraSearch.call(ARGS);" and a line end: none when
// the file is not that call with values as these files write them.
std::optional<std::vector<JsValue>> ReadSearchCall(std::string_view file, std::string_view call);

}  // namespace kivra
