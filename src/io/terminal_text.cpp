/*
 * Converts each byte by its kind alone, with no state carried between bytes, and appends to what
 * out already holds. PlainForTerminal must agree with the Own case: true means that the conversion
 * would change nothing, so a caller can skip it.
 */
#include "io/terminal_text.h"

#include "io/cp437.h"

namespace kivra {

namespace {

bool IsControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

void AppendGlyph(std::string& out, unsigned char b) {
  const Utf8Char& u = Cp437Utf8[b];
  out.append(u.Bytes, u.Len);
}

}  // namespace

void AppendForTerminal(std::string& out, std::string_view text, TextKind kind) {
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    switch (kind) {
      case TextKind::Own:
        // Only the line ends are controls in the system's own texts; they stay controls.
        if (b < 0x80) {
          out += ch;
        } else {
          AppendGlyph(out, b);
        }
        break;
      case TextKind::Guide: AppendGlyph(out, b); break;
      // Bytes from 0x80 up pass unchanged, so a UTF-8 name stays whole; 0x1B becomes "?".
      case TextKind::Name: out += IsControl(b) ? '?' : ch; break;
    }
  }
}

void AppendParts(std::string& out, TextParts parts, bool terminal) {
  for (const TextPart& p : parts) {
    if (terminal) {
      AppendForTerminal(out, p.Text, p.Kind);
    } else {
      out += p.Text;
    }
  }
}

bool PlainForTerminal(std::string_view ownText) {
  for (const char ch : ownText) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace kivra
