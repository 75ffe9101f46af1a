// The style sheet of the HTML pages, written beside them as kivra.css.
#pragma once

namespace kivra {

// The style sheet's text, ending with a newline.
extern const char KivraCss[];

}  // namespace kivra
