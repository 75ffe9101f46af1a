// The commands that begin lines of the sources ("!Short:" and the like), and the lines that
// look like one but are none: a "!" and a word within two edits of a command, or a command in
// another case ("!Shrt:", "!SeeAlso:"). Such a line is read as what a line without a command
// is, with a warning.
#pragma once

#include <initializer_list>
#include <string_view>

namespace kivra {

namespace command {
// A source file's.
inline constexpr std::string_view Short = "!Short:";
inline constexpr std::string_view File = "!File:";
inline constexpr std::string_view SeeAlso = "!Seealso:";
// A link control file's.
inline constexpr std::string_view Name = "!Name:";
inline constexpr std::string_view Credits = "!Credits:";
inline constexpr std::string_view Menu = "!Menu:";
}  // namespace command

inline bool StartsWith(std::string_view s, std::string_view head) { return s.compare(0, head.size(), head) == 0; }

// The command that line, which begins with none of them, looks like; empty when it looks like
// none. word is the part of the line that looks so: "!", its letters, and a colon after them.
std::string_view LookalikeCommand(std::string_view line, std::initializer_list<std::string_view> commands,
                                  std::string_view& word);

}  // namespace kivra
