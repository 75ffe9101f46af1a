// The terminal reader on a terminal, through ncurses (the wide-character build): it draws the
// screen that view/screen composes, hands the keys, the mouse and a new window size to the
// model, and steps the search of the guide while it watches for Esc. The terminal is given
// back as it was on every way out: q, an interrupt (the run ends with 255), SIGTERM or SIGHUP
// (the process then ends by that signal), a failure. A terminal without an alternate screen
// is left cleared, the cursor on its last line.
#pragma once

#include <string>

#include "ngdb/guide.h"

namespace kivra {

// Standard input and output are a terminal whose type terminfo knows and which can place the
// cursor ("dumb" can't).
bool TerminalUsable();
// Reads the guide at path (opened already by the run; empty: the guides of KIVRA_PATH) on the
// terminal, until q. False when the terminal can't be set up.
bool RunTerminal(const std::string& path, Guide opened);

}  // namespace kivra
