// How each kind of text is shown on a terminal: the system's own text keeps its ASCII (its
// line ends included) and shows its high bytes as code page 437 characters; a database's text
// shows every byte as a character, controls as their glyphs; a name keeps every byte but a
// control, which is "?". Not for a terminal, every kind passes as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/terminal_text.h"

namespace kivra {
namespace {

TEST(TerminalText, EachKindShownItsWay) {
  struct Case {
    TextKind kind;
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {TextKind::Own, "KIVRA 1.0 \xFE Disassemble\r\n", "KIVRA 1.0 ■ Disassemble\r\n"},
      {TextKind::Own, "Indexing\r\n....", "Indexing\r\n...."},
      {TextKind::Guide, "\x1B]0;T\x07\x1B[2J", "←]0;T•←[2J"},
      {TextKind::Guide, "a\r\n\b\t\x7F\x01\x1F", "a♪◙◘○⌂☺▼"},
      {TextKind::Guide, "\x80\xB3\xC4\xDA\xE1\xFE\xFF", "Ç│─┌ß■\u00A0"},
      {TextKind::Guide, std::string("\0", 1), " "},
      {TextKind::Name, "\x1B[2J.NG", "?[2J.NG"},
      {TextKind::Name, "a\tb\x7F\r\n", "a?b???"},
      {TextKind::Name, "ñandú/\xFF.ng", "ñandú/\xFF.ng"},
      {TextKind::Name, "HELP001.ASC", "HELP001.ASC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string shown = "<";
    AppendForTerminal(shown, c.text, c.kind);
    EXPECT_EQ(shown, "<" + c.shown);
    std::string asIs;
    AppendParts(asIs, {{c.text, c.kind}}, false);
    EXPECT_EQ(asIs, c.text);
  }
}

TEST(TerminalText, PartsOneAfterAnother) {
  const std::string name = "A\x1B.NG";
  const std::string title = "\x1B[31m\xCD";
  std::string shown;
  AppendParts(shown, {{name, TextKind::Name}, {"\r\n"}, {title, TextKind::Guide}, {"\r\n\xFE"}}, true);
  EXPECT_EQ(shown, "A?.NG\r\n←[31m═\r\n■");
  std::string plain;
  AppendParts(plain, {{name, TextKind::Name}, {"\r\n"}, {title, TextKind::Guide}, {"\r\n\xFE"}}, false);
  EXPECT_EQ(plain, name + "\r\n" + title + "\r\n\xFE");
}

}  // namespace
}  // namespace kivra
