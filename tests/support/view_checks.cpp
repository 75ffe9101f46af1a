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

ReaderOnGuide::ReaderOnGuide(const std::string& bytes, const std::string& name) : name_(name) {
  dir_.Put(name, bytes);
  Restart();
}

void ReaderOnGuide::Restart() const {
  ResetRun();
  Guide guide;
  if (!DatabaseOpen(guide.File, name_)) throw std::runtime_error("the test database does not open");
  ReaderStart(name_, std::move(guide));
}

ReaderOnGuide::~ReaderOnGuide() { ResetRun(); }

void PressKeys(const std::vector<char32_t>& keys) {
  for (const char32_t k : keys) ReaderKey(k);
}

void TypeText(std::string_view ascii) {
  for (const char c : ascii) ReaderKey(static_cast<unsigned char>(c));
}

void FinishGuideSearch() {
  while (ReaderSearchStep(64)) {
  }
}

std::vector<std::string> ComposedRows(std::uint32_t rows, std::uint32_t cols, bool trimmed) {
  ComposeScreen(rows, cols);
  std::vector<std::string> out;
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::string row = ScreenRowText(r);
    if (trimmed) row.erase(row.find_last_not_of(' ') + 1);
    out.push_back(row);
  }
  return out;
}

std::vector<std::string> BodyOf(const std::vector<std::string>& rows) {
  if (rows.size() < 3) return {};
  return std::vector<std::string>(rows.begin() + 1, rows.end() - 2);
}

namespace {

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
      const auto offset = static_cast<std::int32_t>(std::stoul(page.substr(at + open.size(), 8), nullptr, 16));
      const std::size_t pre = page.find("<pre>\n", at);
      const std::size_t end = page.find("</pre>\n", pre);
      if (pre == std::string::npos || end == std::string::npos) continue;
      sections[offset] = SplitLines(Unescaped(std::string_view(page).substr(pre + 6, end - pre - 6)), "\n");
    }
  }
  return sections;
}

namespace {

using Seen = std::map<std::int32_t, std::vector<std::string>>;

// The text the reader stands on, as screens of 40 rows show it, page by page; the place on it
// is kept.
void Record(Seen* seen, std::uint32_t cols) {
  if (seen == nullptr || Here.Kind != PageKind::Text) return;
  constexpr std::uint32_t rows = 40;
  const std::uint32_t top = Here.Top;
  const auto count = static_cast<std::uint32_t>(PageLines.size());
  std::vector<std::string> shown(count);
  for (std::uint32_t want = 0; want < count;) {
    Here.Top = want;
    ComposeScreen(rows, cols);
    const std::uint32_t from = Here.Top;
    for (std::uint32_t r = 0; r + 3 < rows && from + r < count; ++r) shown[from + r] = ScreenRowText(1 + r);
    want = from + rows - 3;
  }
  (*seen)[Here.Offset] = shown;
  Here.Top = top;
}

// Follows the chosen line of a list, or the chosen see-also entry of a text; true when the
// reader went somewhere (then it is to come back).
bool Follow(std::vector<std::string>& notes) {
  const std::size_t before = History.size();
  ReaderKey(KeyEnter);
  if (!StatusNote().empty()) notes.push_back(StatusNote());
  return History.size() > before;
}

void Back(std::vector<std::string>& notes) {
  ReaderKey(KeyBack);
  if (!StatusNote().empty()) notes.push_back(StatusNote());
}

// Each see-also entry of the text the reader stands on, and back.
void CrawlLinks(std::size_t perPage, std::vector<std::string>& notes, Seen* seen, std::uint32_t cols) {
  const std::size_t links = SeeAlsoLinks.size();
  for (std::size_t k = 0; k < links && k < perPage; ++k) {
    Here.Chosen = 0;
    for (std::size_t t = 0; t < k; ++t) ReaderKey(KeyTab);
    if (Follow(notes)) {
      Record(seen, cols);
      Back(notes);
    }
  }
}

void CrawlPage(std::size_t perPage, std::vector<std::string>& notes, Seen* seen, std::uint32_t cols) {
  Record(seen, cols);
  if (Here.Kind == PageKind::Text) {
    CrawlLinks(perPage, notes, seen, cols);
    return;
  }
  if (Here.Kind != PageKind::Entries) return;
  const std::size_t count = PageLines.size();
  for (std::size_t e = 0; e < count && e < perPage; ++e) {
    ReaderKey(KeyHome);
    for (std::size_t d = 0; d < e; ++d) ReaderKey(KeyDown);
    if (Follow(notes)) {
      Record(seen, cols);
      if (Here.Kind == PageKind::Text) CrawlLinks(perPage, notes, seen, cols);
      Back(notes);
    }
  }
}

}  // namespace

std::vector<std::string> CrawlReader(std::size_t perPage, Seen* seen, std::uint32_t cols) {
  std::vector<std::string> notes;
  if (!StatusNote().empty()) notes.push_back(StatusNote());
  PressKeys({'?'});
  TypeText("e");
  PressKeys({KeyEnter});
  FinishGuideSearch();
  if (!StatusNote().empty()) notes.push_back(StatusNote());
  if (Here.Kind == PageKind::Matches) Back(notes);
  CrawlPage(perPage, notes, seen, cols);
  for (std::size_t m = 0; m < ReaderGuide().Menus.size() && m < perPage; ++m) {
    for (std::size_t i = 0; i < ReaderGuide().Menus[m].Items.size() && i < perPage; ++i) {
      ReaderKey(KeyMenu);
      for (std::size_t r = 0; r < m; ++r) ReaderKey(KeyRight);
      for (std::size_t d = 0; d < i; ++d) ReaderKey(KeyDown);
      if (Follow(notes)) {
        CrawlPage(perPage, notes, seen, cols);
        Back(notes);
      }
      if (MenuOpen >= 0) ReaderKey(KeyEscape);
    }
  }
  return notes;
}

}  // namespace kivra::testkit
