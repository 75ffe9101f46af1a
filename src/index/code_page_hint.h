// The hint at the code page a guide's texts were written in (--codepage auto): every text of
// the guide tallied, as the source pass reads them, and the code page they speak for chosen
// (io/code_page_guess.h says how).
#pragma once

#include "index/guide_index.h"
#include "io/code_page_guess.h"
#include "ngdb/guide.h"

namespace kivra {

// The tally of the guide's title, credits, menus, and the texts of every source file: entries,
// lines and see-also items. It reads through a cursor of its own, so the guide's stays as the
// index pass left it; a stop in a file ends the tally there (the run meets it again later).
CodePageTally TallyGuide(Guide& guide, GuideIndex& index);

// The choice of that tally.
CodePageChoice HintCodePage(Guide& guide, GuideIndex& index);

}  // namespace kivra
