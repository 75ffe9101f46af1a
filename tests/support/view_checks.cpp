/*
 * Runs the terminal reader in-process, sending keys to its model and composing its screen in
 * memory. ReaderOnGuide opens a database from its directory, and the helpers press keys, finish a
 * search and return rows as text. CrawlReader walks the guide through the same key handling and
 * can record each text it meets by offset. SectionLines takes the texts of an exported site into a
 * map of the same shape, so the two can be compared.
 */
#include "view_checks.h"

#include <stdexcept>
#include <utility>

#include "driver/startup.h"
#include "io/cp437.h"
#include "ngdb/database_file.h"
#include "ngdb/menu_pass.h"
#include "view/reader.h"
#include "view/screen.h"

#include "text_lines.h"

namespace kivra::testkit {

// The file must be in the directory before Restart opens it by name.
ReaderOnGuide::ReaderOnGuide(const std::string& bytes, const std::string& name) : name_(name) {
  dir_.Put(name, bytes);
  Restart();
}

// Replaces only the Reader part of the object; name_ and the directory stay, so the database is
// opened again from the same file. The guide is moved into the reader and is not to be used here
// afterwards.
void ReaderOnGuide::Restart() {
  ResetRun();
  static_cast<Reader&>(*this) = Reader{};
  Guide guide;
  if (!DatabaseOpen(guide.File, name_)) throw std::runtime_error("the test database does not open");
  ReaderStart(*this, name_, std::move(guide));
}

ReaderOnGuide::~ReaderOnGuide() { ResetRun(); }

void PressKeys(Reader& reader, const std::vector<char32_t>& keys) {
  for (const char32_t k : keys) ReaderKey(reader, k);
}

// Each byte becomes one key, hence ASCII only. The cast to unsigned char keeps a negative char
// from turning into a huge char32_t.
void TypeText(Reader& reader, std::string_view ascii) {
  for (const char c : ascii) ReaderKey(reader, static_cast<unsigned char>(c));
}

void FinishGuideSearch(Reader& reader) {
  while (ReaderSearchStep(reader, 64)) {
  }
}

std::vector<std::string> ComposedRows(Reader& reader, std::uint32_t rows, std::uint32_t cols, bool trimmed) {
  ComposeScreen(reader, rows, cols);
  std::vector<std::string> out;
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::string row = ScreenRowText(reader.Screen, r);
    // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
    if (trimmed) row.erase(row.find_last_not_of(' ') + 1);
    out.push_back(row);
  }
  return out;
}

// Drops the first row and the last two: 40 rows leave 37, the same share that Record reads.
std::vector<std::string> BodyOf(const std::vector<std::string>& rows) {
  if (rows.size() < 3) return {};
  return std::vector<std::string>(rows.begin() + 1, rows.end() - 2);
}

namespace {

// Works in one pass and never looks again at what it has put out, so "&amp;lt;" becomes "&lt;" and
// not "<". An ampersand that starts none of the four escapes is copied as it stands.
std::string Unescaped(std::string_view html) {
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    bool done = false;
    for (const auto& [escape, c] : {std::pair<std::string_view, char>{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}) {
      if (html.compare(i, escape.size(), escape) == 0) {
        text += c;
        i += escape.size();
        done = true;
        break;
      }
    }
    if (!done) text += html[i++];
  }
  return text;
}

}  // namespace

std::map<std::int32_t, std::vector<std::string>> SectionLines(const Files& site) {
  std::map<std::int32_t, std::vector<std::string>> sections;
  const std::string open = "<section id=\"s";
  for (const auto& [name, page] : site) {
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
      // The id carries the offset as eight hex digits: s000001B5 gives 437.
      const auto offset = static_cast<std::int32_t>(std::stoul(page.substr(at + open.size(), 8), nullptr, 16));
      const std::size_t pre = page.find("<pre>\n", at);
      const std::size_t end = page.find("</pre>\n", pre);
      // Skips a section without a complete block; the loop then goes on from at + 1.
      if (pre == std::string::npos || end == std::string::npos) continue;
      // The 6 is the length of "<pre>\n". The unescaped text is a temporary that lives until the
      // statement ends, which is enough because SplitLines copies its lines.
      sections[offset] = SplitLines(Unescaped(std::string_view(page).substr(pre + 6, end - pre - 6)), "\n");
    }
  }
  return sections;
}

namespace {

using Seen = std::map<std::int32_t, std::vector<std::string>>;

// The text the reader stands on, as screens of 40 rows show it, page by page; the place on it
// is kept.
void Record(Reader& reader, Seen* seen, std::uint32_t cols) {
  if (seen == nullptr || reader.Here.Kind != PageKind::Text) return;
  constexpr std::uint32_t rows = 40;
  const std::uint32_t top = reader.Here.Top;
  const auto count = static_cast<std::uint32_t>(reader.PageLines.size());
  std::vector<std::string> shown(count);
  for (std::uint32_t want = 0; want < count;) {
    reader.Here.Top = want;
    ComposeScreen(reader, rows, cols);
    const std::uint32_t from = reader.Here.Top;
    for (std::uint32_t r = 0; r + 3 < rows && from + r < count; ++r) shown[from + r] = ScreenRowText(reader.Screen, 1 + r);
    want = from + rows - 3;
  }
  (*seen)[reader.Here.Offset] = shown;
  reader.Here.Top = top;
}

// Follows the chosen line of a list, or the chosen see-also entry of a text; true when the
// reader went somewhere (then it is to come back).
bool Follow(Reader& reader, std::vector<std::string>& notes) {
  // A longer history is the sign that the page changed. A note is kept either way, so an entry
  // that leads nowhere can still leave its message.
  const std::size_t before = reader.History.size();
  ReaderKey(reader, KeyEnter);
  if (!StatusNote(reader).empty()) notes.push_back(StatusNote(reader));
  return reader.History.size() > before;
}

void Back(Reader& reader, std::vector<std::string>& notes) {
  ReaderKey(reader, KeyBack);
  if (!StatusNote(reader).empty()) notes.push_back(StatusNote(reader));
}

// Each see-also entry of the text the reader stands on, and back.
void CrawlLinks(Reader& reader, std::size_t perPage, std::vector<std::string>& notes, Seen* seen, std::uint32_t cols) {
  const std::size_t links = reader.SeeAlsoLinks.size();
  for (std::size_t k = 0; k < links && k < perPage; ++k) {
    // Coming back may leave another entry chosen, so each round starts at 0 and presses Tab k
    // times: two Tabs for k = 2.
    reader.Here.Chosen = 0;
    for (std::size_t t = 0; t < k; ++t) ReaderKey(reader, KeyTab);
    if (Follow(reader, notes)) {
      Record(reader, seen, cols);
      Back(reader, notes);
    }
  }
}

// Goes from a list to its entries and from a text to its see-also entries, and no further. What a
// see-also entry opens is recorded but not crawled, so links that form a circle can't keep it
// running.
void CrawlPage(Reader& reader, std::size_t perPage, std::vector<std::string>& notes, Seen* seen, std::uint32_t cols) {
  Record(reader, seen, cols);
  if (reader.Here.Kind == PageKind::Text) {
    CrawlLinks(reader, perPage, notes, seen, cols);
    return;
  }
  if (reader.Here.Kind != PageKind::Entries) return;
  // Taken before the loop, because PageLines belongs to the current page and changes once an entry
  // is followed.
  const std::size_t count = reader.PageLines.size();
  for (std::size_t e = 0; e < count && e < perPage; ++e) {
    // Home and then e times Down choose line e, wherever the last visit left the choice.
    ReaderKey(reader, KeyHome);
    for (std::size_t d = 0; d < e; ++d) ReaderKey(reader, KeyDown);
    if (Follow(reader, notes)) {
      Record(reader, seen, cols);
      if (reader.Here.Kind == PageKind::Text) CrawlLinks(reader, perPage, notes, seen, cols);
      Back(reader, notes);
    }
  }
}

}  // namespace

// Notes are gathered in the order they appear, beginning with one already there at the start.
// perPage limits menus, items, entries and links each on its own, not their total.
std::vector<std::string> CrawlReader(Reader& reader, std::size_t perPage, Seen* seen, std::uint32_t cols) {
  std::vector<std::string> notes;
  if (!StatusNote(reader).empty()) notes.push_back(StatusNote(reader));
  PressKeys(reader, {'?'});
  TypeText(reader, "e");
  PressKeys(reader, {KeyEnter});
  FinishGuideSearch(reader);
  if (!StatusNote(reader).empty()) notes.push_back(StatusNote(reader));
  // Leaves the list of matches, so the crawl begins on the page the search was started from.
  if (reader.Here.Kind == PageKind::Matches) Back(reader, notes);
  CrawlPage(reader, perPage, notes, seen, cols);
  for (std::size_t m = 0; m < reader.Opened.Menus.size() && m < perPage; ++m) {
    for (std::size_t i = 0; i < reader.Opened.Menus[m].Items.size() && i < perPage; ++i) {
      // The item is reached by keys alone: m times Right, then i times Down, counted from the
      // first menu and its first item.
      ReaderKey(reader, KeyMenu);
      for (std::size_t r = 0; r < m; ++r) ReaderKey(reader, KeyRight);
      for (std::size_t d = 0; d < i; ++d) ReaderKey(reader, KeyDown);
      if (Follow(reader, notes)) {
        CrawlPage(reader, perPage, notes, seen, cols);
        Back(reader, notes);
      }
      // An item that leads nowhere can leave the menu open; closing it gives the next round the
      // same start.
      if (reader.MenuOpen >= 0) ReaderKey(reader, KeyEscape);
    }
  }
  return notes;
}

}  // namespace kivra::testkit
