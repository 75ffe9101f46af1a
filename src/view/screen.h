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

// Columns [From, To) of a row.
struct ScreenSpan {
  std::uint32_t From = 0;
  std::uint32_t To = 0;
};

// The screen composed last, row by row, and where the cursor stands: on the selection (the
// chosen menu item, line of a list or see-also reference, at its start), in a prompt after
// what is typed; -1 on a screen of no cells. Where it shows each menu title, the pulled-down
// menu's items and each see-also entry is what a click points at. Each reader has its own.
struct ReaderScreen {
  std::vector<Cell> Cells;
  std::uint32_t Rows = 0;
  std::uint32_t Cols = 0;
  int CursorRow = -1;
  int CursorCol = -1;
  std::vector<ScreenSpan> MenuSpans;
  std::vector<ScreenSpan> LinkSpans;
  struct DropDown {
    bool Shown = false;
    std::uint32_t Row = 0;    // the row of its first item
    std::uint32_t Items = 0;  // rows of items on the screen
    ScreenSpan Cols;
  } Drop;
};

struct Reader;

// Composes the reader's screen (Reader::Screen) at rows x cols.
void ComposeScreen(Reader& reader, std::uint32_t rows, std::uint32_t cols);
// A click (or a touch) at row, col of the screen composed last: a menu title pulls its menu
// down, an item, an entry or a see-also entry is chosen and opened. It is one action of the
// reader (ReaderAction).
void ScreenClick(Reader& reader, std::uint32_t row, std::uint32_t col);
// A row of a composed screen as UTF-8, its trailing blanks kept.
std::string ScreenRowText(const ReaderScreen& screen, std::uint32_t row);

}  // namespace kivra
