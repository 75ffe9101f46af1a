/*
 * Folds UTF-8 text character by character, decoding, folding and encoding each in turn.
 */
#include "io/search_fold.h"

#include "io/utf8.h"

namespace kivra {

void AppendFolded(std::string& out, char32_t c) {
  const FoldedChar f = FoldChar(c);
  // A combining mark has Len 0 and appends nothing.
  for (std::size_t i = 0; i < f.Len; ++i) AppendUtf8Char(out, f.Chars[i]);
}

std::string FoldUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t len = 0;
    AppendFolded(out, NextUtf8Char(utf8, i, len));
    i += len;
  }
  return out;
}

}  // namespace kivra
