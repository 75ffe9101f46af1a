#include "writers/site/index_pages.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/messages.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "ngdb/guide_header.h"
#include "ngdb/layout.h"
#include "ngdb/menu_pass.h"
#include "writers/site/file_pages.h"
#include "writers/site/plan.h"
#include "writers/site/frame.h"
#include "writers/site/links.h"
#include "writers/site/site_dir.h"
#include "writers/site/html_text.h"

namespace kivra {

namespace {

TextOut IndexOut;

// A menu item or a short entry as the index pages show it: its text, and where it leads.
struct Listed {
  std::string_view Text;
  std::uint32_t Page = NoFile;
  std::int32_t Section = NoOffset;
  // How it sorts: the text past the blanks that begin it, and its first sixteen bytes
  // uppercased, the first the highest.
  std::string_view Sort;
  std::uint64_t Key = 0;
  std::uint64_t Key2 = 0;
};

// Where a menu item leads: the page of the file its target opens, at the target's section
// when the page holds it.
Listed MenuListed(const MenuItem& item) {
  Listed e;
  e.Text = item.Text.View();
  e.Page = PlannedPage(item.FileNumber);
  e.Section = e.Page == NoFile ? NoOffset : SectionOnPage(e.Page, item.Target);
  return e;
}

char UpperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Eight bytes of the text from at, uppercased, the first the highest; zeros past its end.
std::uint64_t SortKey(std::string_view text, std::size_t at) {
  std::uint64_t key = 0;
  for (std::size_t i = at; i < at + 8; ++i) {
    key = key << 8 | (i < text.size() ? static_cast<unsigned char>(UpperByte(text[i])) : 0u);
  }
  return key;
}

void MakeSortKeys(Listed& e) {
  e.Sort = e.Text.substr(LeadingBlanks(e.Text));
  e.Key = SortKey(e.Sort, 0);
  e.Key2 = SortKey(e.Sort, 8);
}

// a before b, without regard to case; texts hold no NUL, so the key's zero fill sorts a text
// before a longer one that begins with it.
bool ListedBefore(const Listed& a, const Listed& b) {
  if (a.Key != b.Key) return a.Key < b.Key;
  if (a.Key2 != b.Key2) return a.Key2 < b.Key2;
  const std::string_view x = a.Sort;
  const std::string_view y = b.Sort;
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  for (std::size_t i = 16; i < n; ++i) {
    const auto cx = static_cast<unsigned char>(UpperByte(x[i]));
    const auto cy = static_cast<unsigned char>(UpperByte(y[i]));
    if (cx != cy) return cx < cy;
  }
  return x.size() < y.size();
}

void WriteIndexPage(const std::string& noteHtml) {
  const std::string guide = GuideNameHtml();
  CreateSiteFile(IndexOut, "index.html");
  WritePageStart(IndexOut, guide, noteHtml, NoFile, NoFile);
  std::string s = "<h1>" + guide + "</h1>\n";
  std::size_t credits = 0;
  for (std::size_t i = 0; i < CreditCount; ++i) {
    if (!GuideCredits[i].Empty()) credits = i + 1;
  }
  if (credits > 0) {
    s += "<pre class=\"credits\">\n";
    for (std::size_t i = 0; i < credits; ++i) {
      AppendHtmlText(s, GuideCredits[i].View());
      s += '\n';
    }
    s += "</pre>\n";
  }
  for (std::size_t m = 0; m < MenuCount && m < MenuTable.size(); ++m) {
    const MenuRecord& menu = MenuTable[m];
    s += "<section>\n<h2>";
    AppendHtmlText(s, menu.Title.View());
    s += "</h2>\n";
    if (menu.ItemCount > 0) s += "<ul class=\"menu\">\n";
    for (std::size_t j = 0; j < menu.ItemCount && j < menu.Items.size(); ++j) {
      const Listed e = MenuListed(menu.Items[j]);
      s += "<li>";
      OutWrite(IndexOut, s);
      s.clear();
      OutLink(IndexOut, e.Page, e.Section, NoFile, e.Text);
      s += "</li>\n";
    }
    if (menu.ItemCount > 0) s += "</ul>\n";
    s += "</section>\n";
    OutWrite(IndexOut, s);
    s.clear();
  }
  s += "<section>\n<h2>Files</h2>\n";
  if (PagesPlanned > 0) s += "<ul class=\"menu\">\n";
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    s += "<li><a href=\"";
    AppendPageHref(s, page, NoOffset);
    s += "\">";
    AppendHtmlName(s, BaseName + Num3(page));
    s += "</a>";
    const std::string title = FileTitleHtml(page);
    if (!title.empty()) s += "  " + title;
    s += "</li>\n";
    OutWrite(IndexOut, s);
    s.clear();
  }
  if (PagesPlanned > 0) s += "</ul>\n";
  s += "</section>\n";
  OutWrite(IndexOut, s);
  WritePageEnd(IndexOut);
  OutClose(IndexOut);
}

// Every menu item and short entry, sorted without regard to case or the blanks that begin
// it; equal texts stay in guide order (the menus first, then the source files). Each letter that begins some text gets a
// heading, and so do the texts after Z; the line at the top links to the headings.
void WriteEntriesPage(const std::string& noteHtml) {
  std::vector<Listed> all;
  all.reserve(SiteEntries.size() + 64);
  for (std::size_t m = 0; m < MenuCount && m < MenuTable.size(); ++m) {
    const MenuRecord& menu = MenuTable[m];
    for (std::size_t j = 0; j < menu.ItemCount && j < menu.Items.size(); ++j) all.push_back(MenuListed(menu.Items[j]));
  }
  for (const SiteEntry& e : SiteEntries) all.push_back(Listed{EntryText(e), e.Page, e.Section, {}, 0, 0});
  for (Listed& e : all) MakeSortKeys(e);
  std::stable_sort(all.begin(), all.end(), ListedBefore);
  // Groups: 0 for texts before the letters (blanks, digits, most signs), 1 to 26 for A to Z,
  // 27 for those after them; every group but the first has a heading.
  const auto groupOf = [](const Listed& e) -> int {
    const auto c = static_cast<unsigned char>(e.Key >> 56);
    if (c < 'A') return 0;
    return c <= 'Z' ? c - 'A' + 1 : 27;
  };
  const auto groupName = [](int g) { return g == 27 ? std::string("Others") : std::string(1, static_cast<char>('A' + g - 1)); };

  CreateSiteFile(IndexOut, "entries.html");
  WritePageStart(IndexOut, "All entries - " + GuideNameHtml(), noteHtml, NoFile, NoFile);
  std::string s = "<h1>All entries</h1>\n";
  bool seen[28] = {};
  for (const Listed& e : all) seen[groupOf(e)] = true;
  std::string bar;
  for (int g = 1; g <= 27; ++g) {
    if (!seen[g]) continue;
    if (!bar.empty()) bar += ' ';
    bar += "<a href=\"#letter-" + groupName(g) + "\">" + groupName(g) + "</a>";
  }
  if (!bar.empty()) s += "<p>" + bar + "</p>\n";
  int group = 0;
  bool listOpen = false;
  for (const Listed& e : all) {
    const int g = groupOf(e);
    if (g != group) {
      if (listOpen) s += "</ul>\n";
      s += "<h2 id=\"letter-" + groupName(g) + "\">" + groupName(g) + "</h2>\n";
      group = g;
      listOpen = false;
    }
    if (!listOpen) {
      s += "<ul class=\"entries\">\n";
      listOpen = true;
    }
    s += "<li>";
    OutWrite(IndexOut, s);
    s.clear();
    OutLink(IndexOut, e.Page, e.Section, NoFile, e.Text);
    s += "</li>\n";
  }
  if (listOpen) s += "</ul>\n";
  OutWrite(IndexOut, s);
  WritePageEnd(IndexOut);
  OutClose(IndexOut);
}

// The first line of the index pages of an export that the source files stopped: where, and
// the message the run ends with (a runtime error by its number alone, since its line names a
// path of this machine).
std::string IncompleteNote(const RunStop& stop) {
  std::string html = "This export is incomplete: source file " + std::to_string(PagesPlanned + 1) +
                     " and those after it could not be read (\"";
  if (stop.What == RunStop::IoFailure) {
    html += "Runtime error " + Num3(static_cast<std::uint32_t>(stop.Number));
  } else {
    AppendHtmlName(html, StopLine(stop));
  }
  html += "\"), so their pages are missing.";
  return html;
}

}  // namespace

void WriteIndexPages() {
  const std::string note = PlanStopped ? IncompleteNote(PlanStop) : std::string();
  ConsoleLine("Writing index pages");
  WriteIndexPage(note);
  WriteEntriesPage(note);
}

}  // namespace kivra
