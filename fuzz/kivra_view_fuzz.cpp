// libFuzzer target of the terminal reader, without a terminal: the input bytes are a database,
// opened as the reader opens one (header and menus), and the reader's model is driven over it:
// the test kit's walk through every menu item, entry and see-also entry with the search of the
// guide, then keys chosen from the input's bytes (arrows, pages, Enter, Backspace, Esc, Tab,
// the menu bar, letters, both searches), with the screen composed at sizes taken from the input
// after each. After every key the invariants below are checked; a violation traps:
//   - no stop of the run escapes the reader (a damaged structure only gives a message);
//   - the place stays inside its page: a list's chosen line among its lines and on the screen,
//     a text's top line no further than its last page needs, the chosen see-also entry one of
//     the text's; every line and see-also text at most 140 characters, none holding a NUL;
//   - the composed screen has its rows x columns of cells, and no cell holds a control
//     character (nothing of the database reaches a terminal as a control); the cursor stands
//     on the screen;
//   - the matches of a search of the guide stand in the order of the file, each a long text;
//   - nothing is written: the directory holds the database alone, unchanged, and no
//     descriptor is left open once the reader is gone.
//
// The runs happen in a private directory (<tmp>/kivra-view-fuzz-XXXXXX/run), which the
// process enters; give libFuzzer absolute paths.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "driver/startup.h"
#include "fuzz_kit.h"
#include "io/text.h"
#include "ngdb/database_file.h"
#include "view/reader.h"
#include "view/screen.h"
#include "view/struc_page.h"
#include "view_checks.h"

namespace {

using namespace fuzzkit;

const char Database[] = "FUZZ.NG";

bool SameDatabase(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  return ReadFile(Database, bytes) && bytes == std::string_view(reinterpret_cast<const char*>(data), size);
}

void CheckLines(const std::vector<kivra::PageLine>& lines) {
  for (const kivra::PageLine& line : lines) {
    Check(line.Text.size() <= kivra::TextCapacity, "a line of a page holds more than 140 characters");
    Check(line.Text.find('\0') == std::string::npos, "a line of a page holds a NUL");
  }
}

// The place inside its page, the lines as decoded texts are.
void CheckPlace(const kivra::Reader& reader) {
  using namespace kivra;
  const std::uint32_t count = PageLineCount(reader);
  const std::uint32_t rows = reader.BodyRows > 0 ? reader.BodyRows : 1;
  switch (reader.Here.Kind) {
    case PageKind::Guides:
    case PageKind::Entries:
    case PageKind::Matches:
      Check(count == 0 ? reader.Here.Chosen == 0 : reader.Here.Chosen < count, "the chosen line of a list is none of its lines");
      Check(reader.Here.Top <= reader.Here.Chosen && reader.Here.Chosen < reader.Here.Top + rows, "the chosen line of a list is off the screen");
      break;
    case PageKind::Text:
    case PageKind::Keys:
      Check(reader.Here.Top <= (count > rows ? count - rows : 0), "a text is shown beyond its last page");
      Check(reader.SeeAlsoLinks.empty() ? reader.Here.Chosen == 0 : reader.Here.Chosen < reader.SeeAlsoLinks.size(),
            "the chosen see-also entry is none of the text's");
      break;
    case PageKind::Empty: break;
  }
  CheckLines(reader.PageLines);
  CheckLines(reader.SeeAlsoLinks);
  if (reader.Here.Kind == PageKind::Matches && reader.Here.Found) {
    for (std::size_t i = 1; i < reader.Here.Found->size(); ++i) {
      Check((*reader.Here.Found)[i - 1].Offset < (*reader.Here.Found)[i].Offset, "the matches are not in the order of the file");
    }
  }
}

void CheckScreen(kivra::Reader& reader, std::uint32_t rows, std::uint32_t cols) {
  using namespace kivra;
  ComposeScreen(reader, rows, cols);
  const ReaderScreen& screen = reader.Screen;
  Check(screen.Cells.size() == static_cast<std::size_t>(rows) * cols, "the screen has not its rows and columns");
  for (const Cell& cell : screen.Cells) {
    Check(cell.Ch >= 0x20 && !(cell.Ch >= 0x7F && cell.Ch < 0xA0) && cell.Ch < 0x110000,
          "a control character reaches the screen");
  }
  Check(screen.CursorRow >= 0 && static_cast<std::uint32_t>(screen.CursorRow) < rows && screen.CursorCol >= 0 &&
            static_cast<std::uint32_t>(screen.CursorCol) < cols,
        "the cursor is off the screen");
  CheckPlace(reader);
}

// A key of the reader for a byte of the input.
char32_t KeyOf(std::uint8_t b) {
  using namespace kivra;
  static const char32_t Keys[] = {KeyUp,       KeyDown,  KeyLeft,     KeyRight,       KeyPageUp, KeyPageDown, KeyHome,
                                  KeyEnd,      KeyTab,   KeyBackTab,  KeyEnter,       KeyBack,   KeyEscape,   KeyMenu,
                                  KeyHelp,     KeyWheelUp, KeyWheelDown, KeyColumnLeft, KeyColumnRight, U'/', U'?',
                                  U'n',        U'g',     U'e',        U'a',           U'x',      U'<',        U'>'};
  constexpr std::size_t n = sizeof Keys / sizeof Keys[0];
  return Keys[b % n];
}

// At the end of the process the private directory goes away with what is left in it.
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakePrivateDir("kivra_view_fuzz", "kivra-view-fuzz");
  // The guides of KIVRA_PATH are the database itself.
  (void)::setenv("KIVRA_PATH", ".", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  for (const std::string& name : Entries(".")) (void)::unlink(name.c_str());
  WriteFile(Database, std::string_view(reinterpret_cast<const char*>(data), size), "the database can't be written");
  kivra::ResetRun();
  const int fds = OpenDescriptors();
  try {
    Guide guide;
    if (DatabaseOpen(guide.File, Database)) {
      Reader reader;
      ReaderStart(reader, Database, std::move(guide));
      CheckScreen(reader, 24, 80);
      (void)testkit::CrawlReader(reader, 8);
      CheckScreen(reader, 24, 80);
      // Keys from the input's last bytes, each with a screen of a size the input says.
      const std::size_t keys = size < 48 ? size : 48;
      for (std::size_t k = 0; k < keys && !reader.Done; ++k) {
        const std::uint8_t b = data[size - 1 - k];
        ReaderKey(reader, KeyOf(b));
        if (ReaderSearching(reader)) {
          // Now and then Esc in the middle of the search, else to its end.
          if (b & 0x80) ReaderSearchStep(reader, 1 + b % 8);
          if (b & 0x40) ReaderKey(reader, KeyEscape);
          testkit::FinishGuideSearch(reader);
        }
        CheckScreen(reader, 1 + b % 30, 1 + static_cast<std::uint32_t>(data[k % size]) % 160);
      }
    }
  } catch (...) {
    Violation("a stop of the run escaped the reader");
  }
  kivra::ResetRun();
  Check(OpenDescriptors() == fds, "a descriptor was left open");
  const std::vector<std::string> names = Entries(".");
  Check(names.size() == 1 && names[0] == Database, "the reader wrote something");
  Check(SameDatabase(data, size), "the database changed");
  return 0;
}
