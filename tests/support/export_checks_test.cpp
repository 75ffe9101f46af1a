// Tests of the checks of an exported site: a page that holds what its source file holds
// passes, and every way a page can depart from it is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_kit.h"

namespace kivra::testkit {
namespace {

// A short structure's file: an entry to a long with a see-also line, an entry to nothing, an
// entry that names another file, and an entry that shows the first long again.
const std::string kSource =
    "!Short:Open & close\r\n"
    "Line <one>\r\n"
    "\r\n"
    "\x80 two\r\n"
    "!Seealso:\"Far\"  \r\n"
    "!Short:Gone\r\n"
    "!Short:Other\r\n"
    "!File:HELP002.NGO\r\n"
    "!Short:Again\r\n"
    "Line <one>\r\n"
    "\r\n"
    "\x80 two\r\n"
    "!Seealso:\"Far\"  \r\n";

// Its page, as the export writes it.
const std::string kPage =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>T</title>\n"
    "</head>\n"
    "<body>\n"
    "<nav><a href=\"index.html\">T</a></nav>\n"
    "<main>\n"
    "<h1>T</h1>\n"
    "<ul class=\"entries\">\n"
    "<li><a href=\"#s00000200\">Open &amp; close</a></li>\n"
    "<li>Gone</li>\n"
    "<li><a href=\"HELP002.html\">Other</a></li>\n"
    "<li><a href=\"#s00000200\">Again</a></li>\n"
    "</ul>\n"
    "<section id=\"s00000200\">\n"
    "<h2>Open &amp; close</h2>\n"
    "<pre>\n"
    "Line &lt;one&gt;\n"
    "\n"
    "\xC3\x87 two\n"
    "</pre>\n"
    "<p class=\"seealso\">See also: <span class=\"nowhere\">Far</span></p>\n"
    "</section>\n"
    "<section>\n"
    "<h2>Again</h2>\n"
    "<pre>\n"
    "Line &lt;one&gt;\n"
    "\n"
    "\xC3\x87 two\n"
    "</pre>\n"
    "<p class=\"seealso\">See also: <span class=\"nowhere\">Far</span></p>\n"
    "</section>\n"
    "</main>\n"
    "</body>\n"
    "</html>\n";

// kPage with its first `from` replaced by `to`.
std::string Changed(const std::string& from, const std::string& to) {
  // The search takes the first match only, so a text that stands in both sections, such as "Line
  // &lt;one&gt;", is changed in section 0 and left alone in section 1.
  std::string page = kPage;
  const std::size_t at = page.find(from);
  // A case whose text is no longer in kPage stops with an error here. Otherwise it would check an
  // unchanged page under the name of a departure.
  if (at == std::string::npos) throw std::logic_error("no \"" + from + "\" in the page");
  return page.replace(at, from.size(), to);
}

// One row of the table: a single replacement in kPage and the whole list of problems it must lead
// to.
struct PageCase {
  const char* what;
  // Must occur in kPage, or Changed throws. Where a text occurs more than once, enough context is
  // given to reach the later one, as with "<section>\n<h2>Again</h2>\n", which passes over the
  // first section because that one has an id.
  std::string from;  // in kPage
  std::string to;
  // Compared as a whole and in order; an empty list means that the page passes.
  Problems problems;
};

// Sections, entries and lines are numbered from 0 and compared by position. Dropping "Gone" from
// the four entries thus gives a wrong count and also shifts the rest: entry 1 is now "Other" and
// entry 2 "Again". Dropping the last line of a text gives the count alone, as the lines before it
// still agree.
const PageCase kPageCases[] = {
    {.what = "the page as written", .from = "<main>", .to = "<main>", .problems = {}},
    {.what = "a line missing",
     .from = "\xC3\x87 two\n",
     .to = "",
     .problems = {"section 0 has 2 lines where the source file has 3"}},
    {.what = "the empty line missing",
     .from = "&gt;\n\n",
     .to = "&gt;\n",
     .problems = {"section 0 has 2 lines where the source file has 3",
                  "section 0, line 1 is \"\xC3\x87 two\" where the source file has \"\""}},
    {.what = "a high byte not mapped",
     .from = "\xC3\x87 two",
     .to = "\x80 two",
     .problems = {"section 0, line 2 is \"\x80 two\" where the source file has \"\xC3\x87 two\""}},
    {.what = "markup not escaped",
     .from = "Line &lt;one&gt;",
     .to = "Line <one>",
     .problems = {"section 0, line 0 is \"Line <one>\" where the source file has \"Line &lt;one&gt;\""}},
    {.what = "a line in another place",
     .from = "Line &lt;one&gt;\n\n",
     .to = "\nLine &lt;one&gt;\n",
     .problems = {"section 0, line 0 is \"\" where the source file has \"Line &lt;one&gt;\"",
                  "section 0, line 1 is \"Line &lt;one&gt;\" where the source file has \"\""}},
    {.what = "a heading of another entry",
     .from = "<h2>Again</h2>",
     .to = "<h2>Gone</h2>",
     .problems = {"section 1 is headed \"Gone\" where the source file has \"Again\""}},
    {.what = "a heading missing",
     .from = "<h2>Again</h2>\n",
     .to = "",
     .problems = {"section 1 is headed none where the source file has \"Again\""}},
    {.what = "the see-also links missing",
     .from = "<p class=\"seealso\">See also: <span class=\"nowhere\">Far</span></p>\n",
     .to = "",
     .problems = {"section 0 has no see-also links where the source file has a \"!Seealso:\" line"}},
    {.what = "the second section missing",
     .from = "<section>\n<h2>Again</h2>\n",
     .to = "<p>\n<h2>Again</h2>\n",
     .problems = {"1 sections where the source file has 2 long texts"}},
    {.what = "a section too many",
     .from = "</main>",
     .to = "<section>\n<pre>\n</pre>\n</section>\n</main>",
     .problems = {"3 sections where the source file has 2 long texts"}},
    {.what = "an entry missing",
     .from = "<li>Gone</li>\n",
     .to = "",
     .problems = {"3 entries where the source file has 4", "entry 1 is \"Other\" where the source file has \"Gone\"",
                  "entry 2 is \"Again\" where the source file has \"Other\""}},
    {.what = "an entry's text changed",
     .from = "\">Other</a>",
     .to = "\">Others</a>",
     .problems = {"entry 2 is \"Others\" where the source file has \"Other\""}},
    {.what = "a line of the list that is no item",
     .from = "<li>Gone</li>",
     .to = "<li>Gone",
     .problems = {"a line of the entry list is no item: <li>Gone", "3 entries where the source file has 4",
                  "entry 1 is \"Other\" where the source file has \"Gone\"",
                  "entry 2 is \"Again\" where the source file has \"Other\""}},
};

TEST(PageProblems, EachDeparture) {
  for (const PageCase& c : kPageCases) {
    // All rows share the one expectation below, so a failure is told apart only by this name in
    // its message.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PageProblems(kSource, Changed(c.from, c.to)), c.problems);
  }
}

TEST(PageProblems, PageCutShort) {
  // The cut falls just before the first "</pre>", when all three lines of section 0 have been
  // read. So no line is reported, only the open <pre>, the lost second section and the see-also
  // links that would have followed.
  EXPECT_EQ(PageProblems(kSource, kPage.substr(0, kPage.find("</pre>"))),
            (Problems{"the page ends inside a list, a section or a <pre>",
                      "1 sections where the source file has 2 long texts",
                      "section 0 has no see-also links where the source file has a \"!Seealso:\" line"}));
}

// A file opened by a long structure: one section without heading.
TEST(PageProblems, FileOfALongStructure) {
  // The newline right after <pre> belongs to the tag, as HTML drops it there. The second newline
  // is the empty first line of the text, so this page holds the two lines "" and "abc".
  const std::string page = "<h1>x</h1>\n<section id=\"s00000100\">\n<pre>\n\nabc\n</pre>\n</section>\n";
  EXPECT_EQ(PageProblems("\r\nabc\r\n", page), Problems{});
  // An entry with no lines below it counts as an entry but not as a long text. The same page
  // therefore has one entry too few and one section too many, and its lines are not compared with
  // anything.
  EXPECT_EQ(PageProblems("!Short:abc\r\n", page),
            (Problems{"0 entries where the source file has 1", "1 sections where the source file has 0 long texts"}));
  // A text that no entry introduces must stand without a heading, so even a heading that repeats a
  // line of the text is reported.
  EXPECT_EQ(PageProblems("\r\nabc\r\n", "<section id=\"s00000100\">\n<h2>abc</h2>\n<pre>\n\nabc\n</pre>\n</section>\n"),
            Problems{"section 0 is headed \"abc\" where the source file has none"});
}

// The index pages of the site: one menu, then the files.
const std::string kIndex =
    "<main>\n<h1>T</h1>\n"
    "<section>\n<h2>Topics</h2>\n<ul class=\"menu\">\n<li><span class=\"nowhere\" title=\"leads nowhere\">Start</span></li>\n"
    "</ul>\n</section>\n"
    "<section>\n<h2>Files</h2>\n<ul class=\"menu\">\n<li><a href=\"HELP001.html\">HELP001</a>  T</li>\n"
    "<li><a href=\"HELP002.html\">HELP002</a>  </li>\n</ul>\n</section>\n";

// What entries.html must list for kSource and kIndex together: the four entries of the source file
// and the menu item "Start". Links to a section name the page before the anchor here, while kPage
// itself uses the bare "#s00000200".
const std::vector<std::string> kEntries = {
    "<a href=\"HELP001.html#s00000200\">Again</a>", "Gone", "<a href=\"HELP001.html#s00000200\">Open &amp; close</a>",
    "<a href=\"HELP002.html\">Other</a>", "<span class=\"nowhere\" title=\"leads nowhere\">Start</span>"};

// entries.html with these items in one list.
std::string Entries(const std::vector<std::string>& items) {
  // All items go under the one letter A, whatever they begin with. The check accepts this, so the
  // grouping by letter is not part of what these tests pin down.
  std::string page = "<main>\n<h1>All entries</h1>\n<h2 id=\"letter-A\">A</h2>\n<ul class=\"entries\">\n";
  for (const std::string& item : items) page += "<li>" + item + "</li>\n";
  return page + "</ul>\n</main>\n";
}

TEST(ContentProblems, PagesAndSourceFilesPair) {
  // The report gives HELP001.ASC the title "T" and HELP002.ASC none. The file under ng/ has no
  // page in the site below, and the expected lists never name it: a source file in a subdirectory
  // asks for no page.
  const Files run = {{"HELP001.ASC", kSource},
                     {"HELP002.ASC", ""},
                     {"HELP.RPT", "\r\nHELP001.ASC: T\r\nHELP002.ASC: \r\n"},
                     {"ng/HELP003.ASC", "y"}};
  // The index, the list of entries and the style sheet have no source file and are still not
  // reported. HELP002.ASC is empty and has no title, so its page is headed by the page's own name.
  const Files site = {{"index.html", kIndex}, {"entries.html", Entries(kEntries)}, {"kivra.css", ""},
                      {"HELP001.html", kPage}, {"HELP002.html", "<main>\n<h1>HELP002.html</h1>\n"}};
  EXPECT_EQ(ContentProblems(run, site), Problems{});
  // Each of the three variants starts from a fresh copy of the good site, so the problems of one
  // do not show up in the next.
  Files retitled = site;
  retitled["HELP001.html"] = Changed("<h1>T</h1>", "<h1>U</h1>");
  // The name counts with its extension: "HELP002" is reported where "HELP002.html" passes.
  retitled["HELP002.html"] = "<main>\n<h1>HELP002</h1>\n";
  EXPECT_EQ(ContentProblems(run, retitled),
            (Problems{"HELP001.html: not headed \"T\" as its title or first line gives it",
                      "HELP002.html: not headed \"HELP002.html\" as its title or first line gives it"}));
  Files listed = site;
  // The list is checked by how often each text occurs, not by its order: "Gone" before "Again"
  // raises nothing. "Extra" is found once instead of never, "Open &amp; close" twice instead of
  // once, and "Start" not at all.
  listed["entries.html"] = Entries({"Extra", "Gone", "<a href=\"HELP001.html#s00000200\">Again</a>",
                                    "<a href=\"HELP001.html#s00000200\">Open &amp; close</a>",
                                    "<a href=\"HELP001.html#s00000200\">Open &amp; close</a>",
                                    "<a href=\"HELP002.html\">Other</a>"});
  EXPECT_EQ(ContentProblems(run, listed),
            (Problems{"entries.html: lists \"Extra\" 1 times where the source files and menus have it 0",
                      "entries.html: lists \"Open &amp; close\" 2 times where the source files and menus have it 1",
                      "entries.html: lists \"Start\" 0 times where the source files and menus have it 1"}));
  // Pairing is tested in both directions: pages and other files without a source file, and a
  // source file whose page is gone. The wrong heading shows that the problems of a single page are
  // passed on with its name in front.
  Files more = site;
  more["HELP004.html"] = "";
  more["notes.txt"] = "";
  more["HELP001.html"] = Changed("<h2>Again</h2>", "<h2>Gone</h2>");
  // Only the lost page is reported. The links to it that remain in index.html and entries.html add
  // no problem of their own.
  more.erase("HELP002.html");
  EXPECT_EQ(ContentProblems(run, more),
            (Problems{"HELP001.html: section 1 is headed \"Gone\" where the source file has \"Again\"",
                      "HELP002.ASC: no page HELP002.html", "HELP004.html: no source file of this name",
                      "notes.txt: no source file of this name"}));
}

// A file that the report gives no title is headed by the first line of its first long text
// that holds more than blanks, without the blanks around it and cut to 55 characters; where an
// empty text may stand first (an entry followed by another), its page's name may head it too.
TEST(ContentProblems, UntitledPagesHeadedByTheirFirstLine) {
  const std::string wide(60, 'w');
  // In HELP001.ASC the empty line and the line of three blanks are passed over, so "Third &" is
  // the heading. In HELP003.ASC entry "a" has no lines before entry "b" begins, which is the case
  // where two headings are accepted.
  const Files run = {{"HELP001.ASC", "!Short:a\r\n\r\n   \r\n  Third &  \r\nmore\r\n"},
                     {"HELP002.ASC", wide + "\r\n"},
                     {"HELP003.ASC", "!Short:a\r\n!Short:b\r\nsecond\r\n"},
                     {"HELP.RPT", "\r\nHELP001.ASC: \r\nHELP002.ASC: \r\nHELP003.ASC: \r\n"}};
  // The heading is given apart from the body, so the same body can be checked below under an
  // accepted and a refused heading.
  const auto page = [](const std::string& h1, const std::string& body) { return "<main>\n<h1>" + h1 + "</h1>\n" + body; };
  // The <pre> keeps the blank lines and the blanks around "Third &amp;" as the source has them.
  // Only the heading is trimmed.
  const std::string first = "<ul class=\"entries\">\n<li id=\"e0\"><a href=\"#s00000100\">a</a></li>\n</ul>\n"
                            "<section id=\"s00000100\">\n<h2>a</h2>\n<pre>\n\n   \n  Third &amp;  \nmore\n</pre>\n"
                            "</section>\n</main>\n";
  // The text itself keeps all 60 characters; the cut to 55 applies to the heading alone.
  const std::string second = "<section id=\"s00000200\">\n<pre>\n" + wide + "\n</pre>\n</section>\n</main>\n";
  // Entry "a" has no text, so it is an item without a link and has no section. The page has two
  // entries but one section.
  const std::string third = "<ul class=\"entries\">\n<li id=\"e0\">a</li>\n<li id=\"e1\"><a href=\"#s00000300\">b</a></li>\n"
                            "</ul>\n<section id=\"s00000300\">\n<h2>b</h2>\n<pre>\nsecond\n</pre>\n</section>\n</main>\n";
  Files site = {{"HELP001.html", page("Third &amp;", first)},
                {"HELP002.html", page(std::string(55, 'w'), second)},
                {"HELP003.html", page("second", third)}};
  // This site has neither index.html nor entries.html, and their absence is not reported.
  EXPECT_EQ(ContentProblems(run, site), Problems{});
  site["HELP003.html"] = page("HELP003.html", third);
  EXPECT_EQ(ContentProblems(run, site), Problems{});
  // The text of an entry does not serve as a title, even though it heads the first section of the
  // page.
  site["HELP001.html"] = page("a", first);
  site["HELP002.html"] = page(wide, second);
  // The expected heading is quoted as it stands in HTML, with "&amp;", and in its cut form of 55
  // characters.
  EXPECT_EQ(ContentProblems(run, site),
            (Problems{"HELP001.html: not headed \"Third &amp;\" as its title or first line gives it",
                      "HELP002.html: not headed \"" + std::string(55, 'w') + "\" as its title or first line gives it"}));
}

}  // namespace
}  // namespace kivra::testkit
