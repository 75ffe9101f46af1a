#include "view/reader.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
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

namespace {

constexpr std::uint32_t WheelLines = 3;
constexpr std::uint32_t ColumnStep = 8;
// Counted in code page 437 bytes, which is also the number of characters, since each typed
// character is stored as one byte.
constexpr std::size_t PromptCapacity = 60;
// Rows of the matches page kept once made: each costs a read of its text and its entry.
constexpr std::size_t MatchRowsKept = 512;

constexpr KeyUse KeyUses[] = {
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
constexpr char KeyPlaceHeads[][40] = {"On a page", "In a pulled-down menu", "In the prompt of a search (/ and ?)",
                                      "While the guide is searched"};
static_assert(sizeof KeyPlaceHeads / sizeof KeyPlaceHeads[0] == static_cast<std::size_t>(KeyPlace::Search) + 1);

// What a key does, within the action of ReaderKey.
void KeyAction(Reader& r, char32_t key);

// A text of the guide in UTF-8, through its code page's table.
std::string Utf8Of(std::string_view text, const CodePage& cp) {
  std::string out;
  AppendUtf8(out, text, cp);
  return out;
}

std::string Trimmed(std::string_view text) {
  // Blanks inside the text stay. "  Open " gives from 2 and to 5, so four characters, "Open"; a
  // text of blanks alone gives an empty string.
  const std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return {};
  const std::size_t to = text.find_last_not_of(' ');
  return std::string(text.substr(from, to - from + 1));
}

// The guide at path as the user knows it: as the guides of KIVRA_PATH show it, else as typed.
std::string ShownName(const Reader& r, const std::string& path) {
  for (const GuideEntry& guide : r.Guides) {
    if (guide.Path == path) return guide.Shown;
  }
  return path;
}

// A damage met in the guide at path (or a guide that can't be opened): its message, after the
// guide's name, stays until an action succeeds.
void NoteDamage(Reader& r, const std::string& path, const std::string& message) {
  r.KeptNote = ShownName(r, path) + ": " + message;
  r.DamageMet = true;
}

// The note for a stop of the run, which leaves the reader where it was: a fault of the guide's
// after its name; a failed read or seek as its runtime error line, which names the file. The
// interrupt is no fault of a structure: it ends the reader.
void NoteStop(Reader& r, const std::string& path, const RunStop& stop) {
  if (stop.What == RunStop::Interrupt) throw stop;
  if (stop.What == RunStop::IoFailure) {
    r.KeptNote = StopLine(stop);
    r.DamageMet = true;
    return;
  }
  NoteDamage(r, path, StopLine(stop));
}

// The lines of the page of keys: the keys of each place under its heading, their names in a
// column.
void TakeKeyLines(std::vector<PageLine>& out) {
  out.clear();
  std::size_t width = 0;
  for (const KeyUse& use : KeyUses) width = std::max(width, std::string_view(use.Names).size());
  for (std::size_t i = 0; i < std::size(KeyUses); ++i) {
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

Showing ShowingNow(const Reader& r) {
  return Showing{.Kind = r.Here.Kind,
                 .Guide = r.Here.Guide,
                 .Offset = r.Here.Offset,
                 .Top = r.Here.Top,
                 .Chosen = r.Here.Chosen,
                 .Column = r.Here.Column,
                 .Found = r.Here.Found.get(),
                 .Way = r.History.size(),
                 .Open = r.OpenGuidePath,
                 .Menu = r.MenuOpen,
                 .Item = r.MenuChosen,
                 .Typing = r.Prompt,
                 .Typed = r.PromptText,
                 .Find = r.FindPattern,
                 .FoundLine = r.FindLine,
                 .FoundColumn = r.FindColumn,
                 .Searching = GuideSearching(r.Search),
                 .Done = r.Done};
}

// The guide is given up: its database closed, nothing of it kept but its code page, which the
// next guide opened takes.
void CloseGuide(Reader& r) {
  const CodePage page = r.Opened.Page;
  r.Opened = Guide{};
  r.Opened.Page = page;
  r.OpenGuidePath.clear();
  r.MenuOpen = -1;
}

// Reads the guide's header and menus, from the database at path (open already as the guide
// when opened). On a fault the guide is closed again, with the message in KeptNote.
bool OpenGuide(Reader& r, const std::string& path, bool opened) {
  if (!opened) {
    CloseGuide(r);
    if (!DatabaseOpen(r.Opened.File, path)) {
      NoteDamage(r, path, DatabaseRefusal(r.Opened.File));
      CloseGuide(r);
      return false;
    }
  }
  try {
    ReadGuideHeader(r.Opened);
    ReadMenus(r.Opened);
  } catch (const RunStop& stop) {
    NoteStop(r, path, stop);
    CloseGuide(r);
    return false;
  }
  r.OpenGuidePath = path;
  return true;
}

bool EnsureGuide(Reader& r, const std::string& path) { return path.empty() || path == r.OpenGuidePath || OpenGuide(r, path, false); }

std::uint32_t CountOf(const Reader& r, const Place& place) {
  switch (place.Kind) {
    case PageKind::Guides: return static_cast<std::uint32_t>(r.Guides.size());
    case PageKind::Entries:
    case PageKind::Text:
    case PageKind::Keys: return static_cast<std::uint32_t>(r.PageLines.size());
    case PageKind::Matches: return place.Found ? static_cast<std::uint32_t>(place.Found->size()) : 0;
    case PageKind::Empty: break;
  }
  return 0;
}

std::uint32_t Rows(const Reader& r) { return r.BodyRows > 0 ? r.BodyRows : 1; }

// Keeps the place inside its page: a list's chosen line on the screen, a text's last page
// full, the chosen see-also entry one of the text's.
void Clamp(Reader& r, Place& place) {
  const std::uint32_t count = CountOf(r, place);
  if (IsList(place.Kind)) {
    if (count == 0) {
      place.Chosen = 0;
      place.Top = 0;
    } else {
      place.Chosen = std::min(place.Chosen, count - 1);
      if (place.Top > place.Chosen) place.Top = place.Chosen;
      if (place.Chosen >= place.Top + Rows(r)) place.Top = place.Chosen - Rows(r) + 1;
      place.Top = std::min(place.Top, count > Rows(r) ? count - Rows(r) : 0);
    }
  } else {
    place.Top = std::min(place.Top, count > Rows(r) ? count - Rows(r) : 0);
    const auto links = static_cast<std::uint32_t>(r.SeeAlsoLinks.size());
    place.Chosen = links == 0 ? 0 : std::min(place.Chosen, links - 1);
  }
  place.Column = std::min<std::uint32_t>(place.Column, static_cast<std::uint32_t>(TextCapacity));
}

// Makes next the place where the reader stands, with its page read; remember keeps the place
// it leaves in the history. A structure is read as its id says: a long one is a text, a short
// one (or a menu) a list of entries. On a fault nothing changes but KeptNote.
bool ShowPlace(Reader& r, Place next, bool remember) {
  std::vector<PageLine> lines;
  std::vector<PageLine> links;
  if (!EnsureGuide(r, next.Guide)) return false;
  if (next.Kind == PageKind::Entries || next.Kind == PageKind::Text) {
    try {
      const StrucRead& s = ReadPageStruc(r.Opened, next.Offset);
      if (s.Id == LongId) {
        next.Kind = PageKind::Text;
        TakeTextLines(s, lines);
        TakeSeeAlsoLinks(s, links);
      } else {
        next.Kind = PageKind::Entries;
        TakeEntryLines(r.Opened, lines);
      }
    } catch (const RunStop& stop) {
      NoteStop(r, r.OpenGuidePath, stop);
      return false;
    }
  } else if (next.Kind == PageKind::Keys) {
    TakeKeyLines(lines);
  }
  if (remember) r.History.push_back(std::move(r.Here));
  r.Here = std::move(next);
  r.PageLines.swap(lines);
  r.SeeAlsoLinks.swap(links);
  Clamp(r, r.Here);
  r.FindLine = -1;
  if (!r.Here.Pattern.empty()) r.FindPattern = r.Here.Pattern;
  return true;
}

// The structure at offset, reached from here by a step whose text is step (code page 437):
// an entry adds its text to the way, a see-also entry takes the place of the last step.
bool GoTo(Reader& r, std::int32_t offset, std::string step, bool sideways) {
  Place next;
  next.Kind = PageKind::Entries;
  next.Guide = r.Here.Guide;
  next.Offset = offset;
  next.Where = r.Here.Where;
  if (sideways && !next.Where.empty()) next.Where.pop_back();
  next.Where.push_back(Trimmed(step));
  return ShowPlace(r, std::move(next), true);
}

// The guide's first page: where the index pass starts (the first item of the first menu, or
// the first structure after the menus). When it can't be read, an empty page of the guide,
// so that its menus can still be used.
void ShowGuideStart(Reader& r, bool remember) {
  Place start;
  start.Kind = PageKind::Entries;
  start.Guide = r.OpenGuidePath;
  const std::int64_t at = IndexStart(r.Opened);
  start.Offset = static_cast<std::int32_t>(std::min<std::int64_t>(at, INT32_MAX));
  const std::vector<MenuRecord>& menus = r.Opened.Menus;
  if (!menus.empty() && menus[0].ItemCount > 0) {
    start.Where = {Trimmed(menus[0].Title.View()), Trimmed(menus[0].Items[0].Text.View())};
  }
  if (ShowPlace(r, start, remember)) return;
  Place empty;
  empty.Guide = r.OpenGuidePath;
  ShowPlace(r, std::move(empty), remember);
}

void ShowKeys(Reader& r) {
  if (r.Here.Kind == PageKind::Keys) return;
  Place keys;
  keys.Kind = PageKind::Keys;
  keys.Guide = r.Here.Guide;
  ShowPlace(r, std::move(keys), true);
}

void ShowGuides(Reader& r, bool remember) {
  const std::string path = GuidePathVariable();
  r.Guides = ListGuides(path);
  Place list;
  list.Kind = PageKind::Guides;
  if (r.Here.Kind == PageKind::Guides) {
    list.Chosen = r.Here.Chosen;
    list.Top = r.Here.Top;
    remember = false;
  }
  ShowPlace(r, std::move(list), remember);
  if (r.Guides.empty()) r.Note = "No guides in KIVRA_PATH (" + path + ")";
}

void OpenChosenGuide(Reader& r) {
  if (r.Here.Chosen >= r.Guides.size()) return;
  const std::string path = r.Guides[r.Here.Chosen].Path;
  if (!OpenGuide(r, path, false)) return;
  ShowGuideStart(r, true);
}

void Back(Reader& r) {
  if (r.History.empty()) {
    r.Note = "This is where the reading began.";
    return;
  }
  const Place previous = r.History.back();
  if (ShowPlace(r, previous, false)) r.History.pop_back();
}

void ChooseMenuItem(Reader& r) {
  if (r.MenuOpen < 0 || static_cast<std::size_t>(r.MenuOpen) >= r.Opened.Menus.size()) return;
  const MenuRecord& menu = r.Opened.Menus[static_cast<std::size_t>(r.MenuOpen)];
  if (r.MenuChosen >= menu.Items.size()) return;
  const MenuItem& item = menu.Items[r.MenuChosen];
  r.MenuOpen = -1;
  Place next;
  next.Kind = PageKind::Entries;
  next.Guide = r.OpenGuidePath;
  next.Offset = item.Target;
  next.Where = {Trimmed(menu.Title.View()), Trimmed(item.Text.View())};
  ShowPlace(r, std::move(next), true);
}

// The byte of a typed character in the code page cp; -1 for none (and for every control).
int TypedByte(char32_t key, const CodePage& cp) {
  if (key < 0x20 || key == 0x7F || key >= 0x110000) return -1;
  const std::optional<std::uint8_t> byte = ByteOf(cp, key);
  return byte ? *byte : -1;
}

void MenuKey(Reader& r, char32_t key) {
  const MenuRecord& menu = r.Opened.Menus[static_cast<std::size_t>(r.MenuOpen)];
  const auto items = static_cast<std::uint32_t>(menu.Items.size());
  const auto menus = static_cast<int>(r.Opened.Menus.size());
  switch (key) {
    case KeyEscape:
    case KeyMenu: r.MenuOpen = -1; return;
    case KeyUp: r.MenuChosen = items == 0 ? 0 : (r.MenuChosen + items - 1) % items; return;
    case KeyDown: r.MenuChosen = items == 0 ? 0 : (r.MenuChosen + 1) % items; return;
    case KeyLeft:
    case KeyBackTab:
      r.MenuOpen = (r.MenuOpen + menus - 1) % menus;
      r.MenuChosen = 0;
      return;
    case KeyRight:
    case KeyTab:
      r.MenuOpen = (r.MenuOpen + 1) % menus;
      r.MenuChosen = 0;
      return;
    case KeyHome: r.MenuChosen = 0; return;
    case KeyEnd: r.MenuChosen = items == 0 ? 0 : items - 1; return;
    case KeyEnter: ChooseMenuItem(r); return;
    default: break;
  }
  // A letter chooses the first item whose text begins with it.
  const int b = TypedByte(key, r.Opened.Page);
  if (b <= ' ') return;
  for (std::uint32_t i = 0; i < items; ++i) {
    const std::string text = Trimmed(menu.Items[i].Text.View());
    if (!text.empty() && AsciiUpper(text[0]) == AsciiUpper(static_cast<char>(b))) {
      r.MenuChosen = i;
      ChooseMenuItem(r);
      return;
    }
  }
}

// The text of line i of the page, as the page's search looks at it.
std::string LineText(Reader& r, std::uint32_t i) {
  switch (r.Here.Kind) {
    case PageKind::Entries:
    case PageKind::Text:
    case PageKind::Keys: return r.PageLines[i].Text;
    case PageKind::Guides: return r.Guides[i].Shown + "  " + std::string(r.Guides[i].Title.View());
    case PageKind::Matches: return MatchRow(r, i);
    case PageKind::Empty: break;
  }
  return {};
}

// Shows the match at line, column of the page.
void ShowFound(Reader& r, std::uint32_t line, std::uint32_t column) {
  r.FindLine = line;
  r.FindColumn = column;
  if (IsList(r.Here.Kind)) {
    r.Here.Chosen = line;
  } else if (line < r.Here.Top || line >= r.Here.Top + Rows(r)) {
    r.Here.Top = line;
  }
  const auto len = static_cast<std::uint32_t>(r.FindPattern.size());
  if (column < r.Here.Column || column + len > r.Here.Column + r.BodyCols) {
    r.Here.Column = column + len > r.BodyCols ? column + len - r.BodyCols : 0;
    if (r.Here.Column > column) r.Here.Column = column;
  }
  Clamp(r, r.Here);
}

// The page's search, from the top of the screen (a list: its chosen line), or after the match
// found last; it goes round to the top once.
void FindInPage(Reader& r, bool again) {
  if (r.FindPattern.empty()) {
    r.Note = "No search yet: / searches the page.";
    return;
  }
  const std::uint32_t count = PageLineCount(r);
  const std::string folded = FoldCase(r.FindPattern, r.Opened.Page);
  std::uint32_t line = IsList(r.Here.Kind) ? r.Here.Chosen : r.Here.Top;
  std::size_t from = 0;
  if (again && r.FindLine >= 0 && static_cast<std::uint64_t>(r.FindLine) < count) {
    line = static_cast<std::uint32_t>(r.FindLine);
    from = r.FindColumn + 1;
  }
  for (std::uint32_t k = 0; k <= count && count > 0; ++k) {
    const std::uint32_t i = (line + k) % count;
    const std::string text = LineText(r, i);
    std::size_t at = FindFolded(text, folded, r.Opened.Page, k == 0 ? from : 0);
    // Back at the line it began in: only what stands before where it began.
    if (k == count && at != std::string::npos && at >= from) at = std::string::npos;
    if (at != std::string::npos) {
      if (line + k >= count) r.Note = "Found again from the top.";
      ShowFound(r, i, static_cast<std::uint32_t>(at));
      return;
    }
  }
  r.Note = "Not found: " + Utf8Of(r.FindPattern, r.Opened.Page);
}

void FinishSearch(Reader& r, bool stopped) {
  const std::shared_ptr<GuideMatches>& found = GuideSearchFound(r.Search);
  const bool fault = GuideSearchFault(r.Search).has_value();
  const std::string pattern = r.SearchPattern;
  if (fault) NoteStop(r, r.OpenGuidePath, *GuideSearchFault(r.Search));
  if (found->empty()) {
    if (!fault) r.Note = stopped ? "Search stopped." : "Not found: " + Utf8Of(pattern, r.Opened.Page);
    return;
  }
  Place list;
  list.Kind = PageKind::Matches;
  list.Guide = r.OpenGuidePath;
  list.Found = found;
  list.Pattern = pattern;
  list.Where = {"Search \"" + pattern + "\""};
  if (!ShowPlace(r, std::move(list), true)) return;
  const std::string count = std::to_string(found->size()) + (found->size() == 1 ? " entry holds " : " entries hold ") +
                            "\"" + Utf8Of(pattern, r.Opened.Page) + "\"";
  if (!fault) r.Note = stopped ? "Search stopped: " + count + " so far." : count + ".";
}

void RunPrompt(Reader& r) {
  const PromptKind kind = r.Prompt;
  r.Prompt = PromptKind::None;
  if (r.PromptText.empty()) return;
  if (kind == PromptKind::Find) {
    r.FindPattern = r.PromptText;
    FindInPage(r, false);
    return;
  }
  if (r.OpenGuidePath.empty()) {
    r.Note = "No guide is open.";
    return;
  }
  r.SearchPattern = r.PromptText;
  StartGuideSearch(r.Search, r.Opened, r.SearchPattern);
  if (!GuideSearching(r.Search)) FinishSearch(r, false);
}

void PromptKey(Reader& r, char32_t key) {
  switch (key) {
    case KeyEscape: r.Prompt = PromptKind::None; return;
    case KeyEnter: RunPrompt(r); return;
    case KeyBack:
      if (r.PromptText.empty()) r.Prompt = PromptKind::None;
      else r.PromptText.pop_back();
      return;
    default: break;
  }
  const int b = TypedByte(key, r.Opened.Page);
  if (b > 0 && r.PromptText.size() < PromptCapacity) r.PromptText += static_cast<char>(b);
}

void StartPrompt(Reader& r, PromptKind kind) {
  if (kind == PromptKind::Search && r.OpenGuidePath.empty()) {
    r.Note = "No guide is open.";
    return;
  }
  r.Prompt = kind;
  r.PromptText.clear();
}

void MoveChosen(Reader& r, std::int64_t by) {
  const std::uint32_t count = CountOf(r, r.Here);
  if (count == 0) return;
  const std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(r.Here.Chosen) + by, 0, count - 1);
  r.Here.Chosen = static_cast<std::uint32_t>(to);
  Clamp(r, r.Here);
}

void MoveTop(Reader& r, std::int64_t by) {
  const std::int64_t to = std::max<std::int64_t>(static_cast<std::int64_t>(r.Here.Top) + by, 0);
  r.Here.Top = static_cast<std::uint32_t>(std::min<std::int64_t>(to, UINT32_MAX));
  Clamp(r, r.Here);
}

void ListKey(Reader& r, char32_t key) {
  const std::int64_t page = Rows(r);
  switch (key) {
    case KeyUp: MoveChosen(r, -1); return;
    case KeyDown: MoveChosen(r, 1); return;
    case KeyPageUp: MoveChosen(r, -page); return;
    case KeyPageDown: MoveChosen(r, page); return;
    case KeyHome: MoveChosen(r, INT32_MIN); return;
    case KeyEnd: MoveChosen(r, INT32_MAX); return;
    case KeyWheelUp: MoveChosen(r, -static_cast<std::int64_t>(WheelLines)); return;
    case KeyWheelDown: MoveChosen(r, WheelLines); return;
    case KeyEnter: break;
    default: return;
  }
  if (CountOf(r, r.Here) == 0) return;
  switch (r.Here.Kind) {
    case PageKind::Guides: OpenChosenGuide(r); return;
    case PageKind::Entries: {
      const PageLine entry = r.PageLines[r.Here.Chosen];
      if (entry.Target == NoOffset) {
        r.Note = "This entry leads nowhere.";
        return;
      }
      GoTo(r, entry.Target, entry.Text, false);
      return;
    }
    case PageKind::Matches: {
      const GuideMatch match = (*r.Here.Found)[r.Here.Chosen];
      const std::string pattern = r.Here.Pattern;
      const MatchText texts = MatchTexts(r, r.Here.Chosen);
      Place next;
      next.Kind = PageKind::Entries;
      next.Guide = r.Here.Guide;
      next.Offset = match.Offset;
      next.Where = r.Here.Where;
      next.Where.push_back(texts.Title.empty() ? texts.Line : texts.Title);
      next.Top = match.Line;
      next.Pattern = pattern;
      if (ShowPlace(r, std::move(next), true)) {
        r.FindPattern = pattern;
        if (match.Line < r.PageLines.size()) {
          const std::size_t at = FindFolded(r.PageLines[match.Line].Text, FoldCase(pattern, r.Opened.Page), r.Opened.Page);
          if (at != std::string::npos) ShowFound(r, match.Line, static_cast<std::uint32_t>(at));
        }
      }
      return;
    }
    case PageKind::Text:
    case PageKind::Keys:
    case PageKind::Empty: return;
  }
}

void TextKey(Reader& r, char32_t key) {
  const std::int64_t page = Rows(r);
  const auto links = static_cast<std::uint32_t>(r.SeeAlsoLinks.size());
  switch (key) {
    case KeyUp: MoveTop(r, -1); return;
    case KeyDown: MoveTop(r, 1); return;
    case KeyPageUp: MoveTop(r, -page); return;
    case KeyPageDown: MoveTop(r, page); return;
    case KeyHome: MoveTop(r, INT32_MIN); return;
    case KeyEnd: MoveTop(r, INT32_MAX); return;
    case KeyWheelUp: MoveTop(r, -static_cast<std::int64_t>(WheelLines)); return;
    case KeyWheelDown: MoveTop(r, WheelLines); return;
    case KeyLeft:
      if (r.Here.Chosen > 0) --r.Here.Chosen;
      return;
    case KeyRight:
      if (r.Here.Chosen + 1 < links) ++r.Here.Chosen;
      return;
    case KeyTab:
      if (links > 0) r.Here.Chosen = (r.Here.Chosen + 1) % links;
      return;
    case KeyBackTab:
      if (links > 0) r.Here.Chosen = (r.Here.Chosen + links - 1) % links;
      return;
    case KeyEnter:
      if (r.Here.Chosen < links) {
        const PageLine link = r.SeeAlsoLinks[r.Here.Chosen];
        GoTo(r, link.Target, link.Text, true);
      }
      return;
    default: return;
  }
}

}  // namespace

std::uint32_t PageLineCount(const Reader& r) { return CountOf(r, r.Here); }

bool IsList(PageKind kind) { return kind == PageKind::Guides || kind == PageKind::Entries || kind == PageKind::Matches; }

void ReaderStart(Reader& r, const std::string& path, Guide opened) {
  r.Opened = std::move(opened);
  if (path.empty()) {
    ShowGuides(r, false);
    return;
  }
  if (!OpenGuide(r, path, true)) return;
  ShowGuideStart(r, false);
}

void ReaderResize(Reader& r, std::uint32_t rows, std::uint32_t cols) {
  // The menu bar, the see-also bar and the status line take three rows.
  r.BodyRows = rows > 3 ? rows - 3 : 1;
  r.BodyCols = cols > 0 ? cols : 1;
  Clamp(r, r.Here);
}

bool ReaderSearchStep(Reader& r, std::uint32_t strucs) {
  if (!GuideSearching(r.Search)) return false;
  if (GuideSearchStep(r.Search, r.Opened, strucs)) return true;
  FinishSearch(r, false);
  return false;
}

void ReaderAction(Reader& r, const std::function<void()>& act) {
  if (r.ActionDepth > 0) {
    act();
    return;
  }
  const Showing before = ShowingNow(r);
  r.Note.clear();
  r.DamageMet = false;
  struct Depth {
    explicit Depth(int& depth) : depth_(depth) { ++depth_; }
    ~Depth() { --depth_; }
    int& depth_;
  } depth(r.ActionDepth);
  act();
  if (!r.DamageMet && !(ShowingNow(r) == before)) r.KeptNote.clear();
}

bool ReaderSearching(const Reader& r) { return GuideSearching(r.Search); }

const std::string& StatusNote(const Reader& r) { return r.Note.empty() ? r.KeptNote : r.Note; }

std::span<const KeyUse> ReaderKeys() { return KeyUses; }

void ReaderKey(Reader& r, char32_t key) { ReaderAction(r, [&r, key] { KeyAction(r, key); }); }

namespace {

void KeyAction(Reader& r, char32_t key) {
  if (GuideSearching(r.Search)) {
    if (key == KeyEscape) {
      StopGuideSearch(r.Search);
      FinishSearch(r, true);
    }
    return;
  }
  if (r.Prompt != PromptKind::None) return PromptKey(r, key);
  if (r.MenuOpen >= 0) return MenuKey(r, key);
  switch (key) {
    case 'q':
    case 'Q': r.Done = true; return;
    case KeyMenu:
    case 'm':
      if (r.Opened.Menus.empty()) {
        r.Note = r.OpenGuidePath.empty() ? "No guide is open." : "The guide has no menus.";
      } else {
        r.MenuOpen = 0;
        r.MenuChosen = 0;
      }
      return;
    case 'g': ShowGuides(r, true); return;
    case '/': StartPrompt(r, PromptKind::Find); return;
    case '?': StartPrompt(r, PromptKind::Search); return;
    case 'n': FindInPage(r, true); return;
    case 'h':
    case KeyHelp: ShowKeys(r); return;
    case KeyBack:
    case KeyEscape: Back(r); return;
    case KeyColumnLeft:
    case '<': r.Here.Column = r.Here.Column > ColumnStep ? r.Here.Column - ColumnStep : 0; return;
    case KeyColumnRight:
    case '>':
      r.Here.Column += ColumnStep;
      Clamp(r, r.Here);
      return;
    default: break;
  }
  if (IsList(r.Here.Kind)) {
    ListKey(r, key);
  } else if (r.Here.Kind == PageKind::Text || r.Here.Kind == PageKind::Keys) {
    TextKey(r, key);
  }
}

}  // namespace

MatchText MatchTexts(Reader& r, std::uint32_t i) {
  if (r.Here.Kind != PageKind::Matches || !r.Here.Found || i >= r.Here.Found->size()) return {};
  if (r.RowsOf != r.Here.Found.get() || r.MatchRows.size() >= MatchRowsKept) {
    r.MatchRows.clear();
    r.RowsOf = r.Here.Found.get();
  }
  if (const auto it = r.MatchRows.find(i); it != r.MatchRows.end()) return it->second;
  const GuideMatch match = (*r.Here.Found)[i];
  MatchText row;
  std::vector<PageLine> lines;
  try {
    // The entry that shows the text is one of its parent's.
    if (match.Parent != NoOffset && ReadPageStruc(r.Opened, match.Parent).Id == ShortId) {
      TakeEntryLines(r.Opened, lines);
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
    if (const StrucRead& s = ReadPageStruc(r.Opened, match.Offset); s.Id == LongId) {
      TakeTextLines(s, lines);
      if (match.Line < lines.size()) row.Line = Trimmed(lines[match.Line].Text);
    }
  } catch (const RunStop& stop) {
    if (stop.What == RunStop::Interrupt) throw;
  }
  r.MatchRows.emplace(i, row);
  return row;
}

std::string MatchRow(Reader& r, std::uint32_t i) {
  const MatchText row = MatchTexts(r, i);
  return row.Title.empty() ? row.Line : row.Title + "  " + row.Line;
}

std::string PlaceCount(const Reader& r) {
  const std::uint32_t count = CountOf(r, r.Here);
  const auto of = [count](const char* what, std::uint32_t at) {
    return std::string(what) + " " + std::to_string(count == 0 ? 0 : at + 1) + " of " + std::to_string(count);
  };
  switch (r.Here.Kind) {
    case PageKind::Guides: return of("guide", r.Here.Chosen);
    case PageKind::Entries: return of("entry", r.Here.Chosen);
    case PageKind::Text:
    case PageKind::Keys: return of("line", r.Here.Top);
    case PageKind::Matches: return of("match", r.Here.Chosen);
    case PageKind::Empty: break;
  }
  return {};
}

}  // namespace kivra
