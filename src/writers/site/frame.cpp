#include "writers/site/frame.h"

#include "index/file_list.h"
#include "io/format.h"
#include "io/messages.h"
#include "io/outputs.h"
#include "ngdb/guide_header.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"

namespace kivra {

std::string GuideNameHtml() {
  std::string html;
  if (!GuideTitle.Empty()) {
    AppendHtmlText(html, GuideTitle.View());
    return html;
  }
  const std::size_t slash = DatabaseName.find_last_of(":\\/");
  AppendHtmlName(html, slash == std::string::npos ? DatabaseName : DatabaseName.substr(slash + 1));
  return html;
}

namespace {

// The document's start, with the search's script element scriptHtml.
void WriteStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml, std::string_view scriptHtml) {
  std::string s =
      "<!DOCTYPE html>\n"
      "<html>\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  s += titleHtml;
  s +=
      "</title>\n"
      "<link rel=\"stylesheet\" href=\"kivra.css\">\n";
  s += scriptHtml;
  s +=
      "</head>\n"
      "<body>\n";
  if (!noteHtml.empty()) {
    s += "<p class=\"incomplete\">";
    s += noteHtml;
    s += "</p>\n";
  }
  OutWrite(out, s);
}

// The search field of the navigation line. The query goes to the search page as ?q=WORDS,
// which works without a script too.
std::string SearchForm(std::string_view label) {
  std::string s =
      " <form class=\"search\" action=\"search.html\" role=\"search\">"
      "<input type=\"search\" name=\"q\" id=\"search-field\" placeholder=\"Search\" aria-label=\"";
  s += label;
  s += "\" autocomplete=\"off\"></form>";
  return s;
}

}  // namespace

void WriteShelfPageStart(TextOut& out, std::string_view titleHtml) {
  WriteStart(out, titleHtml, {}, "<script src=\"search.js\" data-shelf=\"search-shelf.js\" defer></script>\n");
  OutWrite(out, "<nav><a href=\"index.html\">Guides</a>" + SearchForm("Search the guides") + "</nav>\n<main>\n");
}

void WritePageStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml, std::uint32_t previous,
                    std::uint32_t next) {
  WriteStart(out, titleHtml, noteHtml, "<script src=\"search.js\" defer></script>\n");
  std::string s = "<nav><a href=\"index.html\">";
  s += GuideNameHtml();
  s += "</a> <a href=\"entries.html\">All entries</a>";
  if (previous != NoFile) {
    s += " <a href=\"";
    AppendPageHref(s, previous, NoOffset);
    s += "\" rel=\"prev\">Previous</a>";
  }
  if (next != NoFile) {
    s += " <a href=\"";
    AppendPageHref(s, next, NoOffset);
    s += "\" rel=\"next\">Next</a>";
  }
  s += SearchForm("Search the guide");
  s += "</nav>\n<main>\n";
  OutWrite(out, s);
}

void WritePageEnd(TextOut& out) { OutWrite(out, "</main>\n</body>\n</html>\n"); }

std::string StopNoteHtml(const RunStop& stop) {
  if (stop.What == RunStop::IoFailure) return "Runtime error " + Num3(static_cast<std::uint32_t>(stop.Number));
  std::string html;
  AppendHtmlName(html, stop.What == RunStop::Interrupt ? InterruptedLine(stop.Signal) : StopLine(stop));
  return html;
}

}  // namespace kivra
