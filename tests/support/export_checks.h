// Checks of an exported site against what it is made of: the site's files as a run of the
// binary left them, its links, and its file pages against the source files a full run of the
// same database writes.
#pragma once

#include <string>
#include <vector>

#include "expected_texts.h"
#include "runner.h"

namespace kivra::testkit {

using Problems = std::vector<std::string>;

// The files a run left under dir ("OUT" or "site/deep"), by their names inside it; its lists
// of written files as ListNames (run_checks.h) gives them.
Files SiteOf(const fixture::RunResult& r, const std::string& dir);

// The files a run left that are neither placed before it nor under dir.
std::vector<std::string> FilesOutside(const fixture::RunResult& r, const Files& placed, const std::string& dir);

// The line of a page right after <body> and the link that skips to its text (which must stand
// there): where the note of an incomplete export, or of a page that could not be written,
// stands, else the navigation line; empty when the page does not begin so.
std::string LineAfterSkipLink(const std::string& page);

// The pages (.html files) of a site without a <title>, or with one that another page has too.
Problems TitleProblems(const Files& site);

// fixture::CheckSite over the site laid out afresh in a scratch directory.
Problems SiteProblems(const Files& site);

// One file page against its source file. The page lists the source file's "!Short:" texts in
// order, as its entries; then it holds one section per long text the source file holds, in
// order: its heading the text of the entry that shows it (none in a file opened by a long
// structure), its lines in a <pre> block, one page line per source line, and a see-also
// paragraph where the source file has a "!Seealso:" line. Every text is compared as
// AppendHtmlText makes it of the source file's bytes.
//
// In a source file a long text begins with its first line, or with its "!Seealso:" line when it
// has none. No line of a long text may begin with "!Short:", "!File:" or "!Seealso:".
//
// A long text with neither lines nor see-also entries leaves nothing in a source file; where
// one may be (an entry line followed by another or by the end, or an empty file), its page
// holds an empty section, headed by that entry.
enum class EmptyTexts {
  None,     // the database has no such text: the page may hold no empty section there
  Possible  // the page may hold an empty section there, or none
};
Problems PageProblems(const std::string& source, const std::string& page, EmptyTexts empty = EmptyTexts::None);

// Every source file BASEnnn.ASC of a full run (runFiles, by name) against the page BASEnnn.html
// of the site; a page without its source file, and a source file without its page, are problems
// too. The site's other files are index.html, entries.html and kivra.css. Where the run's report
// titles a source file, its page is headed by that title (by the file's name when it is empty).
// entries.html lists every "!Short:" text of the source files and every menu item that
// index.html lists, each as many times as they hold it, and nothing else.
Problems ContentProblems(const Files& runFiles, const Files& site, EmptyTexts empty = EmptyTexts::None);

}  // namespace kivra::testkit
