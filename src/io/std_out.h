// StdOut: standard output, which only the end of a run writes. A terminal there shows every
// text as characters (io/terminal_text.h); any other file gets the bytes as they stand.
#pragma once

#include <string_view>

#include "io/terminal_text.h"

namespace kivra {

// Writes the system's own text; a failure is the run's input/output failure.
void StdOutText(std::string_view text);
// Writes the parts as one text; returns 0 or the error, for the way out after a failure.
int StdOutPartsQuietly(TextParts parts);

}  // namespace kivra
