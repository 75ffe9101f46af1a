#include "writers/html_pages.h"

#include <string>
#include <unordered_set>

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "ngdb/layout.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"
#include "writers/html_plan.h"
#include "writers/html_site.h"
#include "writers/html_text.h"
#include "writers/source_file.h"

namespace kivra {

namespace {

TextOut PageOut;
// The sections that have their id on the page being written: an id stands once per page.
std::unordered_set<std::int32_t> IdsOnPage;

// The room HtmlTextTo needs for a decoded text.
constexpr std::size_t HtmlTextRoom = HtmlBytesPerChar * (TextCapacity + DecodeSlack);

// Code page 437 text, as HTML text.
void OutHtml(TextOut& out, std::string_view text) {
  if (OutFree(out) < HtmlBytesPerChar * text.size()) OutFlush(out);
  if (OutFree(out) < HtmlBytesPerChar * text.size()) {
    std::string html;
    AppendHtmlText(html, text);
    OutWrite(out, html);
    return;
  }
  OutCommit(out, HtmlTextTo(OutTail(out), text.data(), text.size()));
}

// A link to a place: a page (with a section) or, where it leads to no page, plain text.
void OutLink(TextOut& out, std::uint32_t page, std::int32_t section, std::uint32_t here, std::string_view text) {
  if (page == NoFile) {
    OutWrite(out, "<span class=\"nowhere\">");
    OutHtml(out, text);
    OutWrite(out, "</span>");
    return;
  }
  std::string a = "<a href=\"";
  if (page == here && section != NoOffset) {
    a += '#';
    a += SectionId(section);
  } else {
    AppendPageHref(a, page, section);
  }
  a += "\">";
  OutWrite(out, a);
  OutHtml(out, text);
  OutWrite(out, "</a>");
}

// The lines of the long structure in StrucBuffer, each decoded, in a <pre>. As in a source
// file, only the lines that start inside the body are written.
void WriteLines(TextOut& out) {
  const std::uint32_t length = BodyLength;
  std::uint32_t lines = WordAt(StrucBuffer, CountField);
  std::uint32_t pos = BufferPos(0);
  char chars[TextCapacity + DecodeSlack];
  // A newline right after <pre> is not part of the text, so an empty first line still shows.
  OutWrite(out, "<pre>\n");
  while (lines > 0 && pos - BufferPos(0) < length) {
    std::uint32_t consumed = 0;
    const std::uint32_t len = DecodeTextTo(StrucBuffer, pos, chars, consumed);
    if (OutFree(out) < HtmlTextRoom + 1) OutFlush(out);
    char* at = OutTail(out);
    const std::size_t n = HtmlTextTo(at, chars, len);
    at[n] = '\n';
    OutCommit(out, n + 1);
    pos = NextTextPos(StrucBuffer, pos, consumed);
    --lines;
  }
  OutWrite(out, "</pre>\n");
}

// The see-also entries of the long structure in StrucBuffer, as links to where the source
// file's "!Seealso:" line names them.
void WriteSeeAlsoLinks(TextOut& out, std::uint32_t page) {
  const std::uint32_t length = BodyLength;
  const std::uint32_t p = WordAt(StrucBuffer, SeeAlsoField);
  if (p == 0 || p + 2 > length) return;
  const std::uint32_t n = WordAt(StrucBuffer, BufferPos(SeeAlsoCountPos(p)));
  const std::uint32_t room = (length - p - 2) / 4;
  const std::uint32_t entries = n < room ? n : room;
  if (entries == 0) return;
  OutWrite(out, "<p class=\"seealso\">See also: ");
  Text140 text;
  std::uint32_t consumed = 0;
  std::uint32_t pos = BufferPos(SeeAlsoTextPos(p, n));
  for (std::uint32_t k = 0; k < entries; ++k) {
    const std::int32_t target = LongAt(StrucBuffer, BufferPos(SeeAlsoTargetPos(p, k)));
    const std::uint32_t to = PlannedPage(FileContaining(target));
    DecodeText(StrucBuffer, pos, text, consumed);
    if (k > 0) OutWrite(out, " \xC2\xB7 ");
    OutLink(out, to, to == NoFile ? NoOffset : SectionOnPage(to, target), page, text.View());
    pos = NextTextPos(StrucBuffer, pos, consumed);
  }
  OutWrite(out, "</p>\n");
}

// The long text in StrucBuffer as a section, with the id of its offset the first time the
// page holds it, and an entry's text as its heading when it has one.
void WriteSection(TextOut& out, std::uint32_t page, std::int32_t offset, const Text140* heading) {
  if (IdsOnPage.insert(offset).second) {
    OutWrite(out, "<section id=\"" + SectionId(offset) + "\">\n");
  } else {
    OutWrite(out, "<section>\n");
  }
  if (heading != nullptr) {
    OutWrite(out, "<h2>");
    OutHtml(out, heading->View());
    OutWrite(out, "</h2>\n");
  }
  WriteLines(out);
  WriteSeeAlsoLinks(out, page);
  OutWrite(out, "</section>\n");
}

// The page of a file opened by a short structure: the list of its entries, then the long
// texts that its source file holds, read in the order the source pass reads them.
void WriteShortPage(TextOut& out, std::uint32_t page) {
  const std::uint32_t entries = TakeShort();
  Text140 text;
  std::int32_t target = NoOffset;
  if (entries > 0) OutWrite(out, "<ul class=\"entries\">\n");
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(i, text, target);
    OutWrite(out, "<li>");
    if (target == NoOffset) {
      OutHtml(out, text.View());
    } else {
      const std::uint32_t fn = FileAtOffset(target);
      const std::uint32_t to = fn == NoFile ? page : PlannedPage(fn);
      OutLink(out, to, to == NoFile ? NoOffset : SectionOnPage(to, target), page, text.View());
    }
    OutWrite(out, "</li>\n");
  }
  if (entries > 0) OutWrite(out, "</ul>\n");
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(i, text, target);
    if (target == NoOffset || FileAtOffset(target) != NoFile) continue;
    ReadStrucAt(target);
    WriteSection(out, page, target, &text);
  }
}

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
  if (html.empty()) AppendHtmlName(html, BaseName + Num3(page) + ".ASC");
  return html;
}

void WriteFilePage(TextOut& out, std::uint32_t page) {
  const FileNode& node = FileList[page - 1];
  IdsOnPage.clear();
  const std::string title = PageTitleHtml(page);
  WritePageStart(out, title + " - " + GuideNameHtml(), {}, page > 1 ? page - 1 : NoFile, PlannedPage(page + 1));
  OutWrite(out, "<h1>" + title + "</h1>\n");
  ReadStrucAt(node.Offset);
  if (CurrentStrucId > MenuId) Stop(CodeUnknownId);
  if (CurrentStrucId == LongId) {
    WriteSection(out, page, node.Offset, nullptr);
  } else {
    WriteShortPage(out, page);
  }
  WritePageEnd(out);
}

void WriteFilePages() {
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    // The console line comes before the page is begun: an interrupt ends the run there.
    ConsoleLine("Page : " + PageName(page));
    CreateSiteFile(PageOut, PageName(page));
    WriteFilePage(PageOut, page);
    OutClose(PageOut);
  }
}

}  // namespace kivra
