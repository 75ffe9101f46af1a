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
      "a {\n  color: var(--link);\n  text-decoration: underline;",
      "a:focus-visible {",
      ".nowhere {",
      "ul.entries, ul.menu {",
      "p.seealso {",
      "p.incomplete {",
      ".credits {",
      "p.reached {",
      "nav form.search {",
      "nav input[type=\"search\"] {",
      ".search-panel {",
      "ol.results {",
      "ol.results .line {",
      "mark {",
      "p.letters, p.parts {",
      // A block with the script's width (--cols) fits a narrow screen while it stays readable,
      // and scrolls past that; in print it fits the page, and without the script it wraps.
      "@media (max-width: 40rem) {",
      "font-size: max(0.55em, min(1em, calc((100vw - 1.5rem) / (var(--cols) * 0.61))));",
      "@media print {",
      "pre, ul.entries, ul.menu, ol.results .line {\n    overflow: visible;",
      "pre {\n    white-space: pre-wrap;",
      "pre.fit {\n    white-space: pre;\n    font-size: min(1em, calc(100vw / (var(--cols) * 0.61)));",
  };
  for (const char* s : selectors) EXPECT_NE(css.find(s), std::string::npos) << s;
}

}  // namespace
}  // namespace kivra
