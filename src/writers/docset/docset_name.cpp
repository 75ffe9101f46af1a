#include "writers/docset/docset_name.h"

#include <set>

#include "io/cp437.h"
#include "io/format.h"
#include "io/letters.h"
#include "io/search_fold.h"
#include "io/utf8.h"

namespace kivra {

namespace {

bool IsNameBlank(char c) { return c == ' ' || c == '\xFF'; }

bool IsAsciiKept(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-';
}

// A part of a bundle name, written a character at a time: what each character gives it
// (itself, its base letters, nothing for a combining mark), every run of the others one '_'
// between what stands on either side of it.
class BundlePart {
 public:
  void Add(char32_t c) {
    if (IsAsciiKept(c)) {
      Keep(static_cast<char>(c));
      return;
    }
    if (c >= 0x0300 && c <= 0x036F) return;  // a combining mark: its letter stands already
    const FoldedChar f = FoldChar(c);
    bool base = KindOf(c).IsLetter() && f.Len > 0;
    for (std::size_t i = 0; i < f.Len; ++i) base = base && f.Chars[i] >= U'a' && f.Chars[i] <= U'z';
    if (!base) {
      apart_ = true;
      return;
    }
    const bool upper = KindOf(c).Case == LetterCase::Upper;
    for (std::size_t i = 0; i < f.Len; ++i) {
      const char letter = static_cast<char>(f.Chars[i]);
      Keep(upper ? static_cast<char>(letter - 'a' + 'A') : letter);
    }
  }

  // The part, cut to its capacity, with no '_' or '-' at either end.
  std::string Take() {
    std::string part = text_.substr(0, BundlePartCapacity);
    const std::size_t from = part.find_first_not_of("-_");
    if (from == std::string::npos) return {};
    return part.substr(from, part.find_last_not_of("-_") + 1 - from);
  }

 private:
  void Keep(char c) {
    if (apart_ && !text_.empty()) text_ += '_';
    apart_ = false;
    text_ += c;
  }

  std::string text_;
  bool apart_ = false;
};

// The file name of path (after its last '/') without its last extension, if it has one that
// does not begin the name.
std::string_view FileStem(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return file;
}

// A file-system name as a browser may list it: valid UTF-8 is kept, every byte of an invalid
// sequence, every control character and the noncharacters U+FFFE U+FFFF become U+FFFD, so that
// no plist or JSON text holds a character it may not.
std::string ShownFileName(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len = 0;
    char32_t c = NextUtf8Char(bytes, i, len);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFE || c == 0xFFFF) c = ReplacementChar;
    AppendUtf8Char(out, c);
    i += len;
  }
  return out;
}

// The names that a bundle name may not be on DOS and its descendants, with any extension.
bool IsDeviceName(std::string_view name) {
  const std::string upper = UpperAll(name);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

void AppendNameUtf8(std::string& out, std::string_view text, const CodePage& cp) {
  bool apart = false;
  bool any = false;
  for (const char c : text) {
    if (IsNameBlank(c)) {
      apart = any;
      continue;
    }
    if (apart) out += ' ';
    apart = false;
    any = true;
    const Utf8Char& u = cp.Utf8[static_cast<unsigned char>(c)];
    out.append(u.Bytes, u.Len);
  }
}

std::vector<DocsetName> DocsetNames(const std::vector<DocsetGuide>& guides) {
  std::set<std::string> taken;
  std::vector<DocsetName> names;
  names.reserve(guides.size());
  for (const DocsetGuide& guide : guides) {
    std::string title;
    AppendNameUtf8(title, guide.Title, guide.Page);
    const std::string_view stem = FileStem(guide.Path);

    BundlePart titlePart;
    for (std::size_t i = 0; i < title.size();) {
      std::size_t len = 0;
      titlePart.Add(NextUtf8Char(title, i, len));
      i += len;
    }
    BundlePart filePart;
    for (std::size_t i = 0; i < stem.size();) {
      std::size_t len = 0;
      filePart.Add(NextUtf8Char(stem, i, len));
      i += len;
    }
    std::string file = filePart.Take();
    if (file.empty()) file = "guide";
    const std::string titled = titlePart.Take();
    std::string base = titled.empty() ? file : titled + "-" + file;
    if (IsDeviceName(base)) base += '_';

    std::string bundle = base;
    std::string suffix;
    for (unsigned k = 2; taken.count(UpperAll(bundle)) != 0; ++k) {
      suffix = "-" + std::to_string(k);
      bundle = base + suffix;
    }
    taken.insert(UpperAll(bundle));

    std::string shownFile = ShownFileName(stem);
    if (shownFile.empty()) shownFile = "guide";
    shownFile += suffix;
    names.push_back({bundle, title.empty() ? shownFile : title + " (" + shownFile + ")"});
  }
  return names;
}

}  // namespace kivra
