// The guide as the browser reader and the JavaScript module see it: the export's passes up to
// its plan, then, on demand, one page, one long text or the list of entries, each given as
// JSON. Every call answers with a JSON object, valid until the next call; a stop on the way
// answers {"error": {"code": N, "message": "..."}}, with the message a full run ends with
// there (without its line end), and the guide stays open as it was.
//
// One guide per process state: OpenWebGuide expects the tables at their start values (a
// fresh module in the browser, ResetRun before it elsewhere). The functions have C names so
// that the WebAssembly module exports them as they stand.
#pragma once

#include <cstdint>

extern "C" {

// Opens the database file name (a plain file name in the current directory: the messages
// name it so) and reads its header, menus and structure headers, and plans its pages as the
// export does. The outline: {name, title, guideName (HTML), credits, menus, files, pages
// (the planned file pages), unfiled (texts in no source file), stop (where the pages end on
// a damaged database: null, or its code and message), codePage}. The texts are read in
// the code page codePage (437, 850, ...), or for 0 in the one they speak for; a number of no
// code page answers the error that the command line gives for it, with code 2.
const char* WebOpenGuide(const char* name, std::uint32_t codePage);
// The page of a source file (its number) or of the texts in no source file (0): its title,
// what leads to it, its entries and its long texts in the order the walk meets them, each
// text with its lines (UTF-8, as the UTF-8 sources hold them), its lines as HTML (as the
// export's page holds them) and its see-also items.
const char* WebGuidePage(std::uint32_t page);
// The long text at offset, read as an entry's target is read: its lines, HTML lines and
// see-also items.
const char* WebGuideText(std::int32_t offset);
// Every entry of the planned pages, in guide order: its text, its page and where it leads.
const char* WebGuideEntries();
// The export's style sheet, which the reader's pages use as the export's pages do.
const char* WebStyleSheet();

}
