#include "writers/site/file_pages.h"

#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "index/guide_index.h"
#include "index/outline.h"
#include "index/source_walk.h"
#include "io/console.h"
#include "io/text_out.h"
#include "ngdb/layout.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/search_index.h"
#include "writers/site/site_dir.h"
#include "writers/site/spool.h"
#include "writers/text_lines.h"

namespace kivra {

bool PagesStopped = false;
RunStop PagesStop;
std::uint32_t FirstStubPage = 0;

Text140 FirstTextLine(const StrucRead& s) {
  Text140 text;
  LineCursor cur = FirstLine(s.Buf(), s.BodyLength);
  while (MoreLines(cur)) {
    std::uint32_t consumed = 0;
    DecodeText(s.Buf(), cur.Pos, text, consumed);
    const std::string_view line = text.View();
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      const std::size_t last = line.find_last_not_of(' ');
      Text140 trimmed;
      trimmed.Assign(line.substr(first, last + 1 - first));
      return trimmed;
    }
    cur.Pos = NextTextPos(s.Buf(), cur.Pos, consumed);
    --cur.Lines;
  }
  return Text140{};
}

const StrucRead* ReadFirstEntryText(SourceWalk& walk, std::uint32_t entries) {
  Text140 text;
  std::int32_t target = NoOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(walk.Cursor, i, text, target);
    if (target == NoOffset || walk.Index.FileAtOffset(target) != NoFile) continue;
    return &ReadWalkStruc(walk, target);
  }
  return nullptr;
}

namespace {

constexpr char UnfiledTitle[] = "Texts in no source file";

// The pages go out through the spool; a page in place of one that could not be written
// goes out directly.
TextOut PageOut;
TextOut StubOut;
// The sections that have their id on the page being written: an id stands once per page.
std::unordered_set<std::int32_t> IdsOnPage;
// The titles that pages without one take from their first text, by page number.
std::vector<FixedText<FileTitleCapacity>> LineTitles;

// The outline's file of a page, or none.
const OutlineFile* FileOfPage(std::uint32_t page) {
  const GuideOutline& outline = PlannedOutline();
  return page >= 1 && page <= outline.Files.size() ? &outline.Files[page - 1] : nullptr;
}

bool Untitled(std::uint32_t page) {
  const OutlineFile* file = FileOfPage(page);
  return page != UnfiledPage && (file == nullptr || file->Title.Empty());
}

// The page's title from the long text s, its first.
void TitleByFirstLine(std::uint32_t page, const StrucRead& s) {
  if (page < LineTitles.size()) LineTitles[page].Assign(FirstTextLine(s).View());
}

// "Reached from:" and a link to every menu item (on the index page) and every entry of another
// page that leads to the page.
void WriteReachedFrom(TextOut& out, std::uint32_t page) {
  const std::vector<Reach> reach = ReachedFrom(page);
  if (reach.empty()) return;
  OutWrite(out, "<p class=\"reached\">Reached from: ");
  std::string href;
  std::string text;
  for (std::size_t k = 0; k < reach.size() && k < ReachShown; ++k) {
    if (k > 0) OutWrite(out, " \xC2\xB7 ");
    const Reach& r = reach[k];
    href.assign("index.html#");
    if (r.IsMenu) {
      const MenuPlace& m = MenuPlaces[r.Index];
      const MenuRecord& menu = PlannedOutline().Menus[m.Menu];
      href += MenuItemId(m.Menu, m.Item);
      text.assign(menu.Title.View());
      text += ": ";
      text += menu.Items[m.Item].Text.View();
    } else {
      const std::uint32_t from = EntryPage(r.Index);
      href.clear();
      AppendPageHref(href, from, NoOffset);
      href += '#';
      href += EntryId(r.Index - PageEntriesBegin(from));
      text.assign(EntryText(SiteEntries[r.Index]));
    }
    OutLinkHref(out, href, text, PlannedOutline().Page);
  }
  if (reach.size() > ReachShown) OutWrite(out, " \xC2\xB7 and " + std::to_string(reach.size() - ReachShown) + " more");
  OutWrite(out, "</p>\n");
}

// The page's entries as a list, each with its id, as the plan noted them.
void WriteEntryList(TextOut& out, std::uint32_t page) {
  const std::size_t begin = PageEntriesBegin(page);
  const std::size_t end = PageEntriesEnd(page);
  if (begin == end) return;
  OutWrite(out, "<ul class=\"entries\">\n");
  for (std::size_t i = begin; i < end; ++i) {
    const SiteEntry& e = SiteEntries[i];
    OutWrite(out, "<li id=\"" + EntryId(i - begin) + "\">");
    if (e.HasTarget) {
      OutLink(out, e.Page, e.Section, page, EntryText(e), PlannedOutline().Page);
    } else {
      OutHtml(out, EntryText(e), PlannedOutline().Page);
    }
    OutWrite(out, "</li>\n");
  }
  OutWrite(out, "</ul>\n");
}

// The start of a section, with the id of the long text at offset the first time the page
// holds it; false when it has it already.
bool WriteSectionStart(TextOut& out, std::int32_t offset) {
  if (!IdsOnPage.insert(offset).second) {
    OutWrite(out, "<section>\n");
    return false;
  }
  char tag[32] = "<section id=\"";
  char* end = SectionIdTo(tag + 13, offset);
  std::memcpy(end, "\">\n", 3);
  OutWrite(out, std::string_view(tag, static_cast<std::size_t>(end + 3 - tag)));
  return true;
}

void WriteHeading(TextOut& out, std::string_view text) {
  OutWrite(out, "<h2>");
  OutHtml(out, text, PlannedOutline().Page);
  OutWrite(out, "</h2>\n");
}

// The page's frame, heading and "Reached from" line, with a note at its top when not empty.
void WritePageHead(TextOut& out, std::uint32_t page, std::string_view noteHtml) {
  WritePageStart(out, FilePageTitleHtml(page, FileTitleHtml(page)), noteHtml, PreviousPage(page), NextPage(page),
                 Results::InPanel);
  OutWrite(out, "<h1>" + PageTitleHtml(page) + "</h1>\n");
  WriteReachedFrom(out, page);
}

// The walk's consumer that writes a file page: the page's frame and heading, the list of its
// entries as the plan noted them, each long text as a section (with the id of its offset the
// first time the page holds it, and the entry's text as its heading), its see-also links.
// The head waits for the page's title: for a page without one, the first text gives it.
struct PageWriter {
  static constexpr bool ReadsTexts = true;
  static constexpr bool MakesTitles = false;
  SourceWalk& Walk;
  TextOut& Out;
  SearchIndex& Search;
  std::uint32_t Page = 0;
  bool InSeeAlso = false;
  bool Started = false;

  void FileBegins(std::uint32_t page, std::int32_t) {
    Page = page;
    Started = false;
    IdsOnPage.clear();
    // Looked at before the page is begun: an interrupt (or SIGTERM, SIGHUP) ends the pages
    // here, as a stop does, and the index pages are still written.
    if (InterruptPending()) StopInterrupted(InterruptSignal());
    ConsoleLine({{"Page : "}, {PageName(page), TextKind::Name}});
    SpoolCreate(Out, page, PageName(page));
  }
  void Start() {
    WritePageHead(Out, Page, {});
    Search.PageBegins(Page, PageTitleHtml(Page));
    Started = true;
  }
  void ShortFile(std::uint32_t entries) {
    // The first text, which the walk reads next, read here first: it leaves the buffer as the
    // walk will find it.
    if (Untitled(Page)) {
      if (const StrucRead* first = ReadFirstEntryText(Walk, entries)) TitleByFirstLine(Page, *first);
    }
    Start();
    WriteEntryList(Out, Page);
  }
  void Entry(const WalkEntry&) {}
  void LongText(std::int32_t offset, const StrucRead& s, const WalkEntry* entry) {
    if (!Started) {
      if (Untitled(Page)) TitleByFirstLine(Page, s);
      Start();
    }
    const bool first = WriteSectionStart(Out, offset);
    std::string_view heading;
    Text140 line;
    if (entry != nullptr) {
      heading = entry->Text;
      WriteHeading(Out, heading);
    } else if (Page == UnfiledPage) {
      line = FirstTextLine(s);
      heading = line.View();
      WriteHeading(Out, heading);
    }
    // A newline right after <pre> is not part of the text, so an empty first line still shows.
    OutWrite(Out, "<pre>\n");
    if (first) {
      // The text of a file opened by a long structure is found by its page's title.
      Search.Section(Page, offset, entry == nullptr && Page != UnfiledPage ? PageTitleText(Page) : heading, entry != nullptr, s);
    }
    WriteTextLines(Out, s, HtmlLinesDecoder(PlannedOutline().Page), HtmlLineRoom);
    OutWrite(Out, "</pre>\n");
  }
  // The see-also entries, as links to where the texts they name stand.
  void SeeAlso(const WalkSeeAlso& s) {
    if (s.Index == 0) {
      OutWrite(Out, "<p class=\"seealso\">See also: ");
      InSeeAlso = true;
    } else {
      OutWrite(Out, " \xC2\xB7 ");
    }
    const SitePlace to = PlaceOfText(s.Target, s.File, Walk.Index.FileAtOffset(s.Target));
    OutLink(Out, to.Page, to.Section, Page, s.Text, PlannedOutline().Page);
  }
  void LongEnds() {
    if (InSeeAlso) OutWrite(Out, "</p>\n");
    InSeeAlso = false;
    OutWrite(Out, "</section>\n");
  }
  void FileEnds() {
    if (!Started) Start();
    WritePageEnd(Out);
    SpoolClose(Out);
  }
};

// The page of the long texts that no source file holds, each read as the walk reads a text.
void WriteUnfiledPage(PageWriter& writer) {
  writer.FileBegins(UnfiledPage, NoOffset);
  writer.Start();
  for (const std::int32_t offset : UnfiledTexts()) {
    WalkLongText(writer.Walk, writer, offset, ReadWalkStruc(writer.Walk, offset), nullptr, true);
  }
  writer.FileEnds();
}

// The page in place of one that could not be written: its frame with the note, its entries,
// and each of its sections with its id and heading, without lines.
void WriteStubPage(std::uint32_t page, const std::string& noteHtml) {
  IdsOnPage.clear();
  CreateSiteFile(StubOut, PageName(page));
  WritePageHead(StubOut, page, noteHtml);
  WriteEntryList(StubOut, page);
  if (page == UnfiledPage) {
    for (const std::int32_t offset : UnfiledTexts()) {
      WriteSectionStart(StubOut, offset);
      OutWrite(StubOut, "</section>\n");
    }
  } else if (PlannedOutline().Files[page - 1].Id == LongId) {
    WriteSectionStart(StubOut, PlannedOutline().Files[page - 1].Offset);
    OutWrite(StubOut, "</section>\n");
  } else {
    for (std::size_t i = PageEntriesBegin(page); i < PageEntriesEnd(page); ++i) {
      const SiteEntry& e = SiteEntries[i];
      if (e.Page != page || e.Section == NoOffset || IdsOnPage.count(e.Section) != 0) continue;
      WriteSectionStart(StubOut, e.Section);
      WriteHeading(StubOut, EntryText(e));
      OutWrite(StubOut, "</section>\n");
    }
  }
  WritePageEnd(StubOut);
  OutClose(StubOut);
}

// Stubs for the page the pass stopped in and every page after it. A stub that can't be
// written either is removed; the run still ends with the pass's stop.
void WriteStubPages(std::uint32_t from) {
  const std::string note = "This page could not be written (\"" + StopNoteHtml(PagesStop) +
                           "\"), so its texts are missing.";
  std::vector<std::uint32_t> pages;
  if (from != UnfiledPage) {
    for (std::uint32_t page = from; page <= PagesPlanned; ++page) pages.push_back(page);
  }
  if (!UnfiledTexts().empty()) pages.push_back(UnfiledPage);
  for (const std::uint32_t page : pages) {
    try {
      WriteStubPage(page, note);
    } catch (const RunStop&) {
      // Given up: the name keeps what it held.
      if (StubOut.IsOpen) OutDiscard(StubOut);
    }
  }
}

}  // namespace

void ResetFilePages() {
  PageOut.IsOpen = false;
  PageOut.Used = 0;
  PageOut.Hand = nullptr;
  StubOut.IsOpen = false;
  StubOut.Used = 0;
  IdsOnPage.clear();
  std::vector<FixedText<FileTitleCapacity>>().swap(LineTitles);
  PagesStopped = false;
  PagesStop = RunStop{};
  FirstStubPage = 0;
}

bool PageWhole(std::uint32_t page) {
  if (!PagesStopped) return true;
  if (page == UnfiledPage) return false;
  return FirstStubPage == UnfiledPage || page < FirstStubPage;
}

std::string_view PageTitleText(std::uint32_t page) {
  if (page == UnfiledPage) return UnfiledTitle;
  if (const OutlineFile* file = FileOfPage(page); file != nullptr && !file->Title.Empty()) return file->Title.View();
  if (page < LineTitles.size()) return LineTitles[page].View();
  return {};
}

std::string FileTitleHtml(std::uint32_t page) {
  std::string html;
  AppendHtmlText(html, PageTitleText(page), PlannedOutline().Page);
  return html;
}

std::string FilePageTitleHtml(std::uint32_t page, std::string titleHtml) {
  if (page != UnfiledPage) {
    if (!titleHtml.empty()) titleHtml += TitleSeparator;
    AppendHtmlName(titleHtml, FileStem(page));
  }
  return GuidePageTitle(titleHtml);
}

std::string PageTitleHtml(std::uint32_t page) {
  std::string html = FileTitleHtml(page);
  if (html.empty()) AppendHtmlName(html, PageName(page));
  return html;
}

void WriteFilePages(Guide& guide, GuideIndex& index, SearchIndex& search) {
  LineTitles.assign(static_cast<std::size_t>(PagesPlanned) + 1, FixedText<FileTitleCapacity>{});
  StartSpool();
  SourceWalk walk{guide, guide.Cursor, index};
  PageWriter writer{walk, PageOut, search};
  std::uint32_t page = 1;
  std::optional<RunStop> stop;
  try {
    for (; page <= PagesPlanned; ++page) {
      WalkSourceFile(walk, writer, PlannedOutline().Files[page - 1].Offset, page, true);
    }
    if (!UnfiledTexts().empty()) {
      page = UnfiledPage;
      WriteUnfiledPage(writer);
    }
  } catch (const RunStop& s) {
    // The page being written is given up (an interrupt comes between pages).
    SpoolDiscard(PageOut);
    stop = s;
  }
  // The spool's failure comes first: it is at the page the pass stopped in, or before it.
  RunStop failure;
  std::uint32_t failed = 0;
  if (!SpoolSettle(failure, failed)) {
    stop = failure;
    page = failed;
  }
  StopSpool();
  if (!stop) return;
  PagesStopped = true;
  PagesStop = *stop;
  FirstStubPage = page;
  WriteStubPages(page);
}

}  // namespace kivra
