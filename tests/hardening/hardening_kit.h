// Shared pieces of the hardening tests: the small guide that the damage is done to, the
// texts a run shows, and the checks that every run of a damaged database must pass.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ngbuilder.h"
#include "runner.h"

namespace kivra::hardening {

using Files = std::map<std::string, std::string>;

// The guide HELP.NG that the damage is done to:
//
//   378  M  menu "Topics", count 2: item "Start" -> S    26 + 4 + 16 + 7 + 6 = 59
//   437  S  short (no parent): "Hello" -> L               26 + 6 + 6 = 38
//   475  L  long, parent S: "Hello world"                 26 + 12 = 38
//   513  end of the file
//
// A run writes HELP001.ASC "!Short:Hello" CR LF "Hello world" CR LF.
constexpr std::int32_t kShort = 437;  // 000001B5
constexpr std::int32_t kLong = 475;   // 000001DB
constexpr std::size_t kSize = 513;

inline fixture::NgBuilder Guide() {
  using namespace fixture;
  NgBuilder b;
  b.Title("Hardening");
  b.Menu("M", "Topics").Item("Start", Lbl("S"));
  b.Short("S").Entry("Hello", Lbl("L"));
  b.Long("L").Parent(Lbl("S")).Line("Hello world");
  return b;
}

inline const std::string kDone = "Done.\r\n";
inline const std::string kAborted = "Aborted.\r\n";
inline const std::string kEof = "Unexpected Eof.\r\nAborted.\r\n";
inline const std::string kBadMenu = "Bad menu structure.\r\nAborted.\r\n";
inline const std::string kBadSeek = "Bad seek.\r\nAborted.\r\n";
inline const std::string kNotDatabase = "Not a valid NG database file.\r\nAborted.\r\n";
inline const std::string kInputError = "Error on input.\r\nAborted.\r\n";

inline std::string UnknownId(unsigned id) { return "Unknown structure ID (" + std::to_string(id) + ").\r\nAborted.\r\n"; }

inline std::string Hex8(std::uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s(8, '0');
  for (int k = 7; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = digits[v & 15];
  return s;
}

// The file table that the report gets, with rows "ID FileOffs 1stptr Lastptr Tgt Parent".
struct Row {
  unsigned id;
  std::int32_t offset, first, last;
  const char* number;
  std::int32_t parent;
};
inline std::string FileTable(const std::vector<Row>& rows) {
  std::string s = "\r\nNumbers in hex, except target file #\r\n\r\nID    FileOffs  1stptr    Lastptr   Tgt  Parent\r\n";
  for (const Row& r : rows) {
    s += "000" + std::string(1, "0123456789ABCDEF"[r.id & 15]) + "  " + Hex8(static_cast<std::uint32_t>(r.offset)) +
         "  " + Hex8(static_cast<std::uint32_t>(r.first)) + "  " + Hex8(static_cast<std::uint32_t>(r.last)) + "  " +
         r.number + "  " + Hex8(static_cast<std::uint32_t>(r.parent)) + "\r\n";
  }
  return s + "\r\n";
}
// The summary block that opens a complete report.
inline std::string Summary(const std::string& name, const std::string& title, std::size_t size, unsigned menus,
                           unsigned shorts, unsigned longs, unsigned files) {
  const auto right = [](unsigned v, std::size_t width) {
    std::string s = std::to_string(v);
    return std::string(s.size() < width ? width - s.size() : 0, ' ') + s;
  };
  return name + "\r\n" + title + "\r\n\r\nFile size: " + Hex8(static_cast<std::uint32_t>(size)) + "  (" +
         std::to_string(size) + "d)\r\n" + right(menus, 8) + " menus\r\n" + right(shorts, 8) + " short strucs\r\n" +
         right(longs, 8) + " long strucs\r\n --> " + right(files, 3) + " files.\r\n\r\n";
}

// The table of the guide: one file, opened by S, holding L.
inline std::string GuideTable() { return FileTable({{0, kShort, kLong, kLong, "001", -1}}); }

// Every file a full run of the guide writes, under the database name given on the command line.
inline const std::string kGuideSource = "!Short:Hello\r\nHello world\r\n";
inline std::string GuideReport(const std::string& name) {
  return Summary(name, "Hardening", kSize, 1, 1, 1, 1) + GuideTable() + "HELP001.ASC: Topics: Start\r\n";
}
inline const std::string kGuideLinkFile = "\r\n!Name:      Hardening\r\n\r\n!Credits:\r\n\r\n!Menu:      Topics\r\n" +
                                          std::string(12, ' ') + "Start" + std::string(36, ' ') + "HELP001.NGO\r\n\r\n";
inline const std::string kGuideMakeFile = "# Type:  MAKE -fHELP.MAK\r\n\r\n.ASC.NGO:\r\n" + std::string(12, ' ') +
                                          "NGC $<\r\n\r\nOBJECTS= HELP001.NGO   \r\n\r\nNEWNG.NG:   $(OBJECTS)\r\n" +
                                          std::string(9, ' ') + "NGML HELP.LCF\r\n";

// What every run must show, whatever the database: it ended by itself (no signal, no
// timeout) and the sanitizers, in a build that has them, reported nothing. Runs are made
// under /Q, so standard error carries nothing but such reports.
inline void ExpectSane(const fixture::RunResult& r) {
  EXPECT_FALSE(r.timedOut) << "the run did not end";
  EXPECT_EQ(r.signal, 0) << "the run was ended by a signal";
  EXPECT_TRUE(r.Exited());
  EXPECT_EQ(r.err.find("ERROR: AddressSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err, "") << "standard error under /Q";
}

// The files a run left besides the ones placed before it.
inline Files Written(const fixture::RunResult& r, const Files& placed) {
  Files out;
  for (const auto& [name, bytes] : r.files) {
    if (placed.count(name) == 0) out.emplace(name, bytes);
  }
  return out;
}

}  // namespace kivra::hardening
