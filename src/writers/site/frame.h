// The frame that every page of the site shares: the document head, the link that skips to the
// text, the navigation line with the search field, the region where the search's results are
// announced, the end; and the guide's name as the pages show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

struct GuideOutline;
struct Site;

// The texts of an export's frame, made once for its pages: the guide's name as the pages show
// it (HTML text: its title, else the database's file name) and the pages' language.
struct SiteFrame {
  std::string GuideNameHtml;
  std::string Language;
};
SiteFrame MakeSiteFrame(const GuideOutline& outline, std::string_view databaseName);

// What stands between the parts of a page's title: " — ".
inline constexpr char TitleSeparator[] = " \xE2\x80\x94 ";
// The title of a page of the guide's site: what the page is, then the guide's name, HTML text.
std::string GuidePageTitle(const Site& site, std::string_view whatHtml);

// Whether text is a well-formed language tag: subtags of 1 to 8 letters and digits between
// hyphens, the first of 2 to 8 letters (or x or i, for private and old tags, before another
// subtag), a subtag of one character never the last; 63 characters at most.
bool IsLanguageTag(std::string_view text);
// The language of the pages, for the lang of each: KIVRA_LANG when it holds a language tag,
// else en.
std::string PageLanguage();

// Where a page shows the search's results: in a panel under the navigation line, which the
// script fills as the reader types, or in its own main part (the search page).
enum class Results { InPanel, OnPage };

// The start of a page of the shelf of several guides up to its <main>: the document head with
// titleHtml and the search's script, told that it searches the shelf's guides, and the
// navigation line: the shelf's page and the search field.
void WriteShelfPageStart(TextOut& out, std::string_view titleHtml, Results results);
// The start of a page of the guide up to its <main>: the document's start as above with the
// search's script, and the navigation line, with the previous and next file pages when they
// are not NoFile, and the search field.
void WritePageStart(TextOut& out, const Site& site, std::string_view titleHtml, std::string_view noteHtml,
                    std::uint32_t previous, std::uint32_t next, Results results);
// The main part of a search page: its heading, and the search's status line and results in a
// region that announces them; noscriptHtml says what to use without the script.
void WriteSearchMain(TextOut& out, std::string_view noscriptHtml);
void WritePageEnd(TextOut& out);

// The message a run ends with on this stop, as a page's note quotes it, HTML text: a runtime
// error by its number alone, since its line names a path of this machine.
std::string StopNoteHtml(const RunStop& stop);

}  // namespace kivra
