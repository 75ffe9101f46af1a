// The name of a docset, from its database's file name and its guide's title together, so that
// two guides of one title (a guide and its edited copy) stand side by side in OUTDIR and in a
// documentation browser: "Sample Guide" in SAMPLE.NG is Sample_Guide-SAMPLE.docset, listed as
// "Sample Guide (SAMPLE)"; in EDITED.NG, Sample_Guide-EDITED.docset.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/code_page.h"

namespace kivra {

// A database that a docset is written of: the file it was opened under and the title its
// header holds (code page 437).
struct DocsetGuide {
  std::string Path;
  std::string Title;
  CodePage Page = CodePage437;  // the code page of the title
};

struct DocsetName {
  // NAME of NAME.docset, and the identifier's source: ASCII letters, digits, '_' and '-',
  // neither beginning nor ending with '_' or '-', no DOS device name, at most 121 bytes before
  // the suffix that makes it unique.
  std::string Bundle;
  // What a browser lists it as, UTF-8 without control characters: the title and the file name
  // without its extension, "TITLE (FILE)", or the file name alone for a guide without a title.
  std::string Shown;
};

// The most bytes that the title and the file name each give a bundle name.
constexpr std::size_t BundlePartCapacity = 60;

// The names of the guides' docsets, in their order. A bundle name is the title's part, '-' and
// the file name's part (without its last extension), or the file name's part alone for a guide
// without a title or whose title gives nothing; "guide" when the file name gives nothing. A
// part keeps ASCII letters, digits and '-', takes a letter with an accent or a ligature as its
// base letters (é → e, Ü → U, ß → ss) and makes every other run of characters one '_' (a blank,
// '/', '.', a control character, a Greek letter). A name that an earlier one has, without
// regard to case, gets "-2", "-3", ... after its file name, in its shown name too.
std::vector<DocsetName> DocsetNames(const std::vector<DocsetGuide>& guides);

// Appends a name of the docset (a title, an entry's text) in UTF-8, from the code page cp, with
// its runs of blanks and no-break spaces (0xFF) made one blank and none left at either end.
void AppendNameUtf8(std::string& out, std::string_view text, const CodePage& cp);

}  // namespace kivra
