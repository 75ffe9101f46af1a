// What a text written to standard error or standard output is, so that a terminal shows it as
// characters and never takes any of it as a control. A stream that is no terminal gets every
// byte as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kivra {

enum class TextKind : std::uint8_t {
  Own,    // the system's own text: bytes above 0x7F through the code page 437 table
  Guide,  // a text of the database: every byte through the table, a control byte as its glyph
  Name,   // a name from the command line or the file system: its own bytes, a control byte as "?"
};

// One piece of a text with what it is. The text must outlive the write it is given to.
struct TextPart {
  std::string_view Text;
  TextKind Kind = TextKind::Own;
};

using TextParts = std::initializer_list<TextPart>;

// Appends text as a terminal is to show it.
void AppendForTerminal(std::string& out, std::string_view text, TextKind kind);
// Appends the parts one after another: for a terminal each as its kind is shown, else as they are.
void AppendParts(std::string& out, TextParts parts, bool terminal);
// The system's own text holds no byte that a terminal shows otherwise than as it stands.
bool PlainForTerminal(std::string_view ownText);

}  // namespace kivra
