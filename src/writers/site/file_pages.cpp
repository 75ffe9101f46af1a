#include "writers/site/file_pages.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "ngdb/layout.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"
#include "writers/site/html_text.h"
#include "ngdb/struc_body.h"

namespace kivra {

namespace {

TextOut PageOut;
// The sections that have their id on the page being written: an id stands once per page.
std::unordered_set<std::int32_t> IdsOnPage;

// The start of a link being written, kept so that it is allocated once.
std::string Href;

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

// A link to a place: a page (with a section) or, where it leads to no page, the text alone,
// marked. Blanks that begin the text stand before the link, so they are not underlined.
void OutLink(TextOut& out, std::uint32_t page, std::int32_t section, std::uint32_t here, std::string_view text) {
  const std::size_t blanks = LeadingBlanks(text);
  OutWrite(out, text.substr(0, blanks));
  text.remove_prefix(blanks);
  if (page == NoFile) {
    OutWrite(out, "<span class=\"nowhere\" title=\"leads nowhere\">");
    OutHtml(out, text);
    OutWrite(out, "</span>");
    return;
  }
  Href.assign("<a href=\"");
  if (page == here && section != NoOffset) {
    char id[12];
    id[0] = '#';
    Href.append(id, static_cast<std::size_t>(SectionIdTo(id + 1, section) - id));
  } else {
    AppendPageHref(Href, page, section);
  }
  Href += "\">";
  OutWrite(out, Href);
  OutHtml(out, text);
  OutWrite(out, "</a>");
}

// The lines of the long structure in StrucBuffer, each decoded, in a <pre>. As in a source
// file, only the lines that start inside the body are written; they go straight into the
// page's buffer while the longest would fit there.
void WriteLines(TextOut& out) {
  const std::uint32_t length = BodyLength;
  std::uint32_t lines = WordAt(StrucBuffer, CountField);
  std::uint32_t pos = BufferPos(0);
  // A newline right after <pre> is not part of the text, so an empty first line still shows.
  OutWrite(out, "<pre>\n");
  while (lines > 0 && pos - BufferPos(0) < length) {
    if (OutFree(out) < HtmlLineRoom) OutFlush(out);
    OutCommit(out, HtmlDecodeLines(StrucBuffer, pos, lines, length, OutTail(out), OutFree(out)));
  }
  OutWrite(out, "</pre>\n");
}

// The see-also entries of the long structure in StrucBuffer, as links to where the source
// file's "!Seealso:" line names them.
void WriteSeeAlsoLinks(TextOut& out, std::uint32_t page) {
  const SeeAlsoBlock block = SeeAlsoOf();
  if (block.Entries == 0) return;
  OutWrite(out, "<p class=\"seealso\">See also: ");
  Text140 text;
  std::uint32_t consumed = 0;
  std::uint32_t pos = BufferPos(SeeAlsoTextPos(block.At, block.Count));
  for (std::uint32_t k = 0; k < block.Entries; ++k) {
    const std::int32_t target = LongAt(StrucBuffer, BufferPos(SeeAlsoTargetPos(block.At, k)));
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
void WriteSection(TextOut& out, std::uint32_t page, std::int32_t offset, bool hasHeading, std::string_view heading) {
  if (IdsOnPage.insert(offset).second) {
    char tag[32] = "<section id=\"";
    char* end = SectionIdTo(tag + 13, offset);
    std::memcpy(end, "\">\n", 3);
    OutWrite(out, std::string_view(tag, static_cast<std::size_t>(end + 3 - tag)));
  } else {
    OutWrite(out, "<section>\n");
  }
  if (hasHeading) {
    OutWrite(out, "<h2>");
    OutHtml(out, heading);
    OutWrite(out, "</h2>\n");
  }
  WriteLines(out);
  WriteSeeAlsoLinks(out, page);
  OutWrite(out, "</section>\n");
}

// The entries of the short structure being written, decoded once for its list and its
// sections: the texts one after another in EntryTextsOnPage.
struct PageEntry {
  std::uint32_t TextAt;
  std::uint16_t TextLength;
  std::int32_t Target;
  std::uint32_t File;  // the file that the target opens, or NoFile
};
std::vector<PageEntry> EntriesOnPage;
std::string EntryTextsOnPage;

// The page of a file opened by a short structure: the list of its entries, then the long
// texts that its source file holds, read in the order the source pass reads them.
void WriteShortPage(TextOut& out, std::uint32_t page) {
  const std::uint32_t entries = TakeShort();
  EntriesOnPage.clear();
  EntryTextsOnPage.clear();
  Text140 text;
  std::int32_t target = NoOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(i, text, target);
    EntriesOnPage.push_back(PageEntry{static_cast<std::uint32_t>(EntryTextsOnPage.size()), text.Len, target,
                                      target == NoOffset ? NoFile : FileAtOffset(target)});
    EntryTextsOnPage += text.View();
  }
  const auto textOf = [](const PageEntry& e) {
    return std::string_view(EntryTextsOnPage).substr(e.TextAt, e.TextLength);
  };
  if (entries > 0) OutWrite(out, "<ul class=\"entries\">\n");
  for (const PageEntry& e : EntriesOnPage) {
    OutWrite(out, "<li>");
    if (e.Target == NoOffset) {
      OutHtml(out, textOf(e));
    } else {
      const std::uint32_t to = e.File == NoFile ? page : PlannedPage(e.File);
      OutLink(out, to, to == NoFile ? NoOffset : SectionOnPage(to, e.Target), page, textOf(e));
    }
    OutWrite(out, "</li>\n");
  }
  if (entries > 0) OutWrite(out, "</ul>\n");
  for (const PageEntry& e : EntriesOnPage) {
    if (e.Target == NoOffset || e.File != NoFile) continue;
    ReadStrucAt(e.Target);
    WriteSection(out, page, e.Target, true, textOf(e));
  }
}

}  // namespace

void ResetFilePages() {
  PageOut.IsOpen = false;
  PageOut.Used = 0;
  IdsOnPage.clear();
  std::vector<PageEntry>().swap(EntriesOnPage);
  std::string().swap(EntryTextsOnPage);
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

void WriteFilePage(TextOut& out, std::uint32_t page) {
  const FileNode& node = FileList[page - 1];
  IdsOnPage.clear();
  const std::string title = PageTitleHtml(page);
  WritePageStart(out, title + " - " + GuideNameHtml(), {}, page > 1 ? page - 1 : NoFile, PlannedPage(page + 1));
  OutWrite(out, "<h1>" + title + "</h1>\n");
  ReadFileStruc(node.Offset);
  if (CurrentStrucId == LongId) {
    WriteSection(out, page, node.Offset, false, {});
  } else {
    WriteShortPage(out, page);
  }
  WritePageEnd(out);
}

void WriteFilePages() {
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) {
    // The console line comes before the page is begun: an interrupt ends the run there.
    ConsoleLine({{"Page : "}, {PageName(page), TextKind::Name}});
    CreateSiteFile(PageOut, PageName(page));
    WriteFilePage(PageOut, page);
    OutClose(PageOut);
  }
}

}  // namespace kivra
