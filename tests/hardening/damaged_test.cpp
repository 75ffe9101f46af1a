// Damaged databases through the binary: the rows of the kit's table (damaged_guides.h), one
// per kind of damage, each with the exact standard output and exit status, and the files
// where they show the damage. Every run must end by itself, without a signal, a timeout or a
// sanitizer report (in the sanitizer build the binary has them). Each database is exported
// too, which must end as its full run does, and made a docset and put on a shelf, which must
// end as its export does. Then every database of the table goes through the other modes too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "damaged_guides.h"
#include "test_kit.h"
#include "view/reader.h"
#include "view/screen.h"

namespace kivra::hardening {
namespace {

using namespace testkit;
using namespace testkit::damaged;

// The source files a full run left, by name, in the order of their numbers.
std::vector<std::string> SourceFiles(const RunResult& r) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : r.files) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ASC") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

// What the note of an incomplete export quotes of the message a run ends with: its first
// line, a runtime error by its number alone (its line names a path of this machine).
std::string QuotedStop(const std::string& out) {
  const std::string first = out.substr(0, out.find("\r\n"));
  return first.compare(0, 14, "Runtime error ") == 0 ? first.substr(0, 17) : first;
}

// The export of the database ends as its full run did: the same status and standard output,
// nothing written outside its directory. When the full run stopped before the source pass, no
// index page exists. Otherwise the site holds the pages of the source files the full run
// finished (all of them after "Done.", all but the one it stopped in otherwise), each holding
// what its source file holds, and the index pages, which begin with the note that the export
// is incomplete when the run did not end with "Done." and quotes the message it ended with;
// and every link resolves.
RunResult ExpectExportLikeFullRun(const Case& c, const RunResult& full) {
  SCOPED_TRACE("the export");
  RunSetup o;
  o.files["HELP.NG"] = c.db;
  o.timeout = std::chrono::seconds(30);
  const RunResult r = RunKivra({"--html", "--quiet", "OUT", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(FilesOutside(r, o.files, "OUT"), std::vector<std::string>{});
  EXPECT_EQ(r.files.count("HELP.NG"), 1u);
  if (r.files.count("HELP.NG") == 0) return r;
  EXPECT_TRUE(r.files.at("HELP.NG") == c.db) << "the database changed";
  const Files site = SiteOf(r, "OUT");
  std::vector<std::string> sources = SourceFiles(full);
  if (c.status != 0 && sources.empty()) {
    EXPECT_EQ(site, Files{}) << "a site of a database that stopped the run before its source files";
    return r;
  }
  if (c.status != 0) sources.pop_back();
  Files finished;
  std::set<std::string> pages = {".kivra-files", "entries.html", "index.html",   "kivra.css",
                                 "search.html",  "search.js",    "search-map.js"};
  for (const std::string& name : sources) {
    finished[name] = full.files.at(name);
    pages.insert(name.substr(0, name.size() - 4) + ".html");
  }
  // Besides them the files of the search's index, and the page of the texts in no source file
  // when there are such texts; the checks below look at both.
  std::set<std::string> names;
  for (const auto& [name, bytes] : site) {
    const bool data = (name.rfind("search-w", 0) == 0 || name.rfind("search-n", 0) == 0 || name.rfind("search-r", 0) == 0) && name.find(".js") != std::string::npos;
    if (!data && name != "unfiled.html") names.insert(name);
  }
  EXPECT_EQ(names, pages);
  EXPECT_EQ(SiteProblems(site), Problems{});
  // Entries may show structures whose header counts no lines and no see-also entries.
  EXPECT_EQ(ContentProblems(finished, site, EmptyTexts::Possible), Problems{});
  for (const char* index : {"index.html", "entries.html"}) {
    if (site.count(index) == 0) continue;
    const std::string line = LineAfterSkipLink(site.at(index));
    if (c.status == 0) {
      EXPECT_EQ(line.compare(0, 5, "<nav>"), 0) << index << ": " << line;
    } else {
      EXPECT_EQ(line.compare(0, 22, "<p class=\"incomplete\">"), 0) << index << ": " << line;
      EXPECT_NE(line.find("(\"" + QuotedStop(c.out) + "\")"), std::string::npos) << index << ": " << line;
    }
  }
  return r;
}

// The docset of the database ends as its export did, with the same status and standard output;
// its Documents hold exactly the export's site; where the export wrote its index pages, its
// Info.plist, meta.json and an index whose every row resolves stand beside them, else none.
void ExpectDocsetLikeExport(const Case& c, const RunResult& exported) {
  SCOPED_TRACE("the docset");
  RunSetup o;
  o.files["HELP.NG"] = c.db;
  o.timeout = std::chrono::seconds(30);
  const RunResult r = RunKivra({"--docset", "--quiet", "OUT", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, exported.exitCode);
  EXPECT_EQ(r.out, exported.out);
  const std::string bundle = OnlyDocset(r.files, "OUT");
  EXPECT_EQ(FilesOutside(r, o.files, bundle), std::vector<std::string>{});
  EXPECT_TRUE(r.files.at("HELP.NG") == c.db) << "the database changed";
  const Files docset = SiteOf(r, bundle);
  const Files site = SiteOf(exported, "OUT");
  EXPECT_EQ(FilesUnder(docset, "Contents/Resources/Documents"), site);
  if (site.count("index.html") == 0) {
    EXPECT_EQ(docset.size(), site.size()) << "a docset's files beside pages without index pages";
    return;
  }
  EXPECT_EQ(docset.size(), site.size() + 3);
  EXPECT_EQ(DocsetProblems(docset), Problems{});
}

// Beside a good guide on one shelf: the damaged guide ends as its export did, in its line and
// the run's status, and its folder holds exactly the export's site; the good one ends with
// "Done."; every link of the shelf's directory resolves.
void ExpectShelfLikeExport(const Case& c, const RunResult& exported) {
  SCOPED_TRACE("on a shelf");
  RunSetup o;
  o.files["HELP.NG"] = c.db;
  o.files["GOOD.NG"] = kTinyGuide.Bytes();
  o.timeout = std::chrono::seconds(30);
  const RunResult r = RunKivra({"--html", "--quiet", "OUT", "GOOD.NG", "HELP.NG"}, o);
  ExpectSane(r);
  EXPECT_EQ(r.exitCode, exported.exitCode);
  const std::string line = "HELP.NG: " + exported.out.substr(0, exported.out.find("\r\n") + 2);
  EXPECT_TRUE(r.out == "GOOD.NG: Done.\r\n" + line || r.out == line + "GOOD.NG: Done.\r\n") << r.out;
  EXPECT_EQ(SiteOf(r, "OUT/HELP"), SiteOf(exported, "OUT"));
  EXPECT_EQ(SiteProblems(SiteOf(r, "OUT")), Problems{});
}

void ExpectNamesOfTheRun(const RunResult& r, const std::string& base) {
  for (const auto& [name, bytes] : r.files) {
    EXPECT_TRUE(name == "HELP.NG" || name.compare(0, base.size(), base) == 0) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
  }
}

TEST(DamagedDatabase, EachKindOfDamage) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = c.db;
    o.timeout = std::chrono::seconds(30);
    std::vector<std::string> args = {"HELP.NG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("/Q");
    const RunResult r = RunKivra(args, o);
    ExpectSane(r);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    ASSERT_EQ(r.files.count("HELP.NG"), 1u);
    EXPECT_TRUE(r.files.at("HELP.NG") == c.db) << "the database changed";
    const Files written = Written(r, o.files);
    if (c.allFiles) {
      EXPECT_EQ(written, c.files);
    } else {
      for (const auto& [name, bytes] : c.files) {
        ASSERT_EQ(written.count(name), 1u) << name;
        EXPECT_EQ(written.at(name), bytes) << name;
      }
    }
    ExpectNamesOfTheRun(r, "HELP");
    // The rows with switches are partial runs; their databases are exported in other rows.
    if (c.args.empty()) {
      const RunResult exported = ExpectExportLikeFullRun(c, r);
      ExpectDocsetLikeExport(c, exported);
      ExpectShelfLikeExport(c, exported);
    }
  }
}

// Every database of the table in the modes its row does not use: the report-only run ends
// like the full run, and partial runs at the offsets of the guide's short and long end with
// one of the statuses a damaged database may give. None may crash, hang or trip a sanitizer.
TEST(DamagedDatabase, EveryDatabaseInEveryMode) {
  const std::set<int> partialStatuses = {0, 8, 12, 162};
  for (const Case& c : Cases()) {
    if (!c.args.empty()) continue;
    SCOPED_TRACE(c.what);
    RunSetup o;
    o.files["HELP.NG"] = c.db;
    o.timeout = std::chrono::seconds(30);
    const RunResult report = RunKivra({"HELP.NG", "/R", "/Q"}, o);
    ExpectSane(report);
    EXPECT_EQ(report.exitCode, c.status);
    EXPECT_EQ(report.out, c.out);
    for (const auto& [name, bytes] : Written(report, o.files)) EXPECT_EQ(name, "HELP.RPT");
    for (const std::int32_t at : {kTinyShort, kTinyLong}) {
      const RunResult partial = RunKivra({"HELP.NG", HexArg(static_cast<std::uint32_t>(at)), "/Q"}, o);
      ExpectSane(partial);
      EXPECT_EQ(partialStatuses.count(partial.exitCode), 1u) << "at " << at << ": " << partial.exitCode;
      for (const auto& [name, bytes] : Written(partial, o.files)) EXPECT_EQ(name, "HELP112.ASC");
      EXPECT_TRUE(partial.files.at("HELP.NG") == c.db);
    }
  }
}

// The message of a stopped run as the reader's status line shows it: the first line of what
// standard output shows, without its line end.
std::string FirstLine(const std::string& out) { return out.substr(0, out.find("\r\n")); }

// Every database of the table in the terminal reader, without a terminal: the reader opens it,
// searches it (the walk goes as the index pass goes) and goes to every page its menus, entries
// and see-also entries lead to. None may crash; where the full run stops with a message, the
// reader shows that message on the way, and it still quits.
TEST(DamagedDatabase, EveryDatabaseInTheReader) {
  for (const Case& c : Cases()) {
    if (!c.args.empty()) continue;
    SCOPED_TRACE(c.what);
    ReaderOnGuide reader(c.db);
    const std::vector<std::string> notes = CrawlReader(reader);
    if (c.status != 0) {
      // A fault after the database's name; a runtime error line names it itself.
      const std::string line = FirstLine(c.out);
      const std::string shown = line.rfind("Runtime error", 0) == 0 ? line : "HELP.NG: " + line;
      EXPECT_NE(std::find(notes.begin(), notes.end(), shown), notes.end())
          << "never shown: " << shown << "; shown: " << testing::PrintToString(notes);
    }
    ReaderKey(reader, 'q');
    EXPECT_TRUE(reader.Done);
  }
}

// Where the reader meets a row's damage first, as the model finds it: on opening, on Enter of
// an entry of the first page, on a see-also reference of the text it leads to, on the search
// of the guide; the keys that lead there (none: on opening, or no damage met).
enum class Met { Opening, Enter, SeeAlso, Search, Nowhere };

struct MetWhere {
  Met where = Met::Nowhere;
  std::vector<char32_t> keys;
};

MetWhere WhereDamageIsMet(const std::string& db) {
  {
    ReaderOnGuide reader(db);
    if (!reader.KeptNote.empty()) return {Met::Opening, {}};
  }
  std::size_t entries = 0;
  {
    ReaderOnGuide reader(db);
    if (reader.Here.Kind == PageKind::Entries) entries = reader.PageLines.size();
  }
  // Each entry, then each see-also reference of the text it leads to.
  for (std::size_t e = 0; e < entries && e < 8; ++e) {
    std::vector<char32_t> keys = {KeyHome};
    keys.insert(keys.end(), e, KeyDown);
    keys.push_back(KeyEnter);
    ReaderOnGuide reader(db);
    PressKeys(reader, keys);
    if (!reader.KeptNote.empty()) return {Met::Enter, keys};
  }
  for (std::size_t e = 0; e < entries && e < 8; ++e) {
    std::vector<char32_t> keys = {KeyHome};
    keys.insert(keys.end(), e, KeyDown);
    keys.push_back(KeyEnter);
    std::size_t links = 0;
    {
      ReaderOnGuide reader(db);
      PressKeys(reader, keys);
      if (reader.Here.Kind == PageKind::Text) links = reader.SeeAlsoLinks.size();
    }
    for (std::size_t k = 0; k < links && k < 8; ++k) {
      std::vector<char32_t> link = keys;
      link.insert(link.end(), k, KeyTab);
      link.push_back(KeyEnter);
      ReaderOnGuide reader(db);
      PressKeys(reader, link);
      if (!reader.KeptNote.empty()) return {Met::SeeAlso, link};
    }
  }
  const std::vector<char32_t> search = {'?', 'e', KeyEnter};
  ReaderOnGuide reader(db);
  PressKeys(reader, search);
  FinishGuideSearch(reader);
  if (!reader.KeptNote.empty()) return {Met::Search, search};
  return {Met::Nowhere, search};
}

// The same in a real terminal: the screen and the cursor when the reader has opened the
// database are the ones the model composes; where the model meets the damage, the terminal
// shows the same screen, with the message after the database's name, and keeps it through a
// key that does nothing until one that does something (h, the page of keys) takes it away;
// q ends the reader cleanly. The rows meet their damages in each of the four ways.
TEST(DamagedDatabase, EveryDatabaseInTheReaderOnATerminal) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  constexpr std::uint32_t rows = 30;
  constexpr std::uint32_t cols = 120;
  struct Shown {
    std::vector<std::string> rows;
    std::pair<int, int> cursor;
  };
  const auto composed = [](Reader& reader) {
    Shown shown{ComposedRows(reader, rows, cols), {reader.Screen.CursorRow, reader.Screen.CursorCol}};
    return shown;
  };
  const std::map<char32_t, std::string> tmuxKeys = {
      {KeyHome, "Home"}, {KeyDown, "Down"}, {KeyEnter, "Enter"}, {KeyTab, "Tab"}, {'?', "?"}, {'e', "e"}, {'x', "x"},
      {'h', "h"}};
  std::map<Met, int> ways;
  for (const Case& c : Cases()) {
    if (!c.args.empty()) continue;
    SCOPED_TRACE(c.what);
    const MetWhere met = WhereDamageIsMet(c.db);
    ++ways[met.where];
    std::vector<Shown> screens;  // opened, then after the keys, after x, after h
    {
      ReaderOnGuide reader(c.db);
      screens.push_back(composed(reader));
      PressKeys(reader, met.keys);
      FinishGuideSearch(reader);
      screens.push_back(composed(reader));
      if (met.where != Met::Nowhere) {
        const std::string& note = reader.KeptNote;
        EXPECT_TRUE(note.rfind("HELP.NG: ", 0) == 0 || note.rfind("Runtime error ", 0) == 0) << note;
        EXPECT_NE(screens.back().rows.back().find(note), std::string::npos);
        PressKeys(reader, {'x'});
        screens.push_back(composed(reader));
        EXPECT_EQ(screens.back().rows, screens[1].rows) << "a key that does nothing keeps the message";
        PressKeys(reader, {'h'});
        screens.push_back(composed(reader));
        EXPECT_EQ(StatusNote(reader), "");
      }
    }
    const Files placed = {{"HELP.NG", c.db}};
    ViewerInTmux v(placed, {"HELP.NG"}, cols, rows);
    const auto shows = [&v](const Shown& want) {
      const auto same = [&v, &want](const std::vector<std::string>& screen) {
        return screen == want.rows && v.Pane().Cursor() == want.cursor;
      };
      if (v.Pane().WaitFor(same)) return true;
      const auto [row, col] = v.Pane().Cursor();
      ADD_FAILURE() << "the screen is\n" << testing::PrintToString(v.Pane().Screen()) << "\nwith the cursor at " << row
                    << ", " << col << ", not\n" << testing::PrintToString(want.rows) << "\nwith it at "
                    << want.cursor.first << ", " << want.cursor.second;
      return false;
    };
    if (!shows(screens[0])) continue;
    for (const char32_t k : met.keys) v.Pane().Keys({tmuxKeys.at(k)});
    if (!shows(screens[1])) continue;
    if (met.where != Met::Nowhere) {
      v.Pane().Keys({"x"});
      if (!shows(screens[2])) continue;
      v.Pane().Keys({"h"});
      if (!shows(screens[3])) continue;
    }
    v.Pane().Keys({"q"});
    const ViewerEnd end = v.WaitEnd();
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.Status, 0);
    EXPECT_EQ(end.SttyAfter, end.SttyBefore);
    EXPECT_EQ(end.Flags, kPlainPaneFlags);
    EXPECT_EQ(v.DirFiles(), placed);
  }
  for (const Met way : {Met::Opening, Met::Enter, Met::SeeAlso, Met::Search}) {
    EXPECT_GT(ways[way], 0) << "no row meets its damage in way " << static_cast<int>(way);
  }
}

}  // namespace
}  // namespace kivra::hardening
