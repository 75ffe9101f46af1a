#include "writers/site/file_pages.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "index/file_list.h"
#include "io/console.h"
#include "io/text_out.h"
#include "ngdb/layout.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/site_dir.h"
#include "writers/source_walk.h"

namespace kivra {

namespace {

TextOut PageOut;
// The sections that have their id on the page being written: an id stands once per page.
std::unordered_set<std::int32_t> IdsOnPage;

// The walk's consumer that writes a file page: the page's frame and heading, the list of its
// entries as the plan noted them, each long text as a section (with the id of its offset the
// first time the page holds it, and the entry's text as its heading), its see-also links.
struct PageWriter {
  static constexpr bool ReadsTexts = true;
  TextOut& Out;
  std::uint32_t Page = 0;
  bool InSeeAlso = false;

  void FileBegins(std::uint32_t page, std::int32_t) {
    Page = page;
    IdsOnPage.clear();
    // The console line comes before the page is begun: an interrupt ends the run there.
    ConsoleLine({{"Page : "}, {PageName(page), TextKind::Name}});
    CreateSiteFile(Out, PageName(page));
    const std::string title = PageTitleHtml(page);
    WritePageStart(Out, title + " - " + GuideNameHtml(), {}, page > 1 ? page - 1 : NoFile, PlannedPage(page + 1));
    OutWrite(Out, "<h1>" + title + "</h1>\n");
  }
  void ShortFile(std::uint32_t entries) {
    if (entries == 0) return;
    OutWrite(Out, "<ul class=\"entries\">\n");
    for (std::size_t i = PageEntriesBegin(Page); i < PageEntriesEnd(Page); ++i) {
      const SiteEntry& e = SiteEntries[i];
      OutWrite(Out, "<li>");
      if (e.HasTarget) {
        OutLink(Out, e.Page, e.Section, Page, EntryText(e));
      } else {
        OutHtml(Out, EntryText(e));
      }
      OutWrite(Out, "</li>\n");
    }
    OutWrite(Out, "</ul>\n");
  }
  void Entry(const WalkEntry&) {}
  void LongText(std::int32_t offset, const WalkEntry* entry) {
    if (IdsOnPage.insert(offset).second) {
      char tag[32] = "<section id=\"";
      char* end = SectionIdTo(tag + 13, offset);
      std::memcpy(end, "\">\n", 3);
      OutWrite(Out, std::string_view(tag, static_cast<std::size_t>(end + 3 - tag)));
    } else {
      OutWrite(Out, "<section>\n");
    }
    if (entry != nullptr) {
      OutWrite(Out, "<h2>");
      OutHtml(Out, entry->Text);
      OutWrite(Out, "</h2>\n");
    }
    // A newline right after <pre> is not part of the text, so an empty first line still shows.
    OutWrite(Out, "<pre>\n");
    WriteTextLines(Out, HtmlDecodeLines, HtmlLineRoom);
    OutWrite(Out, "</pre>\n");
  }
  // The see-also entries, as links to where the source file's "!Seealso:" line names them.
  void SeeAlso(const WalkSeeAlso& s) {
    if (s.Index == 0) {
      OutWrite(Out, "<p class=\"seealso\">See also: ");
      InSeeAlso = true;
    } else {
      OutWrite(Out, " \xC2\xB7 ");
    }
    const std::uint32_t to = PlannedPage(s.File);
    OutLink(Out, to, to == NoFile ? NoOffset : SectionOnPage(to, s.Target), Page, s.Text);
  }
  void LongEnds() {
    if (InSeeAlso) OutWrite(Out, "</p>\n");
    InSeeAlso = false;
    OutWrite(Out, "</section>\n");
  }
  void FileEnds() {
    WritePageEnd(Out);
    OutClose(Out);
  }
};

}  // namespace

void ResetFilePages() {
  PageOut.IsOpen = false;
  PageOut.Used = 0;
  IdsOnPage.clear();
}

std::string FileTitleHtml(std::uint32_t page) {
  std::string html;
  if (const FileNode* node = NodeByNumber(page)) AppendHtmlText(html, node->Title.View());
  return html;
}

std::string PageTitleHtml(std::uint32_t page) {
  std::string html = FileTitleHtml(page);
  if (html.empty()) AppendHtmlName(html, PageName(page));
  return html;
}

void WriteFilePages() {
  PageWriter writer{PageOut};
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    WalkSourceFile(writer, FileList[page - 1].Offset, page, true);
  }
}

}  // namespace kivra
