// The frame that every page of the site shares: the document head, the navigation line, the
// end; and the guide's name as the pages show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

// The guide's title as the pages show it, HTML text: the database's file name when it has
// none.
std::string GuideNameHtml();

// The start of a page of the shelf of several guides up to its <main>: the document head with
// titleHtml and the search's script, told that it searches the shelf's guides, and the
// navigation line: the shelf's page and the search field.
void WriteShelfPageStart(TextOut& out, std::string_view titleHtml);
// The start of a page of the guide up to its <main>: the document's start as above with the
// search's script, and the navigation line, with the previous and next file pages when they
// are not NoFile, and the search field.
void WritePageStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml, std::uint32_t previous,
                    std::uint32_t next);
void WritePageEnd(TextOut& out);

// The message a run ends with on this stop, as a page's note quotes it, HTML text: a runtime
// error by its number alone, since its line names a path of this machine.
std::string StopNoteHtml(const RunStop& stop);

}  // namespace kivra
