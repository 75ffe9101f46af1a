#include "web/web_guide.h"

#include <cerrno>
#include <memory>
#include <span>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "driver/options.h"
#include "index/code_page_hint.h"
#include "index/guide_index.h"
#include "index/index_pass.h"
#include "index/outline.h"
#include "index/source_walk.h"
#include "io/console.h"
#include "io/code_page.h"
#include "io/format.h"
#include "io/messages.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/guide.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "ngdb/struc_body.h"
#include "writers/site/file_pages.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"
#include "writers/site/style.h"
#include "writers/text_lines.h"

namespace kivra {

namespace {

// A JSON text written in order: values, and keys before them inside objects.
struct Json {
  // page: the code page of the guide's texts.
  explicit Json(const CodePage& page = CodePage437) : Page(&page) {}
  std::string Text;
  bool First = true;
  const CodePage* Page;

  void Sep() {
    if (!First) Text += ',';
    First = false;
  }
  void Open(char c) {
    Sep();
    Text += c;
    First = true;
  }
  void Close(char c) {
    Text += c;
    First = false;
  }
  // UTF-8 text as a JSON string: the quote, the backslash and the control characters escaped.
  void Utf8(std::string_view s) {
    Sep();
    Text += '"';
    for (const char c : s) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        Text += '\\';
        Text += c;
      } else if (b < 0x20) {
        Text += c == '\n' ? "\\n" : "\\u00" + Hex2(b);
      } else {
        Text += c;
      }
    }
    Text += '"';
  }
  void Key(std::string_view k) {
    Utf8(k);
    Text += ':';
    First = true;
  }
  // A text of the guide, through the table of its code page.
  void GuideText(std::string_view s);
  void Num(std::int64_t n) {
    Sep();
    Text += std::to_string(n);
  }
  void Null() {
    Sep();
    Text += "null";
  }
  void Bool(bool b) {
    Sep();
    Text += b ? "true" : "false";
  }
  // A value written already.
  void Raw(std::string_view value) {
    Sep();
    Text += value;
  }
};

void Json::GuideText(std::string_view s) {
  std::string utf8;
  AppendUtf8(utf8, s, *Page);
  Utf8(utf8);
}

// The walk of the open guide, through its cursor.
SourceWalk GuideWalk(WebGuide::Opened& open) { return SourceWalk{open.Guide, open.Guide.Cursor, open.Index}; }

const char* Answered(std::string& answer, Json& j) {
  answer.swap(j.Text);
  return answer.c_str();
}

// A stop: its code (the exit status a full run gives) and the line a full run ends with.
void StopOf(Json& j, const RunStop& stop) {
  j.Open('{');
  j.Key("code");
  j.Num(stop.What == RunStop::IoFailure ? stop.Number : stop.Code);
  j.Key("message");
  j.Utf8(StopLine(stop));
  j.Close('}');
}

const char* AnsweredStop(std::string& answer, const RunStop& stop) {
  Json j;
  j.Open('{');
  j.Key("error");
  StopOf(j, stop);
  j.Close('}');
  return Answered(answer, j);
}

// Runs answer, which gives the JSON of a call; a stop on the way gives its answer instead, and
// running out of memory gives the runtime error a run ends with then.
template <typename Answer>
const char* Answering(std::string& into, Answer&& answer) {
  try {
    return answer();
  } catch (const RunStop& stop) {
    return AnsweredStop(into, stop);
  } catch (const std::bad_alloc&) {
    return AnsweredStop(into, IoFailure(ENOMEM, "allocate", "memory"));
  }
}

// The page of the API's number: 0 is the page of the texts in no source file.
std::uint32_t PageOf(std::uint32_t number) { return number == 0 ? UnfiledPage : number; }
std::uint32_t NumberOf(std::uint32_t page) { return page == UnfiledPage ? 0 : page; }

// Where a link leads, as the reader follows it: the page's number and name, and the id of the
// section there; null for a link that leads nowhere.
void Place(Json& j, const Site& site, std::uint32_t page, std::int32_t section) {
  if (page == NoFile) {
    j.Null();
    return;
  }
  j.Open('{');
  j.Key("page");
  j.Num(NumberOf(page));
  j.Key("href");
  std::string href;
  site.Names.AppendPageHref(href, page, NoOffset);
  j.Utf8(href);
  j.Key("id");
  if (section == NoOffset) {
    j.Null();
  } else {
    char id[12];
    j.Utf8(std::string_view(id, static_cast<std::size_t>(SectionIdTo(id, section) - id)));
  }
  j.Close('}');
}

// The lines of the long text s through one of the decoders of the writers, as one text.
std::string TextLines(const StrucRead& s, LinesDecoder decode, std::size_t lineRoom) {
  std::string lines;
  LineCursor cur = FirstLine(s.Buf(), s.BodyLength);
  while (MoreLines(cur)) {
    const std::size_t used = lines.size();
    lines.resize(used + 16 * lineRoom);
    lines.resize(used + decode(s.Buf(), cur, lines.data() + used, lines.size() - used));
  }
  return lines;
}

// The long text s: "lines", each as the UTF-8 sources hold it, and "html", the lines as the
// export's page holds them, each ended by a line end.
void TextOfBuffer(Json& j, const StrucRead& s) {
  j.Key("lines");
  j.Open('[');
  const CodePage& cp = *j.Page;
  const std::string lines = TextLines(s, Utf8LinesDecoder(cp), Utf8LineRoom);
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    j.Utf8(std::string_view(lines).substr(at, end - at));
    at = end + 1;
  }
  j.Close(']');
  j.Key("html");
  j.Utf8(TextLines(s, HtmlLinesDecoder(cp), HtmlLineRoom));
}

// A see-also item: its text, its target, the source file whose range holds the target and
// where its link leads.
void SeeAlsoItem(Json& j, const Site& site, const GuideIndex& index, const WalkSeeAlso& s) {
  j.Open('{');
  j.Key("text");
  j.GuideText(s.Text);
  j.Key("target");
  j.Num(s.Target);
  j.Key("file");
  j.Num(ShownNumber(s.File));
  j.Key("to");
  const SitePlace to = site.Plan.PlaceOfText(s.Target, s.File, index.FileAtOffset(s.Target));
  Place(j, site, to.Page, to.Section);
  j.Close('}');
}

// The see-also items of a long text, as the walk tells them.
struct SeeAlsoNotes {
  Json& J;
  const Site& S;
  const GuideIndex& Index;
  void SeeAlso(const WalkSeeAlso& s) { SeeAlsoItem(J, S, Index, s); }
};

// The walk's consumer that notes a page as the export's page writer writes it: its entries
// (with where each leads, as the plan settled it) and its long texts, each with the entry it
// belongs to, its heading and its see-also items.
struct PageNotes {
  static constexpr bool ReadsTexts = true;
  static constexpr bool MakesTitles = false;
  PageNotes(const Site& site, const GuideIndex& index, const CodePage& page)
      : S(site), Index(index), Entries(page), Texts(page) {}
  const Site& S;
  const GuideIndex& Index;
  std::uint32_t Page = 0;
  std::size_t EntriesBegin = 0;
  bool Short = false;
  Json Entries;
  Json Texts;
  // The title a page without one takes from its first text.
  FixedText<FileTitleCapacity> LineTitle;
  bool Titled = false;
  // The sections that have their id on the page: an id stands once per page.
  std::unordered_set<std::int32_t> Ids;

  void FileBegins(std::uint32_t page, std::int32_t) {
    Page = page;
    EntriesBegin = S.Plan.PageEntriesBegin(page);
    const FileNode* node = Index.NodeByNumber(page);
    Titled = page == UnfiledPage || (node != nullptr && !node->Title.Empty());
    Entries.Open('[');
    Texts.Open('[');
  }
  void ShortFile(std::uint32_t) { Short = true; }
  void Entry(const WalkEntry& e) {
    Json& j = Entries;
    j.Open('{');
    j.Key("id");
    j.Utf8(EntryId(e.Index));
    j.Key("text");
    j.GuideText(e.Text);
    j.Key("target");
    j.Num(e.Target);
    j.Key("leads");
    j.Utf8(e.Leads == EntryLeads::Nowhere ? "nowhere" : e.Leads == EntryLeads::OtherFile ? "file" : "here");
    j.Key("file");
    if (e.Leads == EntryLeads::OtherFile) {
      j.Num(ShownNumber(e.File));
    } else {
      j.Null();
    }
    j.Key("to");
    const std::size_t k = EntriesBegin + e.Index;
    const std::vector<SiteEntry>& entries = S.Plan.SiteEntries;
    if (k < entries.size() && entries[k].HasTarget) {
      Place(j, S, entries[k].Page, entries[k].Section);
    } else {
      j.Null();
    }
    j.Close('}');
  }
  void LongText(std::int32_t offset, const StrucRead& s, const WalkEntry* entry) {
    // Only the first text titles a page without a title, even when it has no line to give.
    if (!Titled) LineTitle.Assign(FirstTextLine(s).View());
    Titled = true;
    Json& j = Texts;
    j.Open('{');
    j.Key("offset");
    j.Num(offset);
    j.Key("id");
    if (Ids.insert(offset).second) {
      char id[12];
      j.Utf8(std::string_view(id, static_cast<std::size_t>(SectionIdTo(id, offset) - id)));
    } else {
      j.Null();
    }
    j.Key("entry");
    if (entry != nullptr) {
      j.Num(entry->Index);
    } else {
      j.Null();
    }
    j.Key("heading");
    if (entry != nullptr) {
      j.GuideText(entry->Text);
    } else if (Page == UnfiledPage) {
      j.GuideText(FirstTextLine(s).View());
    } else {
      j.Null();
    }
    TextOfBuffer(j, s);
    j.Key("seeAlso");
    j.Open('[');
  }
  void SeeAlso(const WalkSeeAlso& s) { SeeAlsoItem(Texts, S, Index, s); }
  void LongEnds() {
    Texts.Close(']');
    Texts.Close('}');
  }
  void FileEnds() {
    Entries.Close(']');
    Texts.Close(']');
  }
  // What was noted, into j.
  void Into(Json& j) {
    j.Key("short");
    j.Bool(Short);
    j.Key("entries");
    j.Raw(Entries.Text);
    j.Key("texts");
    j.Raw(Texts.Text);
  }
};

// What leads to the page, as its "Reached from" line shows it: menu items (of the index page)
// and entries of other pages, at most ReachShown of them, and how many there are in all.
void ReachedFromPage(Json& j, const Site& site, std::uint32_t page) {
  const SitePlan& plan = site.Plan;
  const std::span<const Reach> reach = plan.ReachedFrom(page);
  j.Key("reachedFrom");
  j.Open('[');
  for (std::size_t k = 0; k < reach.size() && k < ReachShown; ++k) {
    const Reach& r = reach[k];
    j.Open('{');
    j.Key("href");
    std::string text;
    if (r.IsMenu) {
      const MenuPlace& m = plan.MenuPlaces[r.Index];
      const MenuRecord& menu = plan.Outline.Menus[m.Menu];
      j.Utf8("index.html");
      j.Key("id");
      j.Utf8(MenuItemId(m.Menu, m.Item));
      text.assign(menu.Title.View());
      text += ": ";
      text += menu.Items[m.Item].Text.View();
    } else {
      const std::uint32_t from = plan.EntryPage(r.Index);
      std::string href;
      site.Names.AppendPageHref(href, from, NoOffset);
      j.Utf8(href);
      j.Key("id");
      j.Utf8(EntryId(r.Index - plan.PageEntriesBegin(from)));
      text.assign(plan.EntryText(plan.SiteEntries[r.Index]));
    }
    j.Key("text");
    j.GuideText(text);
    j.Close('}');
  }
  j.Close(']');
  j.Key("reachedCount");
  j.Num(static_cast<std::int64_t>(reach.size()));
}

// The page before or after, or null at either end.
void Neighbour(Json& j, const Site& site, std::uint32_t page) {
  if (page == NoFile) {
    j.Null();
  } else {
    Place(j, site, page, NoOffset);
  }
}

// The title of a file's page, as the export's index page lists it: the file's own, else the
// first line of the first text the walk reads in the file.
FixedText<FileTitleCapacity> PageTitleOf(WebGuide::Opened& open, const FileNode& node) {
  FixedText<FileTitleCapacity> title;
  if (!node.Title.Empty()) return node.Title;
  try {
    SourceWalk walk = GuideWalk(open);
    const StrucRead& file = ReadWalkStruc(walk, node.Offset);
    if (file.Id > MenuId) StopUnknownId(file.Id);
    const StrucRead* first = file.Id == LongId ? &file : ReadFirstEntryText(walk, TakeShort(walk.Cursor));
    if (first != nullptr) title.Assign(FirstTextLine(*first).View());
  } catch (const RunStop& stop) {
    // The page itself tells the stop when it is read.
    if (stop.What == RunStop::Interrupt) throw;
  }
  return title;
}

// The outline of the open guide.
void Outline(Json& j, WebGuide::Opened& open, const std::string& name) {
  j.Open('{');
  j.Key("name");
  j.Utf8(name);
  j.Key("baseName");
  j.Utf8(BaseName);
  j.Key("codePage");
  j.Num(open.Guide.Page.Number);
  const Site& site = *open.Planned;
  const SitePlan& plan = site.Plan;
  const GuideOutline& outline = plan.Outline;
  j.Key("title");
  j.GuideText(outline.Title.View());
  j.Key("guideName");
  j.Utf8(site.Frame.GuideNameHtml);
  j.Key("credits");
  j.Open('[');
  for (const auto& line : outline.Credits) j.GuideText(line.View());
  j.Close(']');
  j.Key("menus");
  j.Open('[');
  std::size_t k = 0;
  for (std::size_t m = 0; m < outline.Menus.size(); ++m) {
    const MenuRecord& menu = outline.Menus[m];
    j.Open('{');
    j.Key("title");
    j.GuideText(menu.Title.View());
    j.Key("items");
    j.Open('[');
    for (std::size_t i = 0; i < menu.ItemCount && i < menu.Items.size(); ++i, ++k) {
      const MenuItem& item = menu.Items[i];
      j.Open('{');
      j.Key("id");
      j.Utf8(MenuItemId(m, i));
      j.Key("text");
      j.GuideText(item.Text.View());
      j.Key("target");
      j.Num(item.Target);
      j.Key("file");
      j.Num(ShownNumber(k < outline.Items.size() ? outline.Items[k].Opens : NoFile));
      j.Key("to");
      Place(j, site, plan.MenuPlaces[k].To.Page, plan.MenuPlaces[k].To.Section);
      j.Close('}');
    }
    j.Close(']');
    j.Close('}');
  }
  j.Close(']');
  j.Key("files");
  j.Open('[');
  for (const FileNode& node : open.Index.Files()) {
    j.Open('{');
    j.Key("number");
    j.Num(node.FileNumber);
    j.Key("offset");
    j.Num(node.Offset);
    j.Key("short");
    j.Bool(node.Id == ShortId);
    j.Key("title");
    j.GuideText(node.Title.View());
    j.Key("pageTitle");
    j.GuideText(plan.PlannedPage(node.FileNumber) == NoFile ? std::string_view() : PageTitleOf(open, node).View());
    j.Key("label");
    j.Utf8(BaseName + Num3(node.FileNumber));
    j.Key("page");
    Place(j, site, plan.PlannedPage(node.FileNumber), NoOffset);
    j.Close('}');
  }
  j.Close(']');
  j.Key("pages");
  j.Num(plan.PagesPlanned);
  j.Key("unfiled");
  j.Open('[');
  for (const std::int32_t offset : plan.UnfiledTexts()) j.Num(offset);
  j.Close(']');
  j.Key("unfiledPage");
  Place(j, site, plan.UnfiledTexts().empty() ? NoFile : UnfiledPage, NoOffset);
  j.Key("stop");
  if (plan.PlanStopped()) {
    StopOf(j, plan.PlanStop());
  } else {
    j.Null();
  }
  j.Close('}');
}

}  // namespace

const char* WebGuide::Open(const char* name, std::uint32_t codePage) {
  return Answering(answer_, [this, name, codePage] {
    const std::optional<CodePage> named = FindCodePage(codePage);
    if (codePage != 0 && !named) {
      // As the command line says it, without its line end.
      std::string line = std::string(ArgumentFaultLead(ArgumentFault::BadCodePage)) + std::to_string(codePage) +
                         ArgumentFaultTail(ArgumentFault::BadCodePage, {});
      line.resize(line.size() - 2);
      Json j;
      j.Open('{');
      j.Key("error");
      j.Open('{');
      j.Key("code");
      j.Num(CodeUsage);
      j.Key("message");
      j.Utf8(line);
      j.Close('}');
      j.Close('}');
      return Answered(answer_, j);
    }
    const std::string shown = name;
    TakeDatabaseName(shown);
    open_ = std::make_unique<Opened>();
    Guide& guide = open_->Guide;
    if (!DatabaseOpen(guide.File, shown)) Stop(CodeInputError);
    DeriveBaseName();
    // The progress and the warnings of the passes go nowhere, as in an export.
    OpenConsoleOut(true);
    OutOpenNull(Report, "NUL", 4096);
    ReadGuideHeader(guide);
    ReadMenus(guide);
    BuildIndex(guide, open_->Index);
    guide.Page = named ? *named : HintCodePage(guide, open_->Index).Page;
    SiteSettings settings;
    settings.BaseName = BaseName;
    settings.DatabaseName = DatabaseName;
    settings.Progress = false;
    open_->Planned = std::make_unique<Site>(std::move(settings));
    PlanSite(*open_->Planned, OutlineGuide(guide, open_->Index));
    Json j(guide.Page);
    Outline(j, *open_, shown);
    return Answered(answer_, j);
  });
}

const char* WebGuide::Page(std::uint32_t number) {
  return Answering(answer_, [this, number] {
    Opened& open = Current();
    const std::uint32_t page = PageOf(number);
    const Site& site = *open.Planned;
    const SitePlan& plan = site.Plan;
    if (page == UnfiledPage ? plan.UnfiledTexts().empty() : page < 1 || page > plan.PagesPlanned) {
      IoFailNumber(ErrorNumber(ENOENT), "open", site.Names.PageName(page), "No such page");
    }
    Json j(open.Guide.Page);
    j.Open('{');
    j.Key("page");
    j.Num(number);
    j.Key("href");
    std::string href;
    site.Names.AppendPageHref(href, page, NoOffset);
    j.Utf8(href);
    PageNotes notes(site, open.Index, open.Guide.Page);
    SourceWalk walk = GuideWalk(open);
    if (page == UnfiledPage) {
      notes.FileBegins(page, NoOffset);
      for (const std::int32_t offset : plan.UnfiledTexts()) {
        WalkLongText(walk, notes, offset, ReadWalkStruc(walk, offset), nullptr, true);
      }
      notes.FileEnds();
    } else {
      WalkSourceFile(walk, notes, open.Index.Files()[page - 1].Offset, page, true);
    }
    notes.Into(j);
    // As the index page lists it, as the page's heading shows it (its name when it has no title
    // at all), and as the export titles the page's document (HTML text).
    std::string_view title = PageTitleText(site, page);
    if (title.empty()) title = notes.LineTitle.View();
    j.Key("title");
    j.GuideText(title);
    j.Key("heading");
    j.GuideText(title.empty() ? site.Names.PageName(page) : std::string(title));
    std::string titleHtml;
    AppendHtmlText(titleHtml, title, open.Guide.Page);
    j.Key("documentTitle");
    j.Utf8(FilePageTitleHtml(site, page, std::move(titleHtml)));
    ReachedFromPage(j, site, page);
    j.Key("previous");
    Neighbour(j, site, plan.PreviousPage(page));
    j.Key("next");
    Neighbour(j, site, plan.NextPage(page));
    j.Close('}');
    return Answered(answer_, j);
  });
}

const char* WebGuide::Text(std::int32_t offset) {
  return Answering(answer_, [this, offset] {
    Opened& open = Current();
    SourceWalk walk = GuideWalk(open);
    const StrucRead& s = ReadWalkStruc(walk, offset);
    Json j(open.Guide.Page);
    j.Open('{');
    j.Key("offset");
    j.Num(offset);
    TextOfBuffer(j, s);
    j.Key("seeAlso");
    j.Open('[');
    SeeAlsoNotes items{j, *open.Planned, open.Index};
    WalkSeeAlsoItems(walk, items, s);
    j.Close(']');
    j.Close('}');
    return Answered(answer_, j);
  });
}

const char* WebGuide::Entries() {
  return Answering(answer_, [this] {
    Opened& open = Current();
    Json j(open.Guide.Page);
    j.Open('[');
    const Site& site = *open.Planned;
    const SitePlan& plan = site.Plan;
    for (std::uint32_t page = 1; page <= plan.PagesPlanned; ++page) {
      for (std::size_t k = plan.PageEntriesBegin(page); k < plan.PageEntriesEnd(page); ++k) {
        const SiteEntry& e = plan.SiteEntries[k];
        j.Open('{');
        j.Key("text");
        j.GuideText(plan.EntryText(e));
        j.Key("page");
        j.Num(page);
        j.Key("id");
        j.Utf8(EntryId(k - plan.PageEntriesBegin(page)));
        j.Key("to");
        if (e.HasTarget) {
          Place(j, site, e.Page, e.Section);
        } else {
          j.Null();
        }
        j.Close('}');
      }
    }
    j.Close(']');
    return Answered(answer_, j);
  });
}

WebGuide::Opened& WebGuide::Current() {
  if (!open_) open_ = std::make_unique<Opened>();
  // Before a guide is opened, the plan of none.
  if (!open_->Planned) open_->Planned = std::make_unique<Site>(SiteSettings{});
  return *open_;
}

const char* WebGuide::StyleSheet() { return KivraCss; }

}  // namespace kivra
