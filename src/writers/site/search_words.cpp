/*
 * Joins the code page's word characters, each with its folded form, in byte order.
 */
#include "writers/site/search_words.h"

namespace kivra {

std::string SearchFoldPairs() {
  std::string s;
  for (std::size_t b = 0; b < 256; ++b) {
    const search_detail::Fold& f = search_detail::Folds[b];
    if (f.Len == 0) continue;
    const Utf8Char& u = Cp437Utf8[b];
    // 'A' adds "Aa"; '7', its own fold, adds "77".
    s.append(u.Bytes, u.Len);
    s.append(f.Bytes, f.Len);
  }
  return s;
}

}  // namespace kivra
