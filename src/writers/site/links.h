// The names and links of the site: the page of each source file, the id of each section, and
// the one writer of a link to a place, or of the mark that a text leads nowhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/text_out.h"

namespace kivra {

// BaseName + number + ".html": the page of a source file.
std::string PageName(std::uint32_t fileNumber);
// Appends an href for a page, with the fragment of a section when section is not NoOffset.
void AppendPageHref(std::string& out, std::uint32_t fileNumber, std::int32_t section);
// The id of the section of the long text at offset, "s" and eight capital hex digits, into
// id, which has room for 9 characters; returns where it ends.
char* SectionIdTo(char* id, std::int32_t offset);
// The number of blanks that begin a text.
std::size_t LeadingBlanks(std::string_view text);

// Code page 437 text, as HTML text.
void OutHtml(TextOut& out, std::string_view text);
// A link to a place: a page, at a section when section is not NoOffset (on the page here
// itself, the fragment alone), or, where it leads to no page (NoFile), the text alone, marked.
// Blanks that begin the text stand before the link, so they are not underlined.
void OutLink(TextOut& out, std::uint32_t page, std::int32_t section, std::uint32_t here, std::string_view text);

void ResetLinks();

}  // namespace kivra
