// The terminal reader's model: where the reader stands, the way it came (a history, as a
// browser keeps one), the page it shows (the guides, the entries of a short structure, a long
// text, the matches of a search), the pulled-down menu, the prompt of a search, and what the
// keys do, all of it in a Reader value that its caller makes. It reads the database through the
// layers below and draws nothing: view/screen composes the screen of it (into the reader's
// Screen), view/terminal puts that on a terminal and hands it the keys. A structure is read
// when the reader goes to it; a damaged one leaves the reader where it was, with the full
// run's message for it, after the database's name, in KeptNote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "ngdb/guide.h"
#include "ngdb/layout.h"
#include "view/guide_list.h"
#include "view/guide_search.h"
#include "view/screen.h"
#include "view/struc_page.h"

namespace kivra {

enum class PageKind : std::uint8_t {
  Empty,    // nothing to show: the guide could not be opened, or its first structure not read
  Guides,   // the guides of KIVRA_PATH
  Entries,  // the entries of a short structure
  Text,     // a long text and its see-also entries
  Matches,  // the long texts that a search of the guide found
  Keys,     // the keys of the reader and what they do, a text
};

struct Place {
  PageKind Kind = PageKind::Empty;
  std::string Guide;               // the guide the page belongs to, as opened; empty for none
  std::int32_t Offset = NoOffset;  // Entries, Text: the structure
  std::uint32_t Top = 0;           // the page's line at the top of the screen
  std::uint32_t Chosen = 0;        // the chosen line of a list; the chosen see-also entry of a text
  std::uint32_t Column = 0;        // the first column shown
  std::vector<std::string> Where;  // code page 437: the menu, item, entries on the way here
  std::shared_ptr<const GuideMatches> Found;  // Matches: what the search found
  std::string Pattern;             // code page 437: the search whose matches the page shows
};

// The keys the reader knows: a character (its Unicode value), or one of these.
enum ReaderKeyCode : char32_t {
  KeyUp = 0x110000,
  KeyDown,
  KeyLeft,
  KeyRight,
  KeyPageUp,
  KeyPageDown,
  KeyHome,
  KeyEnd,
  KeyTab,
  KeyBackTab,
  KeyEnter,
  KeyBack,        // Backspace
  KeyEscape,
  KeyMenu,        // F10: the menu bar
  KeyHelp,        // F1
  KeyWheelUp,
  KeyWheelDown,
  KeyColumnLeft,  // the text sideways
  KeyColumnRight,
};

enum class PromptKind : std::uint8_t { None, Find, Search };

// What the keys do, as the page of keys lists them: where they act, the keys, their names as
// the page shows them, and what they do there (no keys: any character that can be typed).
// ReaderKey does what this says and no more. A constant table, fixed when the program is built:
// it holds its keys and texts itself, no pointer, so it is read-only data of the program.
enum class KeyPlace : std::uint8_t { Page, Menu, Prompt, Search };
// The keys of one use, up to four.
class KeySet {
 public:
  constexpr KeySet() = default;
  constexpr KeySet(std::initializer_list<char32_t> keys) {
    for (const char32_t k : keys) keys_[count_++] = k;
  }
  constexpr const char32_t* begin() const { return keys_; }
  constexpr const char32_t* end() const { return keys_ + count_; }
  constexpr std::size_t size() const { return count_; }

 private:
  char32_t keys_[4] = {};
  std::uint8_t count_ = 0;
};
struct KeyUse {
  KeyPlace Where;
  KeySet Keys;
  char Names[24];
  char What[56];
};
std::span<const KeyUse> ReaderKeys();

// What the matches page shows for a match (code page 437): the text of the entry that shows
// the long text (empty when none does), and the line that holds the pattern.
struct MatchText {
  std::string Title;
  std::string Line;
};

// A reader: the guide it has open and everything it shows and remembers. A value that the
// terminal session (or a test, or the fuzz target) makes and hands to ReaderKey and
// ComposeScreen; two readers, on two guides or one, never see each other.
struct Reader {
  // The guide whose header and menus are read (its database, header, menus and cursor), and
  // its path as it was opened, empty when none is (Opened is then an unopened guide).
  Guide Opened;
  std::string OpenGuidePath;
  Place Here;
  std::vector<Place> History;
  // The page's lines: the entries of a short structure, or the lines of a long text.
  std::vector<PageLine> PageLines;
  // A long text's see-also entries.
  std::vector<PageLine> SeeAlsoLinks;
  // The guides of KIVRA_PATH, as listed last.
  std::vector<GuideEntry> Guides;
  // A message for the status line, until the next key: UTF-8, names as the user typed them.
  std::string Note;
  // The message of a damage that an action met ("HELP.NG: Unexpected Eof."), UTF-8: it stays
  // until an action changes what the reader shows, and the status line shows it when Note is
  // empty.
  std::string KeptNote;
  // The pulled-down menu (-1: none) and its chosen item.
  int MenuOpen = -1;
  std::uint32_t MenuChosen = 0;
  // The search being typed in the status line, code page 437.
  PromptKind Prompt = PromptKind::None;
  std::string PromptText;
  // The search of the page: its pattern (code page 437) and where it was found last (-1: not
  // yet).
  std::string FindPattern;
  std::int64_t FindLine = -1;
  std::uint32_t FindColumn = 0;
  // The search of the guide (?): its walk, and its pattern (code page 437).
  GuideSearch Search;
  std::string SearchPattern;
  // The rows and columns of the screen's page area.
  std::uint32_t BodyRows = 1;
  std::uint32_t BodyCols = 80;
  // q was pressed.
  bool Done = false;
  // The screen composed last (ComposeScreen).
  ReaderScreen Screen;

  // The model's own bookkeeping: an action that met a damage keeps its message after it; the
  // depth of ReaderAction's calls (only the outermost one is the user's action); the rows of
  // the matches page made so far, for the matches they were made of.
  bool DamageMet = false;
  int ActionDepth = 0;
  const GuideMatches* RowsOf = nullptr;
  std::unordered_map<std::uint32_t, MatchText> MatchRows;
};

// Starts the reader on the guide at path, opened already (its database, by the run); with an
// empty path, on the guides of KIVRA_PATH.
void ReaderStart(Reader& reader, const std::string& path, Guide opened = Guide{});
// What a key does.
void ReaderKey(Reader& reader, char32_t key);
// Does act as one action of the user, as ReaderKey does a key (a click is one): Note is cleared
// before it, KeptNote after it when it changed what the reader shows and met no damage.
// Actions inside an action are part of it.
void ReaderAction(Reader& reader, const std::function<void()>& act);
// The message the status line shows: Note, else KeptNote.
const std::string& StatusNote(const Reader& reader);
// The screen's size, in rows and columns.
void ReaderResize(Reader& reader, std::uint32_t rows, std::uint32_t cols);
// The search of the guide is going on.
bool ReaderSearching(const Reader& reader);
// The search of the guide, structures at a time while it goes on; false when it is over.
bool ReaderSearchStep(Reader& reader, std::uint32_t strucs);
// The number of lines of the page.
std::uint32_t PageLineCount(const Reader& reader);
// A page of that kind is a list, with a chosen line; the others are texts.
bool IsList(PageKind kind);
// What the matches page shows for match i.
MatchText MatchTexts(Reader& reader, std::uint32_t i);
// The two as one row.
std::string MatchRow(Reader& reader, std::uint32_t i);
// The status line's account of where the reader stands: "line 3 of 8", "entry 1 of 4", ...
std::string PlaceCount(const Reader& reader);

}  // namespace kivra
