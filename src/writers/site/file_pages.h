// The file pages of the exported site: for every source file the plan lets through, its page
// BaseName + nnn + ".html", holding what its source file holds: the entries of a short
// structure as a list, then each long text as a section with its lines and its see-also
// links; or the one long text of a file opened by a long structure.
#pragma once

#include <cstdint>
#include <string>

namespace kivra {

// The page pass: the walk of the source files up to the last planned page, "Page : name" on
// the console and the page for each.
void WriteFilePages();

// The title of a file page as the report gives it, HTML text; empty when it has none.
std::string FileTitleHtml(std::uint32_t page);
// The heading of a file page, HTML text: its title, or its source file's name.
std::string PageTitleHtml(std::uint32_t page);

void ResetFilePages();

}  // namespace kivra
