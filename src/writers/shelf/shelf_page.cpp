#include "writers/shelf/shelf_page.h"

#include <cstdint>
#include <vector>

#include "io/format.h"
#include "io/text_out.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/plan.h"
#include "writers/site/search_script.h"
#include "writers/site/style.h"
#include "writers/shelf/shelf_search.h"

namespace kivra {

namespace {

// "1 source file", "2 source files".
std::string Counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The guide's file as the shelf names it, HTML text.
std::string FileHtml(const ShelfGuide& g) {
  std::string html;
  AppendHtmlName(html, g.FileName);
  return html;
}

// A guide's section: its title (its file when it has none), as a link to its site when it has
// one; its first credit line; its file with the counts of its site; and, when its export
// failed, its file and title with what ended the export.
void AppendGuide(std::string& s, const ShelfGuide& g) {
  const std::string file = FileHtml(g);
  const std::string& shown = g.TitleHtml.empty() ? file : g.TitleHtml;
  s += "<section>\n<h2>";
  if (g.HasSite) {
    s += "<a href=\"";
    AppendUrlPath(s, g.Folder);
    s += "/index.html\">" + shown + "</a>";
  } else {
    s += shown;
  }
  s += "</h2>\n";
  if (!g.CreditHtml.empty()) s += "<pre class=\"credits\">\n" + g.CreditHtml + "\n</pre>\n";
  if (g.HasSite) {
    s += "<p>" + file + ": " + Counted(g.Files, "source file", "source files") + ", " +
         Counted(g.Entries, "entry", "entries") + "</p>\n";
  }
  if (!g.End.empty()) {
    s += "<p class=\"incomplete\">" + file;
    if (!g.TitleHtml.empty()) s += TitleSeparator + g.TitleHtml;
    s += ": its export ended with \"";
    AppendHtmlName(s, g.End);
    s += g.HasSite ? "\", so pages are missing.</p>\n" : "\", so it has no pages.</p>\n";
  }
  s += "</section>\n";
}

}  // namespace

void DescribeGuide(ShelfGuide& guide, const Guide& read, const SitePlan* plan) {
  guide.TitleHtml.clear();
  if (!read.Title.Empty()) AppendHtmlText(guide.TitleHtml, read.Title.View(), read.Page);
  guide.CreditHtml.clear();
  for (const auto& credit : read.Credits) {
    if (credit.View().find_first_not_of(' ') == std::string_view::npos) continue;
    AppendHtmlText(guide.CreditHtml, credit.View(), read.Page);
    break;
  }
  guide.Files = plan != nullptr ? plan->PagesPlanned : 0;
  guide.Entries = plan != nullptr ? static_cast<std::uint64_t>(plan->MenuPlaces.size()) + plan->SiteEntries.size() : 0;
}

// The fields one after another, each ended by a NUL, which no HTML text of ours holds.
std::string ShelfRecord(const ShelfGuide& guide) {
  std::string record;
  // TakeShelfRecord reads the fields by position, so order and number must change in both places.
  // A guide "A" without credit, with 2 files, 30 entries, a site and no search gives "A", "", "2",
  // "30", "1", "0", each with its NUL. Folder, FileName and End are not carried.
  for (const std::string& field : {guide.TitleHtml, guide.CreditHtml, std::to_string(guide.Files),
                                   std::to_string(guide.Entries), std::string(guide.HasSite ? "1" : "0"),
                                   std::string(guide.HasSearch ? "1" : "0")}) {
    record += field;
    record += '\0';
  }
  return record;
}

// Checks everything before the first assignment, so guide is unchanged when this returns false.
bool TakeShelfRecord(std::string_view record, ShelfGuide& guide) {
  std::vector<std::string_view> fields;
  // Two NULs in a row give an empty field, which is kept, so a missing credit doesn't shift the
  // fields behind it.
  for (std::size_t nul = record.find('\0'); nul != std::string_view::npos; nul = record.find('\0')) {
    fields.push_back(record.substr(0, nul));
    record.remove_prefix(nul + 1);
  }
  // Bytes left after the last NUL mean a record that was cut off or added to, and it is refused.
  if (fields.size() != 6 || !record.empty()) return false;
  const auto number = [](std::string_view digits, std::uint64_t& n) {
    n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return !digits.empty();
  };
  std::uint64_t files = 0;
  std::uint64_t entries = 0;
  // Files is narrowed to 32 bits below, so a larger number is refused here instead of losing its
  // upper bits.
  if (!number(fields[2], files) || !number(fields[3], entries) || files > UINT32_MAX) return false;
  guide.TitleHtml = fields[0];
  guide.CreditHtml = fields[1];
  guide.Files = static_cast<std::uint32_t>(files);
  guide.Entries = entries;
  guide.HasSite = fields[4] == "1";
  // A search without a site would lead to no pages, so the flag counts only together with HasSite.
  guide.HasSearch = guide.HasSite && fields[5] == "1";
  return true;
}

std::vector<std::string> ShelfFileNames() {
  // search-shelf.js: the list of guides of the shelves of earlier versions, swept as theirs.
  return {"index.html", "kivra.css", "search.html", "search.js", "search-map.js", "search-shelf.js"};
}

namespace {

// The shelf's files, each through out.
void WriteShelfFiles(TextOut& out, int dir, const std::string& shown, const std::vector<ShelfGuide>& guides,
                     WrittenList& list) {
  const auto create = [&](const char* name, std::size_t bufferSize) {
    OutCreateAt(out, dir, name, PathJoined(shown, name), bufferSize, &list);
  };

  create("kivra.css", 16 * 1024);
  OutWrite(out, KivraCss);
  OutClose(out);

  create("search.js", 16 * 1024);
  OutWrite(out, SearchScript());
  OutClose(out);

  // The shelf's own index, of every guide whose index was written whole, in the shelf's order:
  // each by its folder and the name its results show, its title and its file ("Help
  // (HELP.NG)"), its file alone when it has no title.
  std::vector<ShelfSearchGuide> searched;
  for (const ShelfGuide& g : guides) {
    if (!g.HasSearch) continue;
    const std::string file = FileHtml(g);
    searched.push_back({g.Folder, g.TitleHtml.empty() ? file : g.TitleHtml + " (" + file + ")"});
  }
  WriteShelfSearch(dir, shown, searched, list);

  create("search.html", 4 * 1024);
  WriteShelfPageStart(out, std::string("Search") + TitleSeparator + "Guides", Results::OnPage);
  WriteSearchMain(out, "The search needs JavaScript; <a href=\"index.html\">Guides</a> leads to each guide's entries.");
  WritePageEnd(out);
  OutClose(out);

  // The page that leads to all of them comes last.
  create("index.html", 64 * 1024);
  WriteShelfPageStart(out, "Guides", Results::InPanel);
  std::string s = "<h1>Guides</h1>\n";
  for (const ShelfGuide& g : guides) {
    AppendGuide(s, g);
    OutWrite(out, s);
    s.clear();
  }
  WritePageEnd(out);
  OutClose(out);
}

}  // namespace

void WriteShelf(int dir, const std::string& shown, const std::vector<ShelfGuide>& guides, WrittenList& list) {
  TextOut out;
  try {
    WriteShelfFiles(out, dir, shown, guides, list);
  } catch (...) {
    // A file that could not be written whole goes; its name keeps what it held.
    if (out.IsOpen) OutDiscard(out);
    throw;
  }
}

}  // namespace kivra
