#include "writers/shelf/shelf_page.h"

#include "io/text_out.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "writers/site/html_text.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"
#include "writers/site/style.h"

namespace kivra {

namespace {

TextOut ShelfOut;

std::string Shown(const std::string& dir, const std::string& name) {
  std::string shown = dir;
  if (!shown.empty() && shown.back() != '/') shown += '/';
  return shown + name;
}

// "1 source file", "2 source files".
std::string Counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AppendGuide(std::string& s, const ShelfGuide& g) {
  s += "<section>\n<h2>";
  if (g.HasSite) {
    s += "<a href=\"";
    AppendUrlPath(s, g.Folder);
    s += "/index.html\">" + g.TitleHtml + "</a>";
  } else {
    s += g.TitleHtml;
  }
  s += "</h2>\n";
  if (!g.CreditHtml.empty()) s += "<pre class=\"credits\">\n" + g.CreditHtml + "\n</pre>\n";
  if (g.HasSite) {
    s += "<p>";
    AppendHtmlName(s, g.FileName);
    s += ": " + Counted(g.Files, "source file", "source files") + ", " + Counted(g.Entries, "entry", "entries") +
         "</p>\n";
  }
  if (!g.End.empty()) {
    s += "<p class=\"incomplete\">Its export ended with \"";
    AppendHtmlName(s, g.End);
    s += g.HasSite ? "\", so pages are missing.</p>\n" : "\", so it has no pages.</p>\n";
  }
  s += "</section>\n";
}

}  // namespace

void ResetShelf() {
  ShelfOut.IsOpen = false;
  ShelfOut.Used = 0;
}

void DescribeGuide(ShelfGuide& guide) {
  guide.TitleHtml = GuideNameHtml();
  guide.CreditHtml.clear();
  for (const auto& credit : GuideCredits) {
    if (credit.View().find_first_not_of(' ') == std::string_view::npos) continue;
    AppendHtmlText(guide.CreditHtml, credit.View());
    break;
  }
  guide.Files = PagesPlanned;
  std::uint64_t items = 0;
  for (std::size_t m = 0; m < MenuCount && m < MenuTable.size(); ++m) {
    const MenuRecord& menu = MenuTable[m];
    items += menu.ItemCount < menu.Items.size() ? menu.ItemCount : menu.Items.size();
  }
  guide.Entries = items + SiteEntries.size();
}

void WriteShelf(int dir, const std::string& shown, const std::vector<ShelfGuide>& guides) {
  OutCreateAt(ShelfOut, dir, "kivra.css", Shown(shown, "kivra.css"), 16 * 1024);
  OutWrite(ShelfOut, KivraCss);
  OutClose(ShelfOut);

  OutCreateAt(ShelfOut, dir, "index.html", Shown(shown, "index.html"), 64 * 1024);
  WriteDocumentStart(ShelfOut, "Guides", {});
  std::string s = "<nav><a href=\"index.html\">Guides</a></nav>\n<main>\n<h1>Guides</h1>\n";
  for (const ShelfGuide& g : guides) {
    AppendGuide(s, g);
    OutWrite(ShelfOut, s);
    s.clear();
  }
  OutWrite(ShelfOut, "</main>\n</body>\n</html>\n");
  OutClose(ShelfOut);
}

}  // namespace kivra
