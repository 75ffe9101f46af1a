// The reader's screen, composed cell by cell from its model without a terminal: the menu bar
// on top, the page, the see-also bar and the status line, and a pulled-down menu over the page.
// Every text of the database goes through the code page 437 table, so no byte of it can reach
// a terminal as a control; names of files keep the user's encoding, a control in them shown as
// "?".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivra {

// How a cell looks; the terminal gives each look its colours, or (without colours) reverse
// video, bold and underline.
enum class Look : std::uint8_t {
  Text,
  Nowhere,      // an entry that leads nowhere, a hint
  Chosen,       // the chosen line of a list
  Match,        // where the page holds the pattern of a search
  Bar,          // the menu bar
  BarChosen,    // the pulled-down menu's title
  Frame,        // a pulled-down menu
  FrameChosen,  // its chosen item
  SeeAlso,      // the see-also bar
  Link,         // a see-also entry
  LinkChosen,   // the chosen see-also entry
  Status,       // the status line
};
constexpr int LookCount = 12;

struct Cell {
  char32_t Ch = U' ';
  Look Is = Look::Text;
};

// The composed screen, row by row, and where the cursor stands: on the selection (the chosen
// menu item, line of a list or see-also reference, at its start), in a prompt after what is
// typed; -1 on a screen of no cells.
extern std::vector<Cell> ScreenCells;
extern std::uint32_t ScreenRows;
extern std::uint32_t ScreenCols;
extern int CursorRow;
extern int CursorCol;

void ComposeScreen(std::uint32_t rows, std::uint32_t cols);
// A click (or a touch) at row, col of the screen composed last: a menu title pulls its menu
// down, an item, an entry or a see-also entry is chosen and opened. It is one action of the
// reader (ReaderAction).
void ScreenClick(std::uint32_t row, std::uint32_t col);
// A row of the composed screen as UTF-8, its trailing blanks kept.
std::string ScreenRowText(std::uint32_t row);

void ResetScreen();

}  // namespace kivra
