// The names and links of the site: the page of each source file, the id of each section, and
// the one writer of a link to a place, or of the mark that a text leads nowhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/code_page.h"
#include "io/text_out.h"

namespace kivra {

// The name of the page of the long texts that no source file holds.
inline constexpr char UnfiledPageName[] = "unfiled.html";

// The names of an export's pages: BaseName + number, and the href of each planned page, made
// once (MakePageHrefs) before the threads of the pages, and only read after that, by any thread.
struct SiteNames {
  std::string BaseName;
  std::vector<std::string> PageHrefs;  // PageHrefs[n]: the href of page n
  std::string UnfiledHref;             // that of the page of the texts in no source file

  // The href of a page made once, or null.
  const std::string* MadeHref(std::uint32_t fileNumber) const;

  // BaseName + number + ".html": the page of a source file; for UnfiledPage, that page's name.
  std::string PageName(std::uint32_t fileNumber) const;
  // BaseName + number: a source file as the pages name it (its name without ".ASC").
  std::string FileStem(std::uint32_t fileNumber) const;
  // Appends an href for a page, with the fragment of a section when section is not NoOffset.
  void AppendPageHref(std::string& out, std::uint32_t fileNumber, std::int32_t section) const;
};
// The hrefs of pages 1 to pages.
void MakePageHrefs(SiteNames& names, std::uint32_t pages);

// The id of the section of the long text at offset, "s" and eight capital hex digits, into
// id, which has room for 9 characters; returns where it ends.
char* SectionIdTo(char* id, std::int32_t offset);
// The id of the k-th entry of a page's list, "e" and k in decimal, into id, which has room for
// 21 characters; returns where it ends.
char* EntryIdTo(char* id, std::size_t k);
std::string EntryId(std::size_t k);
// The id of item j of menu m on the index page (both counted from 0), "menu-" m+1 "-" j+1.
std::string MenuItemId(std::size_t m, std::size_t j);
// The number of blanks that begin a text.
std::size_t LeadingBlanks(std::string_view text);

// Text of the code page cp, as HTML text.
void OutHtml(TextOut& out, std::string_view text, const CodePage& cp);
// A link to a place: a page, at a section when section is not NoOffset (on the page here
// itself, the fragment alone), or, where it leads to no page (NoFile), the text alone, marked.
// Blanks that begin the text stand before the link, so they are not underlined.
void OutLink(TextOut& out, const SiteNames& names, std::uint32_t page, std::int32_t section, std::uint32_t here,
             std::string_view text, const CodePage& cp);
// The same to an href made already (HTML text); an empty one leads nowhere.
void OutLinkHref(TextOut& out, std::string_view href, std::string_view text, const CodePage& cp);

}  // namespace kivra
