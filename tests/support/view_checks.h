// Checks of the terminal reader without a terminal: a database opened as the reader's, keys
// handed to its model, the screen it composes, and the sections of an exported site that its
// texts are held against.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "expected_texts.h"
#include "scratch_dir.h"
#include "view/reader.h"

namespace kivra::testkit {

// A reader on bytes as its guide: NAME in a scratch directory that the process works in,
// opened under that name (so that messages name it as a run of the binary does), and the
// reader started on it, while the object lives. It is the Reader itself, so the checks hand it
// keys and read its model and screen.
class ReaderOnGuide : public Reader {
 public:
  explicit ReaderOnGuide(const std::string& bytes, const std::string& name = "HELP.NG");
  ~ReaderOnGuide();
  ReaderOnGuide(const ReaderOnGuide&) = delete;
  ReaderOnGuide& operator=(const ReaderOnGuide&) = delete;
  const ScratchDir& Dir() const { return dir_; }
  // A fresh reader again, started anew on the guide as it is now.
  void Restart();

 private:
  ScratchDir dir_;
  std::string name_;
};

// Hands the keys to the reader, one after another; a text as its characters.
void PressKeys(Reader& reader, const std::vector<char32_t>& keys);
void TypeText(Reader& reader, std::string_view ascii);
// Runs the search of the guide, if one goes on, to its end.
void FinishGuideSearch(Reader& reader);

// The reader's screen composed at rows x cols, a row each as UTF-8; trimmed cuts the blanks
// that end it.
std::vector<std::string> ComposedRows(Reader& reader, std::uint32_t rows, std::uint32_t cols, bool trimmed = true);
// The rows of the page area of a screen of that many rows (the menu bar above, the see-also bar
// and the status line below).
std::vector<std::string> BodyOf(const std::vector<std::string>& rows);

// The lines of every long text of an exported site, by the offset of the text (from the id of
// its section), UTF-8 as the page shows them with the HTML escapes undone.
std::map<std::int32_t, std::vector<std::string>> SectionLines(const Files& site);

// Goes through the guide as a reader may: the search of the guide for "e", then every menu
// item, on each page it opens every entry (up to perPage of them) and on each text every
// see-also entry, one step down, back each time. Returns every message the status line showed
// on the way (StatusNote), in order. With each text reached, seen gets its offset and its lines
// as a screen of cols columns shows them, page by page (UTF-8, with the blanks that fill each
// row).
std::vector<std::string> CrawlReader(Reader& reader, std::size_t perPage = 16,
                                     std::map<std::int32_t, std::vector<std::string>>* seen = nullptr,
                                     std::uint32_t cols = 150);

}  // namespace kivra::testkit
