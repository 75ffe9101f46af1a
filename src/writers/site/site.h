// The exported site: its directory, the names of its pages and the frame every page shares
// (head, style sheet, navigation line). The pages are written into the directory alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/text_out.h"

namespace kivra {

// The site directory, open while the export writes into it.
extern int SiteDir;
// The directory as given on the command line, for the names that failures show.
extern std::string SiteDirName;

// Makes the directory, with its parents, when it is missing, and opens it. One that can't be
// made, or is there and is no directory, is an input/output failure of "create".
void OpenSiteDir(const std::string& path);
// Takes dir, a directory open already, as the site directory; shown names it in failures.
void UseSiteDir(int dir, const std::string& shown);
void CloseSiteDir();
// Makes the directory path as OpenSiteDir does and returns it open.
int OpenOutputDir(const std::string& path);

// BaseName + number + ".html": the page of a source file.
std::string PageName(std::uint32_t fileNumber);
// Creates a file of the site (never following a link, never writing outside the directory).
void CreateSiteFile(TextOut& out, const std::string& name);

// The guide's title as the pages show it, HTML text: the database's file name when it has
// none.
std::string GuideNameHtml();
// The number of blanks that begin a text.
std::size_t LeadingBlanks(std::string_view text);
// Appends an href for a page, with the fragment of a section when section is not NoOffset.
void AppendPageHref(std::string& out, std::uint32_t fileNumber, std::int32_t section);
// The id of the section of the long text at offset, "s" and eight capital hex digits, into
// id, which has room for 9 characters; returns where it ends.
char* SectionIdTo(char* id, std::int32_t offset);

// The start of every page: the document head with titleHtml, up to its <body>, and an optional
// first line noteHtml (p class="incomplete").
void WriteDocumentStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml);
// The start of a page of the guide up to its <main>: the document head with titleHtml, an optional first
// line noteHtml (p class="incomplete"), and the navigation line, with the previous and next
// file pages when they are not NoFile.
void WritePageStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml, std::uint32_t previous,
                    std::uint32_t next);
void WritePageEnd(TextOut& out);

// kivra.css.
void WriteStyleSheet();

void ResetSite();

}  // namespace kivra
