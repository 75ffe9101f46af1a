// The style sheet: plain ASCII with balanced blocks, and a rule for every class and element
// that the pages rely on.
#include <gtest/gtest.h>

#include <string>

#include "writers/site/style.h"

namespace kivra {
namespace {

TEST(HtmlStyle, AsciiLinesWithBalancedBlocks) {
  const std::string css = KivraCss;
  ASSERT_FALSE(css.empty());
  EXPECT_EQ(css.back(), '\n');
  int depth = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const auto c = static_cast<unsigned char>(css[i]);
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << i;
    if (c == '{') ++depth;
    if (c == '}') --depth;
    ASSERT_GE(depth, 0) << "a block closes before it opens at byte " << i;
  }
  EXPECT_EQ(depth, 0);
}

TEST(HtmlStyle, RulesForWhatThePagesUse) {
  const std::string css = KivraCss;
  const char* const selectors[] = {
      "color-scheme: light dark;",
      "@media (prefers-color-scheme: dark)",
      "\"DejaVu Sans Mono\"",
      "pre, ul.entries li, ul.menu li {\n  white-space: pre;",
      "line-height: 1.125;",  // no taller than the box-drawing glyphs
      "overflow-x: auto;",    // a wide text scrolls instead of wrapping
      "nav {",
      "h1 {",
      "h2 {",
      "section {",
      // Every link a target of 24 px each way at the usual size.
      "a {\n  display: inline-block;\n  min-width: 1.5rem;\n  min-height: 1.5rem;\n  line-height: 1.5rem;",
      "  line-height: 1.5rem;\n  color: var(--link);\n  text-decoration: underline;",
      "a.skip {",
      "a.skip:not(:focus) {",
      "a:focus-visible {",
      ".nowhere {",
      "ul.entries, ul.menu {",
      "p.seealso {",
      "p.incomplete {",
      ".credits {",
      "p.reached {",
      "nav form.search {",
      "nav input[type=\"search\"], nav select {",
      "border: 1px solid var(--field);",
      "mark {\n  color: var(--mark-text);\n  background: var(--mark);",
      ".search-panel {",
      "ol.results {",
      "ol.results .line {",
      "p.letters, p.parts {",
      // A block with the script's width (--cols) fits the printed page, and without the script
      // it wraps there.
      "@media (max-width: 40rem) {",
      "@media print {",
      "pre, ul.entries, ul.menu, ol.results .line {\n    overflow: visible;",
      "pre {\n    white-space: pre-wrap;",
      "pre.fit {\n    white-space: pre;\n    font-size: min(1em, calc(100vw / (var(--cols) * 0.61)));",
  };
  for (const char* s : selectors) EXPECT_NE(css.find(s), std::string::npos) << s;
}

// On a screen every size is in em or rem, so that the text grows with the browser's zoom: no
// length of the window's (vw, vh) and no font size in pixels before the rules of print.
TEST(HtmlStyle, ScreenSizesGrowWithZoom) {
  const std::string css = KivraCss;
  const std::string screen = css.substr(0, css.find("@media print {"));
  ASSERT_LT(screen.size(), css.size());
  for (const char* unit : {"vw", "vh", "vmin", "vmax"}) EXPECT_EQ(screen.find(unit), std::string::npos) << unit;
  for (std::size_t at = screen.find("font-size:"); at != std::string::npos; at = screen.find("font-size:", at + 1)) {
    const std::string value = screen.substr(at, screen.find(';', at) - at);
    EXPECT_TRUE(value.find("em") != std::string::npos && value.find("px") == std::string::npos) << value;
  }
}

}  // namespace
}  // namespace kivra
