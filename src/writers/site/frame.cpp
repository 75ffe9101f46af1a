/*
 * Builds the markup that surrounds a page's own content and writes it piece by piece to a TextOut.
 * A page comes from one of the two start functions, then the caller's content, then WritePageEnd,
 * which closes the main element that NavEnd opened. Both starts share WriteStart, SearchForm and
 * NavEnd, and differ in their script element and links. Arguments whose names end in Html go out
 * as they are, so callers must pass finished HTML text. Guide pages read the name and language
 * from site.Frame, which therefore has to be filled before WritePageStart or GuidePageTitle runs.
 */
#include "writers/site/frame.h"

#include <algorithm>
#include <cstdlib>

#include "io/format.h"
#include "io/messages.h"
#include "io/outputs.h"
#include "writers/site/html_text.h"
#include "index/outline.h"
#include "writers/site/links.h"
#include "writers/site/site.h"

namespace kivra {

SiteFrame MakeSiteFrame(const GuideOutline& outline, std::string_view databaseName) {
  SiteFrame frame;
  if (!outline.Title.Empty()) {
    AppendHtmlText(frame.GuideNameHtml, outline.Title.View(), outline.Page);
  } else {
    // Cuts after the last colon, backslash or slash, so "C:\DOCS\HELP.NG" gives "HELP.NG". A name
    // without a separator is kept whole, and one that ends in a separator gives an empty name.
    const std::size_t slash = databaseName.find_last_of(":\\/");
    AppendHtmlName(frame.GuideNameHtml, slash == std::string_view::npos ? databaseName : databaseName.substr(slash + 1));
  }
  frame.Language = PageLanguage();
  return frame;
}

std::string GuidePageTitle(const Site& site, std::string_view whatHtml) {
  std::string title(whatHtml);
  title += TitleSeparator;
  return title + site.Frame.GuideNameHtml;
}

// Walks the subtags from left to right and leaves at the first bad one. For "en-US" the first
// round takes "en" (at 0, end 2), the second takes "US" (at 3, end 5, the text's size) and returns
// true.
bool IsLanguageTag(std::string_view text) {
  if (text.empty() || text.size() > 63) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool first = true;
  for (std::size_t at = 0;;) {
    // Without a further hyphen find gives npos, which min turns into the text's size; that value
    // marks the last subtag below. After a trailing hyphen, as in "en-", at equals the size, so
    // sub is empty and the tag is refused.
    const std::size_t end = std::min(text.find('-', at), text.size());
    const std::string_view sub = text.substr(at, end - at);
    if (sub.empty() || sub.size() > 8) return false;
    for (const char c : sub) {
      // Digits count from the second subtag on: "de-1996" passes, "1de" does not.
      if (!letter(c) && !(digit(c) && !first)) return false;
    }
    const bool singleton = sub.size() == 1;
    if (first && singleton && sub != "x" && sub != "X" && sub != "i" && sub != "I") return false;
    // A lone "x" gets past the check above but fails here, because a single character has to
    // introduce another subtag.
    if (end == text.size()) return !singleton;
    first = false;
    at = end + 1;
  }
}

// An accepted value holds ASCII letters, digits and hyphens alone, which is why WriteStart can put
// it into the lang attribute without escaping.
std::string PageLanguage() {
  const char* lang = std::getenv("KIVRA_LANG");
  if (lang != nullptr && IsLanguageTag(lang)) return lang;
  return "en";
}

namespace {

// The document's start in the language lang, with the search's script element scriptHtml, up
// to the navigation line: the link that skips to the text comes first, then the note when
// there is one.
void WriteStart(TextOut& out, std::string_view lang, std::string_view titleHtml, std::string_view noteHtml,
                std::string_view scriptHtml) {
  OutWrite(out, "<!DOCTYPE html>\n<html lang=\"");
  OutWrite(out, lang);
  OutWrite(out,
           "\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>");
  OutWrite(out, titleHtml);
  OutWrite(out,
           "</title>\n"
           "<link rel=\"stylesheet\" href=\"kivra.css\">\n");
  OutWrite(out, scriptHtml);
  OutWrite(out,
           "</head>\n"
           "<body>\n"
           "<a class=\"skip\" href=\"#main\">Skip to the text</a>\n");
  // An empty note leaves out the whole paragraph, so pages without one show no empty box.
  if (!noteHtml.empty()) {
    OutWrite(out, "<p class=\"incomplete\">");
    OutWrite(out, noteHtml);
    OutWrite(out, "</p>\n");
  }
}

// The search field of the navigation line. The query goes to the search page as ?q=WORDS,
// which works without a script too.
std::string SearchForm(std::string_view label) {
  std::string s =
      " <form class=\"search\" action=\"search.html\" role=\"search\">"
      "<input type=\"search\" name=\"q\" id=\"search-field\" placeholder=\"Search\" aria-label=\"";
  // The label lands inside a quoted attribute unescaped, so it must hold no quotation mark or
  // markup.
  s += label;
  s += "\" autocomplete=\"off\"></form>";
  return s;
}

// The end of the navigation line, then, on a page that shows the results in a panel, the
// panel: a region that the script fills and that announces what it holds, empty until then.
std::string NavEnd(Results results) {
  std::string s = "</nav>\n";
  // A page with OnPage results gets no panel here; WriteSearchMain supplies its live region
  // instead.
  if (results == Results::InPanel) s += "<div id=\"search-panel\" class=\"search-panel\" aria-live=\"polite\"></div>\n";
  return s + "<main id=\"main\">\n";
}

}  // namespace

void WriteShelfPageStart(TextOut& out, std::string_view titleHtml, Results results) {
  // Shelf pages have no SiteFrame, so the language is read from the environment at each call.
  WriteStart(out, PageLanguage(), titleHtml, {},
             "<script src=\"search.js\" data-shelf=\"search-shelf.js\" defer></script>\n");
  OutWrite(out, "<nav><a href=\"index.html\">Guides</a>" + SearchForm("Search the guides") + NavEnd(results));
}

void WritePageStart(TextOut& out, const Site& site, std::string_view titleHtml, std::string_view noteHtml,
                    std::uint32_t previous, std::uint32_t next, Results results) {
  WriteStart(out, site.Frame.Language, titleHtml, noteHtml, "<script src=\"search.js\" defer></script>\n");
  OutWrite(out, "<nav><a href=\"index.html\">");
  OutWrite(out, site.Frame.GuideNameHtml);
  OutWrite(out, "</a> <a href=\"entries.html\">All entries</a>");
  // A neighbour's link: a planned page's href as made, else made here.
  const auto neighbour = [&](std::uint32_t page, std::string_view rel) {
    if (page == NoFile) return;
    OutWrite(out, " <a href=\"");
    // The size test comes first because page may lie beyond the hrefs already made; such a page,
    // or one whose href is still empty, has its link built on the spot.
    if (page < site.Names.PageHrefs.size() && !site.Names.PageHrefs[page].empty()) {
      OutWrite(out, site.Names.PageHrefs[page]);
    } else {
      std::string href;
      site.Names.AppendPageHref(href, page, NoOffset);
      OutWrite(out, href);
    }
    // rel starts with the quotation mark that closes href and carries the rest of the anchor, so
    // it has to follow the address directly.
    OutWrite(out, rel);
  };
  neighbour(previous, "\" rel=\"prev\">Previous</a>");
  neighbour(next, "\" rel=\"next\">Next</a>");
  OutWrite(out, SearchForm("Search the guide"));
  OutWrite(out, NavEnd(results));
}

void WriteSearchMain(TextOut& out, std::string_view noscriptHtml) {
  // The noscript text sits inside the status line, so a reader without scripts finds the advice
  // where the search's status would appear.
  std::string s =
      "<h1>Search</h1>\n"
      "<div class=\"search-live\" aria-live=\"polite\">\n"
      "<p id=\"search-status\" class=\"search-status\"><noscript>";
  s += noscriptHtml;
  s +=
      "</noscript></p>\n"
      "<ol id=\"search-results\" class=\"results\"></ol>\n"
      "</div>\n";
  OutWrite(out, s);
}

void WritePageEnd(TextOut& out) { OutWrite(out, "</main>\n</body>\n</html>\n"); }

std::string StopNoteHtml(const RunStop& stop) {
  if (stop.What == RunStop::IoFailure) return "Runtime error " + Num3(static_cast<std::uint32_t>(stop.Number));
  std::string html;
  // Both lines are plain text, so they are escaped here, unlike the number returned above.
  AppendHtmlName(html, stop.What == RunStop::Interrupt ? InterruptedLine(stop.Signal) : StopLine(stop));
  return html;
}

}  // namespace kivra
