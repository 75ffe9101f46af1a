#include "export_checks.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "link_checker.h"
#include "run_checks.h"
#include "scratch_dir.h"
#include "text_lines.h"
#include "writers/site/html_text.h"

namespace kivra::testkit {

namespace {

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string Html(std::string_view text) {
  std::string out;
  AppendHtmlText(out, text);
  return out;
}

// A long text of a source file or of a page, as HTML text.
struct LongText {
  std::optional<std::string> heading;
  std::vector<std::string> lines;
  bool seeAlso = false;
  bool mayBeEmpty = false;  // of a source file: where an empty text may stand, or none
  std::vector<std::string> raw;  // of a source file: its lines as they are

  bool Empty() const { return lines.empty() && !seeAlso; }
};

// What a source file or a page holds, as HTML text.
struct Holding {
  std::vector<std::string> entries;
  std::vector<LongText> texts;
};

Holding ReadSource(const std::string& source) {
  Holding h;
  std::optional<std::string> entry;  // the entry whose long text comes next
  bool open = false;                 // lines go on the last text
  bool bare = false;                 // the last line is an entry line
  for (const std::string& line : SplitLines(source, "\r\n")) {
    if (bare && StartsWith(line, "!Short:")) h.texts.push_back(LongText{entry, {}, false, true, {}});
    bare = StartsWith(line, "!Short:");
    if (StartsWith(line, "!Short:")) {
      entry = Html(std::string_view(line).substr(7));
      h.entries.push_back(*entry);
      open = false;
      continue;
    }
    if (StartsWith(line, "!File:")) {
      entry.reset();
      open = false;
      continue;
    }
    if (!open) {
      h.texts.push_back(LongText{entry, {}, false, false, {}});
      open = true;
    }
    if (StartsWith(line, "!Seealso:")) {
      h.texts.back().seeAlso = true;
      open = false;
    } else {
      h.texts.back().lines.push_back(Html(line));
      h.texts.back().raw.push_back(line);
    }
  }
  if (bare) h.texts.push_back(LongText{entry, {}, false, true, {}});
  if (source.empty()) h.texts.push_back(LongText{std::nullopt, {}, false, true, {}});
  return h;
}

// The texts of want that the page must hold: each that may be empty where the page holds an
// empty section of its heading (when empty texts are possible at all), none of the others.
std::vector<LongText> Expected(const std::vector<LongText>& want, const std::vector<LongText>& got, EmptyTexts empty) {
  std::vector<LongText> texts;
  std::size_t k = 0;
  for (const LongText& w : want) {
    if (!w.mayBeEmpty) {
      texts.push_back(w);
      ++k;
    } else if (empty == EmptyTexts::Possible && k < got.size() && got[k].Empty() && got[k].heading == w.heading) {
      texts.push_back(w);
      ++k;
    }
  }
  return texts;
}

// The text of a list item: its link (<a ...>text</a>) or its mark (<span ...>text</span>) taken
// off; the blanks that begin the text stand before them. A text never holds '<' or '>'
// unescaped, so the first '>' after the blanks ends the tag.
std::string ItemText(std::string_view item) {
  const std::size_t blanks = item.find_first_not_of(' ') == std::string_view::npos ? item.size() : item.find_first_not_of(' ');
  const std::string_view lead = item.substr(0, blanks);
  const std::string_view rest = item.substr(blanks);
  for (const std::string_view close : {std::string_view("</a>"), std::string_view("</span>")}) {
    if (!StartsWith(rest, "<") || !EndsWith(rest, close)) continue;
    const std::size_t end = rest.find('>');
    if (end + 1 + close.size() <= rest.size()) {
      return std::string(lead) + std::string(rest.substr(end + 1, rest.size() - end - 1 - close.size()));
    }
  }
  return std::string(item);
}

// The text of a list item's line, "<li>...</li>" or "<li id=\"...\">...</li>"; false for
// another line.
bool ItemLine(const std::string& line, std::string& item) {
  if (!EndsWith(line, "</li>")) return false;
  std::size_t open = 0;
  if (StartsWith(line, "<li>")) {
    open = 4;
  } else if (StartsWith(line, "<li id=\"")) {
    const std::size_t close = line.find("\">");
    if (close == std::string::npos) return false;
    open = close + 2;
  } else {
    return false;
  }
  if (open + 5 > line.size()) return false;
  item = ItemText(std::string_view(line).substr(open, line.size() - 5 - open));
  return true;
}

// The texts of the items of every list of the class on a page, each list of them apart.
std::vector<std::vector<std::string>> ListItems(const std::string& page, const std::string& list) {
  std::vector<std::vector<std::string>> lists;
  bool in = false;
  for (const std::string& line : SplitLines(page, "\n")) {
    if (line == "<ul class=\"" + list + "\">") {
      lists.emplace_back();
      in = true;
    } else if (line == "</ul>") {
      in = false;
    } else if (std::string item; in && ItemLine(line, item)) {
      lists.back().push_back(item);
    }
  }
  return lists;
}

Holding ReadPage(const std::string& page, Problems& problems) {
  Holding h;
  bool inList = false;
  bool inSection = false;
  bool inPre = false;
  for (const std::string& line : SplitLines(page, "\n")) {
    if (inPre) {
      if (line == "</pre>") {
        inPre = false;
      } else {
        h.texts.back().lines.push_back(line);
      }
    } else if (inList) {
      if (line == "</ul>") {
        inList = false;
      } else if (std::string item; ItemLine(line, item)) {
        h.entries.push_back(item);
      } else {
        problems.push_back("a line of the entry list is no item: " + line);
      }
    } else if (line == "<ul class=\"entries\">") {
      inList = true;
    } else if (line == "<section>" || (StartsWith(line, "<section id=\"") && EndsWith(line, "\">"))) {
      h.texts.emplace_back();
      inSection = true;
    } else if (inSection && StartsWith(line, "<h2>") && EndsWith(line, "</h2>")) {
      h.texts.back().heading = line.substr(4, line.size() - 9);
    } else if (inSection && line == "<pre>") {
      inPre = true;
    } else if (inSection && StartsWith(line, "<p class=\"seealso\">")) {
      h.texts.back().seeAlso = true;
    } else if (line == "</section>") {
      inSection = false;
    }
  }
  if (inList || inSection || inPre) problems.push_back("the page ends inside a list, a section or a <pre>");
  return h;
}

std::string Quoted(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : std::string("none"); }

// The files of a site besides its file pages: the index pages, the page of the texts in no
// source file, the style sheet, the search's page, script and index, and the list of files.
bool IsSiteFile(const std::string& name) {
  static const std::set<std::string> fixed = {"index.html", "entries.html", "search.html", "unfiled.html",
                                              "kivra.css",  "search.js",    "search-map.js", ".kivra-files"};
  if (fixed.count(name) != 0) return true;
  if (StartsWith(name, "entries-") && EndsWith(name, ".html")) return true;
  return (StartsWith(name, "search-w") || StartsWith(name, "search-n") || StartsWith(name, "search-r")) &&
         EndsWith(name, ".js");
}

bool IsFilePage(const std::string& name) { return EndsWith(name, ".html") && !IsSiteFile(name); }

}  // namespace

Files SiteOf(const fixture::RunResult& r, const std::string& dir) {
  Files site;
  const std::string prefix = dir + "/";
  for (const auto& [name, bytes] : r.files) {
    if (StartsWith(name, prefix)) site.emplace(name.substr(prefix.size()), bytes);
  }
  return WithListNames(std::move(site));
}

std::vector<std::string> FilesOutside(const fixture::RunResult& r, const Files& placed, const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : r.files) {
    if (placed.count(name) == 0 && !StartsWith(name, dir + "/")) names.push_back(name);
  }
  return names;
}

Problems SiteProblems(const Files& site) {
  ScratchDir scratch;
  const std::filesystem::path root = std::filesystem::path(scratch.Path()) / "site";
  std::filesystem::create_directories(root);
  for (const auto& [name, bytes] : site) {
    const std::filesystem::path path = root / name;
    std::filesystem::create_directories(path.parent_path());
    fixture::WriteFileBytes(path.string(), bytes);
  }
  return fixture::CheckSite(root.string());
}

Problems PageProblems(const std::string& source, const std::string& page, EmptyTexts empty) {
  Problems problems;
  Holding want = ReadSource(source);
  const Holding got = ReadPage(page, problems);
  want.texts = Expected(want.texts, got.texts, empty);
  if (got.entries.size() != want.entries.size()) {
    problems.push_back(std::to_string(got.entries.size()) + " entries where the source file has " +
                       std::to_string(want.entries.size()));
  }
  for (std::size_t i = 0; i < got.entries.size() && i < want.entries.size(); ++i) {
    if (got.entries[i] != want.entries[i]) {
      problems.push_back("entry " + std::to_string(i) + " is \"" + got.entries[i] + "\" where the source file has \"" +
                         want.entries[i] + "\"");
    }
  }
  if (got.texts.size() != want.texts.size()) {
    problems.push_back(std::to_string(got.texts.size()) + " sections where the source file has " +
                       std::to_string(want.texts.size()) + " long texts");
  }
  for (std::size_t k = 0; k < got.texts.size() && k < want.texts.size(); ++k) {
    const LongText& g = got.texts[k];
    const LongText& w = want.texts[k];
    const std::string where = "section " + std::to_string(k);
    if (g.heading != w.heading) {
      problems.push_back(where + " is headed " + Quoted(g.heading) + " where the source file has " + Quoted(w.heading));
    }
    if (g.lines.size() != w.lines.size()) {
      problems.push_back(where + " has " + std::to_string(g.lines.size()) + " lines where the source file has " +
                         std::to_string(w.lines.size()));
    }
    for (std::size_t i = 0; i < g.lines.size() && i < w.lines.size(); ++i) {
      if (g.lines[i] != w.lines[i]) {
        problems.push_back(where + ", line " + std::to_string(i) + " is \"" + g.lines[i] +
                           "\" where the source file has \"" + w.lines[i] + "\"");
      }
    }
    if (g.seeAlso != w.seeAlso) {
      problems.push_back(where + (g.seeAlso ? " has see-also links where the source file has no \"!Seealso:\" line"
                                            : " has no see-also links where the source file has a \"!Seealso:\" line"));
    }
  }
  return problems;
}

std::string LineAfterSkipLink(const std::string& page) {
  const std::string start = "<body>\n<a class=\"skip\" href=\"#main\">Skip to the text</a>\n";
  const std::size_t at = page.find(start);
  if (at == std::string::npos) return "";
  const std::size_t from = at + start.size();
  return page.substr(from, page.find('\n', from) - from);
}

Problems TitleProblems(const Files& site) {
  Problems problems;
  std::map<std::string, std::string> first;  // a title, and the first page that has it
  for (const auto& [name, bytes] : site) {
    if (!EndsWith(name, ".html")) continue;
    const std::size_t from = bytes.find("<title>");
    const std::size_t to = bytes.find("</title>", from);
    if (from == std::string::npos || to == std::string::npos || to == from + 7) {
      problems.push_back(name + ": no title");
      continue;
    }
    const std::string title = bytes.substr(from + 7, to - from - 7);
    const auto [it, fresh] = first.emplace(title, name);
    if (!fresh) problems.push_back(name + ": titled \"" + title + "\" as " + it->second + " is");
  }
  return problems;
}

Problems ContentProblems(const Files& runFiles, const Files& site, EmptyTexts empty) {
  Problems problems;
  std::vector<std::string> report;
  for (const auto& [name, bytes] : runFiles) {
    if (name.find('/') == std::string::npos && EndsWith(name, ".RPT")) report = SplitLines(bytes, "\r\n");
  }
  for (const auto& [name, bytes] : runFiles) {
    if (name.find('/') != std::string::npos || !EndsWith(name, ".ASC")) continue;
    const std::string page = name.substr(0, name.size() - 4) + ".html";
    const auto it = site.find(page);
    if (it == site.end()) {
      problems.push_back(name + ": no page " + page);
      continue;
    }
    for (const std::string& p : PageProblems(bytes, it->second, empty)) problems.push_back(page + ": " + p);
    // The report's title of the file heads its page; where it has none, the first line of the
    // file's first long text that is not blank (without the blanks around it, cut to 55
    // characters); else the page's own name. An empty text leaves no trace in a source file:
    // where one may stand first, the page's name heads it.
    for (const std::string& line : report) {
      if (!StartsWith(line, name + ": ")) continue;
      std::string name_;
      AppendHtmlName(name_, page);
      std::vector<std::string> headings = {Html(std::string_view(line).substr(name.size() + 2))};
      if (headings[0].empty()) {
        headings.clear();
        for (const LongText& text : ReadSource(bytes).texts) {
          std::string heading;
          for (const std::string& raw : text.raw) {
            const std::size_t first = raw.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            heading = Html(raw.substr(first, raw.find_last_not_of(' ') + 1 - first).substr(0, 55));
            break;
          }
          headings.push_back(heading.empty() ? name_ : heading);
          if (!text.mayBeEmpty) break;
        }
        if (headings.empty()) headings.push_back(name_);
      }
      const bool headed = std::any_of(headings.begin(), headings.end(), [&](const std::string& h) {
        return it->second.find("\n<h1>" + h + "</h1>\n") != std::string::npos;
      });
      if (!headed) problems.push_back(page + ": not headed \"" + headings.back() + "\" as its title or first line gives it");
    }
  }
  // entries.html lists every entry of the source files and every menu item of index.html (each
  // menu a list there, the files the last).
  if (site.count("entries.html") == 1 && site.count("index.html") == 1) {
    std::multiset<std::string> want;
    for (const auto& [name, bytes] : runFiles) {
      if (name.find('/') != std::string::npos || !EndsWith(name, ".ASC")) continue;
      for (const std::string& line : SplitLines(bytes, "\r\n")) {
        if (StartsWith(line, "!Short:")) want.insert(Html(std::string_view(line).substr(7)));
      }
    }
    // The list of files stands when there are pages.
    std::vector<std::vector<std::string>> menus = ListItems(site.at("index.html"), "menu");
    const bool filePages = std::any_of(site.begin(), site.end(), [](const auto& f) { return IsFilePage(f.first); });
    if (filePages && !menus.empty()) menus.pop_back();
    for (const auto& menu : menus) want.insert(menu.begin(), menu.end());
    std::multiset<std::string> got;
    for (const auto& [name, bytes] : site) {
      if (name != "entries.html" && !(StartsWith(name, "entries-") && EndsWith(name, ".html"))) continue;
      for (const auto& list : ListItems(bytes, "entries")) got.insert(list.begin(), list.end());
    }
    std::set<std::string> texts(want.begin(), want.end());
    texts.insert(got.begin(), got.end());
    for (const std::string& text : texts) {
      if (got.count(text) == want.count(text)) continue;
      problems.push_back("entries.html: lists \"" + text + "\" " + std::to_string(got.count(text)) +
                         " times where the source files and menus have it " + std::to_string(want.count(text)));
    }
  }
  for (const auto& [name, bytes] : site) {
    if (!IsFilePage(name) && IsSiteFile(name)) continue;
    if (!EndsWith(name, ".html") || runFiles.count(name.substr(0, name.size() - 5) + ".ASC") == 0) {
      problems.push_back(name + ": no source file of this name");
    }
  }
  // Every long text that the index pass found no parent for stands on a page: on the page of
  // the texts in no source file, or where an entry shows it.
  std::set<std::string> ids;
  for (const auto& [name, bytes] : site) {
    if (!EndsWith(name, ".html")) continue;
    for (std::size_t at = bytes.find("<section id=\""); at != std::string::npos; at = bytes.find("<section id=\"", at + 1)) {
      ids.insert(bytes.substr(at + 13, 9));
    }
  }
  for (const std::string& line : report) {
    if (!StartsWith(line, "WARNING: Parent not found ")) continue;
    const std::string id = "s" + line.substr(26);
    if (ids.count(id) == 0) problems.push_back("no page holds the long text at " + line.substr(26) + ", which has no parent");
  }
  return problems;
}

}  // namespace kivra::testkit
