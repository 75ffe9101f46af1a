// The WebAssembly module's exports: C functions over the module's one guide. An instance of
// the module is a process of its own (the page makes a fresh instance for each guide it opens),
// and its exports take no handle, so its guide is the instance's; the library itself keeps
// none. Built into the module alone.
#include "web/web_guide.h"

namespace {
kivra::WebGuide ModuleGuide;
}  // namespace

const char* WebOpenGuide(const char* name, std::uint32_t codePage) { return ModuleGuide.Open(name, codePage); }
const char* WebGuidePage(std::uint32_t page) { return ModuleGuide.Page(page); }
const char* WebGuideText(std::int32_t offset) { return ModuleGuide.Text(offset); }
const char* WebGuideEntries() { return ModuleGuide.Entries(); }
const char* WebStyleSheet() { return kivra::WebGuide::StyleSheet(); }
