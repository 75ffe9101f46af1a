/*
 * Turns page numbers, section offsets and guide text into the hrefs, element ids and HTML of the
 * site's links. MakePageHrefs escapes the name of each planned page once into SiteNames; MadeHref
 * then hands out those strings, and a name is built anew only where none is stored. OutLink and
 * OutLinkHref settle the href and section, and OutLinkText writes the result, as a link or as a
 * marked text.
 */
#include "writers/site/links.h"

#include <array>
#include <cstring>
#include <vector>

#include "index/guide_index.h"
#include "io/format.h"
#include "ngdb/layout.h"
#include "writers/site/html_text.h"
#include "writers/site/plan.h"

namespace kivra {

std::string SiteNames::PageName(std::uint32_t fileNumber) const {
  if (fileNumber == UnfiledPage) return UnfiledPageName;
  return FileStem(fileNumber) + ".html";
}

std::string SiteNames::FileStem(std::uint32_t fileNumber) const { return BaseName + Num3(fileNumber); }

char* EntryIdTo(char* id, std::size_t k) {
  // The lowest digit comes first, so the digits are gathered here and copied out backwards: 305 is
  // gathered as 5, 0, 3 and comes out as e305. Twenty digits hold the largest 64-bit number.
  char digits[20];
  std::size_t n = 0;
  // The test stands at the end so that 0 still gives one digit, e0.
  do {
    digits[n++] = static_cast<char>('0' + k % 10);
    k /= 10;
  } while (k > 0);
  *id++ = 'e';
  while (n > 0) *id++ = digits[--n];
  return id;
}

std::string EntryId(std::size_t k) {
  char id[24];
  return std::string(id, static_cast<std::size_t>(EntryIdTo(id, k) - id));
}

std::string MenuItemId(std::size_t m, std::size_t j) {
  return "menu-" + std::to_string(m + 1) + "-" + std::to_string(j + 1);
}

void MakePageHrefs(SiteNames& names, std::uint32_t pages) {
  // Pages count from 1, so place 0 stays empty, and MadeHref takes an empty string as no href.
  names.PageHrefs.assign(static_cast<std::size_t>(pages) + 1, std::string());
  for (std::uint32_t page = 1; page <= pages; ++page) AppendUrlPath(names.PageHrefs[page], names.PageName(page));
  names.UnfiledHref.clear();
  AppendUrlPath(names.UnfiledHref, names.PageName(UnfiledPage));
}

const std::string* SiteNames::MadeHref(std::uint32_t fileNumber) const {
  if (fileNumber == UnfiledPage) return UnfiledHref.empty() ? nullptr : &UnfiledHref;
  return fileNumber < PageHrefs.size() && !PageHrefs[fileNumber].empty() ? &PageHrefs[fileNumber] : nullptr;
}

void SiteNames::AppendPageHref(std::string& out, std::uint32_t fileNumber, std::int32_t section) const {
  if (const std::string* made = MadeHref(fileNumber)) {
    out += *made;
  } else {
    AppendUrlPath(out, PageName(fileNumber));
  }
  if (section != NoOffset) {
    // Room for the # and the nine characters of the id; no ending zero is written, so the length
    // comes from the pointer returned.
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
    // The pair of byte b stands at 2b: 0x3A has its 3 at 116 and its A at 117.
    for (std::size_t b = 0; b < 256; ++b) {
      t[2 * b] = Digits[b >> 4];
      t[2 * b + 1] = Digits[b & 0xF];
    }
    return t;
  }();
  // Unsigned, so that the shifts bring in zeros. The highest byte goes first: 0x1A2B gives
  // s00001A2B.
  const auto v = static_cast<std::uint32_t>(offset);
  id[0] = 's';
  for (int k = 0; k < 4; ++k) std::memcpy(id + 1 + 2 * k, &Pairs[2 * ((v >> (24 - 8 * k)) & 0xFF)], 2);
  return id + 9;
}

std::size_t LeadingBlanks(std::string_view text) {
  const std::size_t n = text.find_first_not_of(' ');
  // A text of blanks alone counts whole, so OutLinkText puts all of it before the link.
  return n == std::string_view::npos ? text.size() : n;
}

void OutHtml(TextOut& out, std::string_view text, const CodePage& cp) {
  // The HTML is made straight in the stream's buffer when the longest it can become fits there, if
  // need be after a flush; a text too long even then goes through a string.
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

// The link's text after its leading blanks, which stand before it: a link to href (HTML text,
// then the fragment of section when it is not NoOffset), or, when link is false, the mark of a
// text that leads nowhere.
void OutLinkText(TextOut& out, bool link, std::string_view href, std::int32_t section, std::string_view text,
                 const CodePage& cp) {
  const std::size_t blanks = LeadingBlanks(text);
  OutWrite(out, text.substr(0, blanks));
  text.remove_prefix(blanks);
  // The flag decides, not an empty href: OutLink passes an empty href with a section for a link
  // within the page.
  if (!link) {
    OutWrite(out, "<span class=\"nowhere\" title=\"leads nowhere\">");
    OutHtml(out, text, cp);
    OutWrite(out, "</span>");
    return;
  }
  OutWrite(out, "<a href=\"");
  OutWrite(out, href);
  if (section != NoOffset) {
    char id[12];
    id[0] = '#';
    OutWrite(out, std::string_view(id, static_cast<std::size_t>(SectionIdTo(id + 1, section) - id)));
  }
  OutWrite(out, "\">");
  OutHtml(out, text, cp);
  OutWrite(out, "</a>");
}

}  // namespace

void OutLinkHref(TextOut& out, std::string_view href, std::string_view text, const CodePage& cp) {
  OutLinkText(out, !href.empty(), href, NoOffset, text, cp);
}

void OutLink(TextOut& out, const SiteNames& names, std::uint32_t page, std::int32_t section, std::uint32_t here,
             std::string_view text, const CodePage& cp) {
  if (page == NoFile) return OutLinkText(out, false, {}, NoOffset, text, cp);
  // On the page itself, the fragment alone.
  if (page == here && section != NoOffset) return OutLinkText(out, true, {}, section, text, cp);
  if (const std::string* made = names.MadeHref(page)) return OutLinkText(out, true, *made, section, text, cp);
  std::string href;
  AppendUrlPath(href, names.PageName(page));
  OutLinkText(out, true, href, section, text, cp);
}

}  // namespace kivra
