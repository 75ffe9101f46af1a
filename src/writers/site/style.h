// The style sheet of the HTML pages, written beside them as kivra.css.
#pragma once

#include "io/text_out.h"

namespace kivra {

struct SiteDir;

// The style sheet's text, ending with a newline.
extern const char KivraCss[];

// Writes kivra.css into the site's directory, through out.
void WriteStyleSheet(SiteDir& dir, TextOut& out);

}  // namespace kivra
