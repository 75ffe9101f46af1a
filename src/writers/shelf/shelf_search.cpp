#include "writers/shelf/shelf_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "io/console.h"
#include "io/format.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "writers/site/html_text.h"
#include "writers/site/search_files.h"
#include "writers/site/search_lists.h"
#include "writers/site/search_words.h"

namespace kivra {

namespace {

// A guide's file of its index larger than this is taken for no file of its index.
constexpr off_t GuideFileMost = off_t{256} << 20;

// The file name of the directory open as folder, whole: none when it is no regular file of
// at most GuideFileMost bytes, or cannot be read.
std::optional<std::string> ReadGuideFile(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= GuideFileMost) {
    std::string s(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < s.size()) {
      const ssize_t n = ::read(fd, s.data() + got, s.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // A file that changed size while it was read is not taken either.
    char more = 0;
    if (got == s.size() && ::read(fd, &more, 1) == 0) bytes = std::move(s);
  }
  ::close(fd);
  return bytes;
}

// A guide's index as read back: its records, words and names, places counted from 0.
struct GuideRecord {
  std::uint32_t Page;  // in Pages
  std::string Rest;    // "text","id"[,[lines]] as the shelf's record holds it
};
struct GuideWord {
  std::string Word;
  std::vector<std::uint32_t> Lists[3];
  std::vector<std::uint8_t> Tags;
};
struct GuideIndexRead {
  std::uint32_t Places = 0;
  std::vector<std::string> Pages;  // each "href","title" as a record file's page holds it
  std::vector<GuideRecord> Records;
  std::vector<GuideWord> Words;
  std::vector<SearchName> Names;
};

bool IsStrings(const JsValue& v, std::size_t from, std::size_t to) {
  if (!v.IsArray() || v.Items.size() < to) return false;
  for (std::size_t k = from; k < to; ++k) {
    if (!v.Items[k].IsString()) return false;
  }
  return true;
}

std::string JsString(std::string_view utf8) {
  std::string s = "\"";
  AppendJsUtf8(s, utf8);
  s += '"';
  return s;
}

// The numbers a map's field lists.
std::optional<std::vector<std::uint32_t>> Numbers(const JsValue& map, std::string_view key) {
  const JsValue* v = map.Find(key);
  if (v == nullptr || !v->IsArray()) return std::nullopt;
  std::vector<std::uint32_t> out;
  for (const JsValue& n : v->Items) {
    if (!n.IsNumber()) return std::nullopt;
    out.push_back(n.Value);
  }
  return out;
}

// The list of a guide's file of words or names (search-wN.js, search-nN.js: "KivraSearch.call(N,
// [...]);"), or none when it is no such file.
std::optional<JsValue> ReadRankedFile(int folder, const char* letter, const char* call, std::uint32_t n) {
  const std::optional<std::string> bytes = ReadGuideFile(folder, std::string("search-") + letter + std::to_string(n) + ".js");
  if (!bytes) return std::nullopt;
  std::optional<std::vector<JsValue>> args = ReadSearchCall(*bytes, call);
  if (!args || args->size() != 2 || !(*args)[0].IsNumber() || (*args)[0].Value != n || !(*args)[1].IsArray()) return std::nullopt;
  return std::move((*args)[1]);
}

// The index in the guide's folder (open as folder) read back whole, or none.
std::optional<GuideIndexRead> ReadGuideIndex(int folder) {
  GuideIndexRead g;
  const std::optional<std::string> mapFile = ReadGuideFile(folder, "search-map.js");
  if (!mapFile) return std::nullopt;
  const auto mapArgs = ReadSearchCall(*mapFile, "map");
  if (!mapArgs || mapArgs->size() != 1 || (*mapArgs)[0].What != JsValue::Object) return std::nullopt;
  const JsValue& map = (*mapArgs)[0];
  const JsValue* places = map.Find("places");
  const JsValue* records = map.Find("records");
  const auto wordFiles = Numbers(map, "wordFiles");
  const auto nameFiles = Numbers(map, "nameFiles");
  if (places == nullptr || !places->IsNumber() || records == nullptr || !records->IsNumber() || records->Value == 0 ||
      !wordFiles || !nameFiles) {
    return std::nullopt;
  }
  g.Places = places->Value;
  // The records, file after file, their pages made one list.
  std::unordered_map<std::string, std::uint32_t> pageRefs;
  for (std::uint32_t file = 0; g.Records.size() < g.Places; ++file) {
    const std::optional<std::string> bytes = ReadGuideFile(folder, "search-r" + std::to_string(file) + ".js");
    if (!bytes) return std::nullopt;
    const auto args = ReadSearchCall(*bytes, "records");
    if (!args || args->size() != 3 || !(*args)[0].IsNumber() || (*args)[0].Value != file || !(*args)[1].IsArray() ||
        !(*args)[2].IsArray() || (*args)[2].Items.empty() || (*args)[2].Items.size() > records->Value ||
        (*args)[2].Items.size() > g.Places - g.Records.size()) {
      return std::nullopt;
    }
    std::vector<std::uint32_t> refs;
    for (const JsValue& page : (*args)[1].Items) {
      if (!IsStrings(page, 0, 2) || page.Items.size() != 2) return std::nullopt;
      const std::string key = JsString(page.Items[0].Text) + "," + JsString(page.Items[1].Text);
      const auto [it, added] = pageRefs.emplace(key, static_cast<std::uint32_t>(g.Pages.size()));
      if (added) g.Pages.push_back(key);
      refs.push_back(it->second);
    }
    for (const JsValue& r : (*args)[2].Items) {
      if (!r.IsArray() || r.Items.size() < 3 || r.Items.size() > 4 || !r.Items[0].IsNumber() || r.Items[0].Value >= refs.size() ||
          !IsStrings(r, 1, 3)) {
        return std::nullopt;
      }
      GuideRecord rec{refs[r.Items[0].Value], JsString(r.Items[1].Text) + "," + JsString(r.Items[2].Text)};
      if (r.Items.size() == 4) {
        if (!IsStrings(r.Items[3], 0, r.Items[3].Items.size())) return std::nullopt;
        rec.Rest += ",[";
        for (std::size_t k = 0; k < r.Items[3].Items.size(); ++k) {
          if (k > 0) rec.Rest += ',';
          rec.Rest += JsString(r.Items[3].Items[k].Text);
        }
        rec.Rest += ']';
      }
      g.Records.push_back(std::move(rec));
    }
  }
  // The words, each list's places within the guide's, a tag for each text.
  for (const std::uint32_t n : *wordFiles) {
    const std::optional<JsValue> file = ReadRankedFile(folder, "w", "words", n);
    if (!file) return std::nullopt;
    for (const JsValue& w : file->Items) {
      if (!IsStrings(w, 0, 5) || w.Items.size() != 5 || w.Items[0].Text.empty() || w.Items[0].Text.size() > WordBytesMost) {
        return std::nullopt;
      }
      GuideWord word;
      word.Word = w.Items[0].Text;
      for (std::size_t list = 0; list < 3; ++list) {
        if (!ReadPlaceList(w.Items[list + 1].Text, word.Lists[list])) return std::nullopt;
        if (!word.Lists[list].empty() && word.Lists[list].back() >= g.Places) return std::nullopt;
      }
      const std::string& tags = w.Items[4].Text;
      if (tags.size() != word.Lists[2].size()) return std::nullopt;
      for (const char c : tags) {
        const int v = SearchDigitValue(c);
        if (v < 0) return std::nullopt;
        word.Tags.push_back(static_cast<std::uint8_t>(v));
      }
      g.Words.push_back(std::move(word));
    }
  }
  for (const std::uint32_t n : *nameFiles) {
    const std::optional<JsValue> file = ReadRankedFile(folder, "n", "names", n);
    if (!file) return std::nullopt;
    for (const JsValue& e : file->Items) {
      if (!e.IsArray() || e.Items.size() != 2 || !e.Items[0].IsString() || !e.Items[1].IsNumber() || e.Items[1].Value >= g.Places) {
        return std::nullopt;
      }
      g.Names.push_back({e.Items[0].Text, e.Items[1].Value});
    }
  }
  return g;
}

// The guide's folder in the directory open as dir, as a directory and not a link; -1 for none.
int OpenFolder(int dir, const std::string& folder) {
  return ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void RemoveShelfSearch(int dir) { OutRemoveAt(dir, "search-map.js"); }

void WriteShelfSearch(int dir, const std::string& shown, const std::vector<ShelfSearchGuide>& guides, WrittenList& list) {
  SearchOut out;
  out.Create = [dir, &shown, &list](TextOut& stream, const std::string& name) {
    OutCreateAt(stream, dir, name, PathJoined(shown, name), 64 * 1024, &list);
  };
  out.Remove = [dir](const std::string& name) { OutRemoveAt(dir, name); };
  // Until this shelf's map is written the shelf's search finds no index rather than a wrong one.
  out.Remove("search-map.js");
  // A shelf that was stopped is left without its index, which would not hold every guide.
  if (InterruptPending()) return;
  SearchFiles files(out);
  try {
    RecordFiles records(files);
    WordsOfIndex words;
    std::unordered_map<std::string, std::uint32_t> wordIds;
    std::vector<SearchName> names;
    std::string guidesJs;
    std::uint32_t places = 0;
    std::uint32_t taken = 0;
    for (const ShelfSearchGuide& guide : guides) {
      if (InterruptPending()) break;
      const int folder = OpenFolder(dir, guide.Folder);
      if (folder < 0) continue;
      std::optional<GuideIndexRead> g = ReadGuideIndex(folder);
      ::close(folder);
      if (!g || g->Places > UINT32_MAX - places) continue;
      const std::uint32_t number = taken++;
      std::string href;
      AppendUrlPath(href, guide.Folder);
      href += '/';
      if (!guidesJs.empty()) guidesJs += ',';
      guidesJs += "[\"";
      AppendJsUtf8(guidesJs, href.substr(0, href.size() - 1));
      guidesJs += "\",";
      AppendJsHtml(guidesJs, guide.NameHtml);
      guidesJs += ']';
      // Each page of the guide as the shelf's records name it: its address from the shelf.
      std::vector<std::string> pages;
      pages.reserve(g->Pages.size());
      for (const std::string& p : g->Pages) pages.push_back("\"" + href + p.substr(1) + "," + std::to_string(number));
      for (const GuideRecord& r : g->Records) records.Add(pages[r.Page], r.Rest);
      for (const GuideWord& w : g->Words) {
        const auto [it, added] = wordIds.emplace(w.Word, 0);
        if (added) it->second = words.Add(w.Word);
        const std::uint32_t id = it->second;
        for (const std::uint32_t p : w.Lists[0]) words.Entries.Note(id, places + p);
        for (const std::uint32_t p : w.Lists[1]) words.Headings.Note(id, places + p);
        for (std::size_t k = 0; k < w.Lists[2].size(); ++k) words.Texts.Note(id, places + w.Lists[2][k], w.Tags[k]);
      }
      for (const SearchName& n : g->Names) names.push_back({n.Name, places + n.Place});
      places += g->Places;
    }
    records.Close();
    const FirstsOfFiles wordFiles = WriteWordFiles(words, files, 1);
    const FirstsOfFiles nameFiles = WriteNameFiles(names, files);
    // Stopped on the way (the signal is held while the shelf is written): no index at all.
    if (InterruptPending()) {
      files.RemoveAll();
      return;
    }
    WriteSearchMap(files, places, wordFiles, nameFiles, guidesJs);
    files.Keep();
  } catch (...) {
    files.RemoveAll();
    throw;
  }
}

}  // namespace kivra
