// The tiny guide that many tests run, with the bytes that a run of it writes; and a text file
// that is no database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "expected_texts.h"
#include "ngbuilder.h"

namespace kivra::testkit {

// One menu "Topics" with the item "Start" leading to a short structure with the single
// entry "Hello", which leads to a long structure (parent: the short) with the line
// "Hello world". No zero fill: the data ends at the end of the file.
//
//   378  menu   26 + 33 (count 2: one target, two records, "Topics", "Start")
//   437  short  26 + 12 (one entry of 6 bytes, "Hello")
//   475  long   26 + 12 ("Hello world")
//   513  end of file
//
// The title and the first credit line stand in the header, at no offset of the layout: they
// show only in the summary block and the link control file.
constexpr std::int32_t kTinyShort = 437;  // 000001B5
constexpr std::int32_t kTinyLong = 475;   // 000001DB
constexpr std::size_t kTinySize = 513;    // 00000201

// The one source file a run of the tiny guide writes, whatever its header says.
inline const std::string kTinySource = "!Short:Hello\r\nHello world\r\n";

// The file table of the tiny guide: one file, opened by the short, holding the long.
inline std::string TinyFileTable() {
  return FileTable({{.id = 0, .offset = kTinyShort, .firstLong = kTinyLong, .lastLong = kTinyLong, .number = 1}});
}

// The make file of the tiny guide under the base name.
inline std::string TinyMakeFile(const std::string& base) {
  return "# Type:  MAKE -f" + base +
         ".MAK\r\n"
         "\r\n"
         ".ASC.NGO:\r\n" +
         Spaces(12) +
         "NGC $<\r\n"
         "\r\n"
         "OBJECTS= " +
         base +
         "001.NGO   \r\n"
         "\r\n"
         "NEWNG.NG:   $(OBJECTS)\r\n" +
         Spaces(9) + "NGML " + base + ".LCF\r\n";
}

// The tiny guide with a title and a first credit line (empty: none), and what a run of it
// shows and writes, under the database name the summary block shows and the base name.
struct TinyGuide {
  std::string title = "Tiny Guide";
  std::string credit = "By nobody";

  fixture::NgBuilder Builder() const {
    using namespace fixture;
    NgBuilder b;
    if (!title.empty()) b.Title(title);
    if (!credit.empty()) b.Credit(0, credit);
    b.Menu("M", "Topics").Item("Start", Lbl("S"));
    b.Short("S").Entry("Hello", Lbl("L"));
    b.Long("L").Parent(Lbl("S")).Line("Hello world");
    return b;
  }

  // The database, checked against the layout above.
  std::string Bytes() const {
    const fixture::NgBuilder b = Builder();
    const std::string db = b.Build();
    if (db.size() != kTinySize || b.OffsetOf("S") != kTinyShort || b.OffsetOf("L") != kTinyLong) {
      throw std::logic_error("the tiny guide is not laid out as the tests expect");
    }
    return db;
  }

  std::string Summary(const std::string& databaseName) const {
    return SummaryBlock(databaseName, title, kTinySize, {.menus = 1, .shorts = 1, .longs = 1, .files = 1});
  }

  std::string Report(const std::string& databaseName, const std::string& base) const {
    return Summary(databaseName) + TinyFileTable() + base + "001.ASC: Topics: Start\r\n";
  }

  // With no credit line only "!Credits:" and one empty line stand before the menu; with one,
  // all five lines are written.
  std::string LinkFile(const std::string& base) const {
    const std::string credits = credit.empty() ? "" : credit + "\r\n\r\n\r\n\r\n\r\n";
    return "\r\n"
           "!Name:      " +
           title +
           "\r\n"
           "\r\n"
           "!Credits:\r\n" +
           credits +
           "\r\n"
           "!Menu:      Topics\r\n" +
           Spaces(12) + "Start" + Spaces(36) + base + "001.NGO\r\n" + "\r\n";
  }

  // The console of a full run (without any warning).
  std::string Console(const std::string& databaseName, const std::string& base) const {
    return "Indexing\r\n\r\n" + Summary(databaseName) + "File : " + base +
           "001.ASC\r\n"
           "sl\r\n"
           "Writing report file\r\n"
           "Writing link and make files\r\n";
  }

  // The console of a report-only run.
  std::string ReportOnlyConsole(const std::string& databaseName, const std::string& base) const {
    return "Report only\r\nIndexing\r\n\r\n" + Summary(databaseName) + "File : " + base +
           "001.ASC\r\n"
           "sl\r\n"
           "Writing report file\r\n";
  }

  // The files a full run adds to the current directory.
  Files Outputs(const std::string& databaseName, const std::string& base) const {
    return {{base + ".RPT", Report(databaseName, base)},
            {base + "001.ASC", kTinySource},
            {base + ".LCF", LinkFile(base)},
            {base + ".MAK", TinyMakeFile(base)}};
  }
};

// The tiny guide of the driver tests; the one the damage tests harm, titled "Hardening" and
// without credit lines; and one with neither title nor credit lines.
inline const TinyGuide kTinyGuide{};
inline const TinyGuide kHardeningGuide{.title = "Hardening", .credit = ""};
inline const TinyGuide kBareTinyGuide{.title = "", .credit = ""};

// 400 bytes of plain text: long enough for a header, but not an NG database.
inline std::string TextFile() {
  std::string s;
  while (s.size() < 400) s += "This is a plain text file, not a guide.\r\n";
  return s.substr(0, 400);
}

}  // namespace kivra::testkit
