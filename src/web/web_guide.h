// The guide as the browser reader and the JavaScript module see it: the export's passes up to
// its plan, then, on demand, one page, one long text or the list of entries, each given as
// JSON. Every call answers with a JSON object, valid until the next call on the same value; a
// stop on the way answers {"error": {"code": N, "message": "..."}}, with the message a full run
// ends with there (without its line end), and the guide stays open as it was.
//
// A WebGuide is a value: its open guide, its index and its last answer are its own. The
// WebAssembly module's exports (web/module/exports.cpp) are C functions over the one WebGuide
// of the module's instance.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/guide_index.h"
#include "ngdb/guide.h"
#include "writers/site/site.h"

namespace kivra {

class WebGuide {
 public:
  // The guide open, and its index: made anew when a guide is opened.
  struct Opened {
    kivra::Guide Guide;
    GuideIndex Index;
    // Its site as the export plans it.
    std::unique_ptr<Site> Planned;
  };

  // Opens the database file name (a plain file name in the current directory: the messages
  // name it so) and reads its header, menus and structure headers, and plans its pages as the
  // export does. The outline: {name, title, guideName (HTML), credits, menus, files, pages
  // (the planned file pages), unfiled (texts in no source file), stop (where the pages end on
  // a damaged database: null, or its code and message), codePage}. The texts are read in
  // the code page codePage (437, 850, ...), or for 0 in the one they speak for; a number of no
  // code page answers the error that the command line gives for it, with code 2.
  const char* Open(const char* name, std::uint32_t codePage);
  // The page of a source file (its number) or of the texts in no source file (0): its title,
  // what leads to it, its entries and its long texts in the order the walk meets them, each
  // text with its lines (UTF-8, as the UTF-8 sources hold them), its lines as HTML (as the
  // export's page holds them) and its see-also items.
  const char* Page(std::uint32_t page);
  // The long text at offset, read as an entry's target is read: its lines, HTML lines and
  // see-also items.
  const char* Text(std::int32_t offset);
  // Every entry of the planned pages, in guide order: its text, its page and where it leads.
  const char* Entries();
  // The export's style sheet, which the reader's pages use as the export's pages do.
  static const char* StyleSheet();

 private:
  Opened& Current();

  std::unique_ptr<Opened> open_;
  std::string answer_;  // the answer of the last call, which the caller copies before its next
};

}  // namespace kivra

// The WebAssembly module's exports (defined in web/module/exports.cpp, built into the module
// alone): the same calls on the module's one WebGuide. They have C names so that the module
// exports them as they stand.
extern "C" {
const char* WebOpenGuide(const char* name, std::uint32_t codePage);
const char* WebGuidePage(std::uint32_t page);
const char* WebGuideText(std::int32_t offset);
const char* WebGuideEntries();
const char* WebStyleSheet();
}
