// CheckSite: looks over an exported HTML site and lists what is wrong with it, for the tests.
//
//   std::vector<std::string> problems = fixture::CheckSite(dir);
//   EXPECT_EQ(problems, std::vector<std::string>{});
//
// Every href, src and action (of any tag, so <a>, <link>, <script> and <form>) must be
// relative: no scheme, no query, no leading '/', no ".." segment, every byte outside A-Z a-z
// 0-9 - . _ ~ / # % percent-encoded. Decoded, it names a regular file of the site, or is a bare
// "#fragment" of its own page; a fragment names an id of the page (an .html file) it leads to.
// Ids are unique on each page, and every .html page of the site is reachable from index.html
// by following them.
//
// A site with a search (search-map.js) has the files of records, words and names that its map
// names (records by their file's number, words and names by the rank of their first) and no
// other search-*.js, each the call of its data (writers/site/search_files.h); every page of a
// file of records is a page of the site, every record leads to one of them and an id of that
// page, every word's lists name places that exist, in order, with a tag for each text, and
// every name leads to a place; the words and the names stand in order, each file beginning
// with the key the map names. The markup is read
// as the pages write it: tags <name attr="value" ...> with every value in double quotes,
// comments, <!DOCTYPE html>, and text in which & begins one of &amp; &lt; &gt; &quot; &apos;
// &#NN; &#xHH; and < begins a tag. Each page must be valid UTF-8.
//
// A problem is one line: the page's name relative to the site, the line number where it has
// one, and what is wrong (`index.html:7: href "GONE.html" names no file`).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivra::fixture {

// What the tags of one page hold.
struct PageScan {
  std::set<std::string> Ids;
  // The line and the decoded value of every href, in page order.
  std::vector<std::pair<std::size_t, std::string>> Hrefs;
  // "N: what", with the line N where it is.
  std::vector<std::string> Problems;
};

// Reads one page's bytes.
PageScan ScanPage(std::string_view bytes);

// The problems of the site in dir, in the order of the pages' names, then the pages that
// cannot be reached; empty when there are none.
std::vector<std::string> CheckSite(const std::string& dir);

}  // namespace kivra::fixture
