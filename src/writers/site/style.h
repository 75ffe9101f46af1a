// The style sheet of the HTML pages, written beside them as kivra.css.
#pragma once

namespace kivra {

// The style sheet's text, ending with a newline.
extern const char KivraCss[];

// Writes kivra.css into the site.
void WriteStyleSheet();

}  // namespace kivra
