/*
 * Writes the search data of the site as scripts, one call on KivraSearch to a file, and reads such
 * calls back. Words and names are sorted and cut into files by size, each numbered by the rank of
 * its first item; records are cut by count. WriteWordFiles and WriteNameFiles return the first
 * item of each file, which WriteSearchMap needs, so the map comes after them. The files go through
 * SearchFiles::Write, which notes their names so that RemoveAll can take them away again until
 * Keep forgets them.
 */
#include "writers/site/search_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <thread>

#include "io/stop.h"
#include "io/threads.h"
#include "io/utf8.h"

namespace kivra {

// ---------------------------------------------------------------- JavaScript strings

namespace {

constexpr char Hex[] = "0123456789abcdef";

void AppendControl(std::string& out, unsigned char c) {
  out += "\\u00";
  out += Hex[c >> 4];
  out += Hex[c & 0x0F];
}

// The bytes between first and last that are not blanks.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

}  // namespace

// Writes no quotes and trims nothing, unlike the two functions below; the callers here put the
// quotes. Bytes from 0x80 up pass as they are, so characters of several bytes stay whole.
void AppendJsUtf8(std::string& out, std::string_view utf8) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // The bytes from plain up to i need no escape and go in one piece; plain then moves past the
    // byte that does.
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    if (c < 0x20) {
      AppendControl(out, c);
    } else {
      out += '\\';
      out += static_cast<char>(c);
    }
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
}

void AppendJsText(std::string& out, std::string_view text, const CodePage& cp) {
  text = Trimmed(text);
  out += '"';
  // Runs of plain ASCII go whole; a high byte becomes its character, " and \ are escaped. (A
  // control byte is a glyph of the code page, never itself.)
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // 0x7F is not plain either: like the control bytes and the high ones, it goes through the code
    // page's table.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      continue;
    }
    const Utf8Char& u = cp.Utf8[c];
    out.append(u.Bytes, u.Len);
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void AppendJsHtml(std::string& out, std::string_view html) {
  static const struct {
    std::string_view Escape;
    char Char;
  } Escapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  html = Trimmed(html);
  out += '"';
  for (std::size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (c == '&') {
      // Each escape is undone once, so &amp;lt; gives &lt; and no more. An & that begins none of
      // the four stays as it is.
      for (const auto& e : Escapes) {
        if (html.substr(i, e.Escape.size()) == e.Escape) {
          c = e.Char;
          // One less than the escape's length, since the loop's own step passes the last byte.
          i += e.Escape.size() - 1;
          break;
        }
      }
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      // A control byte of a file's name: a line end would end the string.
      AppendControl(out, static_cast<unsigned char>(c));
      continue;
    }
    // Tested after the escape is undone, so that a quote written as &quot; gets its backslash too.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// ---------------------------------------------------------------- writing

void SearchFiles::Write(TextOut& out, const std::string& name, std::string_view head, std::string_view body,
                        std::string_view tail) {
  // A name is noted only once its file is closed; on a stop the stream is discarded and the stop
  // goes on to the caller.
  try {
    out_.Create(out, name);
    OutBytes(out, head);
    OutBytes(out, body);
    OutBytes(out, tail);
    OutClose(out);
  } catch (const RunStop&) {
    OutDiscard(out);
    throw;
  }
  // The lock guards the list of names alone, so the threads of WriteWordFiles can write at the
  // same time, each with its own stream.
  const std::lock_guard<std::mutex> lock(lock_);
  written_.push_back(name);
}

void SearchFiles::RemoveAll() {
  const std::lock_guard<std::mutex> lock(lock_);
  for (const std::string& name : written_) out_.Remove(name);
  written_.clear();
}

void SearchFiles::Keep() {
  // The files stay where they are; with their names forgotten, a later RemoveAll leaves them
  // alone.
  const std::lock_guard<std::mutex> lock(lock_);
  written_.clear();
}

// Both texts go into the file as they are, so they must already be written as the values of a
// JavaScript array.
void RecordFiles::Add(std::string_view page, std::string_view rest) {
  // A record names its page by the page's place in this file's own list. Close empties that list,
  // so the numbers begin at 0 again in the next file.
  std::size_t ref = 0;
  while (ref < pages_.size() && pages_[ref] != page) ++ref;
  if (ref == pages_.size()) pages_.emplace_back(page);
  // The count runs over all the files, and a multiple of RecordsPerFile means that this record
  // begins a file, where no comma may stand.
  if (count_ % RecordsPerFile != 0) records_ += ",\n";
  records_ += '[';
  records_ += std::to_string(ref);
  records_ += ',';
  records_ += rest;
  records_ += ']';
  ++count_;
  if (count_ % RecordsPerFile == 0) Close();
}

// Add calls this for full files alone; a last file that is only part full needs a further call.
void RecordFiles::Close() {
  // Nothing waits when no record came or the last one filled its file. Without this test an empty
  // file would be written, and for no records count_ - 1 would wrap.
  if (records_.empty()) return;
  // The last record is counted already, hence the - 1: were there 100 records to a file, a close
  // at 100 would give file 0 and one at 101 file 1.
  const std::string n = std::to_string((count_ - 1) / RecordsPerFile);
  std::string head = "KivraSearch.records(" + n + ",[";
  for (std::size_t k = 0; k < pages_.size(); ++k) {
    if (k > 0) head += ',';
    head += '[';
    head += pages_[k];
    head += ']';
  }
  head += "],[\n";
  files_.Write(out_, "search-r" + n + ".js", head, records_, "]);\n");
  records_.clear();
  pages_.clear();
}

// Words lie end to end in Bytes, found by start and length. The length is kept in one byte, so a
// word may have at most 255. Nothing looks for a word already there: adding it twice gives two
// numbers.
std::uint32_t WordsOfIndex::Add(std::string_view word) {
  const auto k = static_cast<std::uint32_t>(Starts.size());
  Starts.push_back(static_cast<std::uint32_t>(Bytes.size()));
  Lengths.push_back(static_cast<std::uint8_t>(word.size()));
  Bytes.append(word);
  return k;
}

void WordsOfIndex::Clear() {
  // Swapping with an empty temporary gives the memory back, where clear would keep the capacity.
  std::vector<std::uint32_t>().swap(Starts);
  std::vector<std::uint8_t>().swap(Lengths);
  std::string().swap(Bytes);
  Entries.Clear();
  Headings.Clear();
  Texts.Clear();
}

namespace {

// The words are written in segments of about this many postings, by as many threads as there
// are segments, up to the threads given: cut by the data alone, so that the files are the same
// whatever the threads.
constexpr std::uint64_t SegmentPostings = 1u << 18;

// Begins with a comma, so the map must hold a member already. The two arrays run side by side: the
// k-th number is that of the file whose first item is the k-th text.
void AppendFirsts(std::string& map, const char* key, const FirstsOfFiles& f) {
  map += ",\n\"";
  map += key;
  map += "\":[";
  for (std::size_t k = 0; k < f.Firsts.size(); ++k) {
    if (k > 0) map += ',';
    map += '"';
    AppendJsUtf8(map, f.Firsts[k]);
    map += '"';
  }
  map += "],\n\"";
  map += key == std::string_view("words") ? "wordFiles" : "nameFiles";
  map += "\":[";
  for (std::size_t k = 0; k < f.Numbers.size(); ++k) {
    if (k > 0) map += ',';
    map += std::to_string(f.Numbers[k]);
  }
  map += ']';
}

}  // namespace

// The threads take segments until none is left. Each has its own stream and file text and fills
// only the places of its segments in firsts and failures, so the parts can be joined in rank order
// once the threads have ended.
FirstsOfFiles WriteWordFiles(const WordsOfIndex& words, SearchFiles& files, std::size_t threads) {
  const std::size_t count = words.Starts.size();
  // order[i] is the number of the word of rank i; the words themselves are not moved.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&words](std::uint32_t a, std::uint32_t b) { return words.Word(a) < words.Word(b); });
  std::vector<std::size_t> segments = {0};
  std::uint64_t postings = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t k = order[i];
    // Tested before word i is counted, so a segment can pass the limit by the postings of its last
    // word but never splits a word.
    if (postings >= SegmentPostings) {
      segments.push_back(i);
      postings = 0;
    }
    postings += 1u + words.Entries.Count(k) + words.Headings.Count(k) + words.Texts.Count(k);
  }
  // With no words the bounds are 0 and 0: one segment with nothing in it, which writes no file.
  segments.push_back(count);
  const std::size_t parts = segments.size() - 1;
  // Each segment: the rank of the first word of each of its files.
  std::vector<std::vector<std::uint32_t>> firsts(parts);
  // An exception that left a thread's function would end the program, so each segment's stop waits
  // here until the threads are joined.
  std::vector<std::optional<RunStop>> failures(parts);
  std::atomic<std::size_t> nextSegment{0};
  const auto write = [&]() {
    TextOut out;
    std::string file;
    for (;;) {
      // The atomic step gives each segment to one thread; a number past the last tells the thread
      // to end.
      const std::size_t segment = nextSegment++;
      if (segment >= parts) return;
      std::uint32_t first = 0;
      const auto close = [&]() {
        // The call after the loop finds nothing left when the last word has just filled a file.
        if (file.empty()) return;
        const std::string n = std::to_string(first);
        files.Write(out, "search-w" + n + ".js", "KivraSearch.words(" + n + ",[\n", file, "]);\n");
        firsts[segment].push_back(first);
        file.clear();
      };
      try {
        std::string tags;
        for (std::size_t i = segments[segment]; i < segments[segment + 1]; ++i) {
          const std::uint32_t k = order[i];
          if (file.empty()) {
            first = static_cast<std::uint32_t>(i);
          } else {
            file += ",\n";
          }
          file += "[\"";
          AppendJsUtf8(file, words.Word(k));
          file += "\",\"";
          // The encoded postings go in without escaping, so they must hold no quote, backslash or
          // control byte. The row is the word, its postings in entries, headings and texts, and
          // last the tags that come with the texts.
          words.Entries.AppendEncoded(file, nullptr, k);
          file += "\",\"";
          words.Headings.AppendEncoded(file, nullptr, k);
          file += "\",\"";
          tags.clear();
          words.Texts.AppendEncoded(file, &tags, k);
          file += "\",\"";
          file += tags;
          file += "\"]";
          // Tested after a whole row, so a file may pass WordsFileBytes by part of its last row.
          if (file.size() >= WordsFileBytes) close();
        }
        close();
      } catch (const RunStop& stop) {
        failures[segment] = stop;
        // The thread goes on with the next segment, whose first file would otherwise begin with
        // the rows left over from this one.
        file.clear();
      } catch (const std::bad_alloc&) {
        failures[segment] = IoFailure(ENOMEM, "allocate", "memory");
        file.clear();
      }
    }
  };
  std::vector<std::thread> helpers;
  // Zero threads count as one, and there are never more writers than segments. This thread is one
  // of them, so the helpers are counted from 1.
  const std::size_t writers = std::min(std::max<std::size_t>(threads, 1), parts);
  helpers.reserve(writers);
  // As many helpers as can be started; this thread takes the segments that they do not.
  for (std::size_t k = 1; k < writers; ++k) {
    std::thread helper;
    if (!StartThread(helper, write)) break;
    helpers.push_back(std::move(helper));
  }
  write();
  for (std::thread& t : helpers) t.join();
  // Of several failures, that of the lowest segment is thrown, whichever came first. The files
  // written until then stay noted in files, so RemoveAll can still remove them.
  for (const std::optional<RunStop>& f : failures) {
    if (f) throw *f;
  }
  FirstsOfFiles out;
  for (const std::vector<std::uint32_t>& share : firsts) {
    for (const std::uint32_t rank : share) {
      out.Firsts.emplace_back(words.Word(order[rank]));
      out.Numbers.push_back(rank);
    }
  }
  return out;
}

// Cuts as WriteWordFiles does, but on the calling thread. The caller's vector is sorted in place,
// equal names by Place, so the files do not depend on the order in which the names came.
FirstsOfFiles WriteNameFiles(std::vector<SearchName>& names, SearchFiles& files) {
  std::sort(names.begin(), names.end(), [](const SearchName& a, const SearchName& b) {
    return a.Name != b.Name ? a.Name < b.Name : a.Place < b.Place;
  });
  FirstsOfFiles out;
  TextOut stream;
  std::string file;
  std::uint32_t first = 0;
  const auto close = [&]() {
    if (file.empty()) return;
    const std::string n = std::to_string(first);
    files.Write(stream, "search-n" + n + ".js", "KivraSearch.names(" + n + ",[\n", file, "]);\n");
    out.Firsts.push_back(names[first].Name);
    out.Numbers.push_back(first);
    file.clear();
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (file.empty()) {
      first = static_cast<std::uint32_t>(i);
    } else {
      file += ",\n";
    }
    file += "[\"";
    AppendJsUtf8(file, names[i].Name);
    file += "\",";
    file += std::to_string(names[i].Place);
    file += ']';
    if (file.size() >= NamesFileBytes) close();
  }
  close();
  return out;
}

void WriteSearchMap(SearchFiles& files, std::uint32_t places, const FirstsOfFiles& words, const FirstsOfFiles& names,
                    std::string_view guides) {
  std::string map = "{\"places\":" + std::to_string(places) + ",\"records\":" + std::to_string(RecordsPerFile);
  AppendFirsts(map, "words", words);
  AppendFirsts(map, "names", names);
  // The text of guides goes in as it is, so it must already be the inside of a JavaScript array;
  // when it is empty the map has no such member.
  if (!guides.empty()) {
    map += ",\n\"guides\":[";
    map += guides;
    map += ']';
  }
  map += '}';
  TextOut out;
  files.Write(out, "search-map.js", "KivraSearch.map(", map, ");\n");
}

// ---------------------------------------------------------------- reading back

const JsValue* JsValue::Find(std::string_view key) const {
  // Keys[k] belongs to Items[k], as JsReader fills them. Of a repeated key the first counts, and
  // an array, which has no keys, gives null.
  for (std::size_t k = 0; k < Keys.size(); ++k) {
    if (Keys[k] == key) return &Items[k];
  }
  return nullptr;
}

namespace {

// A reader of the values these files hold: JSON's strings (with the escapes \" \\ \/ \b \f \n
// \r \t \uXXXX), whole numbers, arrays and objects, nested no deeper than the files nest them.
class JsReader {
 public:
  explicit JsReader(std::string_view s) : s_(s) {}

  // Must stand on the value's first byte; blanks before it are the caller's to skip. After false,
  // v may be half filled and the place is somewhere inside the value, so the whole read is given
  // up.
  bool Value(JsValue& v, int depth) {
    // The outermost value has depth 0, so seven levels pass. The limit keeps damaged input from
    // driving the recursion deep.
    if (depth > 6 || at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '"') {
      v.What = JsValue::String;
      return String(v.Text);
    }
    if (c >= '0' && c <= '9') {
      v.What = JsValue::Number;
      std::uint64_t n = 0;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
        n = n * 10 + static_cast<std::uint64_t>(s_[at_++] - '0');
        // Tested at each digit, so n cannot overflow its 64 bits however long the number:
        // 4294967295 passes, 4294967296 fails.
        if (n > UINT32_MAX) return false;
      }
      v.Value = static_cast<std::uint32_t>(n);
      return true;
    }
    if (c == '[') {
      v.What = JsValue::Array;
      ++at_;
      Blanks();
      // The empty array is settled here, since the loop wants a value each time round; that is
      // also why a comma before the closing bracket fails.
      if (Take(']')) return true;
      for (;;) {
        Blanks();
        v.Items.emplace_back();
        if (!Value(v.Items.back(), depth + 1)) return false;
        Blanks();
        if (Take(']')) return true;
        if (!Take(',')) return false;
      }
    }
    if (c == '{') {
      v.What = JsValue::Object;
      ++at_;
      Blanks();
      if (Take('}')) return true;
      for (;;) {
        Blanks();
        v.Keys.emplace_back();
        // String skips its first byte without looking at it, so the quote is tested here.
        if (at_ >= s_.size() || s_[at_] != '"' || !String(v.Keys.back())) return false;
        Blanks();
        if (!Take(':')) return false;
        Blanks();
        v.Items.emplace_back();
        if (!Value(v.Items.back(), depth + 1)) return false;
        Blanks();
        if (Take('}')) return true;
        if (!Take(',')) return false;
      }
    }
    return false;
  }
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n')) ++at_;
  }
  bool Take(char c) {
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  // True only when tail is all that is left, so anything after the end of the call fails the read.
  bool Rest(std::string_view tail) {
    if (s_.substr(at_) != tail) return false;
    at_ = s_.size();
    return true;
  }

 private:
  bool String(std::string& out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ >= s_.size()) return false;
      const char c = s_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          // at_ never passes the size, so the difference cannot wrap, and the four reads below
          // stay inside the text.
          if (s_.size() - at_ < 4) return false;
          char32_t u = 0;
          for (int k = 0; k < 4; ++k) {
            const char h = s_[at_++];
            const int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (d < 0) return false;
            // Each digit shifts in four bits: 001f goes through 0, 0 and 1 to 0x1F.
            u = u << 4 | static_cast<char32_t>(d);
          }
          // These files escape only control bytes: a surrogate stands for nothing here.
          if (u >= 0xD800 && u <= 0xDFFF) return false;
          AppendUtf8Char(out, u);
          break;
        }
        default: return false;
      }
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

}  // namespace

// Accepts the form written above: the head, one or more arguments with commas between, and the
// ending as the last bytes of the file. A names file gives two arguments, the number of its first
// name and the array of rows; any other form gives nullopt.
std::optional<std::vector<JsValue>> ReadSearchCall(std::string_view file, std::string_view call) {
  const std::string head = "KivraSearch." + std::string(call) + "(";
  if (file.substr(0, head.size()) != head) return std::nullopt;
  JsReader r(file.substr(head.size()));
  std::vector<JsValue> args;
  for (;;) {
    r.Blanks();
    args.emplace_back();
    if (!r.Value(args.back(), 0)) return std::nullopt;
    r.Blanks();
    if (r.Rest(");\n")) return args;
    if (!r.Take(',')) return std::nullopt;
  }
}

}  // namespace kivra
