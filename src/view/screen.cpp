/*
 * Composes a reader's state into a grid of cells and turns clicks on that grid back into the
 * reader's keys. Compose clears the grid and draws the menu bar, the page, the see-also bar and
 * the status line, then the pulled-down menu over them, and places the cursor last. While drawing
 * it records where the menu titles, links and menu items landed. ClickAt reads those records, so a
 * click is measured against the screen composed last. Guide text goes through the code page's
 * table and names and messages through a UTF-8 decoder, both giving one character per column.
 */
#include "view/screen.h"

#include <algorithm>
#include <cwchar>

#include "io/cp437.h"
#include "view/guide_list.h"
#include "view/guide_search.h"
#include "view/reader.h"

namespace kivra {

namespace {

using Span = ScreenSpan;

// The rows of the parts of the screen; a part that does not fit has none.
struct Layout {
  // The bar, when there is one, is row 0.
  bool HasBar = false;
  std::uint32_t BodyTop = 0;
  std::uint32_t BodyRows = 0;
  bool HasSeeAlso = false;
  std::uint32_t SeeAlsoRow = 0;
  std::uint32_t StatusRow = 0;
};

// Needs rows to be at least 1, or rows - 1 wraps round; both callers return on zero first. With 25
// rows the bar is row 0, the body rows 1 to 22, the see-also bar row 23 and the status line row
// 24. With 2 rows only the bar and the status line remain, with 1 only the status line.
Layout LayoutOf(std::uint32_t rows) {
  Layout l;
  l.StatusRow = rows - 1;
  if (rows >= 2) l.HasBar = true;
  if (rows >= 3) {
    l.HasSeeAlso = true;
    l.SeeAlsoRow = rows - 2;
    l.BodyTop = 1;
    l.BodyRows = rows - 3;
  }
  return l;
}

// The characters of a text of the guide, through its code page's table.
std::u32string GuideChars(std::string_view text, const CodePage& cp) {
  std::u32string chars;
  chars.reserve(text.size());
  // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where char
  // is signed. One byte gives one character, so an index into the text is also a column.
  for (const char b : text) chars += static_cast<char32_t>(cp.Chars[static_cast<unsigned char>(b)]);
  return chars;
}

// A character of a name or a message that takes one column and is no control; '?' for any
// other and for every byte of a sequence that is not UTF-8.
char32_t Shown(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return U'?';
  // Asked before wcwidth, whose answer depends on the locale: a character with a code page 437
  // byte is shown whatever the locale says.
  if (Cp437Byte(c) >= 0) return c;
  return ::wcwidth(static_cast<wchar_t>(c)) == 1 ? c : U'?';
}

// Decodes by the lead byte: it sets the length, the first bits and the least value that length may
// carry. Bytes 0x80 to 0xC1 and 0xF5 to 0xFF lead nothing and leave len at 0, which fails below.
// E2 82 AC gives 2, then 0x82, then 0x20AC.
std::u32string Utf8Chars(std::string_view text) {
  std::u32string chars;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    char32_t v = 0;
    char32_t least = 0;
    if (c < 0x80) {
      len = 1;
      v = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      v = c & 0x1F;
      least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      v = c & 0x0F;
      least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      v = c & 0x07;
      least = 0x10000;
    }
    // The length is checked before the loop, so a sequence cut off by the end of the text is
    // refused without reading past it.
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else v = v << 6 | (s[i + k] & 0x3F);
    }
    // Refuses overlong forms, values past the last code point and surrogates. E0 80 AF decodes to
    // 0x2F, which is under the 0x800 that three bytes must reach.
    if (ok && (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))) ok = false;
    if (!ok) {
      chars += U'?';
      // Steps over one byte only, so a good character right after a broken lead byte is still
      // decoded; each leftover continuation byte becomes a '?' of its own.
      ++i;
      continue;
    }
    chars += Shown(v);
    i += len;
  }
  return chars;
}

std::uint32_t Width(std::u32string_view chars) { return static_cast<std::uint32_t>(chars.size()); }

// The text from column skip on.
std::string_view From(std::string_view text, std::uint32_t skip) { return skip < text.size() ? text.substr(skip) : std::string_view(); }

// The separator comes before each step, the first included, because the result is appended to the
// guide's title; an empty way adds nothing.
std::u32string Joined(const std::vector<std::string>& where, const CodePage& cp) {
  std::u32string text;
  for (const std::string& step : where) {
    text += U" \u00BB ";
    text += GuideChars(step, cp);
  }
  return text;
}

// The composition of a reader's screen: the reader it shows, and the screen it writes (the
// reader's own).
struct Composer {
  // Not const: composing hands the size to ReaderResize and asks MatchTexts for rows, and both
  // take a Reader they may change.
  Reader& r;
  ReaderScreen& s;

  // Checks no bounds: callers keep row under Rows and col under Cols. The product is taken in
  // size_t so that it cannot wrap at 32 bits.
  Cell& At(std::uint32_t row, std::uint32_t col) { return s.Cells[static_cast<std::size_t>(row) * s.Cols + col]; }

  void FillRow(std::uint32_t row, Look look) {
    for (std::uint32_t c = 0; c < s.Cols; ++c) At(row, c) = Cell{U' ', look};
  }

  // Puts chars at row from col on, cut at the right edge; returns the column after them.
  std::uint32_t Put(std::uint32_t row, std::uint32_t col, std::u32string_view chars, Look look) {
    // Only the column is checked, so the row must exist. A col already at or past the edge writes
    // nothing and comes back unchanged.
    for (const char32_t c : chars) {
      if (col >= s.Cols) break;
      At(row, col++) = Cell{c, look};
    }
    return col;
  }

  // The same for a text of the guide, through its code page's table, at most max characters
  // of it.
  std::uint32_t PutGuideText(std::uint32_t row, std::uint32_t col, std::string_view text, Look look,
                             std::size_t max = std::string_view::npos) {
    const CodePage& cp = r.Opened.Page;
    for (std::size_t i = 0; i < text.size() && i < max && col < s.Cols; ++i) {
      At(row, col++) = Cell{static_cast<char32_t>(cp.Chars[static_cast<unsigned char>(text[i])]), look};
    }
    return col;
  }

  // Marks where the line text (in the guide's code page), shown from column skip at screen column col,
  // holds the pattern of the page's search.
  void MarkMatches(std::uint32_t row, std::uint32_t col, std::string_view text, std::uint32_t skip,
                   const std::string& folded) {
    if (folded.empty()) return;
    // Changes only the look of cells, so the text must be in place first. Matches are found in the
    // whole line and then shifted: with skip 10 and col 0, a match at 8 to 13 marks columns 0, 1
    // and 2, the part still in view.
    ForEachFolded(text, folded, r.Opened.Page, 0, [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        if (k < skip) continue;
        const std::size_t c = col + k - skip;
        if (c < s.Cols) At(row, static_cast<std::uint32_t>(c)).Is = Look::Match;
      }
      return true;
    });
  }

  void ComposeMenuBar() {
    FillRow(0, Look::Bar);
    s.MenuSpans.clear();
    std::uint32_t col = 1;
    const std::vector<MenuRecord>& menus = r.Opened.Menus;
    for (std::size_t m = 0; m < menus.size(); ++m) {
      const std::u32string title = U" " + GuideChars(menus[m].Title.View(), r.Opened.Page) + U" ";
      const Look look = r.MenuOpen == static_cast<int>(m) ? Look::BarChosen : Look::Bar;
      const std::uint32_t from = col;
      col = Put(0, col, title, look);
      // One span for each menu, in menu order, even for a title past the right edge, whose span is
      // empty: the drop-down, the cursor and clicks index the spans by menu number. The blanks
      // round the title belong to its span.
      s.MenuSpans.push_back(Span{from, col});
      col = Put(0, col, U" ", Look::Bar);
    }
    const std::u32string hint = U"h keys  q quit ";
    // The hint is 15 columns wide and is left out unless a blank column stays between it and the
    // titles; at 80 columns it starts at 65.
    if (col + Width(hint) + 1 <= s.Cols) Put(0, s.Cols - Width(hint), hint, Look::Bar);
  }

  void ComposeText(const Layout& l, const std::string& folded) {
    for (std::uint32_t k = 0; k < l.BodyRows; ++k) {
      // Added in 64 bits, so a large Top cannot wrap round to an early line.
      const std::uint64_t line = static_cast<std::uint64_t>(r.Here.Top) + k;
      if (line >= r.PageLines.size()) break;
      const std::string& text = r.PageLines[line].Text;
      PutGuideText(l.BodyTop + k, 0, From(text, r.Here.Column), Look::Text);
      // Takes the uncut line, unlike the call above, so a match that begins left of the first
      // shown column is still found.
      MarkMatches(l.BodyTop + k, 0, text, r.Here.Column, folded);
    }
  }

  void ComposeList(const Layout& l, const std::string& folded) {
    const std::uint32_t count = PageLineCount(r);
    // The guides: their names in a column as wide as the longest on the screen needs.
    std::uint32_t nameWidth = 0;
    if (r.Here.Kind == PageKind::Guides) {
      for (std::uint32_t k = 0; k < l.BodyRows && r.Here.Top + k < count; ++k) {
        // Measures only the rows on screen, so the title column can move as the list scrolls.
        nameWidth = std::max(nameWidth, Width(Utf8Chars(r.Guides[r.Here.Top + k].Shown)));
      }
      // Two columns of gap, and at most half the screen. A longest name of 10 puts the titles at
      // column 12; the name is cut to 11 below, which keeps a blank before the title.
      nameWidth = std::min(nameWidth + 2, s.Cols / 2);
    }
    std::uint32_t titleWidth = 0;
    if (r.Here.Kind == PageKind::Matches) {
      for (std::uint32_t k = 0; k < l.BodyRows && r.Here.Top + k < count; ++k) {
        titleWidth = std::max(titleWidth, static_cast<std::uint32_t>(MatchTexts(r, r.Here.Top + k).Title.size()));
      }
      // With no titles on screen the width stays 0 and the lines start at the left edge. Otherwise
      // a third of the screen is the limit: at 80 columns 26, with titles cut to 25.
      titleWidth = titleWidth == 0 ? 0 : std::min(titleWidth + 2, s.Cols / 3);
    }
    for (std::uint32_t k = 0; k < l.BodyRows; ++k) {
      const std::uint64_t i = static_cast<std::uint64_t>(r.Here.Top) + k;
      if (i >= count) break;
      const std::uint32_t row = l.BodyTop + k;
      const auto at = static_cast<std::uint32_t>(i);
      const bool chosen = at == r.Here.Chosen;
      Look look = chosen ? Look::Chosen : Look::Text;
      // Fills before the text is put, since it blanks the row; the choice then shows across the
      // full width and not just under the text.
      if (chosen) FillRow(row, Look::Chosen);
      switch (r.Here.Kind) {
        case PageKind::Entries: {
          const PageLine& entry = r.PageLines[at];
          // An entry without a target gets a look of its own, except when chosen, where the choice
          // must stay visible.
          if (!chosen && entry.Target == NoOffset) look = Look::Nowhere;
          PutGuideText(row, 0, From(entry.Text, r.Here.Column), look);
          MarkMatches(row, 0, entry.Text, r.Here.Column, folded);
          break;
        }
        case PageKind::Guides: {
          const GuideEntry& guide = r.Guides[at];
          Put(row, 0, Utf8Chars(guide.Shown).substr(0, nameWidth > 1 ? nameWidth - 1 : 0), look);
          PutGuideText(row, nameWidth, guide.Title.View(), look);
          break;
        }
        case PageKind::Matches: {
          const MatchText match = MatchTexts(r, at);
          PutGuideText(row, 0, match.Title, look, titleWidth > 1 ? titleWidth - 1 : 0);
          PutGuideText(row, titleWidth, From(match.Line, r.Here.Column), look);
          // Marks the pattern that produced this page, kept in Here, not the pattern of the search
          // within a page. Only the line moves sideways; the titles stay put.
          MarkMatches(row, titleWidth, match.Line, r.Here.Column, FoldCase(r.Here.Pattern, r.Opened.Page));
          break;
        }
        case PageKind::Text:
        case PageKind::Keys:
        case PageKind::Empty: break;
      }
    }
  }

  // Builds the whole bar first, with spans counted in the bar's own columns, then shifts both to
  // the screen.
  void ComposeSeeAlso(const Layout& l) {
    FillRow(l.SeeAlsoRow, Look::SeeAlso);
    s.LinkSpans.clear();
    if (r.Here.Kind != PageKind::Text || r.SeeAlsoLinks.empty()) return;
    // The bar as one line of text; when the chosen entry would not fit, the bar starts later.
    std::u32string bar = U" See also: ";
    std::vector<Span> spans;
    for (const PageLine& link : r.SeeAlsoLinks) {
      const auto from = static_cast<std::uint32_t>(bar.size());
      bar += GuideChars(link.Text, r.Opened.Page);
      spans.push_back(Span{from, static_cast<std::uint32_t>(bar.size())});
      bar += U"  ";
    }
    std::uint32_t shift = 0;
    // Chosen is held to the last link; spans cannot be empty here, because a text without links
    // has returned above.
    const Span chosen = spans[std::min<std::size_t>(r.Here.Chosen, spans.size() - 1)];
    // Shifts just enough to bring the end of the chosen link to the right edge. If it ends at 95
    // on 80 columns the shift is 15, and a link at 85 to 95 shows at 70 to 80.
    if (chosen.To > s.Cols) shift = chosen.To - s.Cols;
    for (std::uint32_t c = 0; c < s.Cols && c + shift < bar.size(); ++c) At(l.SeeAlsoRow, c).Ch = bar[c + shift];
    for (std::size_t k = 0; k < spans.size(); ++k) {
      // Compared before subtracting, since the columns are unsigned: whatever lies left of the
      // screen becomes 0.
      Span on{spans[k].From > shift ? spans[k].From - shift : 0, spans[k].To > shift ? spans[k].To - shift : 0};
      on.To = std::min(on.To, s.Cols);
      if (on.From >= on.To) on = Span{};
      for (std::uint32_t c = on.From; c < on.To; ++c) At(l.SeeAlsoRow, c).Is = k == r.Here.Chosen ? Look::LinkChosen : Look::Link;
      // A link out of view is kept as an empty span, so that the index of a span stays the index
      // of its link, which ClickAt stores in Chosen.
      s.LinkSpans.push_back(on);
    }
  }

  // The first that applies takes the line: a prompt, a running search of the guide, a message,
  // then the place in the guide.
  void ComposeStatus(const Layout& l) {
    const std::uint32_t row = l.StatusRow;
    FillRow(row, Look::Status);
    if (r.Prompt != PromptKind::None) {
      const std::u32string prompt = (r.Prompt == PromptKind::Find ? U" Find in the page: " : U" Search the guide: ") +
                                    GuideChars(r.PromptText, r.Opened.Page);
      const std::uint32_t end = Put(row, 0, prompt, Look::Status);
      s.CursorRow = static_cast<int>(row);
      // Put can return the column past the edge when the prompt fills the row; the cursor then
      // stays in the last column.
      s.CursorCol = static_cast<int>(std::min(end, s.Cols - 1));
      return;
    }
    if (ReaderSearching(r)) {
      Put(row, 0,
          U" Searching the guide: " + Utf8Chars(std::to_string(GuideSearchPercent(r.Search, r.Opened))) + U"%   Esc stops the search",
          Look::Status);
      return;
    }
    const std::string& note = StatusNote(r);
    std::u32string left;
    if (!note.empty()) {
      left = U" " + Utf8Chars(note);
    } else if (r.Here.Kind == PageKind::Guides) {
      left = U" Guides";
    } else if (r.Here.Kind == PageKind::Keys) {
      left = U" Keys of the reader";
    } else {
      left = U" " + (r.OpenGuidePath.empty() ? std::u32string(U"KIVRA") : GuideChars(r.Opened.Title.View(), r.Opened.Page)) + Joined(r.Here.Where, r.Opened.Page);
    }
    // Where the reader stands in the page keeps its place at the end of the line, and the way
    // there is cut to the room left; a message takes the whole line when it needs it.
    const std::u32string right = Utf8Chars(PlaceCount(r)) + U" ";
    std::uint32_t room = s.Cols;
    // For the way here, the count is shown if 12 columns are left beside it; for a message, only
    // if both fit whole. With a count of 13 columns on 80, a message of 66 columns, its leading
    // blank included, keeps the count and one of 67 drops it.
    const bool fits = note.empty() ? Width(right) + 12 <= s.Cols : Width(left) + Width(right) + 1 <= s.Cols;
    if (fits) {
      Put(row, s.Cols - Width(right), right, Look::Status);
      room = s.Cols - Width(right) - 1;
    }
    Put(row, 0, std::u32string_view(left).substr(0, room), Look::Status);
  }

  void ComposeDropDown(const Layout& l) {
    s.Drop = ReaderScreen::DropDown{};
    const std::vector<MenuRecord>& menus = r.Opened.Menus;
    // The drop-down takes its column from the bar's spans, so it needs the bar composed before it;
    // an index outside the menus draws nothing.
    if (r.MenuOpen < 0 || static_cast<std::size_t>(r.MenuOpen) >= menus.size() || !l.HasBar) return;
    const MenuRecord& menu = menus[static_cast<std::size_t>(r.MenuOpen)];
    std::uint32_t inner = 0;
    for (const MenuItem& item : menu.Items) inner = std::max(inner, static_cast<std::uint32_t>(item.Text.Len));
    // A blank on each side of the longest item, and at least 8 columns, so the frame line below
    // has distinct corners.
    inner = std::max<std::uint32_t>(inner + 2, 8);
    const std::uint32_t width = inner + 2;
    std::uint32_t from = s.MenuSpans[static_cast<std::size_t>(r.MenuOpen)].From;
    // Moves the menu left to fit: 14 columns wide from column 70 of 80, it starts at 66. On a
    // screen narrower than the menu it starts at 0 and Put cuts it.
    if (from + width > s.Cols) from = s.Cols > width ? s.Cols - width : 0;
    // The frame and the items, as far as the rows above the status line hold them.
    const std::uint32_t last = l.StatusRow;  // the first row it may not use
    std::uint32_t row = 1;
    const auto rule = [&](char32_t left, char32_t right) {
      // On a short screen the bottom line is dropped first, then the last items; the status line
      // is never overwritten.
      if (row >= last) return;
      std::u32string line(width, U'\u2500');
      line.front() = left;
      line.back() = right;
      Put(row++, from, line, Look::Frame);
    };
    rule(U'\u250C', U'\u2510');
    s.Drop.Row = row;
    s.Drop.Cols = Span{from, std::min(from + width, s.Cols)};
    s.Drop.Shown = true;
    for (std::uint32_t i = 0; i < menu.Items.size() && row < last; ++i) {
      const Look look = i == r.MenuChosen ? Look::FrameChosen : Look::Frame;
      std::u32string text = U" " + GuideChars(menu.Items[i].Text.View(), r.Opened.Page);
      // Pads to the full inner width, so the chosen item is highlighted from frame to frame.
      text.resize(inner, U' ');
      Put(row, from, U"\u2502", Look::Frame);
      Put(row, from + 1, text, look);
      Put(row, from + 1 + inner, U"\u2502", Look::Frame);
      ++row;
      // Counts the items drawn, not those the menu has; clicks and the cursor rely on this to
      // ignore items that found no row.
      ++s.Drop.Items;
    }
    rule(U'\u2514', U'\u2518');
  }

  // The cursor stands on the selection, where a screen reader or a magnifier that follows it
  // finds the place: the chosen item of a pulled-down menu, the chosen line of a list, the chosen
  // see-also reference of a text (else the text's top line), each at its start. The prompt of a
  // search has it at the end of what is typed (ComposeStatus).
  void PlaceCursor(const Layout& l) {
    const auto at = [this](std::uint32_t row, std::uint32_t col) {
      s.CursorRow = static_cast<int>(row);
      s.CursorCol = static_cast<int>(std::min(col, s.Cols - 1));
    };
    if (ReaderSearching(r)) return at(l.StatusRow, 1);
    if (r.MenuOpen >= 0 && static_cast<std::size_t>(r.MenuOpen) < s.MenuSpans.size()) {
      // Two columns in: past the frame and the blank before the item. When the chosen item was not
      // drawn, the cursor goes to the menu's title instead.
      if (s.Drop.Shown && r.MenuChosen < s.Drop.Items) return at(s.Drop.Row + r.MenuChosen, s.Drop.Cols.From + 2);
      return at(0, s.MenuSpans[static_cast<std::size_t>(r.MenuOpen)].From + 1);
    }
    if (l.BodyRows == 0) return at(l.StatusRow, 0);
    if (IsList(r.Here.Kind)) {
      // Chosen is compared with Top before the subtraction, which is unsigned and would wrap for a
      // line above the screen. A chosen line out of view puts the cursor on the first body row.
      const bool shown = r.Here.Chosen >= r.Here.Top && r.Here.Chosen - r.Here.Top < l.BodyRows && r.Here.Chosen < PageLineCount(r);
      return at(l.BodyTop + (shown ? r.Here.Chosen - r.Here.Top : 0), 0);
    }
    if (r.Here.Kind == PageKind::Text && r.Here.Chosen < s.LinkSpans.size()) {
      const Span link = s.LinkSpans[r.Here.Chosen];
      // An empty span is a link out of view; the cursor then falls through to the text's top line.
      if (link.From < link.To) return at(l.SeeAlsoRow, link.From);
    }
    at(l.BodyTop, r.Here.Kind == PageKind::Empty ? 1 : 0);
  }

  void Compose(std::uint32_t rows, std::uint32_t cols) {
    s.Rows = rows;
    s.Cols = cols;
    s.Cells.assign(static_cast<std::size_t>(rows) * cols, Cell{});
    s.CursorRow = -1;
    s.CursorCol = -1;
    s.MenuSpans.clear();
    s.LinkSpans.clear();
    s.Drop = ReaderScreen::DropDown{};
    // Returns only after the spans and the drop-down are reset, so an empty screen keeps no click
    // targets from the one before.
    if (rows == 0 || cols == 0) return;
    const Layout l = LayoutOf(rows);
    // Comes before the parts are drawn, so that whatever the reader adjusts to the new size
    // already shows in this screen.
    ReaderResize(r, rows, cols);
    if (l.HasBar) ComposeMenuBar();
    // Folded once here and handed down, rather than again for each line.
    const std::string folded = FoldCase(r.FindPattern, r.Opened.Page);
    switch (r.Here.Kind) {
      case PageKind::Text:
      case PageKind::Keys: ComposeText(l, folded); break;
      case PageKind::Entries:
      case PageKind::Guides:
      case PageKind::Matches: ComposeList(l, folded); break;
      case PageKind::Empty:
        if (l.BodyRows > 0) {
          Put(l.BodyTop, 1, r.OpenGuidePath.empty() ? U"g: the guides   q: quit" : U"F10: the menus   g: the guides   q: quit",
              Look::Nowhere);
        }
        break;
    }
    if (l.HasSeeAlso) ComposeSeeAlso(l);
    ComposeStatus(l);
    // Drawn after the body and the see-also bar because it overwrites their cells.
    ComposeDropDown(l);
    // With a prompt open ComposeStatus has already put the cursor at the end of the typed text,
    // and PlaceCursor would move it away.
    if (r.Prompt == PromptKind::None) PlaceCursor(l);
  }
};

// What a click at row, col of the screen composed last does.
void ClickAt(Reader& r, std::uint32_t row, std::uint32_t col) {
  const ReaderScreen& s = r.Screen;
  if (s.Drop.Shown) {
    if (row >= s.Drop.Row && row < s.Drop.Row + s.Drop.Items && col >= s.Drop.Cols.From && col < s.Drop.Cols.To) {
      r.MenuChosen = row - s.Drop.Row;
      ReaderKey(r, KeyEnter);
      return;
    }
    // A click outside the items closes the menu and does nothing more, even on a link or a list
    // line. Row 0 is let through, so that another title can be clicked while a menu is down.
    if (row != 0) {
      ReaderKey(r, KeyEscape);
      return;
    }
  }
  if (s.Rows == 0) return;
  // LayoutOf depends on the row count alone, so this is the layout the screen was composed with.
  const Layout l = LayoutOf(s.Rows);
  if (l.HasBar && row == 0) {
    for (std::size_t m = 0; m < s.MenuSpans.size(); ++m) {
      if (col < s.MenuSpans[m].From || col >= s.MenuSpans[m].To) continue;
      // A click on the title of the open menu closes it; on another title it switches to that menu
      // with its first item chosen.
      if (r.MenuOpen == static_cast<int>(m)) {
        r.MenuOpen = -1;
      } else {
        // KeyMenu is sent only when no menu is open; the clicked menu is set after it, replacing
        // whichever one the key chose.
        if (r.MenuOpen < 0) ReaderKey(r, KeyMenu);
        r.MenuOpen = static_cast<int>(m);
        r.MenuChosen = 0;
      }
      return;
    }
    return;
  }
  if (l.HasSeeAlso && row == l.SeeAlsoRow) {
    for (std::size_t k = 0; k < s.LinkSpans.size(); ++k) {
      if (col >= s.LinkSpans[k].From && col < s.LinkSpans[k].To) {
        r.Here.Chosen = static_cast<std::uint32_t>(k);
        ReaderKey(r, KeyEnter);
        return;
      }
    }
    return;
  }
  if (row >= l.BodyTop && row < l.BodyTop + l.BodyRows && IsList(r.Here.Kind)) {
    const std::uint64_t i = static_cast<std::uint64_t>(r.Here.Top) + (row - l.BodyTop);
    if (i < PageLineCount(r)) {
      r.Here.Chosen = static_cast<std::uint32_t>(i);
      ReaderKey(r, KeyEnter);
    }
  }
}

}  // namespace

void ComposeScreen(Reader& reader, std::uint32_t rows, std::uint32_t cols) { Composer{reader, reader.Screen}.Compose(rows, cols); }

void ScreenClick(Reader& reader, std::uint32_t row, std::uint32_t col) {
  // Wraps the whole click, because ClickAt may send several keys and also set fields directly.
  // Even a click that hits nothing counts as an action and clears Note.
  ReaderAction(reader, [&reader, row, col] { ClickAt(reader, row, col); });
}

// Encodes one row as UTF-8, trailing blanks included; a row past the end gives an empty string.
// The frame character U+2502 comes out as E2 94 82.
std::string ScreenRowText(const ReaderScreen& s, std::uint32_t row) {
  std::string text;
  if (row >= s.Rows) return text;
  for (std::uint32_t c = 0; c < s.Cols; ++c) {
    const char32_t ch = s.Cells[static_cast<std::size_t>(row) * s.Cols + c].Ch;
    if (ch < 0x80) {
      text += static_cast<char>(ch);
    } else if (ch < 0x800) {
      text += static_cast<char>(0xC0 | (ch >> 6));
      text += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
      text += static_cast<char>(0xE0 | (ch >> 12));
      text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (ch >> 18));
      text += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return text;
}

}  // namespace kivra
