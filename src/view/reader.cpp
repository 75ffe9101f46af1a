#include "view/reader.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "index/index_pass.h"
#include "io/ascii_case.h"
#include "io/code_page.h"
#include "io/cp437.h"
#include "io/messages.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "view/guide_list.h"

namespace kivra {

Place Here;
std::vector<Place> History;
std::vector<PageLine> PageLines;
std::vector<PageLine> SeeAlsoLinks;
std::string OpenGuidePath;
namespace {

// The guide open, made when first needed (a run that opens no reader never makes one).
std::unique_ptr<Guide> OpenedGuide;
Guide& Opened() {
  if (!OpenedGuide) OpenedGuide = std::make_unique<Guide>();
  return *OpenedGuide;
}

}  // namespace
std::string Note;
std::string KeptNote;
int MenuOpen = -1;
std::uint32_t MenuChosen = 0;
PromptKind Prompt = PromptKind::None;
std::string PromptText;
std::string FindPattern;
std::int64_t FindLine = -1;
std::uint32_t FindColumn = 0;
std::uint32_t BodyRows = 1;
std::uint32_t BodyCols = 80;
bool ReaderDone = false;

namespace {

constexpr std::uint32_t WheelLines = 3;
constexpr std::uint32_t ColumnStep = 8;
constexpr std::size_t PromptCapacity = 60;
// Rows of the matches page kept once made: each costs a read of its text and its entry.
constexpr std::size_t MatchRowsKept = 512;

const std::vector<KeyUse> KeyUses = {
    {KeyPlace::Page, {KeyUp, KeyDown}, "Up Down", "a line up, down: the chosen one of a list, a text"},
    {KeyPlace::Page, {KeyPageUp, KeyPageDown}, "PgUp PgDn", "a screen up, down"},
    {KeyPlace::Page, {KeyHome, KeyEnd}, "Home End", "the first, the last line"},
    {KeyPlace::Page, {KeyWheelUp, KeyWheelDown}, "mouse wheel", "three lines up, down"},
    {KeyPlace::Page, {KeyEnter}, "Enter", "open the chosen entry, match, guide or reference"},
    {KeyPlace::Page, {KeyLeft, KeyRight}, "Left Right", "the see-also reference before, after"},
    {KeyPlace::Page, {KeyTab, KeyBackTab}, "Tab Shift+Tab", "the next, the previous reference, round"},
    {KeyPlace::Page, {U'<', U'>', KeyColumnLeft, KeyColumnRight}, "< > Shift+Left/Right", "a wide page 8 columns sideways"},
    {KeyPlace::Page, {KeyBack, KeyEscape}, "Backspace Esc", "back along the way taken"},
    {KeyPlace::Page, {U'/'}, "/", "find in the page"},
    {KeyPlace::Page, {U'n'}, "n", "find again, from the top after the last"},
    {KeyPlace::Page, {U'?'}, "?", "search the texts of the guide"},
    {KeyPlace::Page, {KeyMenu, U'm'}, "F10 m", "the menus"},
    {KeyPlace::Page, {U'g'}, "g", "the guides of KIVRA_PATH"},
    {KeyPlace::Page, {U'h', KeyHelp}, "h F1", "this page of keys"},
    {KeyPlace::Page, {U'q', U'Q'}, "q Q", "quit"},
    {KeyPlace::Menu, {KeyUp, KeyDown}, "Up Down", "the item above, below, round"},
    {KeyPlace::Menu, {KeyHome, KeyEnd}, "Home End", "the first, the last item"},
    {KeyPlace::Menu, {KeyLeft, KeyBackTab}, "Left Shift+Tab", "the menu before, round"},
    {KeyPlace::Menu, {KeyRight, KeyTab}, "Right Tab", "the menu after, round"},
    {KeyPlace::Menu, {KeyEnter}, "Enter", "open the chosen item"},
    {KeyPlace::Menu, {}, "a character", "open the first item that begins with it"},
    {KeyPlace::Menu, {KeyEscape, KeyMenu}, "Esc F10", "close the menu"},
    {KeyPlace::Prompt, {KeyEnter}, "Enter", "find or search"},
    {KeyPlace::Prompt, {KeyBack}, "Backspace", "take back a character; the prompt goes when empty"},
    {KeyPlace::Prompt, {KeyEscape}, "Esc", "leave the prompt"},
    {KeyPlace::Prompt, {}, "a character", "typed"},
    {KeyPlace::Search, {KeyEscape}, "Esc", "stop the search, list what it found so far"},
};

// The headings of the page of keys, one for each KeyPlace.
const char* const KeyPlaceHeads[] = {"On a page", "In a pulled-down menu", "In the prompt of a search (/ and ?)",
                                     "While the guide is searched"};
static_assert(sizeof KeyPlaceHeads / sizeof KeyPlaceHeads[0] == static_cast<std::size_t>(KeyPlace::Search) + 1);

// Set in an action that met a damage: its message stays after the action.
bool DamageMet = false;
// The depth of ReaderAction's calls: only the outermost one is the user's action.
int ActionDepth = 0;

// What a key does, within the action of ReaderKey.
void KeyAction(char32_t key);

// The rows of the matches page made so far, for the matches they were made of.
const GuideMatches* RowsOf = nullptr;
std::unordered_map<std::uint32_t, MatchText> MatchRows;
// The pattern of the search of the guide going on.
std::string SearchPattern;

// A text of the guide in UTF-8, through its code page's table.
std::string Utf8Of(std::string_view text) {
  std::string out;
  AppendUtf8(out, text, Opened().Page);
  return out;
}

std::string Trimmed(std::string_view text) {
  const std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return {};
  const std::size_t to = text.find_last_not_of(' ');
  return std::string(text.substr(from, to - from + 1));
}

// The guide at path as the user knows it: as the guides of KIVRA_PATH show it, else as typed.
std::string ShownName(const std::string& path) {
  for (const GuideEntry& guide : GuideList) {
    if (guide.Path == path) return guide.Shown;
  }
  return path;
}

// A damage met in the guide at path (or a guide that can't be opened): its message, after the
// guide's name, stays until an action succeeds.
void NoteDamage(const std::string& path, const std::string& message) {
  KeptNote = ShownName(path) + ": " + message;
  DamageMet = true;
}

// The note for a stop of the run, which leaves the reader where it was: a fault of the guide's
// after its name; a failed read or seek as its runtime error line, which names the file. The
// interrupt is no fault of a structure: it ends the reader.
void NoteStop(const std::string& path, const RunStop& stop) {
  if (stop.What == RunStop::Interrupt) throw stop;
  if (stop.What == RunStop::IoFailure) {
    KeptNote = StopLine(stop);
    DamageMet = true;
    return;
  }
  NoteDamage(path, StopLine(stop));
}

// The lines of the page of keys: the keys of each place under its heading, their names in a
// column.
void TakeKeyLines(std::vector<PageLine>& out) {
  out.clear();
  std::size_t width = 0;
  for (const KeyUse& use : KeyUses) width = std::max(width, std::string_view(use.Names).size());
  for (std::size_t i = 0; i < KeyUses.size(); ++i) {
    const KeyUse& use = KeyUses[i];
    if (i == 0 || KeyUses[i - 1].Where != use.Where) {
      if (i > 0) out.emplace_back();
      out.push_back(PageLine{KeyPlaceHeads[static_cast<std::size_t>(use.Where)], NoOffset});
    }
    std::string line = "  " + std::string(use.Names);
    line.resize(2 + width + 2, ' ');
    out.push_back(PageLine{line + use.What, NoOffset});
  }
}

// What the reader shows, as far as a key can change it: an action that leaves it so did nothing.
struct Showing {
  PageKind Kind;
  std::string Guide;
  std::int32_t Offset;
  std::uint32_t Top;
  std::uint32_t Chosen;
  std::uint32_t Column;
  const GuideMatches* Found;
  std::size_t Way;
  std::string Open;
  int Menu;
  std::uint32_t Item;
  PromptKind Typing;
  std::string Typed;
  std::string Find;
  std::int64_t FoundLine;
  std::uint32_t FoundColumn;
  bool Searching;
  bool Done;
  bool operator==(const Showing&) const = default;
};

Showing ShowingNow() {
  return Showing{.Kind = Here.Kind,
                 .Guide = Here.Guide,
                 .Offset = Here.Offset,
                 .Top = Here.Top,
                 .Chosen = Here.Chosen,
                 .Column = Here.Column,
                 .Found = Here.Found.get(),
                 .Way = History.size(),
                 .Open = OpenGuidePath,
                 .Menu = MenuOpen,
                 .Item = MenuChosen,
                 .Typing = Prompt,
                 .Typed = PromptText,
                 .Find = FindPattern,
                 .FoundLine = FindLine,
                 .FoundColumn = FindColumn,
                 .Searching = GuideSearching(),
                 .Done = ReaderDone};
}

// The guide is given up: its database closed, nothing of it kept but the code page, which the
// next guide opened takes.
void CloseGuide() {
  const CodePage page = Opened().Page;
  OpenedGuide = std::make_unique<Guide>();
  OpenedGuide->Page = page;
  OpenGuidePath.clear();
  MenuOpen = -1;
}

// Reads the guide's header and menus, from the database at path (open already as the guide
// when opened). On a fault the guide is closed again, with the message in Note.
bool OpenGuide(const std::string& path, bool opened) {
  if (!opened) {
    CloseGuide();
    if (!DatabaseOpen(Opened().File, path)) {
      NoteDamage(path, DatabaseRefusal(Opened().File));
      CloseGuide();
      return false;
    }
  }
  try {
    ReadGuideHeader(Opened());
    ReadMenus(Opened());
  } catch (const RunStop& stop) {
    NoteStop(path, stop);
    CloseGuide();
    return false;
  }
  OpenGuidePath = path;
  return true;
}

bool EnsureGuide(const std::string& path) { return path.empty() || path == OpenGuidePath || OpenGuide(path, false); }

std::uint32_t CountOf(const Place& place) {
  switch (place.Kind) {
    case PageKind::Guides: return static_cast<std::uint32_t>(GuideList.size());
    case PageKind::Entries:
    case PageKind::Text:
    case PageKind::Keys: return static_cast<std::uint32_t>(PageLines.size());
    case PageKind::Matches: return place.Found ? static_cast<std::uint32_t>(place.Found->size()) : 0;
    case PageKind::Empty: break;
  }
  return 0;
}

std::uint32_t Rows() { return BodyRows > 0 ? BodyRows : 1; }

// Keeps the place inside its page: a list's chosen line on the screen, a text's last page
// full, the chosen see-also entry one of the text's.
void Clamp(Place& place) {
  const std::uint32_t count = CountOf(place);
  if (IsList(place.Kind)) {
    if (count == 0) {
      place.Chosen = 0;
      place.Top = 0;
    } else {
      place.Chosen = std::min(place.Chosen, count - 1);
      if (place.Top > place.Chosen) place.Top = place.Chosen;
      if (place.Chosen >= place.Top + Rows()) place.Top = place.Chosen - Rows() + 1;
      place.Top = std::min(place.Top, count > Rows() ? count - Rows() : 0);
    }
  } else {
    place.Top = std::min(place.Top, count > Rows() ? count - Rows() : 0);
    const auto links = static_cast<std::uint32_t>(SeeAlsoLinks.size());
    place.Chosen = links == 0 ? 0 : std::min(place.Chosen, links - 1);
  }
  place.Column = std::min<std::uint32_t>(place.Column, static_cast<std::uint32_t>(TextCapacity));
}

// Makes next the place where the reader stands, with its page read; remember keeps the place
// it leaves in the history. A structure is read as its id says: a long one is a text, a short
// one (or a menu) a list of entries. On a fault nothing changes but KeptNote.
bool ShowPlace(Place next, bool remember) {
  std::vector<PageLine> lines;
  std::vector<PageLine> links;
  if (!EnsureGuide(next.Guide)) return false;
  if (next.Kind == PageKind::Entries || next.Kind == PageKind::Text) {
    try {
      const StrucRead& s = ReadPageStruc(Opened(), next.Offset);
      if (s.Id == LongId) {
        next.Kind = PageKind::Text;
        TakeTextLines(s, lines);
        TakeSeeAlsoLinks(s, links);
      } else {
        next.Kind = PageKind::Entries;
        TakeEntryLines(Opened(), lines);
      }
    } catch (const RunStop& stop) {
      NoteStop(OpenGuidePath, stop);
      return false;
    }
  } else if (next.Kind == PageKind::Keys) {
    TakeKeyLines(lines);
  }
  if (remember) History.push_back(std::move(Here));
  Here = std::move(next);
  PageLines.swap(lines);
  SeeAlsoLinks.swap(links);
  Clamp(Here);
  FindLine = -1;
  if (!Here.Pattern.empty()) FindPattern = Here.Pattern;
  return true;
}

// The structure at offset, reached from here by a step whose text is step (code page 437):
// an entry adds its text to the way, a see-also entry takes the place of the last step.
bool GoTo(std::int32_t offset, std::string step, bool sideways) {
  Place next;
  next.Kind = PageKind::Entries;
  next.Guide = Here.Guide;
  next.Offset = offset;
  next.Where = Here.Where;
  if (sideways && !next.Where.empty()) next.Where.pop_back();
  next.Where.push_back(Trimmed(step));
  return ShowPlace(std::move(next), true);
}

// The guide's first page: where the index pass starts (the first item of the first menu, or
// the first structure after the menus). When it can't be read, an empty page of the guide,
// so that its menus can still be used.
void ShowGuideStart(bool remember) {
  Place start;
  start.Kind = PageKind::Entries;
  start.Guide = OpenGuidePath;
  const std::int64_t at = IndexStart(Opened());
  start.Offset = static_cast<std::int32_t>(std::min<std::int64_t>(at, INT32_MAX));
  const std::vector<MenuRecord>& menus = Opened().Menus;
  if (!menus.empty() && menus[0].ItemCount > 0) {
    start.Where = {Trimmed(menus[0].Title.View()), Trimmed(menus[0].Items[0].Text.View())};
  }
  if (ShowPlace(start, remember)) return;
  Place empty;
  empty.Guide = OpenGuidePath;
  ShowPlace(std::move(empty), remember);
}

void ShowKeys() {
  if (Here.Kind == PageKind::Keys) return;
  Place keys;
  keys.Kind = PageKind::Keys;
  keys.Guide = Here.Guide;
  ShowPlace(std::move(keys), true);
}

void ShowGuides(bool remember) {
  const std::string path = GuidePathVariable();
  ListGuides(path);
  Place list;
  list.Kind = PageKind::Guides;
  if (Here.Kind == PageKind::Guides) {
    list.Chosen = Here.Chosen;
    list.Top = Here.Top;
    remember = false;
  }
  ShowPlace(std::move(list), remember);
  if (GuideList.empty()) Note = "No guides in KIVRA_PATH (" + path + ")";
}

void OpenChosenGuide() {
  if (Here.Chosen >= GuideList.size()) return;
  const std::string path = GuideList[Here.Chosen].Path;
  if (!OpenGuide(path, false)) return;
  ShowGuideStart(true);
}

void Back() {
  if (History.empty()) {
    Note = "This is where the reading began.";
    return;
  }
  const Place previous = History.back();
  if (ShowPlace(previous, false)) History.pop_back();
}

void ChooseMenuItem() {
  if (MenuOpen < 0 || static_cast<std::size_t>(MenuOpen) >= Opened().Menus.size()) return;
  const MenuRecord& menu = Opened().Menus[static_cast<std::size_t>(MenuOpen)];
  if (MenuChosen >= menu.Items.size()) return;
  const MenuItem& item = menu.Items[MenuChosen];
  MenuOpen = -1;
  Place next;
  next.Kind = PageKind::Entries;
  next.Guide = OpenGuidePath;
  next.Offset = item.Target;
  next.Where = {Trimmed(menu.Title.View()), Trimmed(item.Text.View())};
  ShowPlace(std::move(next), true);
}

// The byte of a typed character in the guide's code page; -1 for none (and for every control).
int TypedByte(char32_t key) {
  if (key < 0x20 || key == 0x7F || key >= 0x110000) return -1;
  const std::optional<std::uint8_t> byte = ByteOf(Opened().Page, key);
  return byte ? *byte : -1;
}

void MenuKey(char32_t key) {
  const MenuRecord& menu = Opened().Menus[static_cast<std::size_t>(MenuOpen)];
  const auto items = static_cast<std::uint32_t>(menu.Items.size());
  const auto menus = static_cast<int>(Opened().Menus.size());
  switch (key) {
    case KeyEscape:
    case KeyMenu: MenuOpen = -1; return;
    case KeyUp: MenuChosen = items == 0 ? 0 : (MenuChosen + items - 1) % items; return;
    case KeyDown: MenuChosen = items == 0 ? 0 : (MenuChosen + 1) % items; return;
    case KeyLeft:
    case KeyBackTab:
      MenuOpen = (MenuOpen + menus - 1) % menus;
      MenuChosen = 0;
      return;
    case KeyRight:
    case KeyTab:
      MenuOpen = (MenuOpen + 1) % menus;
      MenuChosen = 0;
      return;
    case KeyHome: MenuChosen = 0; return;
    case KeyEnd: MenuChosen = items == 0 ? 0 : items - 1; return;
    case KeyEnter: ChooseMenuItem(); return;
    default: break;
  }
  // A letter chooses the first item whose text begins with it.
  const int b = TypedByte(key);
  if (b <= ' ') return;
  for (std::uint32_t i = 0; i < items; ++i) {
    const std::string text = Trimmed(menu.Items[i].Text.View());
    if (!text.empty() && AsciiUpper(text[0]) == AsciiUpper(static_cast<char>(b))) {
      MenuChosen = i;
      ChooseMenuItem();
      return;
    }
  }
}

// The text of line i of the page, as the page's search looks at it.
std::string LineText(std::uint32_t i) {
  switch (Here.Kind) {
    case PageKind::Entries:
    case PageKind::Text:
    case PageKind::Keys: return PageLines[i].Text;
    case PageKind::Guides: return GuideList[i].Shown + "  " + std::string(GuideList[i].Title.View());
    case PageKind::Matches: return MatchRow(i);
    case PageKind::Empty: break;
  }
  return {};
}

// Shows the match at line, column of the page.
void ShowFound(std::uint32_t line, std::uint32_t column) {
  FindLine = line;
  FindColumn = column;
  if (IsList(Here.Kind)) {
    Here.Chosen = line;
  } else if (line < Here.Top || line >= Here.Top + Rows()) {
    Here.Top = line;
  }
  const auto len = static_cast<std::uint32_t>(FindPattern.size());
  if (column < Here.Column || column + len > Here.Column + BodyCols) {
    Here.Column = column + len > BodyCols ? column + len - BodyCols : 0;
    if (Here.Column > column) Here.Column = column;
  }
  Clamp(Here);
}

// The page's search, from the top of the screen (a list: its chosen line), or after the match
// found last; it goes round to the top once.
void FindInPage(bool again) {
  if (FindPattern.empty()) {
    Note = "No search yet: / searches the page.";
    return;
  }
  const std::uint32_t count = PageLineCount();
  const std::string folded = FoldCase(FindPattern);
  std::uint32_t line = IsList(Here.Kind) ? Here.Chosen : Here.Top;
  std::size_t from = 0;
  if (again && FindLine >= 0 && static_cast<std::uint64_t>(FindLine) < count) {
    line = static_cast<std::uint32_t>(FindLine);
    from = FindColumn + 1;
  }
  for (std::uint32_t k = 0; k <= count && count > 0; ++k) {
    const std::uint32_t i = (line + k) % count;
    const std::string text = LineText(i);
    std::size_t at = FindFolded(text, folded, k == 0 ? from : 0);
    // Back at the line it began in: only what stands before where it began.
    if (k == count && at != std::string::npos && at >= from) at = std::string::npos;
    if (at != std::string::npos) {
      if (line + k >= count) Note = "Found again from the top.";
      ShowFound(i, static_cast<std::uint32_t>(at));
      return;
    }
  }
  Note = "Not found: " + Utf8Of(FindPattern);
}

void FinishSearch(bool stopped) {
  const std::shared_ptr<GuideMatches>& found = GuideSearchFound();
  const bool fault = GuideSearchFault().has_value();
  const std::string pattern = SearchPattern;
  if (fault) NoteStop(OpenGuidePath, *GuideSearchFault());
  if (found->empty()) {
    if (!fault) Note = stopped ? "Search stopped." : "Not found: " + Utf8Of(pattern);
    return;
  }
  Place list;
  list.Kind = PageKind::Matches;
  list.Guide = OpenGuidePath;
  list.Found = found;
  list.Pattern = pattern;
  list.Where = {"Search \"" + pattern + "\""};
  if (!ShowPlace(std::move(list), true)) return;
  const std::string count = std::to_string(found->size()) + (found->size() == 1 ? " entry holds " : " entries hold ") +
                            "\"" + Utf8Of(pattern) + "\"";
  if (!fault) Note = stopped ? "Search stopped: " + count + " so far." : count + ".";
}

void RunPrompt() {
  const PromptKind kind = Prompt;
  Prompt = PromptKind::None;
  if (PromptText.empty()) return;
  if (kind == PromptKind::Find) {
    FindPattern = PromptText;
    FindInPage(false);
    return;
  }
  if (OpenGuidePath.empty()) {
    Note = "No guide is open.";
    return;
  }
  SearchPattern = PromptText;
  StartGuideSearch(Opened(), SearchPattern);
  if (!GuideSearching()) FinishSearch(false);
}

void PromptKey(char32_t key) {
  switch (key) {
    case KeyEscape: Prompt = PromptKind::None; return;
    case KeyEnter: RunPrompt(); return;
    case KeyBack:
      if (PromptText.empty()) Prompt = PromptKind::None;
      else PromptText.pop_back();
      return;
    default: break;
  }
  const int b = TypedByte(key);
  if (b > 0 && PromptText.size() < PromptCapacity) PromptText += static_cast<char>(b);
}

void StartPrompt(PromptKind kind) {
  if (kind == PromptKind::Search && OpenGuidePath.empty()) {
    Note = "No guide is open.";
    return;
  }
  Prompt = kind;
  PromptText.clear();
}

void MoveChosen(std::int64_t by) {
  const std::uint32_t count = CountOf(Here);
  if (count == 0) return;
  const std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(Here.Chosen) + by, 0, count - 1);
  Here.Chosen = static_cast<std::uint32_t>(to);
  Clamp(Here);
}

void MoveTop(std::int64_t by) {
  const std::int64_t to = std::max<std::int64_t>(static_cast<std::int64_t>(Here.Top) + by, 0);
  Here.Top = static_cast<std::uint32_t>(std::min<std::int64_t>(to, UINT32_MAX));
  Clamp(Here);
}

void ListKey(char32_t key) {
  const std::int64_t page = Rows();
  switch (key) {
    case KeyUp: MoveChosen(-1); return;
    case KeyDown: MoveChosen(1); return;
    case KeyPageUp: MoveChosen(-page); return;
    case KeyPageDown: MoveChosen(page); return;
    case KeyHome: MoveChosen(INT32_MIN); return;
    case KeyEnd: MoveChosen(INT32_MAX); return;
    case KeyWheelUp: MoveChosen(-static_cast<std::int64_t>(WheelLines)); return;
    case KeyWheelDown: MoveChosen(WheelLines); return;
    case KeyEnter: break;
    default: return;
  }
  if (CountOf(Here) == 0) return;
  switch (Here.Kind) {
    case PageKind::Guides: OpenChosenGuide(); return;
    case PageKind::Entries: {
      const PageLine entry = PageLines[Here.Chosen];
      if (entry.Target == NoOffset) {
        Note = "This entry leads nowhere.";
        return;
      }
      GoTo(entry.Target, entry.Text, false);
      return;
    }
    case PageKind::Matches: {
      const GuideMatch match = (*Here.Found)[Here.Chosen];
      const std::string pattern = Here.Pattern;
      const MatchText texts = MatchTexts(Here.Chosen);
      Place next;
      next.Kind = PageKind::Entries;
      next.Guide = Here.Guide;
      next.Offset = match.Offset;
      next.Where = Here.Where;
      next.Where.push_back(texts.Title.empty() ? texts.Line : texts.Title);
      next.Top = match.Line;
      next.Pattern = pattern;
      if (ShowPlace(std::move(next), true)) {
        FindPattern = pattern;
        if (match.Line < PageLines.size()) {
          const std::size_t at = FindFolded(PageLines[match.Line].Text, FoldCase(pattern));
          if (at != std::string::npos) ShowFound(match.Line, static_cast<std::uint32_t>(at));
        }
      }
      return;
    }
    case PageKind::Text:
    case PageKind::Keys:
    case PageKind::Empty: return;
  }
}

void TextKey(char32_t key) {
  const std::int64_t page = Rows();
  const auto links = static_cast<std::uint32_t>(SeeAlsoLinks.size());
  switch (key) {
    case KeyUp: MoveTop(-1); return;
    case KeyDown: MoveTop(1); return;
    case KeyPageUp: MoveTop(-page); return;
    case KeyPageDown: MoveTop(page); return;
    case KeyHome: MoveTop(INT32_MIN); return;
    case KeyEnd: MoveTop(INT32_MAX); return;
    case KeyWheelUp: MoveTop(-static_cast<std::int64_t>(WheelLines)); return;
    case KeyWheelDown: MoveTop(WheelLines); return;
    case KeyLeft:
      if (Here.Chosen > 0) --Here.Chosen;
      return;
    case KeyRight:
      if (Here.Chosen + 1 < links) ++Here.Chosen;
      return;
    case KeyTab:
      if (links > 0) Here.Chosen = (Here.Chosen + 1) % links;
      return;
    case KeyBackTab:
      if (links > 0) Here.Chosen = (Here.Chosen + links - 1) % links;
      return;
    case KeyEnter:
      if (Here.Chosen < links) {
        const PageLine link = SeeAlsoLinks[Here.Chosen];
        GoTo(link.Target, link.Text, true);
      }
      return;
    default: return;
  }
}

}  // namespace

void ResetReader() {
  Here = Place{};
  std::vector<Place>().swap(History);
  std::vector<PageLine>().swap(PageLines);
  std::vector<PageLine>().swap(SeeAlsoLinks);
  OpenGuidePath.clear();
  OpenedGuide.reset();
  Note.clear();
  KeptNote.clear();
  DamageMet = false;
  ActionDepth = 0;
  MenuOpen = -1;
  MenuChosen = 0;
  Prompt = PromptKind::None;
  PromptText.clear();
  FindPattern.clear();
  FindLine = -1;
  FindColumn = 0;
  BodyRows = 1;
  BodyCols = 80;
  ReaderDone = false;
  RowsOf = nullptr;
  MatchRows.clear();
  SearchPattern.clear();
}

std::uint32_t PageLineCount() { return CountOf(Here); }

bool IsList(PageKind kind) { return kind == PageKind::Guides || kind == PageKind::Entries || kind == PageKind::Matches; }

void ReaderStart(const std::string& path, Guide opened) {
  OpenedGuide = std::make_unique<Guide>(std::move(opened));
  if (path.empty()) {
    ShowGuides(false);
    return;
  }
  if (!OpenGuide(path, true)) return;
  ShowGuideStart(false);
}

void ReaderResize(std::uint32_t rows, std::uint32_t cols) {
  // The menu bar, the see-also bar and the status line take three rows.
  BodyRows = rows > 3 ? rows - 3 : 1;
  BodyCols = cols > 0 ? cols : 1;
  Clamp(Here);
}

bool ReaderSearchStep(std::uint32_t strucs) {
  if (!GuideSearching()) return false;
  if (GuideSearchStep(Opened(), strucs)) return true;
  FinishSearch(false);
  return false;
}

void ReaderAction(const std::function<void()>& act) {
  if (ActionDepth > 0) {
    act();
    return;
  }
  const Showing before = ShowingNow();
  Note.clear();
  DamageMet = false;
  struct Depth {
    Depth() { ++ActionDepth; }
    ~Depth() { --ActionDepth; }
  } depth;
  act();
  if (!DamageMet && !(ShowingNow() == before)) KeptNote.clear();
}

const Guide& ReaderGuide() { return Opened(); }

const std::string& StatusNote() { return Note.empty() ? KeptNote : Note; }

const std::vector<KeyUse>& ReaderKeys() { return KeyUses; }

void ReaderKey(char32_t key) { ReaderAction([key] { KeyAction(key); }); }

namespace {

void KeyAction(char32_t key) {
  if (GuideSearching()) {
    if (key == KeyEscape) {
      StopGuideSearch();
      FinishSearch(true);
    }
    return;
  }
  if (Prompt != PromptKind::None) return PromptKey(key);
  if (MenuOpen >= 0) return MenuKey(key);
  switch (key) {
    case 'q':
    case 'Q': ReaderDone = true; return;
    case KeyMenu:
    case 'm':
      if (Opened().Menus.empty()) {
        Note = OpenGuidePath.empty() ? "No guide is open." : "The guide has no menus.";
      } else {
        MenuOpen = 0;
        MenuChosen = 0;
      }
      return;
    case 'g': ShowGuides(true); return;
    case '/': StartPrompt(PromptKind::Find); return;
    case '?': StartPrompt(PromptKind::Search); return;
    case 'n': FindInPage(true); return;
    case 'h':
    case KeyHelp: ShowKeys(); return;
    case KeyBack:
    case KeyEscape: Back(); return;
    case KeyColumnLeft:
    case '<': Here.Column = Here.Column > ColumnStep ? Here.Column - ColumnStep : 0; return;
    case KeyColumnRight:
    case '>':
      Here.Column += ColumnStep;
      Clamp(Here);
      return;
    default: break;
  }
  if (IsList(Here.Kind)) {
    ListKey(key);
  } else if (Here.Kind == PageKind::Text || Here.Kind == PageKind::Keys) {
    TextKey(key);
  }
}

}  // namespace

MatchText MatchTexts(std::uint32_t i) {
  if (Here.Kind != PageKind::Matches || !Here.Found || i >= Here.Found->size()) return {};
  if (RowsOf != Here.Found.get() || MatchRows.size() >= MatchRowsKept) {
    MatchRows.clear();
    RowsOf = Here.Found.get();
  }
  if (const auto it = MatchRows.find(i); it != MatchRows.end()) return it->second;
  const GuideMatch match = (*Here.Found)[i];
  MatchText row;
  std::vector<PageLine> lines;
  try {
    // The entry that shows the text is one of its parent's.
    if (match.Parent != NoOffset && ReadPageStruc(Opened(), match.Parent).Id == ShortId) {
      TakeEntryLines(Opened(), lines);
      for (const PageLine& entry : lines) {
        if (entry.Target == match.Offset) {
          row.Title = Trimmed(entry.Text);
          break;
        }
      }
    }
  } catch (const RunStop& stop) {
    if (stop.What == RunStop::Interrupt) throw;
  }
  try {
    if (const StrucRead& s = ReadPageStruc(Opened(), match.Offset); s.Id == LongId) {
      TakeTextLines(s, lines);
      if (match.Line < lines.size()) row.Line = Trimmed(lines[match.Line].Text);
    }
  } catch (const RunStop& stop) {
    if (stop.What == RunStop::Interrupt) throw;
  }
  MatchRows.emplace(i, row);
  return row;
}

std::string MatchRow(std::uint32_t i) {
  const MatchText row = MatchTexts(i);
  return row.Title.empty() ? row.Line : row.Title + "  " + row.Line;
}

std::string PlaceCount() {
  const std::uint32_t count = CountOf(Here);
  const auto of = [count](const char* what, std::uint32_t at) {
    return std::string(what) + " " + std::to_string(count == 0 ? 0 : at + 1) + " of " + std::to_string(count);
  };
  switch (Here.Kind) {
    case PageKind::Guides: return of("guide", Here.Chosen);
    case PageKind::Entries: return of("entry", Here.Chosen);
    case PageKind::Text:
    case PageKind::Keys: return of("line", Here.Top);
    case PageKind::Matches: return of("match", Here.Chosen);
    case PageKind::Empty: break;
  }
  return {};
}

}  // namespace kivra
