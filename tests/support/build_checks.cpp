/*
 * Runs programs through the fixture runner and reads back what they wrote. RunRoundTrip chains the
 * helpers: FullRun yields files, SourcesOf keeps the sources, Utf8Sources converts them on
 * request, BuildRun builds from them, and FullRun takes the built database. The text helpers split
 * reports and error output at CR LF and pick or blank lines. StrucsOf undoes the byte scrambling
 * of a database, so LinesOfLong and SeeAlsoOfLong need its structures, not raw bytes.
 */
#include "build_checks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "io/cp437.h"
#include "text_lines.h"

namespace kivra::testkit {

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsSourceName(const std::string& name) { return EndsWith(name, ".ASC") || EndsWith(name, ".LCF"); }

bool IsHex(std::string_view s) { return s.find_first_not_of("0123456789ABCDEF") == std::string_view::npos; }

// A row of the report's file table: four hex digits, three offsets, a file number, an offset.
bool IsTableRow(std::string_view line) {
  // The target column has no fixed width: 36 characters stand before it and 10 after, so a row of
  // 49 has 3 digits there. Without this test first, size() - 46 would wrap round on a short line.
  if (line.size() < 49) return false;
  const std::string_view tgt = line.substr(36, line.size() - 46);
  return IsHex(line.substr(0, 4)) && line.substr(4, 2) == "  " && IsHex(line.substr(6, 8)) &&
         line.substr(14, 2) == "  " && IsHex(line.substr(16, 8)) && line.substr(24, 2) == "  " &&
         IsHex(line.substr(26, 8)) && line.substr(34, 2) == "  " && tgt.find_first_not_of("0123456789") == std::string_view::npos &&
         line.substr(line.size() - 10, 2) == "  " && IsHex(line.substr(line.size() - 8));
}

}  // namespace

std::string Utf8Source(const std::string& cp437) {
  std::string out;
  for (const std::string& line : SplitLines(cp437, CrLf)) {
    for (const char c : line) {
      const Utf8Char& u = Cp437Utf8[static_cast<unsigned char>(c)];
      out.append(u.Bytes, u.Len);
    }
    out += '\n';
  }
  return out;
}

Files Utf8Sources(const Files& files) {
  Files out;
  for (const auto& [name, bytes] : files) out[name] = IsSourceName(name) ? Utf8Source(bytes) : bytes;
  return out;
}

Files Changed(Files files, const Files& changes) {
  for (const auto& [name, bytes] : changes) {
    if (bytes.empty()) {
      files.erase(name);
    } else {
      files[name] = bytes;
    }
  }
  return files;
}

Files SourcesOf(const Files& files) {
  Files out;
  for (const auto& [name, bytes] : files) {
    if (IsSourceName(name)) out[name] = bytes;
  }
  return out;
}

fixture::RunResult FullRun(const std::string& db, const std::string& name) {
  fixture::RunSetup o;
  o.files[name] = db;
  fixture::RunResult r = fixture::RunKivra({name, "/Q"}, o);
  r.files.erase(name);
  return r;
}

fixture::RunResult BuildRun(const Files& sources, const std::string& lcf, const std::string& out,
                            const std::vector<std::string>& options) {
  fixture::RunSetup o;
  for (const auto& [name, bytes] : sources) o.files["src/" + name] = bytes;
  std::vector<std::string> args = {"--build"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", out, "src/" + lcf});
  return fixture::RunKivra(args, o);
}

RoundTrip RunRoundTrip(const std::string& db, const std::string& name, bool utf8) {
  RoundTrip t;
  t.first = FullRun(db, name);
  // At most four characters of the name count here: HELP.NG leads to HELP.LCF, BENCH.NG to
  // BENC.LCF.
  const std::string base = name.substr(0, name.find('.')).substr(0, 4);
  const Files sources = SourcesOf(t.first.files);
  t.build = BuildRun(utf8 ? Utf8Sources(sources) : sources, base + ".LCF", name);
  const auto built = t.build.files.find(name);
  // With no database built, built stays empty and second keeps its default state.
  if (built == t.build.files.end()) return t;
  t.built = built->second;
  t.second = FullRun(t.built, name);
  return t;
}

std::vector<std::string> BuildWarningsOf(const std::string& err) {
  std::vector<std::string> out;
  for (const std::string& line : SplitLines(err, CrLf)) {
    if (line.find(": warning: ") != std::string::npos) out.push_back(line);
  }
  return out;
}

std::vector<std::string> FaultLinesOf(const std::string& err) {
  std::vector<std::string> out;
  for (const std::string& line : SplitLines(err, CrLf)) {
    if (line.rfind("File : ", 0) != 0) out.push_back(line);
  }
  return out;
}

std::vector<SeeAlsoItemText> SplitSeeAlso(const std::string& line) {
  std::vector<SeeAlsoItemText> items;
  std::string_view rest = std::string_view(line).substr(std::string_view("!Seealso:").size());
  // An item's start: a quote, or BASEnnn.NGO: and a quote.
  const auto prefixAt = [](std::string_view s) -> std::size_t {
    if (!s.empty() && s[0] == '"') return 0;
    const std::size_t colon = s.find(".NGO:\"");
    // colon is the index of the dot. In HELP001.NGO:"Text" it is 7, the least allowed, and 7 + 5 =
    // 12 is the quote. A blank or quote before the dot means the match lies further on, not in a
    // prefix.
    if (colon == std::string_view::npos || colon < 7 || s.substr(0, colon).find_first_of(" \"") != std::string_view::npos) {
      return std::string_view::npos;
    }
    return colon + 5;
  };
  while (!rest.empty()) {
    const std::size_t quote = prefixAt(rest);
    if (quote == std::string_view::npos) break;
    SeeAlsoItemText item;
    item.prefix = std::string(rest.substr(0, quote));
    std::size_t end = quote + 1;
    // A quote and two blanks may also stand inside a text, so they close it only when nothing
    // follows or another item starts. In "a"  b" with two blanks after it, the quote at 2 is
    // passed over and the one at 6 ends the text. The last item needs its two blanks too, or it is
    // left out.
    for (;; ++end) {
      end = rest.find("\"  ", end);
      if (end == std::string_view::npos || end + 3 == rest.size() || prefixAt(rest.substr(end + 3)) != std::string_view::npos) break;
    }
    if (end == std::string_view::npos) break;
    item.text = std::string(rest.substr(quote + 1, end - quote - 1));
    items.push_back(item);
    rest.remove_prefix(end + 3);
  }
  return items;
}

namespace {

// Low byte first: 34 12 reads as 0x1234. The caller must see that at + 1 lies within s.
unsigned WordIn(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8;
}

std::int32_t LongIn(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Put together unsigned, so that a high top byte shifts without signed overflow; FF FF FF FF
  // comes out as -1.
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The coded text at at, to its NUL.
std::string CodedAt(const std::string& body, std::size_t at) {
  const std::size_t end = body.find('\0', at);
  return body.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

std::vector<StrucOfDb> StrucsOf(const std::string& db) {
  std::vector<StrucOfDb> out;
  std::size_t at = 378;
  while (at + 26 <= db.size()) {
    std::string head = db.substr(at, 26);
    for (char& c : head) c = static_cast<char>(c ^ 0x1A);
    // Compared after the XOR: in the file such a head is 26 bytes of 0x1A.
    if (head == std::string(26, '\0')) break;
    StrucOfDb s;
    s.offset = static_cast<std::int32_t>(at);
    s.id = WordIn(head, 0);
    s.count = WordIn(head, 4);
    s.seeAlso = WordIn(head, 6);
    s.parent = LongIn(head, 10);
    // substr stops at the end of the file, so a length running past it gives a shorter body, and
    // at moves by the size really read.
    s.body = db.substr(at + 26, WordIn(head, 2));
    for (char& c : s.body) c = static_cast<char>(c ^ 0x1A);
    at += 26 + s.body.size();
    out.push_back(std::move(s));
  }
  return out;
}

std::string DecodedText(const std::string& coded) {
  std::string s;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    // FF 03 becomes three blanks. ++i consumes the count, so a count of FF starts no new run.
    if (coded[i] == '\xFF' && i + 1 < coded.size()) {
      s.append(static_cast<unsigned char>(coded[++i]), ' ');
    } else {
      s += coded[i];
    }
  }
  return s;
}

std::vector<std::string> LinesOfLong(const StrucOfDb& s) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (unsigned i = 0; i < s.count; ++i) {
    const std::string coded = CodedAt(s.body, at);
    lines.push_back(DecodedText(coded));
    // Steps by the coded length plus the NUL, since the decoded line can differ in length.
    at += coded.size() + 1;
  }
  return lines;
}

std::vector<std::pair<std::string, std::int32_t>> SeeAlsoOfLong(const StrucOfDb& s) {
  std::vector<std::pair<std::string, std::int32_t>> items;
  if (s.seeAlso == 0) return items;
  // seeAlso is an offset in the body: a word n, n targets of four bytes, then n texts. With
  // seeAlso 100 and n 2, the targets are at 102 and 106 and the texts begin at 110.
  const unsigned n = WordIn(s.body, s.seeAlso);
  std::size_t text = s.seeAlso + 2 + 4 * n;
  for (unsigned k = 0; k < n; ++k) {
    const std::string coded = CodedAt(s.body, text);
    items.emplace_back(DecodedText(coded), LongIn(s.body, s.seeAlso + 2 + 4 * k));
    text += coded.size() + 1;
  }
  return items;
}

std::string WithoutOffsets(const std::string& report) {
  std::string out;
  constexpr std::string_view Blank = "########";
  for (std::string line : SplitLines(report, CrLf)) {
    if (line.rfind("File size: ", 0) == 0) {
      line = "File size: " + std::string(Blank);
    } else if (line.rfind("WARNING: Parent not found ", 0) == 0) {
      line = "WARNING: Parent not found " + std::string(Blank);
    } else if (IsTableRow(line)) {
      // ID, FileOffs, 1stptr, Lastptr, Tgt, Parent: the four offsets go.
      const std::size_t tgtEnd = line.size() - 10;
      // Each blank is as wide as the eight digits it replaces, so the columns keep their places.
      line = line.substr(0, 6) + std::string(Blank) + "  " + std::string(Blank) + "  " + std::string(Blank) + "  " +
             line.substr(36, tgtEnd - 36) + "  " + std::string(Blank);
    }
    out += line + std::string(CrLf);
  }
  return out;
}

#ifdef KIVRA_MAKE_BENCH_DB
std::string BenchGuide(const std::string& mb) {
  fixture::RunSetup o;
  o.binary = KIVRA_MAKE_BENCH_DB;
  const fixture::RunResult made = fixture::RunKivra({mb, "BENCH.NG"}, o);
  // EXPECT_EQ records a failure but does not leave the function, hence the second test of the exit
  // code below.
  EXPECT_EQ(made.exitCode, 0) << made.err;
  const auto db = made.files.find("BENCH.NG");
  return made.exitCode == 0 && db != made.files.end() ? db->second : "";
}
#endif

}  // namespace kivra::testkit
