// The frame that every page of the site shares: the document head, the navigation line, the
// end; and the guide's name as the pages show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/text_out.h"

namespace kivra {

// The guide's title as the pages show it, HTML text: the database's file name when it has
// none.
std::string GuideNameHtml();

// The start of every page: the document head with titleHtml, up to its <body>, and an optional
// first line noteHtml (p class="incomplete").
void WriteDocumentStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml);
// The start of a page of the guide up to its <main>: the document's start as above, and the
// navigation line, with the previous and next file pages when they are not NoFile.
void WritePageStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml, std::uint32_t previous,
                    std::uint32_t next);
void WritePageEnd(TextOut& out);

}  // namespace kivra
