// The search index of a docset, docSet.dsidx: an SQLite database with the table searchIndex
// (id, name, type, path) and the unique index anchor on (name, type, path).
#pragma once

#include <string>

namespace kivra {

// Writes docSet.dsidx into the directory open as dir (shown names it in failures) for the
// pages that the site plan let through; shownName is the docset's (UTF-8), the guide row's
// name when the guide has no title. See WriteSearchIndex.
void WriteSearchIndexAt(int dir, const std::string& shown, const std::string& shownName);

}  // namespace kivra
