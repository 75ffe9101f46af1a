// Tests of the site checker: a good hand-made site passes, and every kind of fault in it is
// reported, with the page and the line where it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link_checker.h"
#include "runner.h"
#include "scratch_dir.h"

namespace kivra::fixture {
namespace {

using Problems = std::vector<std::string>;

// A whole page around its body, which begins on line 5.
std::string Page(const std::string& body) {
  return "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head><meta charset=\"utf-8\"><title>T</title>"
         "<link rel=\"stylesheet\" href=\"kivra.css\"></head>\n"
         "<body>\n" +
         body +
         "</body>\n"
         "</html>\n";
}

// HELP001.html of the good site, with one more line (line 7) when extra is given.
std::string Help(const std::string& extra = "") {
  return Page(
      "<nav><a href=\"index.html\">Demo</a> <a href=\"A%23B_001.html\">Next</a></nav>\n"
      "<section id=\"s0000ABCD\"><h2>Open</h2><pre>x &lt; y &#9472;&#x2500;</pre></section>\n" +
      (extra.empty() ? "" : extra + "\n"));
}

// A page in a folder, whose links resolve beside it; the link is on line 2.
std::string DeepPage(const std::string& link) {
  // It does without the frame of Page, whose "kivra.css" would be looked for as sub/kivra.css
  // here. The id "d" must stay, since entries.html links to "./sub/deep.html#d" and the good page
  // links to "deep.html#d", itself.
  return "<!DOCTYPE html>\n<p id=\"d\">" + link + "</p>\n";
}

using Site = std::map<std::string, std::string>;

// Every kind of link the export makes: pages, fragments, a bare fragment, a name that must be
// encoded (A#B_001.html), a fragment and an id that hold escapes, a page in a folder, a link
// inside a comment (which leads nowhere), and the style sheet.
Site GoodSite() {
  return {
      {"index.html",
       Page("<nav id=\"top\"><a href=\"index.html\">Demo</a> "
            "<a href=\"entries.html\">All entries</a></nav>\n"
            "<main><h1>Demo &amp; &quot;more&quot;</h1>\n"
            "<ul class=\"menu\"><li><a href=\"HELP001.html\">Files</a></li>"
            "<li><a href=\"A%23B_001.html#s000001A2\">Odd</a></li></ul>\n"
            "<!-- a > b, and <a href=\"GONE.html\"> is in a comment -->\n"
            "<p><a href=\"#top\">Top</a> <a href=\"#x%26y\">Amp</a> "
            "<span id=\"x&amp;y\" class=\"nowhere\">Gone</span></p>\n"
            "</main>\n")},
      {"entries.html",
       Page("<nav><a href=\"index.html\">Demo</a></nav>\n"
            "<ul class=\"entries\"><li><a href=\"HELP001.html#s0000ABCD\">Open</a></li>"
            "<li><a href=\"./sub/deep.html#d\">Deep</a></li></ul>\n")},
      {"HELP001.html", Help()},
      {"A#B_001.html",
       Page("<nav><a href=\"index.html\">Demo</a></nav>\n"
            "<section id=\"s000001A2\"><h2>Odd</h2><pre>\xE2\x94\x8C\xE2\x94\x80</pre></section>\n")},
      {"sub/deep.html", DeepPage("<a href=\"deep.html#d\">Here</a>")},
      {"kivra.css", "body {}\n"},
  };
}

// Lays the site out in a fresh directory and checks it.
Problems Check(const Site& site) {
  // The directory object lives to the end of the function, so it is still there while CheckSite
  // reads the files. The problems are returned as strings of their own and do not depend on it
  // afterwards.
  testkit::ScratchDir scratch;
  const std::string dir = scratch.Path();
  for (const auto& [name, bytes] : site) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    // A name may hold a folder, as "sub/deep.html" does, and writing the file needs that folder
    // first. For a plain name the parent is the site directory itself, and create_directories
    // takes an existing directory without error.
    std::filesystem::create_directories(path.parent_path());
    // The file gets its name as the map spells it, with nothing encoded: "A#B_001.html" has a real
    // # on disk, while the links to it must say "A%23B_001.html".
    WriteFileBytes(path.string(), bytes);
  }
  return CheckSite(dir);
}

// The cases below each change this site and compare the whole list of problems, so a problem in
// the unchanged site would turn up in their results too. Look here first when many of them fail at
// once.
TEST(LinkChecker, GoodSitePasses) { EXPECT_EQ(Check(GoodSite()), Problems{}); }

TEST(LinkChecker, MissingDirectory) {
  // A site that cannot be read is reported as one problem in the returned list, headed by the
  // directory as it was passed in, since there is no page to name.
  EXPECT_EQ(CheckSite("/nonexistent/kivra-site"),
            Problems{"/nonexistent/kivra-site: not a directory"});
}

struct LineCase {
  const char* name;
  std::string line;  // line 7 of HELP001.html
  // Compared whole and in order. A link is quoted with its character references decoded and its
  // percent escapes kept: "A&amp;B.html" is shown as "A&B.html", but "sub%2Fdeep.html" stays as it
  // is. That is also why "A&#35;B_001.html" fails: it becomes "A#B_001.html", which is file "A"
  // with a fragment. A src or an action is reported under the word href as well.
  Problems problems;
};

// One more line in a page of the good site, and what it makes the checker say.
const LineCase kLineCases[] = {
    {.name = "missing file",
     .line = "<a href=\"GONE.html\">x</a>",
     .problems = {"HELP001.html:7: href \"GONE.html\" names no file"}},
    {.name = "a script that names no file",
     .line = "<script src=\"gone.js\" defer></script>",
     .problems = {"HELP001.html:7: href \"gone.js\" names no file"}},
    {.name = "a form that leads to no page",
     .line = "<form action=\"find.html\"><input name=\"q\"></form>",
     .problems = {"HELP001.html:7: href \"find.html\" names no file"}},
    {.name = "missing id on another page",
     .line = "<a href=\"index.html#s0000ABCD\">x</a>",
     .problems = {"HELP001.html:7: href \"index.html#s0000ABCD\": index.html has no id \"s0000ABCD\""}},
    {.name = "missing id on the same page",
     .line = "<a href=\"#nope\">x</a>",
     .problems = {"HELP001.html:7: href \"#nope\": HELP001.html has no id \"nope\""}},
    {.name = "duplicate id",
     .line = "<p id=\"s0000ABCD\">again</p>",
     .problems = {"HELP001.html:7: the id \"s0000ABCD\" twice"}},
    {.name = "empty id",
     .line = "<p id=\"\">x</p>",
     .problems = {"HELP001.html:7: an empty id in <p>"}},
    {.name = "parent directory",
     .line = "<a href=\"../index.html\">x</a>",
     .problems = {"HELP001.html:7: href \"../index.html\" leaves the site"}},
    {.name = "parent inside the path",
     .line = "<a href=\"sub/../index.html\">x</a>",
     .problems = {"HELP001.html:7: href \"sub/../index.html\" leaves the site"}},
    {.name = "absolute path",
     .line = "<a href=\"/index.html\">x</a>",
     .problems = {"HELP001.html:7: href \"/index.html\" leaves the site"}},
    {.name = "network path",
     .line = "<a href=\"//host/index.html\">x</a>",
     .problems = {"HELP001.html:7: href \"//host/index.html\" leaves the site"}},
    {.name = "file scheme",
     .line = "<a href=\"file:///etc/passwd\">x</a>",
     .problems = {"HELP001.html:7: href \"file:///etc/passwd\" has a scheme"}},
    {.name = "mailto scheme",
     .line = "<a href=\"mailto:nobody\">x</a>",
     .problems = {"HELP001.html:7: href \"mailto:nobody\" has a scheme"}},
    {.name = "query",
     .line = "<a href=\"index.html?x=1\">x</a>",
     .problems = {"HELP001.html:7: href \"index.html?x=1\" has a query"}},
    {.name = "name not encoded: # starts a fragment",
     .line = "<a href=\"A#B_001.html\">x</a>",
     .problems = {"HELP001.html:7: href \"A#B_001.html\" names no file"}},
    {.name = "name not encoded: a blank",
     .line = "<a href=\"a b.html\">x</a>",
     .problems = {"HELP001.html:7: href \"a b.html\" has a byte that is not encoded"}},
    {.name = "name not encoded: an escaped &",
     .line = "<a href=\"A&amp;B.html\">x</a>",
     .problems = {"HELP001.html:7: href \"A&B.html\" has a byte that is not encoded"}},
    {.name = "name not encoded: a character reference for #",
     .line = "<a href=\"A&#35;B_001.html\">x</a>",
     .problems = {"HELP001.html:7: href \"A#B_001.html\" names no file"}},
    {.name = "cut-off escape",
     .line = "<a href=\"A%2\">x</a>",
     .problems = {"HELP001.html:7: href \"A%2\" has a bad %-escape"}},
    {.name = "escape without hex digits",
     .line = "<a href=\"A%zz.html\">x</a>",
     .problems = {"HELP001.html:7: href \"A%zz.html\" has a bad %-escape"}},
    {.name = "encoded slash",
     .line = "<a href=\"sub%2Fdeep.html\">x</a>",
     .problems = {"HELP001.html:7: href \"sub%2Fdeep.html\" encodes a name no file can have"}},
    {.name = "empty fragment",
     .line = "<a href=\"index.html#\">x</a>",
     .problems = {"HELP001.html:7: href \"index.html#\" has an empty fragment"}},
    {.name = "two fragments",
     .line = "<a href=\"#top#x\">x</a>",
     .problems = {"HELP001.html:7: href \"#top#x\" has two #"}},
    {.name = "empty href",
     .line = "<a href=\"\">x</a>",
     .problems = {"HELP001.html:7: an empty href"}},
    {.name = "a folder",
     .line = "<a href=\"sub/\">x</a>",
     .problems = {"HELP001.html:7: href \"sub/\" names no file"}},
    {.name = "fragment on the style sheet",
     .line = "<link rel=\"stylesheet\" href=\"kivra.css#x\">",
     .problems = {"HELP001.html:7: href \"kivra.css#x\" has a fragment, but kivra.css is no page"}},
    {.name = "missing style sheet",
     .line = "<link rel=\"stylesheet\" href=\"other.css\">",
     .problems = {"HELP001.html:7: href \"other.css\" names no file"}},
    {.name = "unterminated tag",
     .line = "<a href=\"index.html\"",
     .problems = {"HELP001.html:7: unterminated tag <a>"}},
    {.name = "unterminated attribute value",
     .line = "<a href=\"index.html>x</a>",
     .problems = {"HELP001.html:7: unterminated value of href in <a>"}},
    {.name = "unquoted attribute value",
     .line = "<a href=index.html>x</a>",
     .problems = {"HELP001.html:7: the value of href in <a> is not in double quotes"}},
    {.name = "single-quoted attribute value",
     .line = "<a href='index.html'>x</a>",
     .problems = {"HELP001.html:7: the value of href in <a> is not in double quotes"}},
    {.name = "stray quote",
     .line = "<a \"x\">y</a>",
     .problems = {"HELP001.html:7: a stray '\"' in the tag <a>",
                  "HELP001.html:7: a stray '\"' in the tag <a>"}},
    {.name = "attribute twice",
     .line = "<a href=\"index.html\" href=\"entries.html\">x</a>",
     .problems = {"HELP001.html:7: the attribute href twice in <a>"}},
    {.name = "unterminated comment",
     .line = "<!-- open",
     .problems = {"HELP001.html:7: unterminated comment"}},
    {.name = "bare < in text",
     .line = "<p>a < b</p>",
     .problems = {"HELP001.html:7: a < that begins no tag"}},
    {.name = "unknown character reference in text",
     .line = "<p>x &nbsp; y</p>",
     .problems = {"HELP001.html:7: an & that begins no character reference: \"&nbsp; y\""}},
    {.name = "bare & in text",
     .line = "<p>a & b</p>",
     .problems = {"HELP001.html:7: an & that begins no character reference: \"& b\""}},
    {.name = "reference to no character",
     .line = "<p>&#0;</p>",
     .problems = {"HELP001.html:7: an & that begins no character reference: \"&#0;\""}},
};

// The line goes into a page that index.html links to, and the other pages are reached without the
// help of HELP001.html. So even a line that spoils the rest of the page adds no "not reachable"
// problem to the expected ones.
TEST(LinkChecker, EachFaultInAPageIsReported) {
  for (const LineCase& c : kLineCases) {
    // A fresh copy for each case, so that no change carries over into the next one.
    Site site = GoodSite();
    site["HELP001.html"] = Help(c.line);
    EXPECT_EQ(Check(site), c.problems) << c.name;
  }
}

// Changes to whole files, for faults that one line in one page cannot show. A case may add,
// replace and remove files together, as the one that swaps "A#B_001.html" for a file really named
// "A%23B_001.html".
struct SiteCase {
  const char* name;
  // The key is the file's name in the site. An empty string would still write a file, an empty
  // one, so removal needs nullopt.
  std::map<std::string, std::optional<std::string>> changes;  // nullopt removes the file
  Problems problems;
};

// The expected order is that of the page names by byte, capitals before small letters, then the
// unreachable pages: HELP001.html, index.html, and last "A%23B_001.html: not reachable", although
// that name sorts first. X1 and X2 show that being linked is not enough, as the search starts at
// index.html. With no index.html the list ends in "index.html: missing", and the pages are not
// also listed as unreachable.
const SiteCase kSiteCases[] = {
    {.name = "a page that nothing leads to",
     .changes = {{"ORPHAN.html", Page("<a href=\"index.html\">Demo</a>\n")}},
     .problems = {"ORPHAN.html: not reachable from index.html"}},
    {.name = "pages that only each other lead to",
     .changes = {{"X1.html", Page("<a href=\"X2.html\">2</a>\n")},
                 {"X2.html", Page("<a href=\"X1.html\">1</a>\n")}},
     .problems = {"X1.html: not reachable from index.html", "X2.html: not reachable from index.html"}},
    {.name = "a page named only in a comment",
     .changes = {{"GONE.html", Page("<p>x</p>\n")}},
     .problems = {"GONE.html: not reachable from index.html"}},
    {.name = "a page removed",
     .changes = {{"HELP001.html", std::nullopt}},
     .problems = {"entries.html:6: href \"HELP001.html#s0000ABCD\" names no file",
                  "index.html:7: href \"HELP001.html\" names no file"}},
    {.name = "the encoded name is not decoded by the file system",
     .changes = {{"A#B_001.html", std::nullopt},
                 {"A%23B_001.html", Page("<p id=\"s000001A2\">x</p>\n")}},
     .problems = {"HELP001.html:5: href \"A%23B_001.html\" names no file",
                  "index.html:7: href \"A%23B_001.html#s000001A2\" names no file",
                  "A%23B_001.html: not reachable from index.html"}},
    {.name = "no index",
     .changes = {{"index.html", std::nullopt}},
     .problems = {"A#B_001.html:5: href \"index.html\" names no file",
                  "HELP001.html:5: href \"index.html\" names no file",
                  "entries.html:5: href \"index.html\" names no file", "index.html: missing"}},
    {.name = "a link into a folder resolves beside its page",
     .changes = {{"sub/deep.html", DeepPage("<a href=\"index.html\">Here</a>")}},
     .problems = {"sub/deep.html:2: href \"index.html\" names no file"}},
};

TEST(LinkChecker, EachFaultOfTheSiteIsReported) {
  for (const SiteCase& c : kSiteCases) {
    Site site = GoodSite();
    for (const auto& [name, bytes] : c.changes) {
      // This asks whether there is a value, not whether the text is empty. Assigning through the
      // index replaces a file of that name or adds a new one, such as ORPHAN.html.
      if (bytes) {
        site[name] = *bytes;
      } else {
        site.erase(name);
      }
    }
    EXPECT_EQ(Check(site), c.problems) << c.name;
  }
}

// The good site with a search: three places, in two files of records of two; one file of
// words (from word 0) and one of names. Place 0 leads to HELP001.html#s0000ABCD, 1 to the top
// of index.html, 2 (a section keeping one line) to A#B_001.html#s000001A2.
Site SearchSite() {
  // No page links to the script files added here, and the site still passes, because the rule of
  // being reachable holds for .html pages.
  Site site = GoodSite();
  // The map must agree with the files below. Three places at two to a file need two files: places
  // 0 and 1 are in search-r0.js, and place 2 is in search-r1.js, since 2 / 2 = 1. "odd" and "open"
  // must be the first keys of search-w0.js and search-n0.js, and the 0 beside each is the rank of
  // that first key.
  site["search-map.js"] =
      "KivraSearch.map({\"places\":3,\"records\":2,\n\"words\":[\"odd\"],\n\"wordFiles\":[0],\n"
      "\"names\":[\"open\"],\n\"nameFiles\":[0]});\n";
  site["search-r0.js"] =
      "KivraSearch.records(0,[[\"HELP001.html\",\"Open\"],[\"index.html\",\"Demo\"]],[\n[0,\"Open\",\"s0000ABCD\"],\n"
      "[1,\"Demo \\\"x\\\" \\u0007\",\"\"]]);\n";
  // The last file holds just the one place left over. Its index 0 counts in its own list of pages,
  // not in that of search-r0.js, and the page is written percent-encoded, as in a link.
  site["search-r1.js"] = "KivraSearch.records(1,[[\"A%23B_001.html\",\"Odd\"]],[\n[0,\"Odd\",\"s000001A2\",[\"a line\"]]]);\n";
  // "odd": entries none, headings 2, texts 2 (its shortest line of one word); "open": entry 0.
  site["search-w0.js"] = "KivraSearch.words(0,[\n[\"odd\",\"\",\"C\",\"C\",\"B\"],\n[\"open\",\"A\",\"\",\"\",\"\"]]);\n";
  // The number after the name is a place, here 0, and must be below the 3 places of the map; a
  // case below uses 3, the first that is too high.
  site["search-n0.js"] = "KivraSearch.names(0,[\n[\"open\",0]]);\n";
  return site;
}

TEST(LinkChecker, SearchIndexChecked) {
  // The unchanged search must pass before the cases mean anything, since each of them alters one
  // file of it and leaves the others in agreement.
  EXPECT_EQ(Check(SearchSite()), Problems{});
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;  // empty: the file is removed
    Problems problems;
  };
  // One fault must bring one problem, even where other files depend on the changed one: with
  // search-r1.js gone, the lists that name place 2 add nothing, and with a map that is no call,
  // the files it no longer names are not reported. A blank at the end of an expected line belongs
  // to the message and is compared too; in the last case the reason follows that blank.
  const std::vector<Case> cases = {
      {.name = "a place leading to an id its page lacks",
       .file = "search-r1.js",
       .bytes = "KivraSearch.records(1,[[\"A%23B_001.html\",\"Odd\"]],[\n[0,\"Odd\",\"s0000FFFF\",[\"a line\"]]]);\n",
       .problems = {"search-r1.js: place 2 leads to A#B_001.html#s0000FFFF, which has no such id"}},
      {.name = "a place naming a page its file lacks",
       .file = "search-r1.js",
       .bytes = "KivraSearch.records(1,[[\"A%23B_001.html\",\"Odd\"]],[\n[1,\"Odd\",\"\"]]);\n",
       .problems = {"search-r1.js: place 2 names no page of its file"}},
      {.name = "a page that is none of the site",
       .file = "search-r1.js",
       .bytes = "KivraSearch.records(1,[[\"GONE.html\",\"Odd\"]],[\n[0,\"Odd\",\"\"]]);\n",
       .problems = {"search-r1.js: page 0 is no page of the site "}},
      {.name = "a file of records missing", .file = "search-r1.js", .bytes = "", .problems = {"search-r1.js: missing"}},
      {.name = "a file of records short of its places",
       .file = "search-r0.js",
       .bytes = "KivraSearch.records(0,[[\"HELP001.html\",\"Open\"]],[\n[0,\"Open\",\"s0000ABCD\"]]);\n",
       .problems = {"search-r0.js: not the records of file 0 "}},
      {.name = "a list of places that do not exist",
       .file = "search-w0.js",
       .bytes = "KivraSearch.words(0,[\n[\"odd\",\"\",\"C\",\"D\",\"B\"],\n[\"open\",\"A\",\"\",\"\",\"\"]]);\n",
       .problems = {"search-w0.js: \"odd\" has a list of places that do not exist"}},
      {.name = "words out of order",
       .file = "search-w0.js",
       .bytes = "KivraSearch.words(0,[\n[\"odd\",\"\",\"C\",\"C\",\"B\"],\n[\"a\",\"A\",\"\",\"\",\"\"]]);\n",
       .problems = {"search-w0.js: \"a\" is out of order"}},
      {.name = "a text without its tag",
       .file = "search-w0.js",
       .bytes = "KivraSearch.words(0,[\n[\"odd\",\"\",\"C\",\"C\",\"\"],\n[\"open\",\"A\",\"\",\"\",\"\"]]);\n",
       .problems = {"search-w0.js: \"odd\" has not one tag for each of its texts"}},
      {.name = "a name leading to no place",
       .file = "search-n0.js",
       .bytes = "KivraSearch.names(0,[\n[\"open\",3]]);\n",
       .problems = {"search-n0.js: \"open\" leads to no place"}},
      {.name = "a file of the search the map does not name",
       .file = "search-w7.js",
       .bytes = "KivraSearch.words(7,[\n[\"zz\",\"\",\"\",\"\",\"\"]]);\n",
       .problems = {"search-w7.js: a file of the search that its map does not name"}},
      {.name = "a map that is no call",
       .file = "search-map.js",
       .bytes = "var map = {};\n",
       .problems = {"search-map.js: is no call of KivraSearch.map"}},
      {.name = "an escape the index never writes",
       .file = "search-r0.js",
       .bytes = "KivraSearch.records(0,[[\"HELP001.html\",\"Open\"],[\"index.html\",\"Demo\"]],[\n[0,\"Open\\n\",\"s0000ABCD\"],\n"
                "[1,\"Demo\",\"\"]]);\n",
       .problems = {"search-r0.js: not the records of file 0 an escape the index never writes"}},
  };
  for (const Case& c : cases) {
    Site site = SearchSite();
    // Empty bytes mean removal here, unlike in SiteCase, so this table cannot describe a file that
    // exists but is empty.
    if (c.bytes.empty()) {
      site.erase(c.file);
    } else {
      // This replaces a file of the search, or adds one when the name is new, as search-w7.js is.
      site[c.file] = c.bytes;
    }
    EXPECT_EQ(Check(site), c.problems) << c.name;
  }
}

// Each line breaks UTF-8 in another way: E9 announces a sequence that "<" cuts short, 80 continues
// nothing, C0 AF is a longer form of "/", ED A0 80 would be the surrogate U+D800, and E2 94 lacks
// its third byte. The problem must point at the first byte of the bad sequence, not at the byte
// where it fails.
TEST(LinkChecker, PageThatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string line;
    std::string bad;  // the first byte that is not UTF-8
  };
  const Case cases[] = {
      {.name = "latin-1 letter", .line = "<p>caf\xE9</p>", .bad = "\xE9"},
      {.name = "lone continuation", .line = "<p>x\x80</p>", .bad = "\x80"},
      {.name = "overlong", .line = "<p>\xC0\xAF</p>", .bad = "\xC0"},
      {.name = "surrogate", .line = "<p>\xED\xA0\x80</p>", .bad = "\xED"},
      {.name = "cut-off sequence", .line = "<p>\xE2\x94</p>", .bad = "\xE2"},
  };
  for (const Case& c : cases) {
    Site site = GoodSite();
    site["HELP001.html"] = Help(c.line);
    const std::size_t at = site["HELP001.html"].find(c.bad);
    EXPECT_EQ(Check(site),
              Problems{"HELP001.html:7: not valid UTF-8 at byte " + std::to_string(at)})
        << c.name;
  }
  Site site = GoodSite();
  site["HELP001.html"] = Help() + "\xF0\x9F\x98";  // cut off at the very end
  EXPECT_EQ(Check(site), Problems{"HELP001.html:9: not valid UTF-8 at byte " +
                                  std::to_string(Help().size())});
}

TEST(LinkChecker, ScanDecodesValuesAndCountsLines) {
  const PageScan scan = ScanPage(
      "<!DOCTYPE html>\n"
      "<a href=\"A%23B.html#s&#49;\" id=\"one&quot;&lt;&gt;\">x</a>\n"
      "<!-- <a href=\"skipped.html\"> -->\n"
      "<LINK REL=\"stylesheet\" HREF=\"kivra.css\"/>\n"
      "<p\nid=\"&#x263A;\"\n>text &amp; more</p><br/>\n");
  EXPECT_EQ(scan.Problems, Problems{});
  // The scan decodes character references, so "s&#49;" becomes "s1", but leaves "%23" as it is.
  // Decoding the escape this early would turn "A%23B.html" into "A#B.html", and its # could no
  // longer be told from the one that starts the fragment.
  const std::vector<std::pair<std::size_t, std::string>> hrefs = {{2, "A%23B.html#s1"},
                                                                   {4, "kivra.css"}};
  EXPECT_EQ(scan.Hrefs, hrefs);
  // Ids are stored decoded, with a reference to a character beyond ASCII turned into its UTF-8
  // bytes: &#x263A; becomes E2 98 BA.
  EXPECT_EQ(scan.Ids, (std::set<std::string>{"one\"<>", "\xE2\x98\xBA"}));
}

}  // namespace
}  // namespace kivra::fixture
