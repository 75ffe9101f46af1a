#include "writers/site/links.h"

#include <array>
#include <cstring>
#include <vector>

#include "index/guide_index.h"
#include "io/format.h"
#include "io/outputs.h"
#include "ngdb/layout.h"
#include "writers/site/html_text.h"
#include "writers/site/plan.h"

namespace kivra {

namespace {

// The hrefs of the file pages, made once before the pages: PageHrefs[n] is the one of page n.
// Only read after that, by any thread.
std::vector<std::string> PageHrefs;
// The start of a link being written, kept so that it is allocated once by each thread that
// writes links.
thread_local std::string Href;

}  // namespace

void ResetLinks() {
  std::vector<std::string>().swap(PageHrefs);
  std::string().swap(Href);
}

std::string PageName(std::uint32_t fileNumber) {
  if (fileNumber == UnfiledPage) return UnfiledPageName;
  return FileStem(fileNumber) + ".html";
}

std::string FileStem(std::uint32_t fileNumber) { return BaseName + Num3(fileNumber); }

std::string EntryId(std::size_t k) { return "e" + std::to_string(k); }

std::string MenuItemId(std::size_t m, std::size_t j) {
  return "menu-" + std::to_string(m + 1) + "-" + std::to_string(j + 1);
}

void MakePageHrefs() {
  PageHrefs.assign(static_cast<std::size_t>(PagesPlanned) + 1, std::string());
  for (std::uint32_t page = 1; page <= PagesPlanned; ++page) AppendUrlPath(PageHrefs[page], PageName(page));
}

void AppendPageHref(std::string& out, std::uint32_t fileNumber, std::int32_t section) {
  if (fileNumber < PageHrefs.size() && !PageHrefs[fileNumber].empty()) {
    out += PageHrefs[fileNumber];
  } else {
    AppendUrlPath(out, PageName(fileNumber));
  }
  if (section != NoOffset) {
    char id[12];
    id[0] = '#';
    out.append(id, static_cast<std::size_t>(SectionIdTo(id + 1, section) - id));
  }
}

char* SectionIdTo(char* id, std::int32_t offset) {
  // Two digits at a time, from a table of the 256 pairs.
  static constexpr auto Pairs = [] {
    std::array<char, 512> t{};
    constexpr char Digits[] = "0123456789ABCDEF";
    for (std::size_t b = 0; b < 256; ++b) {
      t[2 * b] = Digits[b >> 4];
      t[2 * b + 1] = Digits[b & 0xF];
    }
    return t;
  }();
  const auto v = static_cast<std::uint32_t>(offset);
  id[0] = 's';
  for (int k = 0; k < 4; ++k) std::memcpy(id + 1 + 2 * k, &Pairs[2 * ((v >> (24 - 8 * k)) & 0xFF)], 2);
  return id + 9;
}

std::size_t LeadingBlanks(std::string_view text) {
  const std::size_t n = text.find_first_not_of(' ');
  return n == std::string_view::npos ? text.size() : n;
}

void OutHtml(TextOut& out, std::string_view text, const CodePage& cp) {
  if (OutFree(out) < HtmlBytesPerChar * text.size()) OutFlush(out);
  if (OutFree(out) < HtmlBytesPerChar * text.size()) {
    std::string html;
    AppendHtmlText(html, text, cp);
    OutWrite(out, html);
    return;
  }
  OutCommit(out, HtmlTextTo(OutTail(out), text.data(), text.size(), cp));
}

namespace {

// The link's text after its leading blanks, which stand before it: a link when Href holds one
// begun ("<a href=\"..."), else the mark of a text that leads nowhere.
void OutLinkText(TextOut& out, bool link, std::string_view text, const CodePage& cp) {
  const std::size_t blanks = LeadingBlanks(text);
  OutWrite(out, text.substr(0, blanks));
  text.remove_prefix(blanks);
  if (!link) {
    OutWrite(out, "<span class=\"nowhere\" title=\"leads nowhere\">");
    OutHtml(out, text, cp);
    OutWrite(out, "</span>");
    return;
  }
  Href += "\">";
  OutWrite(out, Href);
  OutHtml(out, text, cp);
  OutWrite(out, "</a>");
}

}  // namespace

void OutLinkHref(TextOut& out, std::string_view href, std::string_view text, const CodePage& cp) {
  Href.assign("<a href=\"");
  Href += href;
  OutLinkText(out, !href.empty(), text, cp);
}

void OutLink(TextOut& out, std::uint32_t page, std::int32_t section, std::uint32_t here, std::string_view text,
             const CodePage& cp) {
  if (page == NoFile) return OutLinkText(out, false, text, cp);
  Href.assign("<a href=\"");
  if (page == here && section != NoOffset) {
    char id[12];
    id[0] = '#';
    Href.append(id, static_cast<std::size_t>(SectionIdTo(id + 1, section) - id));
  } else {
    AppendPageHref(Href, page, section);
  }
  OutLinkText(out, true, text, cp);
}

}  // namespace kivra
