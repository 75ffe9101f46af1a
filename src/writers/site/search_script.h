// The script of the site's pages, written beside them as search.js: the search (its field on
// every page, its results on search.html) and the fit of wide text blocks to narrow screens
// and to print.
#pragma once

#include <string>

namespace kivra {

struct SiteDir;

// The script's text, with the words' characters and their folds of search_words.h.
std::string SearchScript();

// Writes search.js into the site's directory.
void WriteSearchScript(SiteDir& dir);

}  // namespace kivra
