// A text file of the sources, a link control file or a source file, as lines of code page 437.
// A file without CR LF is UTF-8 with lines ended by LF, every character taken back through the
// code page 437 table (a control byte's graphic character gives that byte, a no-break space
// 0xFF; a byte order mark before the first line is no character). A file that holds CR LF is
// code page 437, as a full run writes it, unless its bytes are UTF-8 with at least one
// character of several bytes: then it is UTF-8, with a warning where its lines end with CR LF.
// The build may also say which encoding every file is in. A file's lines end as its first line
// does, CR LF or LF alone, and a line end unlike it is an error at the first such line; but a
// code page 437 file whose last line end is CR LF is as a full run writes it: its lines end
// with CR LF, and a CR or LF byte alone is a character of its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/build_faults.h"
#include "io/code_page.h"

namespace kivra {

// How the files of the sources are read: as their bytes and line ends say, or all in one
// encoding (--encoding=cp437: the bytes of the code page as they are).
enum class TextEncoding : unsigned char { Detect, Utf8, Bytes };

struct SourceText {
  // Zero bytes behind the text of the file: a line may be read in blocks that reach past it.
  static constexpr std::size_t Padding = 64;

  std::string Shown;  // the name that faults show
  bool Utf8 = false;
  // The code page that a UTF-8 file's characters are taken back into (set before the file is
  // read; 437 unless the build says another).
  CodePage Page = CodePage437;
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
  // What reading found wrong, in line order: a line of a UTF-8 file that could not be taken
  // whole (its characters the table lacks stand as '?'), a line end unlike the first; line 0
  // for the whole file (read as UTF-8 although its lines end with CR LF), a warning.
  struct Bad {
    std::uint32_t Line;  // counted from 1
    Fault What;
    bool Warning = false;
  };
  std::vector<Bad> BadLines;

  std::string_view Line(std::size_t i) const {
    const char* base = Utf8 ? Text.data() : Raw.data();
    return {base + Lines[i].At, Lines[i].Len};
  }
};

// What came of reading a file.
enum class ReadOutcome : unsigned char { Read, Missing, NotRegular, TooLarge };

// Reads the file at path whole into text.Raw (text keeps its storage from file to file). A
// failure to read is an input/output failure of the run.
ReadOutcome ReadSourceBytes(const std::string& path, SourceText& text);
// Splits the bytes read into lines, in the encoding given or found.
void SplitSourceLines(SourceText& text, TextEncoding encoding);
// Both.
ReadOutcome ReadSourceText(const std::string& path, SourceText& text, TextEncoding encoding);

// Shows what reading text found wrong at lines up to line, from text.BadLines[next] on, and
// moves next past them.
void ShowReadFaults(const SourceText& text, std::size_t& next, std::uint32_t line, FaultSink& faults);

}  // namespace kivra
