// libFuzzer target: the input bytes are a database, and each input is taken apart by six
// whole runs in this process (full, report only, partial at an offset taken from the input,
// the export into a site directory, its docset there, and the UTF-8 sources into a directory
// of their own). After every run the invariants below are checked; a violation traps, so
// libFuzzer keeps the input as a finding:
//   - the exit status is one that a damaged database may give in that mode;
//   - the run directory holds the database and, besides it, only the files that mode writes,
//     all named after the base name; nothing is made in or next to the run directory; the
//     export writes only into its directory SITE, which then holds regular files alone;
//   - the database is unchanged;
//   - no descriptor is left open;
//   - the source files are numbered 1..k without gaps, the make file names all of them after
//     a successful run, and a report-only run ends like the full run with the same report;
//   - the export ends with the full run's status, and its pages are those of the source files
//     the full run finished: all of them after "Done.", all but the one it stopped in when the
//     source pass stopped, none (and no index page) when the run stopped before it. The export
//     does everything the full run does up to the source pass and reads the source files as it
//     does, and no database makes the report, link or make file fail; only running out of
//     memory (203) may strike one run and not the other, since they hold different data. The
//     index pages, the style sheet, the script and the search's index are written after every
//     successful export, the site holds no file but its own, and every link of a site with an
//     index page resolves, every result of its search too (the test kit's site checker);
//   - the docset ends with the export's status, its Documents are the export's site to the
//     byte, and where they hold index pages its Info.plist and its index stand beside them,
//     every row of the index leading to a page and a section that exist (the test kit's
//     docset checks);
//   - the UTF-8 sources end with the full run's status and hold the full run's files (the
//     make file aside) in the UTF-8 form, with the Makefile after "Done." (a text's own CR LF
//     bytes, which the full run's file shows as a line end, are their glyphs there);
//   - the text decoder gives what its byte-by-byte rule gives, for the input's bytes taken as
//     coded texts at many positions, up to the end of the buffer and beyond it;
//   - the input's bytes as a terminal is shown them, as a database's text and as a name, hold
//     no control byte; as a database's text they are one UTF-8 character per byte.
//
// The runs happen in a private directory made at start (<tmp>/kivra-fuzz-XXXXXX/run), which
// the process enters; its parent must hold nothing but "run". Progress goes to /dev/null
// (/Q), and standard output is pointed at /dev/null at start so "Done." lines don't flood.
// Since the process changes its directory at start, give libFuzzer absolute paths (the
// binary too, for -fork and -jobs).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "docset_checks.h"
#include "fuzz_kit.h"
#include "driver/startup.h"
#include "io/cp437.h"
#include "io/terminal_text.h"
#include "link_checker.h"
#include "written_lists.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"
#include "writers/site/site_dir.h"
#include "writers/sources/sources_dir.h"

namespace {

using namespace fuzzkit;

const char Database[] = "FUZZ.NG";
const std::string Base = "FUZZ";
const std::string SiteDir = "SITE";
const std::string SourcesDir = "SRC";

bool IsDirectory(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes every entry of a directory; only regular files may be there, and in the run
// directory the site directory (which may hold directories: those of a docset) and the
// directory of the UTF-8 sources.
void CleanDir(const std::string& dir, bool inSite = false) {
  for (const std::string& name : Entries(dir)) {
    const std::string path = dir + "/" + name;
    if (((dir == "." && (name == SiteDir || name == SourcesDir)) || inSite) && IsDirectory(path)) {
      CleanDir(path, inSite || name == SiteDir);
      Check(::rmdir(path.c_str()) == 0, "an output directory can't be removed");
      continue;
    }
    struct stat st {};
    Check(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), "the run left something that is not a file");
    Check(::unlink(path.c_str()) == 0, "a file of the run can't be removed");
  }
}

void CleanRunDir() { CleanDir("."); }

bool IsSourceName(const std::string& name, std::uint32_t& number) {
  if (name.size() < Base.size() + 3 + 4 || name.compare(0, Base.size(), Base) != 0) return false;
  if (name.compare(name.size() - 4, 4, ".ASC") != 0) return false;
  const std::string digits = name.substr(Base.size(), name.size() - Base.size() - 4);
  if (digits.size() > 9) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // Three digits at least, and a leading zero only to fill those three.
  if (digits.size() > 3 && digits[0] == '0') return false;
  number = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
  return number != 0;
}

// A page of the site: Base + the number of its source file + ".html".
bool IsPageName(const std::string& name, std::uint32_t& number) {
  if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) return false;
  return IsSourceName(name.substr(0, name.size() - 5) + ".ASC", number);
}

enum class Mode { Full, ReportOnly, Partial, Export, Docset, Sources };

struct Outcome {
  int status = -1;
  std::map<std::string, std::string> files;  // every file but the database; of an export, the site's
  std::uint32_t sources = 0;                 // source files, or of an export, file pages
};

// The site an export left: only regular files, each a name the export writes (its list of
// files among them), the pages numbered 1..k, index.html and entries.html both or neither,
// all of the index pages, the style sheet, the script and the search's map after "Done.", and
// every link of a site with an index page resolving (the search's index with it).
void CheckSiteDir(Outcome& out) {
  std::vector<std::uint32_t> pages;
  for (const std::string& name : Entries(SiteDir)) {
    const std::string path = SiteDir + "/" + name;
    struct stat st {};
    Check(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), "the export made something that is not a file");
    std::uint32_t number = 0;
    if (IsPageName(name, number)) {
      pages.push_back(number);
    } else {
      Check(kivra::IsSiteFileName(name) || name == kivra::ManifestName, "the export wrote a file that is not its own");
    }
    std::string bytes;
    Check(ReadFile(path, bytes), "a file of the site can't be read");
    out.files.emplace(name, std::move(bytes));
  }
  std::sort(pages.begin(), pages.end());
  for (std::size_t k = 0; k < pages.size(); ++k) Check(pages[k] == k + 1, "the pages are not numbered 1..k");
  out.sources = static_cast<std::uint32_t>(pages.size());
  const bool index = out.files.count("index.html") == 1;
  Check(index == (out.files.count("entries.html") == 1), "an export wrote one index page without the other");
  Check(index || pages.empty(), "an export wrote pages without its index pages");
  if (out.status == 0) {
    for (const char* name : {"index.html", "entries.html", "search.html", "kivra.css", "search.js", "search-map.js"}) {
      Check(out.files.count(name) == 1, "an export ended without its index pages, style sheet, script or search");
    }
  }
  if (!index) return;
  const std::vector<std::string> problems = kivra::fixture::CheckSite(SiteDir);
  for (const std::string& p : problems) std::fprintf(stderr, "kivra_fuzz: %s\n", p.c_str());
  Check(problems.empty(), "a link of the site leads nowhere, or a page is not well made");
}

// Every regular file under dir, by its name inside it; nothing but files and directories.
void ReadTree(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& files) {
  for (const std::string& name : Entries(dir)) {
    const std::string path = dir + "/" + name;
    if (IsDirectory(path)) {
      ReadTree(path, prefix + name + "/", files);
      continue;
    }
    struct stat st {};
    Check(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), "the docset holds something that is not a file");
    std::string bytes;
    Check(ReadFile(path, bytes), "a file of the docset can't be read");
    files.emplace(prefix + name, std::move(bytes));
  }
}

// A docset's folder as its name is made of the title and the database's file name:
// FUZZ.docset or TITLE-FUZZ.docset, TITLE of ASCII letters, digits, '_' and '-' alone.
bool IsDocsetFolder(const std::string& name) {
  const std::string tail = Base + ".docset";
  if (name == tail) return true;
  if (name.size() < tail.size() + 2 || name.compare(name.size() - tail.size() - 1, tail.size() + 1, "-" + tail) != 0) {
    return false;
  }
  const std::string title = name.substr(0, name.size() - tail.size() - 1);
  for (const char c : title) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!safe) return false;
  }
  return title.front() != '_' && title.front() != '-' && title.back() != '_' && title.back() != '-';
}

// The docset a run left: its folder (named as above) alone in the site directory, its
// Documents a site as an export leaves one, and its index, where the site has index pages (and
// only there), an SQLite database with the docset's schema whose every row leads to a page and
// a section that exist, beside its Info.plist and meta.json. Outcome.files gets its Documents.
void CheckDocsetDir(Outcome& out) {
  const std::vector<std::string> names = Entries(SiteDir);
  if (names.empty()) return;
  Check(names.size() == 1 && IsDocsetFolder(names[0]), "the docset run wrote something besides its docset");
  std::map<std::string, std::string> docset;
  ReadTree(SiteDir + "/" + names[0], "", docset);
  const std::string documents = "Contents/Resources/Documents/";
  bool index = false;
  for (const auto& [name, bytes] : docset) {
    if (name.compare(0, documents.size(), documents) == 0) {
      out.files.emplace(name.substr(documents.size()), bytes);
      index = index || name == documents + "index.html";
    } else {
      Check(name == "Contents/Info.plist" || name == "meta.json" || name == "Contents/Resources/docSet.dsidx",
            "the docset holds a file that is not its own");
    }
  }
  Check(index == (docset.count("Contents/Resources/docSet.dsidx") == 1),
        "a docset has an index without its index pages, or index pages without its index");
  Check(index == (docset.count("Contents/Info.plist") == 1), "a docset's Info.plist does not go with its index pages");
  Check(index == (docset.count("meta.json") == 1), "a docset's meta.json does not go with its index pages");
  if (!index) return;
  const std::vector<std::string> problems = kivra::testkit::DocsetProblems(docset);
  for (const std::string& p : problems) std::fprintf(stderr, "kivra_fuzz: %s\n", p.c_str());
  Check(problems.empty(), "a row of the docset's index leads nowhere");
}

Outcome RunOnce(Mode mode, const std::vector<std::string>& params, const std::uint8_t* data, std::size_t size) {
  CleanRunDir();
  WriteFile(Database, std::string_view(reinterpret_cast<const char*>(data), size), "the database can't be written");
  const int fdsBefore = OpenDescriptors();

  Outcome out;
  out.status = kivra::KivraRun(params);

  Check(OpenDescriptors() == fdsBefore, "a descriptor was left open");
  Check(Entries(ParentDir) == std::vector<std::string>{"run"}, "something was made outside the run directory");
  std::string db;
  Check(ReadFile(Database, db), "the database is gone");
  Check(db.size() == size && (size == 0 || std::memcmp(db.data(), data, size) == 0), "the database changed");

  static const std::set<int> FullStatuses = {0, 5, 8, 9, 12, 13, 100, 162, 203};
  static const std::set<int> PartialStatuses = {0, 8, 12, 162, 203};
  const auto& legal = mode == Mode::Partial ? PartialStatuses : FullStatuses;
  Check(legal.count(out.status) == 1, "an exit status that no damaged database may give");

  if (mode == Mode::Export || mode == Mode::Docset) {
    for (const std::string& name : Entries(".")) {
      Check(name == Database || (name == SiteDir && IsDirectory(name)), "an export wrote outside its directory");
    }
    if (IsDirectory(SiteDir)) {
      if (mode == Mode::Export) {
        CheckSiteDir(out);
      } else {
        CheckDocsetDir(out);
      }
    }
    return out;
  }
  if (mode == Mode::Sources) {
    for (const std::string& name : Entries(".")) {
      Check(name == Database || (name == SourcesDir && IsDirectory(name)), "the UTF-8 sources went outside their directory");
    }
    if (!IsDirectory(SourcesDir)) return out;
    for (const std::string& name : Entries(SourcesDir)) {
      const std::string path = SourcesDir + "/" + name;
      struct stat st {};
      Check(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), "the UTF-8 sources hold something that is not a file");
      std::string bytes;
      Check(ReadFile(path, bytes), "a file of the UTF-8 sources can't be read");
      // The list of what the run wrote there is the one file besides the full run's.
      if (name == kivra::SourcesListName) continue;
      Check(kivra::IsSourcesFileName(name), "the UTF-8 sources hold a file whose name --sources never writes");
      out.files.emplace(name, std::move(bytes));
    }
    return out;
  }

  std::vector<std::uint32_t> sources;
  for (const std::string& name : Entries(".")) {
    if (name == Database) continue;
    struct stat st {};
    Check(::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode), "the run made something that is not a file");
    std::string bytes;
    Check(ReadFile(name, bytes), "a file of the run can't be read");
    out.files.emplace(name, std::move(bytes));
    std::uint32_t number = 0;
    const bool source = IsSourceName(name, number);
    if (source) sources.push_back(number);
    switch (mode) {
      case Mode::Full:
        Check(source || name == Base + ".RPT" || name == Base + ".LCF" || name == Base + ".MAK",
              "a full run wrote a file that is not its own");
        break;
      case Mode::ReportOnly:
        Check(name == Base + ".RPT", "a report-only run wrote a file besides the report");
        break;
      case Mode::Partial:
        Check(name == Base + "112.ASC", "a partial run wrote a file besides its source file");
        break;
      case Mode::Export:
      case Mode::Docset:
      case Mode::Sources:
        break;
    }
  }
  const auto has = [&out](const std::string& name) { return out.files.count(name) == 1; };
  if (mode == Mode::Partial) {
    if (out.status == 0 || out.status == 8 || out.status == 12) {
      Check(has(Base + "112.ASC"), "a partial run that read the database left no source file");
    }
    return out;
  }
  std::sort(sources.begin(), sources.end());
  for (std::size_t k = 0; k < sources.size(); ++k) {
    Check(sources[k] == k + 1, "the source files are not numbered 1..k");
  }
  out.sources = static_cast<std::uint32_t>(sources.size());
  if (out.status == 8 || out.status == 9 || out.status == 12 || out.status == 13) {
    Check(has(Base + ".RPT"), "a run stopped on a damaged database without its report");
  }
  // A file that is no database, or whose header can't be read whole, leaves no report.
  if (out.status == 5 || out.status == 100) Check(!has(Base + ".RPT"), "a file that is no database left a report");
  if (mode == Mode::Full && out.status == 0) {
    Check(has(Base + ".RPT") && has(Base + ".LCF") && has(Base + ".MAK"), "a full run ended without all its files");
    // The make file names every source file's object: one ".NGO" each, plus the ".ASC.NGO:" rule.
    const std::string& make = out.files.at(Base + ".MAK");
    std::size_t objects = 0;
    for (std::size_t at = make.find(".NGO"); at != std::string::npos; at = make.find(".NGO", at + 1)) ++objects;
    Check(objects == sources.size() + 1, "the make file does not name every source file");
  }
  return out;
}

// The text decoder against its rule, byte by byte: L := 0, p := pos; stop at a NUL or at 140
// characters; 0xFF followed by n (not NUL) adds min(n, 139 - L) blanks and takes 2 bytes;
// any other byte is itself. A position outside the buffer reads as NUL. The next text of
// several starts after the first NUL at or after pos.
kivra::StrucBuf Coded;

std::string RuleDecode(std::uint32_t pos, std::uint32_t& consumed) {
  const auto at = [](std::uint64_t q) -> std::uint8_t { return q < kivra::StrucBufferSize ? Coded[q] : 0; };
  std::string text;
  text.reserve(140);
  std::uint64_t p = pos;
  for (;;) {
    const std::uint8_t c = at(p);
    if (c == 0 || text.size() == 140) break;
    if (c == 0xFF && at(p + 1) != 0) {
      const std::size_t room = 139 - text.size();
      text.append(std::min<std::size_t>(at(p + 1), room), ' ');
      p += 2;
    } else {
      text += static_cast<char>(c);
      p += 1;
    }
  }
  consumed = static_cast<std::uint32_t>(p - pos);
  return text;
}

std::uint32_t RuleNext(std::uint32_t pos) {
  if (pos >= kivra::StrucBufferSize) return pos == 0xFFFFFFFFu ? pos : pos + 1;  // the top stays the top
  const void* nul = std::memchr(Coded + pos, 0, kivra::StrucBufferSize - pos);
  const std::size_t end = nul == nullptr ? kivra::StrucBufferSize : static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - Coded);
  return static_cast<std::uint32_t>(end + 1);
}

void CheckDecoderAt(std::uint32_t pos) {
  kivra::Text140 text;
  std::uint32_t consumed = 0;
  kivra::DecodeText(Coded, pos, text, consumed);
  std::uint32_t want = 0;
  const std::string rule = RuleDecode(pos, want);
  Check(text.View() == rule && consumed == want, "the text decoder departs from its rule");
  Check(kivra::NextTextPos(Coded, pos) == RuleNext(pos), "the next text is not found after the first NUL");
}

// The input's bytes as coded texts: at the start of a body and ending at the buffer's end,
// the rest of the buffer filled with a byte of the input; decoded from many positions.
void CheckDecoder(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t Span = 160;  // more than two of the decoder's 64-byte windows
  std::memset(Coded, size > 0 ? data[0] : 0, sizeof Coded);
  const std::size_t head = std::min(size, sizeof Coded - kivra::StrucHeaderSize);
  if (head > 0) std::memcpy(Coded + kivra::StrucHeaderSize, data, head);
  const std::size_t tail = std::min(size, Span);
  if (tail > 0) std::memcpy(Coded + sizeof Coded - tail, data + size - tail, tail);
  for (std::uint32_t k = 0; k < std::min<std::size_t>(head, Span); ++k) {
    CheckDecoderAt(static_cast<std::uint32_t>(kivra::StrucHeaderSize) + k);
  }
  for (std::uint32_t k = 1; k <= tail; ++k) CheckDecoderAt(static_cast<std::uint32_t>(sizeof Coded - k));
  for (const std::uint32_t pos : {static_cast<std::uint32_t>(sizeof Coded), static_cast<std::uint32_t>(sizeof Coded + 1),
                                  0xFFFFFFFFu}) {
    CheckDecoderAt(pos);
  }
}

// At the end of the process the private directory goes away with what is left in it.
// A file of the full run in the UTF-8 form: CR LF as LF, every other byte through the table.
std::string Utf8Form(const std::string& cp437) {
  std::string out;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else {
      const kivra::Utf8Char& u = kivra::Cp437Utf8[static_cast<unsigned char>(cp437[i])];
      out.append(u.Bytes, u.Len);
    }
  }
  return out;
}

// A file of the UTF-8 sources with the CR LF bytes of a text (shown as their two glyphs) read
// as a line end, as the full run's file can't tell them from one.
std::string WithTextLineEnds(std::string utf8) {
  const std::string crlf = "\xE2\x99\xAA\xE2\x97\x99";
  for (std::size_t at = utf8.find(crlf); at != std::string::npos; at = utf8.find(crlf, at + 1)) {
    utf8.replace(at, crlf.size(), "\n");
  }
  return utf8;
}

std::string HexOffset(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", value);
  return buf;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)::close(PointStandardOutputAtNull());
  MakePrivateDir("kivra_fuzz", "kivra-fuzz");
  return 0;
}

bool HoldsControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

void CheckTerminalText(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string guide;
  kivra::AppendForTerminal(guide, bytes, kivra::TextKind::Guide);
  Check(!HoldsControl(guide), "a database's text reaches a terminal with a control byte");
  std::size_t chars = 0;
  for (std::size_t i = 0; i < guide.size();) {
    const auto b = static_cast<unsigned char>(guide[i]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 0;
    Check(len != 0 && i + len <= guide.size(), "a database's text reaches a terminal as broken UTF-8");
    for (std::size_t k = 1; k < len; ++k) {
      Check((static_cast<unsigned char>(guide[i + k]) & 0xC0) == 0x80, "a database's text reaches a terminal as broken UTF-8");
    }
    i += len;
    ++chars;
  }
  Check(chars == size, "a database's text is not one character per byte on a terminal");
  std::string name;
  kivra::AppendForTerminal(name, bytes, kivra::TextKind::Name);
  Check(name.size() == size && !HoldsControl(name), "a name reaches a terminal with a control byte");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The partial offset: the last 4 bytes (little-endian) modulo size + 64, so that it lands
  // inside the file and a little beyond it.
  std::uint32_t tail = 0;
  for (std::size_t k = 0; k < 4 && k < size; ++k) tail |= static_cast<std::uint32_t>(data[size - 1 - k]) << (8 * (3 - k));
  const std::uint32_t offset = static_cast<std::uint32_t>(tail % (static_cast<std::uint64_t>(size) + 64));

  CheckDecoder(data, size);
  CheckTerminalText(data, size);

  const Outcome full = RunOnce(Mode::Full, {Database, "/Q"}, data, size);
  const Outcome report = RunOnce(Mode::ReportOnly, {Database, "/R", "/Q"}, data, size);
  (void)RunOnce(Mode::Partial, {Database, "/P" + HexOffset(offset), "/Q"}, data, size);
  const Outcome site = RunOnce(Mode::Export, {"--html", "--quiet", SiteDir, Database}, data, size);

  // A report-only run goes through the same passes: same end, same report.
  if (full.status != 203 && report.status != 203) {
    Check(full.status == report.status, "a report-only run ended unlike the full run");
    const auto a = full.files.find(Base + ".RPT");
    const auto b = report.files.find(Base + ".RPT");
    Check((a == full.files.end()) == (b == report.files.end()), "a report-only run differs in its report");
    if (a != full.files.end()) Check(a->second == b->second, "a report-only run wrote another report");
  }
  // The export ends like the full run, with the pages of the source files that run finished.
  if (full.status != 203 && site.status != 203) {
    Check(site.status == full.status, "an export ended unlike the full run");
    const std::uint32_t finished = full.status == 0 || full.sources == 0 ? full.sources : full.sources - 1;
    Check(site.sources == finished, "an export wrote other pages than the full run's finished source files");
    const bool sourcePass = full.status == 0 || full.sources > 0;
    Check(sourcePass == (site.files.count("index.html") == 1),
          "an export has index pages where the full run stopped before its source files, or none where it did not");
  }
  // The docset ends like the export, its Documents exactly the export's site.
  const Outcome docset = RunOnce(Mode::Docset, {"--docset", "--quiet", SiteDir, Database}, data, size);
  if (site.status != 203 && docset.status != 203) {
    Check(docset.status == site.status, "a docset ended unlike the export");
    // Their lists of written files by their names: what each records is of its own files.
    Check(kivra::testkit::WithListNames(docset.files) == kivra::testkit::WithListNames(site.files),
          "a docset's Documents differ from the export's site");
  }
  // The UTF-8 sources end like the full run, with its files in the UTF-8 form.
  const Outcome utf8 = RunOnce(Mode::Sources, {"--sources", "--quiet", SourcesDir, Database}, data, size);
  if (full.status != 203 && utf8.status != 203) {
    Check(utf8.status == full.status, "the UTF-8 sources ended unlike the full run");
    std::size_t compared = 0;
    for (const auto& [name, bytes] : full.files) {
      if (name == Base + ".MAK") continue;
      const auto it = utf8.files.find(name);
      Check(it != utf8.files.end(), "the UTF-8 sources lack a file of the full run");
      Check(WithTextLineEnds(it->second) == Utf8Form(bytes), "a file of the UTF-8 sources is not the full run's in UTF-8");
      ++compared;
    }
    const std::size_t makefile = utf8.files.count("Makefile");
    Check(makefile == (full.status == 0 ? 1u : 0u), "the Makefile is not there exactly after \"Done.\"");
    Check(utf8.files.size() == compared + makefile, "the UTF-8 sources hold a file the full run did not write");
  }
  CleanRunDir();
  return 0;
}
