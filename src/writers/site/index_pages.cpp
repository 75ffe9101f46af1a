#include "writers/site/index_pages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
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

namespace kivra {

namespace {

TextOut IndexOut;

// A menu item or a short entry as the index pages show it: its text, and where it leads.
struct Listed {
  std::string_view Text;
  std::uint32_t Page = NoFile;
  std::int32_t Section = NoOffset;
};

// A menu item where it leads, as the plan settled it.
Listed MenuListed(const MenuPlace& place) {
  return Listed{PlannedOutline().Menus[place.Menu].Items[place.Item].Text.View(), place.To.Page, place.To.Section};
}

// Every menu item, then every short entry, by one number: the k-th of them.
Listed ListedOf(std::uint32_t k) {
  if (k < MenuPlaces.size()) return MenuListed(MenuPlaces[k]);
  const SiteEntry& e = SiteEntries[k - MenuPlaces.size()];
  return Listed{EntryText(e), e.Page, e.Section};
}

// How one of them sorts: the first eight bytes of its text past the blanks that begin it,
// uppercased, the first the highest (zeros past its end), and its number. Kept small, since
// there is one for every entry of the guide.
struct Ordered {
  std::uint64_t Key = 0;
  std::uint32_t Index = 0;
  std::uint16_t Blanks = 0;  // the blanks that begin its text
};

std::string_view SortText(const Ordered& e) { return ListedOf(e.Index).Text.substr(e.Blanks); }

Ordered OrderOf(std::uint32_t k) {
  const std::string_view all = ListedOf(k).Text;
  const auto blanks = static_cast<std::uint16_t>(LeadingBlanks(all));
  const std::string_view text = all.substr(blanks);
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) key = key << 8 | (i < text.size() ? static_cast<unsigned char>(AsciiUpper(text[i])) : 0u);
  return Ordered{key, k, blanks};
}

// a before b, without regard to case; texts hold no NUL, so the key's zero fill sorts a text
// before a longer one that begins with it. Equal texts stay in guide order.
bool OrderedBefore(const Ordered& a, const Ordered& b) {
  if (a.Key != b.Key) return a.Key < b.Key;
  const std::string_view x = SortText(a);
  const std::string_view y = SortText(b);
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  for (std::size_t i = 8; i < n; ++i) {
    const auto cx = static_cast<unsigned char>(AsciiUpper(x[i]));
    const auto cy = static_cast<unsigned char>(AsciiUpper(y[i]));
    if (cx != cy) return cx < cy;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return a.Index < b.Index;
}

void WriteIndexPage(const std::string& noteHtml) {
  const std::string guide = GuideNameHtml();
  CreateSiteFile(IndexOut, "index.html");
  WritePageStart(IndexOut, guide, noteHtml, NoFile, NoFile, Results::InPanel);
  std::string s = "<h1>" + guide + "</h1>\n";
  const GuideOutline& outline = PlannedOutline();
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
      const Listed e = MenuListed(MenuPlaces[k]);
      s += "<li id=\"" + MenuItemId(m, j) + "\">";
      OutWrite(IndexOut, s);
      s.clear();
      OutLink(IndexOut, e.Page, e.Section, NoFile, e.Text, PlannedOutline().Page);
      s += "</li>\n";
    }
    if (items > 0) s += "</ul>\n";
    s += "</section>\n";
    OutWrite(IndexOut, s);
    s.clear();
  }
  s += "<section>\n<h2>Files</h2>\n";
  const bool unfiled = !UnfiledTexts().empty();
  if (PagesPlanned > 0 || unfiled) s += "<ul class=\"menu\">\n";
  // Each file's link says where it leads: the file, and its title beside it.
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    s += "<li><a href=\"";
    AppendPageHref(s, page, NoOffset);
    s += "\">";
    AppendHtmlName(s, FileStem(page));
    const std::string title = FileTitleHtml(page);
    if (!title.empty()) s += "  " + title;
    s += "</a></li>\n";
    OutWrite(IndexOut, s);
    s.clear();
  }
  if (unfiled) s += "<li><a href=\"" + PageName(UnfiledPage) + "\">" + FileTitleHtml(UnfiledPage) + "</a></li>\n";
  if (PagesPlanned > 0 || unfiled) s += "</ul>\n";
  s += "</section>\n";
  OutWrite(IndexOut, s);
  WritePageEnd(IndexOut);
  OutClose(IndexOut);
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
std::size_t ItemBound(const Ordered& e) { return HtmlBytesPerChar * ListedOf(e.Index).Text.size() + 200; }

// The bytes of a page's frame and headings, with room to spare.
constexpr std::size_t FrameBound = 16384;

// The pages of the list made so far, by either writer.
std::vector<std::string> ListFiles;

void CreateListFile(TextOut& out, const std::string& name) {
  ListFiles.push_back(name);
  CreateSiteFile(out, name);
}

// Set when the run ends before the index pages: the thread that writes the list early stops.
std::atomic<bool> ListLeaves{false};
struct ListLeft {};

void WriteItems(TextOut& out, std::vector<Ordered>::const_iterator from, std::vector<Ordered>::const_iterator to) {
  std::string s = "<ul class=\"entries\">\n";
  for (auto it = from; it != to; ++it) {
    if ((it - from) % 1024 == 1023 && ListLeaves.load(std::memory_order_relaxed)) throw ListLeft{};
    const Listed e = ListedOf(it->Index);
    s += "<li>";
    OutWrite(out, s);
    s.clear();
    OutLink(out, e.Page, e.Section, NoFile, e.Text, PlannedOutline().Page);
    s += "</li>\n";
  }
  s += "</ul>\n";
  OutWrite(out, s);
}

// Every menu item and short entry, sorted without regard to case or the blanks that begin
// it; equal texts stay in guide order (the menus first, then the source files).
std::vector<Ordered> AllListed() {
  std::vector<Ordered> all(MenuPlaces.size() + SiteEntries.size());
  for (std::uint32_t k = 0; k < all.size(); ++k) all[k] = OrderOf(k);
  std::sort(all.begin(), all.end(), OrderedBefore);
  return all;
}

// The whole list on one page: each letter that begins some text gets a heading, and so do
// the texts after Z; the line at the top links to the headings.
void WriteEntriesPage(TextOut& out, const std::vector<Ordered>& all, const std::string& noteHtml) {
  CreateListFile(out, "entries.html");
  WritePageStart(out, GuidePageTitle("All entries"), noteHtml, NoFile, NoFile, Results::InPanel);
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
    WriteItems(out, from, to);
    from = to;
  }
  WritePageEnd(out);
  OutClose(out);
}

// The list by letter: entries.html leads to the page of each group, and each group's page to
// every other; a group too large for one page is split into parts, each below the limit.
void WriteLetterPages(TextOut& out, const std::vector<Ordered>& all, const std::string& noteHtml) {
  struct Part {
    std::size_t From;
    std::size_t To;
  };
  std::vector<Part> parts[Groups];
  for (std::size_t i = 0; i < all.size();) {
    const int g = GroupOf(all[i]);
    std::size_t bytes = FrameBound;
    const std::size_t from = i;
    while (i < all.size() && GroupOf(all[i]) == g && (i == from || bytes + ItemBound(all[i]) <= IndexPageMost)) {
      bytes += ItemBound(all[i]);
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

  CreateListFile(out, "entries.html");
  WritePageStart(out, GuidePageTitle("All entries"), noteHtml, NoFile, NoFile, Results::InPanel);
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
  OutClose(out);

  for (int g = 0; g < Groups; ++g) {
    for (std::size_t k = 0; k < parts[g].size(); ++k) {
      CreateListFile(out, GroupPage(g, k));
      std::string title = "All entries: " + GroupName(g);
      if (parts[g].size() > 1) title += ", " + partName(g, k);
      WritePageStart(out, GuidePageTitle(title), noteHtml, NoFile, NoFile, Results::InPanel);
      std::string head = "<h1>" + title + "</h1>\n" + bar(g);
      if (parts[g].size() > 1) head += "<p class=\"parts\">Parts: " + partLinks(g, k) + "</p>\n";
      OutWrite(out, head);
      WriteItems(out, all.begin() + static_cast<std::ptrdiff_t>(parts[g][k].From),
                 all.begin() + static_cast<std::ptrdiff_t>(parts[g][k].To));
      WritePageEnd(out);
      OutClose(out);
    }
  }
}

// The list of every entry, on one page or by letter.
void WriteListPages(TextOut& out, const std::vector<Ordered>& all, const std::string& noteHtml) {
  std::size_t bytes = FrameBound;
  for (const Ordered& e : all) bytes += ItemBound(e);
  if (bytes <= IndexPageMost) {
    WriteEntriesPage(out, all, noteHtml);
  } else {
    WriteLetterPages(out, all, noteHtml);
  }
}

// The sort of every entry, and the pages of the list, on a thread of its own while the file
// pages are written: it reads the plan alone, and writes the pages with the note that the plan
// gives (PlanNote). The pages go again, on the run's thread, when the file pages add to the
// note or the thread could not write them.
std::thread Sorter;
std::vector<Ordered> Sorted;
bool SortFailed = false;
TextOut ListOut;
std::string PlanNote;
bool ListWritten = false;
bool IndexPageWritten = false;

// The sort, and the pages of the list with the plan's note: the sorter's work, on its thread or
// on the run's.
void SortAndList();

void WriteEntriesPages(const std::string& noteHtml) {
  StartSortingEntries();
  if (Sorter.joinable()) {
    Sorter.join();
  } else {
    SortAndList();
  }
  if (SortFailed) throw std::bad_alloc();
  if (!ListWritten || noteHtml != PlanNote) WriteListPages(IndexOut, Sorted, noteHtml);
}

// The page of the search's results; search.js fills it from its query (?q=WORDS).
void WriteSearchPage(const std::string& noteHtml) {
  CreateSiteFile(IndexOut, "search.html");
  WritePageStart(IndexOut, GuidePageTitle("Search"), noteHtml, NoFile, NoFile, Results::OnPage);
  WriteSearchMain(IndexOut, "The search needs JavaScript; <a href=\"entries.html\">All entries</a> lists every entry.");
  WritePageEnd(IndexOut);
  OutClose(IndexOut);
}

// The first line of the index pages of an export that could not write every page: where,
// and the message the run ends with.
std::string IncompleteNote() {
  std::string html;
  if (PagesStopped) {
    if (FirstStubPage == UnfiledPage) {
      html = "the page of the texts in no source file could not be written (\"" + StopNoteHtml(PagesStop) +
             "\"), so its texts are missing";
    } else {
      html = "the pages from source file " + std::to_string(FirstStubPage) + " on could not be written (\"" +
             StopNoteHtml(PagesStop) + "\"), so their texts are missing";
    }
  }
  if (PlanStopped) {
    if (!html.empty()) html += "; ";
    html += "source file " + std::to_string(PagesPlanned + 1) + " and those after it could not be read (\"" +
            StopNoteHtml(PlanStop) + "\"), so their pages are missing";
  }
  return html.empty() ? html : "This export is incomplete: " + html + ".";
}

}  // namespace

void StartSortingEntries() {
  if (Sorter.joinable()) return;
  SortFailed = false;
  ListWritten = false;
  IndexPageWritten = false;
  ListLeaves = false;
  ListFiles.clear();
  // The file pages have met no stop yet: the note is the plan's.
  PlanNote = IncompleteNote();
  // Without a thread, the sort waits for the index pages.
  (void)StartThread(Sorter, SortAndList);
}

namespace {

void SortAndList() {
  try {
    Sorted = AllListed();
  } catch (const std::bad_alloc&) {
    SortFailed = true;
    return;
  }
  try {
    WriteListPages(ListOut, Sorted, PlanNote);
    ListWritten = true;
  } catch (...) {
    // A failure here is met again where the pages are written once more; a file begun is
    // not whole, and goes (its name keeps what it held).
    if (ListOut.IsOpen) OutDiscard(ListOut);
  }
}

}  // namespace

// The thread of the list ends, soon when it is still at work.
void JoinSorter() {
  ListLeaves = true;
  if (Sorter.joinable()) Sorter.join();
}

void ResetIndexPages() {
  JoinSorter();
  std::vector<Ordered>().swap(Sorted);
  SortFailed = false;
  ListWritten = false;
  ListOut.IsOpen = false;
  ListOut.Used = 0;
  std::string().swap(PlanNote);
  std::vector<std::string>().swap(ListFiles);
}

void AbandonIndexPages() {
  JoinSorter();
  // The list without the index page is not kept: index.html and the list stand together or
  // not at all.
  if (!IndexPageWritten) {
    for (const std::string& name : ListFiles) RemoveSiteFile(name);
  }
  ResetIndexPages();
}

void WriteIndexPages() {
  const std::string note = IncompleteNote();
  ConsoleLine("Writing index pages");
  WriteIndexPage(note);
  IndexPageWritten = true;
  WriteEntriesPages(note);
  WriteSearchPage(note);
}

}  // namespace kivra
