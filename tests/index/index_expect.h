// Expected texts of the index pass, written from the format of its output: the summary block,
// the file table of the report and the progress dots. The numbers are formatted here, apart
// from the product's own helpers, so that a fault in those shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kivra::indextest {

inline const std::string CrLf = "\r\n";

// Eight capital hex digits of the two's complement value.
inline std::string H8(std::int64_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
  return buf;
}

// Decimal, at least three digits.
inline std::string N3(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03llu", static_cast<unsigned long long>(v));
  return buf;
}

// Decimal with leading blanks up to width; never cut.
inline std::string Right(std::int64_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(v));
  return buf;
}

// n dots, no line end.
inline std::string Dots(std::size_t n) { return std::string(n, '.'); }
// A full progress line: 50 dots and a line end.
inline std::string DotLine() { return Dots(50) + CrLf; }
inline std::string DotLines(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += DotLine();
  return s;
}

struct Counts {
  std::uint64_t menus = 0;
  std::uint64_t shorts = 0;
  std::int64_t longs = 0;
  std::uint64_t files = 0;
};

// The nine lines of the summary block.
inline std::string Summary(const std::string& name, const std::string& title, std::int64_t size, const Counts& c) {
  return name + CrLf + title + CrLf + CrLf + "File size: " + H8(size) + "  (" + std::to_string(size) + "d)" + CrLf +
         Right(static_cast<std::int64_t>(c.menus), 8) + " menus" + CrLf +
         Right(static_cast<std::int64_t>(c.shorts), 8) + " short strucs" + CrLf + Right(c.longs, 8) +
         " long strucs" + CrLf + " --> " + Right(static_cast<std::int64_t>(c.files), 3) + " files." + CrLf + CrLf;
}

struct TableRow {
  unsigned id;
  std::int64_t offset;
  std::int64_t firstLong;
  std::int64_t lastLong;
  std::uint64_t number;
  std::int64_t parent;
};

inline std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
  return buf;
}

// The file table: heading, one row per node, closing empty line.
inline std::string FileTable(const std::vector<TableRow>& rows) {
  std::string s = CrLf + "Numbers in hex, except target file #" + CrLf + CrLf +
                  "ID    FileOffs  1stptr    Lastptr   Tgt  Parent" + CrLf;
  for (const TableRow& r : rows) {
    s += Hex4(r.id) + "  " + H8(r.offset) + "  " + H8(r.firstLong) + "  " + H8(r.lastLong) + "  " + N3(r.number) +
         "  " + H8(r.parent) + CrLf;
  }
  return s + CrLf;
}

inline std::string Warning(std::int64_t offset) { return "WARNING: Parent not found " + H8(offset) + CrLf; }

}  // namespace kivra::indextest
