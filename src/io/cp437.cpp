/*
 * Ties the general code page conversions to CodePage437, giving -1 for a character without a byte.
 */
#include "io/cp437.h"

#include "io/code_page.h"

namespace kivra {

void AppendCp437Utf8(std::string& out, std::string_view text) { AppendUtf8(out, text, CodePage437); }

int Cp437Byte(char32_t c) {
  const std::optional<std::uint8_t> b = ByteOf(CodePage437, c);
  return b ? *b : -1;
}

}  // namespace kivra
