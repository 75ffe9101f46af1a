#include "writers/site/index_pages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "io/ascii_case.h"
#include "io/console.h"
#include "io/threads.h"
#include "io/format.h"
#include "io/messages.h"
#include "io/outputs.h"
#include "io/text_out.h"
#include "ngdb/layout.h"
#include "writers/site/file_pages.h"
#include "writers/site/plan.h"
#include "writers/site/frame.h"
#include "writers/site/links.h"
#include "writers/site/site_dir.h"
#include "writers/site/html_text.h"
#include "writers/site/site.h"

namespace kivra {

namespace {

// A menu item or a short entry as the index pages show it: its text, and where it leads.
struct Listed {
  std::string_view Text;
  std::uint32_t Page = NoFile;
  std::int32_t Section = NoOffset;
};

using Ordered = ListedOrder;

// A menu item where it leads, as the plan settled it.
Listed MenuListed(const SitePlan& plan, const MenuPlace& place) {
  return Listed{plan.Outline.Menus[place.Menu].Items[place.Item].Text.View(), place.To.Page, place.To.Section};
}

// Every menu item, then every short entry, by one number: the k-th of them.
Listed ListedOf(const SitePlan& plan, std::uint32_t k) {
  if (k < plan.MenuPlaces.size()) return MenuListed(plan, plan.MenuPlaces[k]);
  const SiteEntry& e = plan.SiteEntries[k - plan.MenuPlaces.size()];
  return Listed{plan.EntryText(e), e.Page, e.Section};
}

std::string_view SortText(const SitePlan& plan, const Ordered& e) { return ListedOf(plan, e.Index).Text.substr(e.Blanks); }

Ordered OrderOf(const SitePlan& plan, std::uint32_t k) {
  const std::string_view all = ListedOf(plan, k).Text;
  const auto blanks = static_cast<std::uint16_t>(LeadingBlanks(all));
  const std::string_view text = all.substr(blanks);
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) key = key << 8 | (i < text.size() ? static_cast<unsigned char>(AsciiUpper(text[i])) : 0u);
  return Ordered{key, k, blanks};
}

// a before b, without regard to case; texts hold no NUL, so the key's zero fill sorts a text
// before a longer one that begins with it. Equal texts stay in guide order.
bool OrderedBefore(const SitePlan& plan, const Ordered& a, const Ordered& b) {
  if (a.Key != b.Key) return a.Key < b.Key;
  const std::string_view x = SortText(plan, a);
  const std::string_view y = SortText(plan, b);
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  for (std::size_t i = 8; i < n; ++i) {
    const auto cx = static_cast<unsigned char>(AsciiUpper(x[i]));
    const auto cy = static_cast<unsigned char>(AsciiUpper(y[i]));
    if (cx != cy) return cx < cy;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return a.Index < b.Index;
}

// index.html, into out.
void WriteIndexPage(const Site& site, TextOut& out, const std::string& noteHtml) {
  const SitePlan& plan = site.Plan;
  const std::string& guide = site.Frame.GuideNameHtml;
  WritePageStart(out, site, guide, noteHtml, NoFile, NoFile, Results::InPanel);
  std::string s = "<h1>" + guide + "</h1>\n";
  const GuideOutline& outline = plan.Outline;
  std::size_t credits = 0;
  for (std::size_t i = 0; i < CreditCount; ++i) {
    if (!outline.Credits[i].Empty()) credits = i + 1;
  }
  if (credits > 0) {
    s += "<pre class=\"credits\">\n";
    for (std::size_t i = 0; i < credits; ++i) {
      AppendHtmlText(s, outline.Credits[i].View(), outline.Page);
      s += '\n';
    }
    s += "</pre>\n";
  }
  // MenuPlaces holds the items of each menu in order, menu after menu.
  std::size_t k = 0;
  for (std::size_t m = 0; m < outline.Menus.size(); ++m) {
    const MenuRecord& menu = outline.Menus[m];
    s += "<section>\n<h2>";
    AppendHtmlText(s, menu.Title.View(), outline.Page);
    s += "</h2>\n";
    const std::size_t items = std::min<std::size_t>(menu.ItemCount, menu.Items.size());
    if (items > 0) s += "<ul class=\"menu\">\n";
    for (std::size_t j = 0; j < items; ++j, ++k) {
      const Listed e = MenuListed(plan, plan.MenuPlaces[k]);
      s += "<li id=\"" + MenuItemId(m, j) + "\">";
      OutWrite(out, s);
      s.clear();
      OutLink(out, site.Names, e.Page, e.Section, NoFile, e.Text, site.Plan.Outline.Page);
      s += "</li>\n";
    }
    if (items > 0) s += "</ul>\n";
    s += "</section>\n";
    OutWrite(out, s);
    s.clear();
  }
  s += "<section>\n<h2>Files</h2>\n";
  const bool unfiled = !plan.UnfiledTexts().empty();
  if (plan.PagesPlanned > 0 || unfiled) s += "<ul class=\"menu\">\n";
  // Each file's link says where it leads: the file, and its title beside it.
  for (std::uint32_t page = 1; page <= plan.PagesPlanned; ++page) {
    s += "<li><a href=\"";
    site.Names.AppendPageHref(s, page, NoOffset);
    s += "\">";
    AppendHtmlName(s, site.Names.FileStem(page));
    const std::string title = FileTitleHtml(site, page);
    if (!title.empty()) s += "  " + title;
    s += "</a></li>\n";
    OutWrite(out, s);
    s.clear();
  }
  if (unfiled) {
    s += "<li><a href=\"" + site.Names.PageName(UnfiledPage) + "\">" + FileTitleHtml(site, UnfiledPage) + "</a></li>\n";
  }
  if (plan.PagesPlanned > 0 || unfiled) s += "</ul>\n";
  s += "</section>\n";
  OutWrite(out, s);
  WritePageEnd(out);
}

// Groups of entries.html: 0 for texts before the letters (blanks, digits, most signs), 1 to 26
// for A to Z, 27 for those after them.
constexpr int Groups = 28;

int GroupOf(const Ordered& e) {
  const auto c = static_cast<unsigned char>(e.Key >> 56);
  if (c < 'A') return 0;
  return c <= 'Z' ? c - 'A' + 1 : 27;
}

std::string GroupName(int g) {
  if (g == 0) return "#";
  return g == 27 ? std::string("Others") : std::string(1, static_cast<char>('A' + g - 1));
}

// The name of the page of a group, or of its part (counted from 0) when it has several.
std::string GroupPage(int g, std::size_t part) {
  std::string name = "entries-";
  name += g == 0 ? std::string("0") : g == 27 ? std::string("others") : GroupName(g);
  if (part > 0) name += "-" + std::to_string(part + 1);
  return name + ".html";
}

// The most bytes an item of the list takes: its text, each byte as HTML, and its link.
std::size_t ItemBound(const SitePlan& plan, const Ordered& e) {
  return HtmlBytesPerChar * ListedOf(plan, e.Index).Text.size() + 200;
}

// The bytes of a page's frame and headings, with room to spare.
constexpr std::size_t FrameBound = 16384;

// Where the pages of the list go: each into the site's directory (noted among the list's
// files), or only the one named into a caller's stream.
struct ListTarget {
  ListTarget(Site& site, TextOut& own, TextOut* caller = nullptr, std::string only = {})
      : Of(site), Own(own), Caller(caller), Only(std::move(only)) {}
  Site& Of;
  TextOut& Own;  // the stream of the site's files
  TextOut* Caller;
  std::string Only;
  bool Found = false;

  // The stream that the page name goes to, or none when it is not wanted.
  TextOut* Begin(const std::string& name) {
    if (Caller != nullptr) {
      if (name != Only) return nullptr;
      Found = true;
      return Caller;
    }
    Of.Entries.Files.push_back(name);
    CreateSiteFile(Of.Dir, Own, name);
    return &Own;
  }
  void End(TextOut& out) {
    if (&out == &Own) OutClose(out);
  }
};

struct ListLeft {};

void WriteItems(const Site& site, TextOut& out, std::vector<Ordered>::const_iterator from,
                std::vector<Ordered>::const_iterator to) {
  std::string s = "<ul class=\"entries\">\n";
  for (auto it = from; it != to; ++it) {
    if ((it - from) % 1024 == 1023 && site.Entries.Leaves.load(std::memory_order_relaxed)) throw ListLeft{};
    const Listed e = ListedOf(site.Plan, it->Index);
    s += "<li>";
    OutWrite(out, s);
    s.clear();
    OutLink(out, site.Names, e.Page, e.Section, NoFile, e.Text, site.Plan.Outline.Page);
    s += "</li>\n";
  }
  s += "</ul>\n";
  OutWrite(out, s);
}

// Every menu item and short entry, sorted without regard to case or the blanks that begin
// it; equal texts stay in guide order (the menus first, then the source files).
std::vector<Ordered> AllListed(const SitePlan& plan) {
  std::vector<Ordered> all(plan.MenuPlaces.size() + plan.SiteEntries.size());
  for (std::uint32_t k = 0; k < all.size(); ++k) all[k] = OrderOf(plan, k);
  std::sort(all.begin(), all.end(), [&plan](const Ordered& a, const Ordered& b) { return OrderedBefore(plan, a, b); });
  return all;
}

// The whole list on one page: each letter that begins some text gets a heading, and so do
// the texts after Z; the line at the top links to the headings.
void WriteEntriesPage(ListTarget& target, const std::vector<Ordered>& all, const std::string& noteHtml) {
  TextOut* page = target.Begin("entries.html");
  if (page == nullptr) return;
  TextOut& out = *page;
  const Site& site = target.Of;
  WritePageStart(out, site, GuidePageTitle(site, "All entries"), noteHtml, NoFile, NoFile, Results::InPanel);
  std::string s = "<h1>All entries</h1>\n";
  bool seen[Groups] = {};
  for (const Ordered& e : all) seen[GroupOf(e)] = true;
  std::string bar;
  for (int g = 1; g < Groups; ++g) {
    if (!seen[g]) continue;
    if (!bar.empty()) bar += ' ';
    bar += "<a href=\"#letter-" + GroupName(g) + "\">" + GroupName(g) + "</a>";
  }
  if (!bar.empty()) s += "<p class=\"letters\">" + bar + "</p>\n";
  OutWrite(out, s);
  auto from = all.begin();
  while (from != all.end()) {
    const int g = GroupOf(*from);
    auto to = from;
    while (to != all.end() && GroupOf(*to) == g) ++to;
    if (g != 0) OutWrite(out, "<h2 id=\"letter-" + GroupName(g) + "\">" + GroupName(g) + "</h2>\n");
    WriteItems(site, out, from, to);
    from = to;
  }
  WritePageEnd(out);
  target.End(out);
}

// The list by letter: entries.html leads to the page of each group, and each group's page to
// every other; a group too large for one page is split into parts, each below the limit.
void WriteLetterPages(ListTarget& target, const std::vector<Ordered>& all, const std::string& noteHtml) {
  const Site& site = target.Of;
  const SitePlan& plan = site.Plan;
  struct Part {
    std::size_t From;
    std::size_t To;
  };
  std::vector<Part> parts[Groups];
  for (std::size_t i = 0; i < all.size();) {
    const int g = GroupOf(all[i]);
    std::size_t bytes = FrameBound;
    const std::size_t from = i;
    while (i < all.size() && GroupOf(all[i]) == g && (i == from || bytes + ItemBound(plan, all[i]) <= IndexPageMost)) {
      bytes += ItemBound(plan, all[i]);
      ++i;
    }
    parts[g].push_back(Part{from, i});
  }
  // The bar of letters, with the current one (if any) as text.
  const auto bar = [&parts](int current) {
    std::string html = "<p class=\"letters\">";
    bool first = true;
    for (int g = 0; g < Groups; ++g) {
      if (parts[g].empty()) continue;
      if (!first) html += ' ';
      first = false;
      if (g == current) {
        html += "<strong>" + GroupName(g) + "</strong>";
      } else {
        html += "<a href=\"" + GroupPage(g, 0) + "\">" + GroupName(g) + "</a>";
      }
    }
    return html + "</p>\n";
  };
  // What part k of group g holds, by the places of its entries in the group: "entries
  // 201–400", "entry 401".
  const auto partName = [&parts](int g, std::size_t k) {
    const std::size_t from = parts[g][k].From - parts[g].front().From + 1;
    const std::size_t to = parts[g][k].To - parts[g].front().From;
    if (from == to) return "entry " + std::to_string(from);
    return "entries " + std::to_string(from) + "\xE2\x80\x93" + std::to_string(to);
  };
  // The links to the parts of group g, with the current one (if any) as text.
  const auto partLinks = [&parts, &partName](int g, std::size_t current) {
    std::string html;
    for (std::size_t k = 0; k < parts[g].size(); ++k) {
      if (k > 0) html += " \xC2\xB7 ";
      const std::string name = partName(g, k);
      html += k == current ? "<strong>" + name + "</strong>" : "<a href=\"" + GroupPage(g, k) + "\">" + name + "</a>";
    }
    return html;
  };

  if (TextOut* to = target.Begin("entries.html")) {
    TextOut& out = *to;
    WritePageStart(out, site, GuidePageTitle(site, "All entries"), noteHtml, NoFile, NoFile, Results::InPanel);
    std::string s = "<h1>All entries</h1>\n" + bar(-1) + "<ul class=\"menu\">\n";
    for (int g = 0; g < Groups; ++g) {
      if (parts[g].empty()) continue;
      const std::size_t count = parts[g].back().To - parts[g].front().From;
      s += "<li><a href=\"" + GroupPage(g, 0) + "\">" + GroupName(g) + "</a>  " + std::to_string(count) +
           (count == 1 ? " entry" : " entries");
      if (parts[g].size() > 1) s += ": " + partLinks(g, parts[g].size());
      s += "</li>\n";
    }
    s += "</ul>\n";
    OutWrite(out, s);
    WritePageEnd(out);
    target.End(out);
  }

  for (int g = 0; g < Groups; ++g) {
    for (std::size_t k = 0; k < parts[g].size(); ++k) {
      TextOut* to = target.Begin(GroupPage(g, k));
      if (to == nullptr) continue;
      TextOut& out = *to;
      std::string title = "All entries: " + GroupName(g);
      if (parts[g].size() > 1) title += ", " + partName(g, k);
      WritePageStart(out, site, GuidePageTitle(site, title), noteHtml, NoFile, NoFile, Results::InPanel);
      std::string head = "<h1>" + title + "</h1>\n" + bar(g);
      if (parts[g].size() > 1) head += "<p class=\"parts\">Parts: " + partLinks(g, k) + "</p>\n";
      OutWrite(out, head);
      WriteItems(site, out, all.begin() + static_cast<std::ptrdiff_t>(parts[g][k].From),
                 all.begin() + static_cast<std::ptrdiff_t>(parts[g][k].To));
      WritePageEnd(out);
      target.End(out);
    }
  }
}

// The list of every entry, on one page or by letter.
void WriteListPages(ListTarget& target, const std::vector<Ordered>& all, const std::string& noteHtml) {
  std::size_t bytes = FrameBound;
  for (const Ordered& e : all) bytes += ItemBound(target.Of.Plan, e);
  if (bytes <= IndexPageMost) {
    WriteEntriesPage(target, all, noteHtml);
  } else {
    WriteLetterPages(target, all, noteHtml);
  }
}

// The sort, and the pages of the list with the plan's note: the sorter's work, on its thread or
// on the run's.
void SortAndList(Site& site) {
  EntriesSorter& list = site.Entries;
  try {
    list.Sorted = AllListed(site.Plan);
  } catch (const std::bad_alloc&) {
    list.SortFailed = true;
    return;
  }
  ListTarget target(site, list.ListOut);
  try {
    WriteListPages(target, list.Sorted, list.PlanNote);
    list.ListWritten = true;
  } catch (...) {
    // A failure here is met again where the pages are written once more; a file begun is
    // not whole, and goes (its name keeps what it held).
    if (list.ListOut.IsOpen) OutDiscard(list.ListOut);
  }
}

// The list's pages with the note of the index pages: the sorter's, when it wrote them with
// that note, else written now.
void WriteEntriesPages(Site& site, TextOut& out, const std::string& noteHtml) {
  EntriesSorter& list = site.Entries;
  StartSortingEntries(site);
  if (list.Sorter.joinable()) {
    list.Sorter.join();
  } else {
    SortAndList(site);
  }
  if (list.SortFailed) throw std::bad_alloc();
  ListTarget target(site, out);
  if (!list.ListWritten || noteHtml != list.PlanNote) WriteListPages(target, list.Sorted, noteHtml);
}

// The page of the search's results; search.js fills it from its query (?q=WORDS).
void WriteSearchPage(const Site& site, TextOut& out, const std::string& noteHtml) {
  WritePageStart(out, site, GuidePageTitle(site, "Search"), noteHtml, NoFile, NoFile, Results::OnPage);
  WriteSearchMain(out, "The search needs JavaScript; <a href=\"entries.html\">All entries</a> lists every entry.");
  WritePageEnd(out);
}

// The first line of the index pages of an export that could not write every page: where,
// and the message the run ends with.
std::string IncompleteNote(const Site& site) {
  std::string html;
  const PagesOutcome& pages = site.Pages;
  if (pages.Stopped) {
    if (pages.FirstStub == UnfiledPage) {
      html = "the page of the texts in no source file could not be written (\"" + StopNoteHtml(pages.Stop) +
             "\"), so its texts are missing";
    } else {
      html = "the pages from source file " + std::to_string(pages.FirstStub) + " on could not be written (\"" +
             StopNoteHtml(pages.Stop) + "\"), so their texts are missing";
    }
  }
  if (site.Plan.PlanStopped()) {
    if (!html.empty()) html += "; ";
    html += "source file " + std::to_string(site.Plan.PagesPlanned + 1) + " and those after it could not be read (\"" +
            StopNoteHtml(site.Plan.PlanStop()) + "\"), so their pages are missing";
  }
  return html.empty() ? html : "This export is incomplete: " + html + ".";
}

// The thread of the list ends, soon when it is still at work.
void JoinSorter(EntriesSorter& list) {
  list.Leaves = true;
  if (list.Sorter.joinable()) list.Sorter.join();
}

}  // namespace

EntriesSorter::~EntriesSorter() { JoinSorter(*this); }

void StartSortingEntries(Site& site) {
  EntriesSorter& list = site.Entries;
  if (list.Sorter.joinable()) return;
  list.SortFailed = false;
  list.ListWritten = false;
  list.IndexPageWritten = false;
  list.Leaves = false;
  list.Files.clear();
  // The file pages have met no stop yet: the note is the plan's.
  list.PlanNote = IncompleteNote(site);
  // Without a thread, the sort waits for the index pages.
  (void)StartThread(list.Sorter, [&site] { SortAndList(site); });
}

void AbandonIndexPages(Site& site) {
  EntriesSorter& list = site.Entries;
  JoinSorter(list);
  // The list without the index page is not kept: index.html and the list stand together or
  // not at all.
  if (!list.IndexPageWritten) {
    for (const std::string& name : list.Files) RemoveSiteFile(site.Dir, name);
  }
  list.Files.clear();
}

void WriteIndexPages(Site& site) {
  const std::string note = IncompleteNote(site);
  if (site.Settings.Progress) ConsoleLine("Writing index pages");
  TextOut& out = site.Out;
  CreateSiteFile(site.Dir, out, "index.html");
  WriteIndexPage(site, out, note);
  OutClose(out);
  site.Entries.IndexPageWritten = true;
  WriteEntriesPages(site, out, note);
  CreateSiteFile(site.Dir, out, "search.html");
  WriteSearchPage(site, out, note);
  OutClose(out);
}

bool WriteIndexPageInto(Site& site, const std::string& name, TextOut& out) {
  const std::string note = IncompleteNote(site);
  if (name == "index.html") {
    WriteIndexPage(site, out, note);
    return true;
  }
  if (name == "search.html") {
    WriteSearchPage(site, out, note);
    return true;
  }
  const std::vector<Ordered> all = AllListed(site.Plan);
  TextOut none;
  ListTarget target(site, none, &out, name);
  WriteListPages(target, all, note);
  return target.Found;
}

}  // namespace kivra
