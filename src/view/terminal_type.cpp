// Whether the terminal can show the reader, asked of its terminfo entry before the screen is
// set up (term.h names many of its capabilities as macros, so it is included here alone).
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "view/terminal.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace kivra {

bool TerminalUsable() {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::string_view(term) == "dumb") return false;
  // A type that terminfo does not know, or one that can't place the cursor.
  int err = 0;
  if (::setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
  const char* cup = ::tigetstr(const_cast<char*>("cup"));
  const bool usable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  (void)::del_curterm(cur_term);
  return usable;
}

}  // namespace kivra
