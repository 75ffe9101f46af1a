// A text file of the sources, a link control file or a source file, as lines of code page 437.
// A file that holds CR LF is code page 437, as a full run writes it: its lines end with CR LF,
// and a CR or LF byte alone is a character of a line. Any other file is UTF-8 with lines ended
// by LF, every character taken back through the code page 437 table (a control byte's graphic
// character gives that byte, a no-break space 0xFF).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

struct SourceText {
  // Zero bytes behind the text of the file: a line may be read in blocks that reach past it.
  static constexpr std::size_t Padding = 64;

  std::string Shown;  // the name that faults show
  bool Utf8 = false;
  std::vector<char> Raw;   // the bytes of the file, then the padding
  std::size_t RawSize = 0;
  std::vector<char> Text;  // of a UTF-8 file: its lines in code page 437, then the padding
  // The file holds a NUL or a 0xFF byte (in code page 437): only then may a line hold one.
  bool HasNul = false;
  bool HasRunByte = false;
  struct Span {
    std::uint32_t At;
    std::uint32_t Len;
  };
  std::vector<Span> Lines;
  // The lines of a UTF-8 file that could not be taken whole (its characters the table lacks
  // stand as '?'), in line order, with what was wrong.
  struct Bad {
    std::uint32_t Line;  // counted from 1
    std::string What;
  };
  std::vector<Bad> BadLines;

  std::string_view Line(std::size_t i) const {
    const char* base = Utf8 ? Text.data() : Raw.data();
    return {base + Lines[i].At, Lines[i].Len};
  }
};

// What came of reading a file.
enum class ReadOutcome : unsigned char { Read, Missing, NotRegular, TooLarge };

// Reads the file at path whole into text (which keeps its storage from file to file) and
// splits it into lines. A failure to read is an input/output failure of the run.
ReadOutcome ReadSourceText(const std::string& path, SourceText& text);

}  // namespace kivra
