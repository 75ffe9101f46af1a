/*
 * Checks a finished site directory by reading its pages and the data files of its search.
 * CheckSite first gathers the regular files and runs ScanPage over the .html ones, which yields
 * for a page its ids, its links with their lines, and its problems. With the whole set known,
 * Resolve turns a link into a page and fragment to look up there. When search-map.js exists,
 * CheckSearch reads the search data through a small JSON reader and holds it against the same set.
 * Last comes a walk over the links from index.html. Findings are collected as strings, so one run
 * can report many.
 */
#include "link_checker.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>

#include "runner.h"

namespace kivra::fixture {

namespace {

namespace fs = std::filesystem;

// Plain comparisons keep these helpers independent of the locale and let them take bytes above
// 0x7F, which are negative where char is signed and which the <cctype> functions accept only after
// a cast.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Expects a digit that IsHexDigit has accepted. The test against 'a' comes before the capitals
// because 'a' lies above 'F' in ASCII; other characters would give a meaningless number.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The offset of the first byte that is not valid UTF-8 (overlong forms, surrogates and code
// points above U+10FFFF are not), or npos.
std::size_t FirstBadUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned c = p[i];
    std::size_t len = 0;
    // lo and hi bound the second byte alone. Narrowing them for four lead bytes is enough to
    // refuse the bad forms: E0 80 80 is overlong (lo is A0), ED A0 80 would be the surrogate
    // U+D800 (hi is 9F), and F4 90 80 80 would lie above U+10FFFF (hi is 8F).
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      lo = c == 0xE0 ? 0xA0 : 0x80;
      hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      lo = c == 0xF0 ? 0x90 : 0x80;
      hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
      // Reached by a stray continuation byte, by C0 and C1, which could only begin overlong forms,
      // and by F5 and above.
      return i;
    }
    // The length test has to stand first: it keeps a sequence cut off by the end of the text from
    // being read past its last byte.
    if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
    }
    i += len;
  }
  return std::string_view::npos;
}

// Checks nothing itself: ReadReference has already refused 0, surrogates and values above
// U+10FFFF. Example: 0xE9 takes the second branch, where 0xE9 >> 6 is 3 and gives C3, and the low
// six bits 0x29 give A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads the character reference at s[i] == '&': appends what it stands for to out and returns
// its length, or 0 when it is none that the pages write.
std::size_t ReadReference(std::string_view s, std::size_t i, std::string& out) {
  static const std::pair<std::string_view, char> named[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
  };
  // The names are matched with their semicolon and in lower case, so "&amp" without it, or
  // "&AMP;", falls through and counts as no reference.
  for (const auto& [name, c] : named) {
    if (s.substr(i, name.size()) == name) {
      out += c;
      return name.size();
    }
  }
  if (s.substr(i, 2) != "&#") return 0;
  std::size_t k = i + 2;
  const bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
  if (hex) ++k;
  std::uint32_t cp = 0;
  const std::size_t first = k;
  // The limit of eight digits keeps cp within 32 bits, as eight hex digits reach at most
  // 0xFFFFFFFF. A ninth digit then stands where the semicolon must be, and the reference is
  // refused.
  while (k < s.size() && (hex ? IsHexDigit(s[k]) : IsDigit(s[k])) && k - first < 8) {
    cp = cp * (hex ? 16u : 10u) + static_cast<std::uint32_t>(HexValue(s[k]));
    ++k;
  }
  if (k == first || k >= s.size() || s[k] != ';') return 0;
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  AppendUtf8(out, cp);
  // The length runs from the & through the semicolon. In "&#x41;" at i = 0 the digits begin at 3,
  // k stops at 5, and 6 is returned with "A" appended.
  return k + 1 - i;
}

// Reads one page: a cursor over its bytes that knows the line it is on.
struct PageReader {
  // A view, not a copy: the page's bytes must outlive the reader.
  std::string_view Bytes;
  std::size_t Pos = 0;
  // Offsets at which lines begin, ascending and starting with 0, which is what the binary search
  // in LineAt relies on.
  std::vector<std::size_t> LineStarts;
  PageScan Scan;

  explicit PageReader(std::string_view bytes) : Bytes(bytes) {
    LineStarts.push_back(0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') LineStarts.push_back(i + 1);
    }
  }

  // The number of line starts at or before offset is the line number counted from 1. With starts 0
  // and 5, offset 4 gives 1 and offset 5 gives 2.
  std::size_t LineAt(std::size_t offset) const {
    return static_cast<std::size_t>(
        std::upper_bound(LineStarts.begin(), LineStarts.end(), offset) - LineStarts.begin());
  }
  void Problem(std::size_t offset, const std::string& what) {
    Scan.Problems.push_back(std::to_string(LineAt(offset)) + ": " + what);
  }
  bool AtEnd() const { return Pos >= Bytes.size(); }
  // Gives NUL past the end, so a comparison with a markup character simply fails there. A loop
  // that runs while a character is absent still needs AtEnd, or it would run on past the end.
  char Peek(std::size_t ahead = 0) const {
    return Pos + ahead < Bytes.size() ? Bytes[Pos + ahead] : '\0';
  }

  // Decodes the character references of text that starts at offset, reporting those that the
  // pages never write.
  std::string Decode(std::string_view text, std::size_t offset) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] != '&') {
        out += text[i++];
        continue;
      }
      const std::size_t len = ReadReference(text, i, out);
      if (len == 0) {
        const std::size_t end = std::min(text.size(), i + 10);
        Problem(offset + i, "an & that begins no character reference: \"" +
                                std::string(text.substr(i, end - i)) + "\"");
        // The & is kept as it stands and reading goes on one byte later, so one bad reference
        // hides none of those after it.
        out += text[i++];
      } else {
        i += len;
      }
    }
    return out;
  }

  // Called when the cursor is not on a '<', so it moves by at least one byte. The decoded text is
  // dropped; decoding serves to report bad references.
  void ReadText() {
    const std::size_t start = Pos;
    while (!AtEnd() && Peek() != '<') ++Pos;
    Decode(Bytes.substr(start, Pos - start), start);
  }

  // Skips to just after the text end, or reports an unterminated what and ends the page.
  void SkipPast(std::string_view end, std::size_t start, const std::string& what) {
    const std::size_t at = Bytes.find(end, Pos);
    if (at == std::string_view::npos) {
      Problem(start, "unterminated " + what);
      Pos = Bytes.size();
    } else {
      Pos = at + end.size();
    }
  }

  void ReadMarkup() {
    const std::size_t start = Pos;
    // Comments are tested before the other "<!" forms because a comment may hold a '>', which
    // would end it too early. Skipping four bytes first keeps the dashes of the opening from
    // counting as part of "-->".
    if (Bytes.substr(Pos, 4) == "<!--") {
      Pos += 4;
      return SkipPast("-->", start, "comment");
    }
    // A doctype or an end tag is skipped up to its '>'. End tags are not matched with start tags,
    // so nesting is not checked.
    if (Peek(1) == '!' || Peek(1) == '/') {
      Pos += 2;
      return SkipPast(">", start, "tag");
    }
    if (!IsAsciiLetter(Peek(1))) {
      Problem(start, "a < that begins no tag");
      // Stepping over the '<' keeps ScanPage moving; otherwise it would call this method again at
      // the same place.
      ++Pos;
      return;
    }
    ReadTag();
  }

  void ReadTag() {
    const std::size_t start = Pos;
    ++Pos;
    std::string name;
    while (!AtEnd() && (IsAsciiLetter(Peek()) || IsDigit(Peek()))) name += Lower(Bytes[Pos++]);
    const std::string tag = "<" + name + ">";
    // Attribute names met so far in this tag, in lower case, so that ID and id count as the same
    // one.
    std::set<std::string> seen;
    for (;;) {
      while (!AtEnd() && IsBlank(Peek())) ++Pos;
      // A '<' here is left unread, so that the next round of ScanPage takes it as the start of new
      // markup and one broken tag does not swallow the following one.
      if (AtEnd() || Peek() == '<') {
        Problem(start, "unterminated tag " + tag);
        return;
      }
      if (Peek() == '>') {
        ++Pos;
        break;
      }
      if (Peek() == '/' && Peek(1) == '>') {
        Pos += 2;
        break;
      }
      const std::size_t attrStart = Pos;
      std::string attr;
      // A '/' ends the name only when '>' follows it; elsewhere it is taken as part of the name.
      while (!AtEnd() && !IsBlank(Peek()) && Peek() != '>' && Peek() != '<' && Peek() != '=' &&
             Peek() != '"' && Peek() != '\'' && !(Peek() == '/' && Peek(1) == '>')) {
        attr += Lower(Bytes[Pos++]);
      }
      // The name is empty only when the cursor stands on '=' or on a quote, as the other stops
      // were handled above. One byte is skipped, for the loop would not move otherwise.
      if (attr.empty()) {
        Problem(Pos, "a stray '" + std::string(1, Peek()) + "' in the tag " + tag);
        ++Pos;
        continue;
      }
      // A repeated attribute is reported but its value is still read below, which keeps the cursor
      // in step with the tag.
      if (!seen.insert(attr).second) Problem(attrStart, "the attribute " + attr + " twice in " + tag);
      while (!AtEnd() && IsBlank(Peek())) ++Pos;
      if (Peek() != '=') continue;  // an attribute without a value
      ++Pos;
      while (!AtEnd() && IsBlank(Peek())) ++Pos;
      std::string value;
      if (Peek() == '"') {
        // The value runs to the next double quote, across '>' and line ends. With no such quote
        // the rest of the page cannot be split reliably, so the scan stops there.
        const std::size_t close = Bytes.find('"', Pos + 1);
        if (close == std::string_view::npos) {
          Problem(attrStart, "unterminated value of " + attr + " in " + tag);
          Pos = Bytes.size();
          return;
        }
        value = Decode(Bytes.substr(Pos + 1, close - Pos - 1), Pos + 1);
        Pos = close + 1;
      } else {
        // The pages are held to double quotes, but the value is still read, so that its id or link
        // takes part in the later checks and does not cause further reports.
        Problem(attrStart, "the value of " + attr + " in " + tag + " is not in double quotes");
        const char quote = Peek();
        if (quote == '\'') {
          const std::size_t close = Bytes.find('\'', Pos + 1);
          if (close == std::string_view::npos) {
            Problem(attrStart, "unterminated value of " + attr + " in " + tag);
            Pos = Bytes.size();
            return;
          }
          value = Decode(Bytes.substr(Pos + 1, close - Pos - 1), Pos + 1);
          Pos = close + 1;
        } else {
          const std::size_t from = Pos;
          while (!AtEnd() && !IsBlank(Peek()) && Peek() != '>') ++Pos;
          value = Decode(Bytes.substr(from, Pos - from), from);
        }
      }
      // Ids go in decoded, the form in which CheckSite compares them with a percent-decoded
      // fragment. The set spans the whole page, so a second insert of the same id fails and is
      // reported.
      if (attr == "id") {
        if (value.empty()) {
          Problem(attrStart, "an empty id in " + tag);
        } else if (!Scan.Ids.insert(value).second) {
          Problem(attrStart, "the id \"" + value + "\" twice");
        }
      } else if (attr == "href" || attr == "src" || attr == "action") {
        Scan.Hrefs.emplace_back(LineAt(attrStart), value);
      }
    }
    // The text of these elements is not markup; the pages use neither, but a page that did
    // would otherwise be misread.
    if (name == "script" || name == "style") {
      const std::string end = "</" + name;
      // The cursor stops right after the name in the end tag; its '>' is then read as ordinary
      // text, which does no harm.
      SkipPast(end, start, tag);
    }
  }
};

// Percent-decodes text; false when an escape is not % and two hex digits.
bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) {
      return false;
    }
    out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    i += 2;
  }
  return true;
}

// A '%' passes here without regard to what follows it; PercentDecode checks the digits later, in
// Resolve.
bool UrlByteAllowed(char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
         c == '/' || c == '#' || c == '%';
}

// A scheme is a letter, then letters, digits, '+', '-' or '.', up to a ':'. So "mailto:x" has one,
// while "a/b:c" has none, because the '/' ends the search before the colon.
bool HasScheme(std::string_view href) {
  if (href.empty() || !IsAsciiLetter(href[0])) return false;
  for (const char c : href) {
    if (c == ':') return true;
    if (!(IsAsciiLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return false;
}

struct Target {
  std::string Page;      // the file's name relative to the site; empty when the href is bad
  std::string Fragment;  // decoded; empty without one
  bool HasFragment = false;
};

// Checks one href of the page `from` and says where it leads.
Target Resolve(const std::string& from, const std::string& href, std::string& problem) {
  const std::string shown = "href \"" + href + "\"";
  const auto fail = [&problem](const std::string& what) {
    problem = what;
    return Target{};
  };
  if (href.empty()) return fail("an empty href");
  // The scheme, the query and the leading '/' are tested before the general byte test, which would
  // report ':' and '?' merely as bytes that are not encoded.
  if (HasScheme(href)) return fail(shown + " has a scheme");
  if (href.find('?') != std::string::npos) return fail(shown + " has a query");
  if (href[0] == '/') return fail(shown + " leaves the site");
  for (const char c : href) {
    if (!UrlByteAllowed(c)) return fail(shown + " has a byte that is not encoded");
  }
  Target t;
  const std::size_t hash = href.find('#');
  // Without a '#', hash is npos and substr takes the whole href.
  const std::string path = href.substr(0, hash);
  if (hash != std::string::npos) {
    t.HasFragment = true;
    if (href.find('#', hash + 1) != std::string::npos) {
      return fail(shown + " has two #");
    }
    if (!PercentDecode(std::string_view(href).substr(hash + 1), t.Fragment)) {
      return fail(shown + " has a bad %-escape");
    }
    if (t.Fragment.empty()) return fail(shown + " has an empty fragment");
  }
  // Only a fragment was given, as in "#top": the link stays on the page it stands on.
  if (path.empty()) {
    t.Page = from;
    return t;
  }
  std::vector<std::string> parts;
  // The directory goes in as one part even when it has several levels; the parts are simply joined
  // with '/' at the end.
  const std::size_t slash = from.rfind('/');
  if (slash != std::string::npos) parts.push_back(from.substr(0, slash));
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = path.find('/', begin);
    const std::string seg = path.substr(begin, end == std::string::npos ? end : end - begin);
    std::string decoded;
    // A ".." is refused wherever it stands, even where the path would still end inside the site.
    if (seg == "..") return fail(shown + " leaves the site");
    if (!PercentDecode(seg, decoded)) return fail(shown + " has a bad %-escape");
    // Splitting comes before decoding, so an encoded slash cannot pass as a separator. The second
    // half refuses "." and ".." written with escapes, as in "%2e%2e", while a plain "." is allowed
    // and dropped below.
    if (decoded.find('/') != std::string::npos || decoded.find('\0') != std::string::npos ||
        (seg != "." && (decoded == "." || decoded == ".."))) {
      return fail(shown + " encodes a name no file can have");
    }
    // Empty segments are dropped, so "a//b.html" names the same file as "a/b.html".
    if (seg != "." && !seg.empty()) parts.push_back(decoded);
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  for (const std::string& p : parts) t.Page += (t.Page.empty() ? "" : "/") + p;
  return t;
}

// A value of the search's data files, which are JSON inside a call: a string, a number, an
// array or an object.
struct Json {
  // Null marks a value not yet read; ReadJson has no branch that accepts the word null, nor true
  // or false.
  enum Kind { Null, String, Number, Array, Object } What = Null;
  std::string Text;
  double Num = 0;
  std::vector<Json> Items;
  std::map<std::string, Json> Fields;

  bool IsString() const { return What == String; }
  // True for a whole number of 0 or more. Test this before calling Count, which converts Num
  // without looking at its kind or its fraction.
  bool IsCount() const { return What == Number && Num >= 0 && Num == static_cast<double>(static_cast<std::uint64_t>(Num)); }
  std::size_t Count() const { return static_cast<std::size_t>(Num); }
};

// Reads the JSON value at text[at]; false, with the reason, for what JSON does not allow.
bool ReadJson(std::string_view text, std::size_t& at, Json& out, std::string& why, int depth = 0) {
  const auto skip = [&] {
    while (at < text.size() && IsBlank(text[at])) ++at;
  };
  skip();
  // In these returns the comma operator stores the reason and then yields false. The depth limit
  // bounds the recursion for deeply nested input.
  if (at >= text.size() || depth > 16) return why = "a value is missing", false;
  const char c = text[at];
  if (c == '"') {
    out.What = Json::String;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
      if (static_cast<unsigned char>(text[at]) < 0x20) return why = "a control character in a string", false;
      if (text[at] == '\\') {
        ++at;
        if (at + 5 < text.size() && text.compare(at, 3, "u00") == 0 && std::isxdigit(static_cast<unsigned char>(text[at + 3])) &&
            std::isxdigit(static_cast<unsigned char>(text[at + 4]))) {
          // A control character, which the files write as \u00XX.
          const int v = std::stoi(std::string(text.substr(at + 3, 2)), nullptr, 16);
          if (v >= 0x20) return why = "an escape the index never writes", false;
          out.Text += static_cast<char>(v);
          // Moves to the last hex digit; the step of the for loop then passes it.
          at += 4;
          continue;
        }
        // Besides control characters, only an escaped quote or backslash is accepted; the
        // character itself is then appended below like any other.
        if (at >= text.size() || (text[at] != '"' && text[at] != '\\')) return why = "an escape the index never writes", false;
      }
      out.Text += text[at];
    }
    if (at >= text.size()) return why = "an unterminated string", false;
    ++at;
    return true;
  }
  if (c == '-' || IsDigit(c)) {
    out.What = Json::Number;
    const std::size_t from = at;
    // Takes a minus and digits, no fraction or exponent. In "[1.5]" the number ends before the
    // dot, and the list around it then fails because neither ',' nor ']' follows.
    if (text[at] == '-') ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    out.Num = std::stod(std::string(text.substr(from, at - from)));
    return true;
  }
  if (c == '[' || c == '{') {
    const bool object = c == '{';
    out.What = object ? Json::Object : Json::Array;
    ++at;
    skip();
    // The empty list is handled apart, since the loop below demands a value first. For the same
    // reason "[1,]" is refused: after the comma a value must come.
    if (at < text.size() && text[at] == (object ? '}' : ']')) return ++at, true;
    for (;;) {
      std::string key;
      if (object) {
        Json k;
        if (!ReadJson(text, at, k, why, depth + 1)) return false;
        if (!k.IsString()) return why = "a key that is no string", false;
        skip();
        if (at >= text.size() || text[at] != ':') return why = "a key without ':'", false;
        ++at;
        key = k.Text;
      }
      Json v;
      if (!ReadJson(text, at, v, why, depth + 1)) return false;
      if (object) {
        // A key that stands twice keeps its last value.
        out.Fields[key] = std::move(v);
      } else {
        out.Items.push_back(std::move(v));
      }
      skip();
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == (object ? '}' : ']')) return ++at, true;
      return why = "a list without its end", false;
    }
  }
  return why = std::string("an unexpected '") + c + "'", false;
}

// A data file "KivraSearch.call(ARGS);\n": its arguments, as one JSON array.
bool ReadDataFile(const std::string& bytes, const std::string& call, Json& args, std::string& why) {
  const std::string head = "KivraSearch." + call + "(";
  // The head ends in '(' and the tail begins with ')', so the two cannot overlap and the length
  // taken below cannot fall under zero.
  if (bytes.compare(0, head.size(), head) != 0 || !EndsWith(bytes, ");\n")) {
    why = "is no call of KivraSearch." + call;
    return false;
  }
  // The brackets turn the argument list into one JSON array: "KivraSearch.map({});\n" becomes
  // "[{}]", and args.Items holds one object. The 3 is the length of ");\n".
  const std::string inner = "[" + bytes.substr(head.size(), bytes.size() - head.size() - 3) + "]";
  std::size_t at = 0;
  if (!ReadJson(inner, at, args, why) || at != inner.size()) {
    // No reason was given, so the value itself was read and the failure is that something follows
    // it. This relies on why being empty at the call.
    if (why.empty()) why = "has bytes after its data";
    return false;
  }
  return true;
}

// The places of a list as the index writes it (search_index.h): gaps in varints of five bits a
// digit, or "~", the first place, the span and a bit per place.
bool DecodePlaces(const std::string& s, std::vector<std::uint64_t>& out) {
  // The position of a character is its value, 0 to 63: five bits of number and, as 32, the mark
  // that more digits follow, or six places in the bit form.
  static const std::string Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  out.clear();
  std::size_t i = 0;
  const auto next = [&](std::uint64_t& v) {
    v = 0;
    // Digits come lowest first: "gB" is 0 with the mark, then 1 times 32, so 32. The bound on
    // scale admits nine digits, 45 bits, and so keeps v from overflowing.
    for (std::uint64_t scale = 1;; scale *= 32) {
      if (i >= s.size() || scale > (1ull << 40)) return false;
      const std::size_t d = Digits.find(s[i++]);
      if (d == std::string::npos) return false;
      v += (d & 31) * scale;
      if ((d & 32) == 0) return true;
    }
  };
  if (!s.empty() && s[0] == '~') {
    i = 1;
    std::uint64_t first = 0, span = 0;
    if (!next(first) || !next(span)) return false;
    // A character covers six places, its lowest bit the first of them. "~CEL" has first 2 and span
    // 4; L is 11, bits 0, 1 and 3, which gives the places 2, 3 and 5.
    for (std::uint64_t k = 0; i < s.size(); k += 6) {
      const std::size_t d = Digits.find(s[i++]);
      if (d == std::string::npos) return false;
      for (unsigned b = 0; b < 6; ++b) {
        if (d & (1u << b)) out.push_back(first + k + b);
      }
    }
    // The last character may have bits to spare; a place set beyond the span makes the list
    // invalid, as does a bit form with no place at all.
    return !out.empty() && out.back() < first + span;
  }
  std::uint64_t place = 0;
  while (i < s.size()) {
    std::uint64_t v = 0;
    if (!next(v)) return false;
    // Later numbers count the places skipped, hence the + 1: "CAB" is 2, 0, 1 and gives 2, 3 and
    // 5. Two equal places cannot be written this way.
    place = out.empty() ? v : place + v + 1;
    out.push_back(place);
  }
  return true;
}

// The files of words or of names that the map names, in order, each named by the rank of its
// first item (search-wN.js, search-nN.js): for each item, its key (the word or the name) and
// what it holds. The keys stand in the order of their bytes, each file beginning with the key
// the map names for it.
struct RankedFiles {
  bool Repeats;           // a key may stand twice (two names of one text)
  const char* Letter;     // "w" or "n"
  const char* Call;       // "words" or "names"
  // The two fields name parallel lists of the map: the first key of a file, and the rank of that
  // key, which is also the number in the file's name.
  const char* Firsts;     // the map's fields
  const char* Numbers;
};

// Needs both fields in m, which CheckSearch has tested. A fault in the sequence of files ends the
// reading, since later ranks build on earlier counts; a bad entry is reported and passed over. The
// item callback gets entries whose first value is known to be a string.
void ReadRankedFiles(const Json& m, const RankedFiles& kind, const std::set<std::string>& files,
                     const std::function<std::string(const std::string&)>& read, std::set<std::string>& named,
                     std::vector<std::string>& problems, const std::function<void(const std::string&, const Json&)>& item) {
  const std::vector<Json>& firsts = m.Fields.at(kind.Firsts).Items;
  const std::vector<Json>& ranks = m.Fields.at(kind.Numbers).Items;
  if (ranks.size() != firsts.size()) return problems.push_back(std::string("search-map.js: not a file for every first of ") + kind.Call);
  std::string last;
  bool any = false;
  std::size_t rank = 0;
  std::string why;
  for (std::size_t k = 0; k < firsts.size(); ++k) {
    // The rank is counted from the files already read. If the first file of words holds 300
    // entries, the map must give 300 for the second, which is then search-w300.js.
    if (!ranks[k].IsCount() || ranks[k].Count() != rank) {
      return problems.push_back("search-map.js: file " + std::to_string(k) + " of " + kind.Call + " does not begin at " + std::to_string(rank));
    }
    const std::string name = std::string("search-") + kind.Letter + std::to_string(rank) + ".js";
    named.insert(name);
    Json args;
    if (files.count(name) == 0) return problems.push_back(name + ": missing");
    if (!ReadDataFile(read(name), kind.Call, args, why) || args.Items.size() != 2 || !args.Items[0].IsCount() ||
        args.Items[0].Count() != rank || args.Items[1].What != Json::Array || args.Items[1].Items.empty()) {
      return problems.push_back(name + ": not the " + kind.Call + " from " + std::to_string(rank) + " " + why);
    }
    // Malformed entries count as well, because they too take up a rank.
    rank += args.Items[1].Items.size();
    for (std::size_t n = 0; n < args.Items[1].Items.size(); ++n) {
      const Json& w = args.Items[1].Items[n];
      if (w.What != Json::Array || w.Items.empty() || !w.Items[0].IsString()) {
        problems.push_back(name + ": an entry that is none of its " + kind.Call);
        continue;
      }
      const std::string& key = w.Items[0].Text;
      if (n == 0 && (!firsts[k].IsString() || firsts[k].Text != key)) problems.push_back(name + ": begins with another key than the map says");
      // last is kept from file to file, so the order is checked across their borders too. Words
      // must rise strictly; names may repeat. std::string compares as unsigned bytes, so high
      // bytes sort after ASCII.
      if (any && (kind.Repeats ? key < last : !(last < key))) problems.push_back(name + ": \"" + key + "\" is out of order");
      last = key;
      any = true;
      item(name, w);
    }
  }
}

// The search's files: the map, the files of records, words and names it names (and no others);
// every record leads to a page of the site and an id there, every list of a word names places
// that exist, in order, with a tag for each of its texts, and every name leads to a place.
void CheckSearch(const std::set<std::string>& files, const std::map<std::string, PageScan>& pages,
                 const std::string& dir, std::vector<std::string>& problems) {
  const std::function<std::string(const std::string&)> read = [&dir](const std::string& name) {
    return ReadFileBytes((fs::path(dir) / name).string());
  };
  Json map;
  std::string why;
  if (!ReadDataFile(read("search-map.js"), "map", map, why)) return problems.push_back("search-map.js: " + why);
  if (map.Items.size() != 1 || map.Items[0].What != Json::Object) return problems.push_back("search-map.js: no object");
  const Json& m = map.Items[0];
  for (const char* field : {"words", "wordFiles", "names", "nameFiles"}) {
    if (m.Fields.count(field) == 0 || m.Fields.at(field).What != Json::Array) {
      return problems.push_back(std::string("search-map.js: no list of ") + field);
    }
  }
  for (const char* field : {"places", "records"}) {
    if (m.Fields.count(field) == 0 || !m.Fields.at(field).IsCount()) return problems.push_back(std::string("search-map.js: no count of ") + field);
  }
  const std::size_t places = m.Fields.at("places").Count();
  const std::size_t perFile = m.Fields.at("records").Count();
  // With zero records a file, place would not advance in the loop below.
  if (perFile == 0) return problems.push_back("search-map.js: files of no records");
  // The list of guides is optional; without it guides is 0 and no page entry with a third value
  // passes, as that value must lie below guides.
  const std::size_t guides = m.Fields.count("guides") != 0 ? m.Fields.at("guides").Items.size() : 0;
  // The records, file after file.
  std::set<std::string> named;
  std::size_t place = 0;
  for (std::size_t k = 0; place < places; ++k) {
    const std::string name = "search-r" + std::to_string(k) + ".js";
    named.insert(name);
    if (files.count(name) == 0) return problems.push_back(name + ": missing");
    Json args;
    if (!ReadDataFile(read(name), "records", args, why) || args.Items.size() != 3 || !args.Items[0].IsCount() ||
        args.Items[0].Count() != k || args.Items[1].What != Json::Array || args.Items[2].What != Json::Array ||
        args.Items[2].Items.size() != std::min(perFile, places - place)) {
      return problems.push_back(name + ": not the records of file " + std::to_string(k) + " " + why);
    }
    std::vector<std::string> pageNames;
    for (const Json& p : args.Items[1].Items) {
      std::string problem;
      const bool ok = p.What == Json::Array && (p.Items.size() == 2 || (p.Items.size() == 3 && p.Items[2].IsCount() && p.Items[2].Count() < guides)) &&
                      p.Items[0].IsString() && p.Items[1].IsString();
      // The addresses are resolved as links from search.html, so they are relative to the top
      // directory of the site.
      const Target t = ok ? Resolve("search.html", p.Items[0].Text, problem) : Target{};
      if (t.Page.empty() || t.HasFragment || pages.count(t.Page) == 0) {
        problems.push_back(name + ": page " + std::to_string(pageNames.size()) + " is no page of the site " + problem);
        // Records name pages by their position in this list, so after a bad page the positions
        // could no longer be relied on, and the check of the search ends.
        return;
      }
      pageNames.push_back(t.Page);
    }
    for (const Json& r : args.Items[2].Items) {
      const std::string at = name + ": place " + std::to_string(place);
      // Counted before the record is checked, so that a bad one still uses up its number and the
      // following places keep theirs.
      ++place;
      if (r.What != Json::Array || r.Items.size() < 3 || r.Items.size() > 4 || !r.Items[0].IsCount() ||
          !r.Items[1].IsString() || !r.Items[2].IsString() || (r.Items.size() == 4 && r.Items[3].What != Json::Array)) {
        problems.push_back(at + " is no record of a place");
        continue;
      }
      if (r.Items[0].Count() >= pageNames.size()) {
        problems.push_back(at + " names no page of its file");
        continue;
      }
      const std::string& page = pageNames[r.Items[0].Count()];
      const std::string& id = r.Items[2].Text;
      // An empty id means the page as a whole and needs no lookup.
      if (!id.empty() && pages.at(page).Ids.count(id) == 0) problems.push_back(at + " leads to " + page + "#" + id + ", which has no such id");
    }
  }
  // Once the list is known to ascend without repeats, comparing its last place with the count
  // covers the others too.
  const auto existing = [&](const std::vector<std::uint64_t>& list) {
    return std::is_sorted(list.begin(), list.end()) && std::adjacent_find(list.begin(), list.end()) == list.end() &&
           (list.empty() || list.back() < places);
  };
  // A word entry is five strings: the word, three lists of places, and the tags, one character for
  // each place of the third list.
  ReadRankedFiles(m, {false, "w", "words", "words", "wordFiles"}, files, read, named, problems, [&](const std::string& name, const Json& w) {
    const std::string& word = w.Items[0].Text;
    if (w.Items.size() != 5 || !std::all_of(w.Items.begin(), w.Items.end(), [](const Json& j) { return j.IsString(); })) {
      return problems.push_back(name + ": \"" + word + "\" is no word with its lists");
    }
    std::vector<std::uint64_t> lists[3];
    for (std::size_t list = 0; list < 3; ++list) {
      if (!DecodePlaces(w.Items[list + 1].Text, lists[list]) || !existing(lists[list])) {
        problems.push_back(name + ": \"" + word + "\" has a list of places that do not exist");
      }
    }
    if (w.Items[4].Text.size() != lists[2].size()) problems.push_back(name + ": \"" + word + "\" has not one tag for each of its texts");
  });
  // A name entry is the name and one place. Names may repeat, as two places can bear the same
  // text.
  ReadRankedFiles(m, {true, "n", "names", "names", "nameFiles"}, files, read, named, problems, [&](const std::string& name, const Json& n) {
    if (n.Items.size() != 2 || !n.Items[1].IsCount() || n.Items[1].Count() >= places) {
      problems.push_back(name + ": \"" + n.Items[0].Text + "\" leads to no place");
    }
  });
  // Looks for leftovers in the top directory alone. The map itself and search-shelf.js are exempt,
  // since the map does not list them. When ReadRankedFiles stopped early, the files it had not
  // reached are reported here as well.
  for (const std::string& f : files) {
    if (f.rfind("search-", 0) != 0 || !EndsWith(f, ".js") || f == "search-map.js" || f == "search-shelf.js") continue;
    if (f.find('/') == std::string::npos && named.count(f) == 0) problems.push_back(f + ": a file of the search that its map does not name");
  }
}

}  // namespace

// Both readers move the cursor by at least one byte, which is what ends the loop. Bad UTF-8 is
// reported once, at its first place, and the markup is scanned all the same.
PageScan ScanPage(std::string_view bytes) {
  PageReader r(bytes);
  const std::size_t bad = FirstBadUtf8(bytes);
  if (bad != std::string_view::npos) {
    r.Problem(bad, "not valid UTF-8 at byte " + std::to_string(bad));
  }
  while (!r.AtEnd()) {
    if (r.Peek() == '<') {
      r.ReadMarkup();
    } else {
      r.ReadText();
    }
  }
  // Scan is a member of r, not a local variable, so without std::move it would be copied.
  return std::move(r.Scan);
}

std::vector<std::string> CheckSite(const std::string& dir) {
  std::vector<std::string> problems;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {dir + ": not a directory"};

  // Every regular file of the site by its relative name; the pages are read and scanned.
  std::set<std::string> files;
  std::map<std::string, PageScan> pages;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Symbolic links are left out, so a link of a page that leads to one is reported as naming no
    // file.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // The generic form has '/' between the parts on any platform, which is how Resolve builds the
    // names looked up here.
    const std::string name = fs::relative(it->path(), dir, ec).generic_string();
    files.insert(name);
    if (EndsWith(name, ".html")) pages[name] = ScanPage(ReadFileBytes(it->path().string()));
  }
  if (ec) return {dir + ": cannot be read: " + ec.message()};

  std::map<std::string, std::vector<std::string>> links;  // page -> the pages it leads to
  // This needs a loop of its own, since a link may lead to a page that the walk over the directory
  // meets later.
  for (const auto& [name, scan] : pages) {
    for (const std::string& p : scan.Problems) problems.push_back(name + ":" + p);
    for (const auto& [line, href] : scan.Hrefs) {
      const std::string at = name + ":" + std::to_string(line) + ": ";
      std::string problem;
      const Target t = Resolve(name, href, problem);
      if (!problem.empty()) {
        problems.push_back(at + problem);
        continue;
      }
      if (files.count(t.Page) == 0) {
        problems.push_back(at + "href \"" + href + "\" names no file");
        continue;
      }
      const auto page = pages.find(t.Page);
      // A file that is no page, such as a style sheet, is a valid target so long as no fragment is
      // asked of it.
      if (page == pages.end()) {
        if (t.HasFragment) {
          problems.push_back(at + "href \"" + href + "\" has a fragment, but " + t.Page +
                             " is no page");
        }
        continue;
      }
      // Recorded before the fragment is checked: a link with a wrong fragment still reaches its
      // page, which is then not reported as unreachable too.
      links[name].push_back(t.Page);
      if (t.HasFragment && page->second.Ids.count(t.Fragment) == 0) {
        problems.push_back(at + "href \"" + href + "\": " + t.Page + " has no id \"" +
                           t.Fragment + "\"");
      }
    }
  }

  // A site without this file is taken to have no search. What the search leads to is not added to
  // links, so a page found only through it still counts as unreachable.
  if (files.count("search-map.js") != 0) CheckSearch(files, pages, dir, problems);

  if (pages.count("index.html") == 0) {
    problems.push_back("index.html: missing");
    return problems;
  }
  std::set<std::string> reached{"index.html"};
  std::deque<std::string> todo{"index.html"};
  while (!todo.empty()) {
    const std::string page = todo.front();
    todo.pop_front();
    for (const std::string& next : links[page]) {
      // Only a page new to reached is queued, so pages that link to each other do not keep the
      // walk going forever.
      if (reached.insert(next).second) todo.push_back(next);
    }
  }
  for (const auto& [name, scan] : pages) {
    if (reached.count(name) == 0) problems.push_back(name + ": not reachable from index.html");
  }
  return problems;
}

}  // namespace kivra::fixture
