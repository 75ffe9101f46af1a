#include "writers/site/search_index.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "index/guide_index.h"
#include "io/cp437.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "io/threads.h"
#include "ngdb/layout.h"
#include "ngdb/menu_pass.h"
#include "writers/site/file_pages.h"
#include "writers/site/frame.h"
#include "writers/site/html_text.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/search_words.h"
#include "writers/site/site.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// The index is built on threads of its own from what the page pass hands over (see the
// hand-off below): tokenizers find the words of each block of sections and their places, the
// index's thread takes the blocks in order, and the entries' thread the menu items and short
// entries; they write the search's files. They read the plan's tables, which no one changes
// while they run, and the pages' titles once the pages are done.

// A file of places is closed once it holds this many bytes, a file of words likewise. A
// query whose first results lie far apart loads a file of places for each, so these stay
// small: at 16 KB such a query of 100 results takes about a fifth less time than at 48 KB,
// for three times the files and no more bytes to speak of.
constexpr std::size_t PlacesFileBytes = 16u << 10;
constexpr std::size_t WordsFileBytes = 64u << 10;
// The words are written in segments of about this many places, by as many threads as there
// are segments, up to the index's threads.
constexpr std::uint64_t SegmentPlaces = 1u << 18;
// The first postings of a word in the texts keep the line they stand in: as many as the
// search page shows results.
constexpr std::uint32_t LinedMost = 100;
// The most lines a section keeps for the results that show them.
constexpr std::size_t SectionLinesMost = 16;

// The digits of the lists: 64 characters that a JavaScript string holds as they are.
constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char NoLine = Digits[63];

std::uint32_t Get32(const char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

void Put32(char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

void Append32(std::string& s, std::uint32_t v) {
  char b[4];
  Put32(b, v);
  s.append(b, 4);
}

void AppendVarint(std::string& s, std::uint32_t v) {
  while (v >= 0x80) {
    s += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  s += static_cast<char>(v);
}

// ---------------------------------------------------------------- the words
//
// Every word has a number in the dictionary, which all the threads share: each keeps a cache
// of the words it has met, and takes the lock only for a word new to it. A word of up to
// eight bytes is known by those bytes, zero filled (no word holds a zero); a longer one by a
// hash of its bytes, and then its bytes.

std::uint64_t ShortKey(const char* bytes, std::size_t n) {
  std::uint64_t key = 0;
  std::memcpy(&key, bytes, n);
  return key;
}

std::size_t SlotOf(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

std::uint64_t LongHash(const char* bytes, std::size_t n) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ull;
  return h;
}

// Words by their bytes: the dictionary itself, and each thread's cache of it.
class WordTable {
 public:
  // The number of the word, or -1 when the table lacks it.
  std::int64_t Find(std::uint64_t key, const char* bytes, std::size_t n) const {
    if (Slots.empty()) return -1;
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t k = SlotOf(key, mask);; k = (k + 1) & mask) {
      const Slot& s = Slots[k];
      if (s.Number == 0) return -1;
      if (s.Key == key && s.Len == n && (n <= 8 || std::memcmp(Bytes.data() + s.At, bytes, n) == 0)) {
        return s.Number - 1;
      }
    }
  }
  void Add(std::uint64_t key, const char* bytes, std::size_t n, std::uint32_t number) {
    if (2 * (Count + 1) > Slots.size()) Grow();
    Slot s{key, number + 1, 0, static_cast<std::uint32_t>(n)};
    if (n > 8) {
      s.At = static_cast<std::uint32_t>(Bytes.size());
      Bytes.append(bytes, n);
    }
    Put(s);
    ++Count;
  }
  void Clear() {
    std::vector<Slot>().swap(Slots);
    std::string().swap(Bytes);
    Count = 0;
  }

 private:
  // A slot: the key (or hash), the number + 1 (0: free), and for a long word its bytes.
  struct Slot {
    std::uint64_t Key;
    std::uint32_t Number;
    std::uint32_t At;
    std::uint32_t Len;
  };
  void Put(const Slot& s) {
    const std::size_t mask = Slots.size() - 1;
    std::size_t k = SlotOf(s.Key, mask);
    while (Slots[k].Number != 0) k = (k + 1) & mask;
    Slots[k] = s;
  }
  void Grow() {
    std::vector<Slot> old(Slots.empty() ? 1024 : Slots.size() * 2, Slot{0, 0, 0, 0});
    old.swap(Slots);
    for (const Slot& s : old) {
      if (s.Number != 0) Put(s);
    }
  }
  std::vector<Slot> Slots;
  std::string Bytes;
  std::size_t Count = 0;
};

// The dictionary: under DictionaryLock, the table and the bytes of every word by number.
std::mutex DictionaryLock;
WordTable Dictionary;
std::vector<std::uint32_t> WordStarts;  // WordBytes from WordStarts[k], WordLengths[k] bytes
std::vector<std::uint8_t> WordLengths;
std::string WordBytes;

// A thread's way to the numbers of words.
class WordCache {
 public:
  std::uint32_t Number(const char* bytes, std::size_t n) {
    return Number(n <= 8 ? ShortKey(bytes, n) : LongHash(bytes, n), bytes, n);
  }
  std::uint32_t Number(std::uint64_t key, const char* bytes, std::size_t n) {
    const std::int64_t known = Cache.Find(key, bytes, n);
    if (known >= 0) return static_cast<std::uint32_t>(known);
    std::uint32_t number = 0;
    {
      const std::lock_guard<std::mutex> lock(DictionaryLock);
      const std::int64_t found = Dictionary.Find(key, bytes, n);
      if (found >= 0) {
        number = static_cast<std::uint32_t>(found);
      } else {
        number = static_cast<std::uint32_t>(WordStarts.size());
        WordStarts.push_back(static_cast<std::uint32_t>(WordBytes.size()));
        WordLengths.push_back(static_cast<std::uint8_t>(n));
        WordBytes.append(bytes, n);
        Dictionary.Add(key, bytes, n, number);
      }
    }
    Cache.Add(key, bytes, n, number);
    return number;
  }
  void Clear() { Cache.Clear(); }

 private:
  WordTable Cache;
};

// ---------------------------------------------------------------- the lists
//
// The lists of a word: the menu items and entries whose text holds it, the sections whose
// heading holds it, the sections whose lines hold it. Each is kept by the one thread that
// fills it, as gaps (the first place, then each place less the one before and 1) in 7-bit
// varints, in chunks of a pool, each chunk the next part of one list.

class ListStore {
 public:
  // Notes the place in the word's list; false when it is there already.
  bool Note(std::uint32_t word, std::uint32_t place) {
    List& l = ListOf(word);
    if (l.Last == place + 1) return false;
    Scratch.clear();
    AppendVarint(Scratch, l.Count == 0 ? place : place - l.Last);
    Put(l, Scratch);
    l.Last = place + 1;
    ++l.Count;
    return true;
  }
  // Appends count places, the first first and the last last, whose gaps after the first are
  // gaps (varints).
  void Append(std::uint32_t word, std::uint32_t first, std::uint32_t last, std::uint32_t count, std::string_view gaps) {
    List& l = ListOf(word);
    Scratch.clear();
    AppendVarint(Scratch, l.Count == 0 ? first : first - l.Last);
    Put(l, Scratch);
    Put(l, gaps);
    l.Last = last + 1;
    l.Count += count;
  }
  std::uint32_t Count(std::uint32_t word) const { return word < Lists.size() ? Lists[word].Count : 0; }
  // The list as the search reads it (see AppendList).
  void AppendEncoded(std::string& out, std::uint32_t word) const;
  void Clear() {
    std::deque<Chunk>().swap(Chunks);
    std::vector<List>().swap(Lists);
    std::string().swap(Scratch);
  }

 private:
  struct Chunk {
    unsigned char Bytes[60];
    std::uint32_t Next;  // the next chunk of the list, 0 for none
  };
  struct List {
    std::uint32_t Last = 0;  // the last place noted, plus one
    std::uint32_t Count = 0;
    std::uint32_t Head = 0;  // the first and the last chunk, 0 for none
    std::uint32_t Tail = 0;
    std::uint32_t Used = 0;  // bytes of the last chunk in use
  };
  List& ListOf(std::uint32_t word) {
    if (word >= Lists.size()) Lists.resize(std::max<std::size_t>(word + 1, 2 * Lists.size()));
    return Lists[word];
  }
  void Put(List& l, std::string_view bytes) {
    if (Chunks.empty()) Chunks.push_back(Chunk{{}, 0});  // chunk 0 stands for none
    while (!bytes.empty()) {
      if (l.Tail == 0 || l.Used == sizeof Chunk::Bytes) {
        Chunks.push_back(Chunk{{}, 0});
        const auto k = static_cast<std::uint32_t>(Chunks.size() - 1);
        if (l.Tail == 0) {
          l.Head = k;
        } else {
          Chunks[l.Tail].Next = k;
        }
        l.Tail = k;
        l.Used = 0;
      }
      const std::size_t n = std::min(bytes.size(), sizeof Chunk::Bytes - l.Used);
      std::memcpy(Chunks[l.Tail].Bytes + l.Used, bytes.data(), n);
      l.Used += static_cast<std::uint32_t>(n);
      bytes.remove_prefix(n);
    }
  }
  // A deque: it grows without moving what it holds, and by little more than it needs.
  std::deque<Chunk> Chunks;
  std::vector<List> Lists;
  std::string Scratch;
};

// A list of places as the search reads it: its gaps, each a varint of 5 bits a digit, the low
// first (32 set in every digit but the last); or "~", the first place and the length of a
// span, and a digit for every six places of it, a bit each: whichever is shorter.
void ListStore::AppendEncoded(std::string& out, std::uint32_t word) const {
  if (word >= Lists.size() || Lists[word].Count == 0) return;
  const List& l = Lists[word];
  const auto put = [](std::string& s, std::uint32_t v) {
    while (v >= 32) {
      s += Digits[32 | (v & 31)];
      v >>= 5;
    }
    s += Digits[v];
  };
  // Calls take(gap) for each gap of the list, in order.
  const auto each = [&](const auto& take) {
    std::uint32_t v = 0;
    int shift = 0;
    for (std::uint32_t c = l.Head; c != 0; c = Chunks[c].Next) {
      const std::size_t used = c == l.Tail ? l.Used : sizeof Chunk::Bytes;
      for (std::size_t i = 0; i < used; ++i) {
        const unsigned char b = Chunks[c].Bytes[i];
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        shift += 7;
        if ((b & 0x80) != 0) continue;
        take(v);
        v = 0;
        shift = 0;
      }
    }
  };
  const std::size_t from = out.size();
  // The first gap is the first place; its varint ends in the first chunk (it takes at most
  // five bytes).
  std::uint32_t first = 0;
  for (std::size_t i = 0, shift = 0; i < 5; ++i, shift += 7) {
    const unsigned char b = Chunks[l.Head].Bytes[i];
    first |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  const std::uint32_t span = l.Last - first;
  // The gaps take a digit at least each: with more places than the bits' digits, the bits
  // are shorter, and the gaps need not be written to know it.
  if (l.Count < 8 || span / 6 + 8 >= l.Count) {
    each([&](std::uint32_t gap) { put(out, gap); });
    if (l.Count < 8 || span / 6 + 8 >= out.size() - from) return;
  }
  out.resize(from);
  out += '~';
  put(out, first);
  put(out, span);
  const std::size_t bits = out.size();
  out.append((span + 5) / 6, '\0');
  std::uint32_t place = 0;
  bool begun = false;
  each([&](std::uint32_t gap) {
    place = begun ? place + gap + 1 : gap;
    begun = true;
    const std::size_t at = bits + (place - first) / 6;
    out[at] = static_cast<char>(out[at] | 1 << ((place - first) % 6));
  });
  for (std::size_t i = bits; i < out.size(); ++i) out[i] = Digits[static_cast<unsigned char>(out[i])];
}

// The entries' thread's, and the index's thread's.
ListStore EntryLists;
ListStore HeadingLists;
ListStore TextLists;
// For the first LinedMost places of each word's texts: the line, a digit each (the index's).
std::vector<std::string> WordLines;
std::vector<std::uint8_t> WordLined;  // how many of them

// ---------------------------------------------------------------- the places

// UTF-8 text as the contents of a JavaScript string.
void AppendJs(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
}

// Code page 437 text without the blanks around it, as a JavaScript string.
void AppendJsText(std::string& out, std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first, text.find_last_not_of(' ') + 1 - first);
  out += '"';
  for (const char c : text) {
    const Utf8Char& u = Cp437Utf8[static_cast<unsigned char>(c)];
    if (c == '"' || c == '\\') out += '\\';
    out.append(u.Bytes, u.Len);
  }
  out += '"';
}

// The export the index is built for, from StartSearchIndex on.
Site* Of = nullptr;

// The number of a page in the map's list: the index page 0, the file pages by their
// numbers, the page of the texts in no source file the last.
std::uint32_t PageIndex(std::uint32_t page) {
  if (page == UnfiledPage) return Of->Plan.PagesPlanned + 1;
  return page >= 1 && page <= Of->Plan.PagesPlanned ? page : 0;
}

void AppendSectionId(std::string& out, std::int32_t offset) {
  if (offset == NoOffset) return;
  char id[12];
  out.append(id, static_cast<std::size_t>(SectionIdTo(id, offset) - id));
}

// The index's files were all written, by this run's FinishSearchIndex.
bool IndexWhole = false;

// The files of the search written so far (under WrittenLock): an index is whole or not there,
// so a run that stops before it is whole removes them.
std::mutex WrittenLock;
std::vector<std::string> WrittenFiles;

// A file of the search, written whole through out; one that fails is not made (its name keeps
// what it held).
void WriteSearchFile(TextOut& out, const std::string& name, std::string_view head, const std::string& text,
                     std::string_view tail) {
  try {
    CreateSiteFile(Of->Dir, out, name);
    OutBytes(out, head);
    OutBytes(out, text);
    OutBytes(out, tail);
    OutClose(out);
  } catch (const RunStop&) {
    OutDiscard(out);
    throw;
  }
  const std::lock_guard<std::mutex> lock(WrittenLock);
  WrittenFiles.push_back(name);
}

void RemoveWrittenFiles() {
  const std::lock_guard<std::mutex> lock(WrittenLock);
  for (const std::string& name : WrittenFiles) RemoveSiteFile(Of->Dir, name);
  WrittenFiles.clear();
}

// Records of places one after another, in files named by their first place.
class PlaceFiles {
 public:
  // The record of the next place goes on Text; End closes it.
  std::string& Begin(std::uint32_t place) {
    if (Text.empty()) {
      First = place;
    } else {
      Text += ",\n";
    }
    return Text;
  }
  void End() {
    if (Text.size() >= PlacesFileBytes) Close();
  }
  void Close() {
    if (Text.empty()) return;
    const std::string n = std::to_string(First);
    WriteSearchFile(Out, "search-p" + n + ".js", "KivraSearch.places(" + n + ",[\n", Text, "]);\n");
    Starts.push_back(First);
    Text.clear();
  }
  // The first places of the files written.
  std::vector<std::uint32_t> Starts;
  void Clear() {
    std::string().swap(Text);
    std::vector<std::uint32_t>().swap(Starts);
    Out.IsOpen = false;
    Out.Used = 0;
  }

 private:
  std::string Text;
  std::uint32_t First = 0;
  TextOut Out;
};
PlaceFiles EntryPlaces;    // the entries' thread's
PlaceFiles SectionPlaces;  // the index's thread's

// ---------------------------------------------------------------- the entries' thread
//
// The places 0 on: every menu item, then every short entry in guide order, each where it
// leads, or where it stands when it leads nowhere.

WordCache EntryWords;

void AddEntryPlace(std::uint32_t place, std::string_view text, std::uint32_t page, std::string_view id,
                   std::int32_t section) {
  ForEachWord(text, [place](const char* bytes, std::size_t n) { EntryLists.Note(EntryWords.Number(bytes, n), place); });
  std::string& r = EntryPlaces.Begin(place);
  r += '[';
  AppendJsText(r, text);
  r += ',';
  r += std::to_string(PageIndex(page));
  r += ",\"";
  r += id;
  AppendSectionId(r, section);
  r += "\"]";
  EntryPlaces.End();
}

std::uint32_t EntryCount() { return static_cast<std::uint32_t>(Of->Plan.MenuPlaces.size() + Of->Plan.SiteEntries.size()); }

void AddEntryPlaces() {
  std::uint32_t place = 0;
  const SitePlan& plan = Of->Plan;
  for (const MenuPlace& m : plan.MenuPlaces) {
    const std::string_view text = plan.Outline.Menus[m.Menu].Items[m.Item].Text.View();
    if (m.To.Page == NoFile) {
      AddEntryPlace(place++, text, NoFile, MenuItemId(m.Menu, m.Item), NoOffset);
    } else {
      AddEntryPlace(place++, text, m.To.Page, {}, m.To.Section);
    }
  }
  for (std::uint32_t page = 1; page <= plan.PagesPlanned; ++page) {
    const std::size_t begin = plan.PageEntriesBegin(page);
    for (std::size_t i = begin; i < plan.PageEntriesEnd(page); ++i) {
      const SiteEntry& e = plan.SiteEntries[i];
      if (e.Page == NoFile) {
        AddEntryPlace(place++, plan.EntryText(e), page, EntryId(i - begin), NoOffset);
      } else {
        AddEntryPlace(place++, plan.EntryText(e), e.Page, {}, e.Section);
      }
    }
  }
  EntryPlaces.Close();
}

// ---------------------------------------------------------------- the words of a block
//
// The tokenizers' part. For each section: the distinct words of its heading and of its lines,
// each of these with the line it first stands in; for the block: every word's places in it,
// for the headings and for the lines. A pure function of the block, so any thread may do it.

// Numbers of words that a section (or a block) has had: a mark holds the generation that set
// it, so a new one needs no clearing.
struct Marks {
  std::vector<std::uint32_t> Gen;
  std::uint32_t Now = 0;

  void Next() {
    if (++Now == 0) {
      std::fill(Gen.begin(), Gen.end(), 0u);
      Now = 1;
    }
  }
  bool Has(std::uint32_t word) const { return word < Gen.size() && Gen[word] == Now; }
  // True when the word is new (and now marked).
  bool Mark(std::uint32_t word) {
    if (word >= Gen.size()) Gen.resize(std::max<std::size_t>(word + 1, 2 * Gen.size()), 0u);
    if (Gen[word] == Now) return false;
    Gen[word] = Now;
    return true;
  }
};

// Appends to notes each distinct word of the lines: its number and the line it first stands
// in, 4 bytes each. Returns their count.
std::uint32_t NoteLineWords(std::string_view html, std::string& notes, Marks& seen, WordCache& cache) {
  seen.Next();
  std::uint32_t words = 0;
  const auto add = [&](std::uint32_t word, std::uint32_t line) {
    if (!seen.Mark(word)) return;
    Append32(notes, word);
    Append32(notes, line);
    ++words;
  };
  if (MayHoldHighLetters(html)) {
    ForEachHtmlWord(html, [&](const char* bytes, std::size_t n, std::uint32_t line) { add(cache.Number(bytes, n), line); });
    return words;
  }
  // The line of a word is counted only where it is new to the section, from the last one
  // counted.
  std::size_t counted = 0;
  std::uint32_t line = 0;
  ForEachAsciiWord(html, [&](std::uint64_t key, const char* bytes, std::size_t n, std::size_t at) {
    const std::uint32_t word = n <= 8 ? cache.Number(key, bytes, n) : cache.Number(bytes, n);
    if (seen.Has(word)) return;
    line += static_cast<std::uint32_t>(std::count(html.begin() + static_cast<std::ptrdiff_t>(counted),
                                                  html.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    counted = at;
    add(word, line);
  });
  return words;
}

// The same for a heading (code page 437), without lines.
std::uint32_t NoteHeadingWords(std::string_view heading, std::string& notes, Marks& seen, WordCache& cache) {
  seen.Next();
  std::uint32_t words = 0;
  ForEachWord(heading, [&](const char* bytes, std::size_t n) {
    const std::uint32_t word = cache.Number(bytes, n);
    if (!seen.Mark(word)) return;
    Append32(notes, word);
    ++words;
  });
  return words;
}

// The places of the words of a block, gathered as the sections come, then written word by
// word: for each word (in the order the block first has it) its first and last place, how
// many, and the gaps after the first.
struct BlockLists {
  struct Pair {
    std::uint32_t Word;
    std::uint32_t Place;
  };
  std::vector<Pair> Pairs;  // in the order noted, so each word's places ascend
  Marks In;
  std::vector<std::uint32_t> Index;  // by word: its number in Order (under In)
  std::vector<std::uint32_t> Order;
  std::vector<std::uint32_t> Starts;
  std::vector<std::uint32_t> Places;

  void Begin() { Pairs.clear(); }
  void Note(std::uint32_t word, std::uint32_t place) { Pairs.push_back(Pair{word, place}); }
  // Appends them to notes: their number, then for each the word, first, last, count (4 bytes
  // each), the length of the gaps (4) and the gaps.
  void Write(std::string& notes) {
    In.Next();
    Order.clear();
    Starts.clear();
    for (const Pair& p : Pairs) {
      if (In.Mark(p.Word)) {
        if (p.Word >= Index.size()) Index.resize(In.Gen.size(), 0u);
        Index[p.Word] = static_cast<std::uint32_t>(Order.size());
        Order.push_back(p.Word);
        Starts.push_back(0);
      }
      ++Starts[Index[p.Word]];
    }
    // Counts into where each word's places begin, then the places word by word.
    std::uint32_t sum = 0;
    for (std::uint32_t& n : Starts) {
      const std::uint32_t count = n;
      n = sum;
      sum += count;
    }
    Starts.push_back(sum);
    Places.resize(sum);
    for (const Pair& p : Pairs) Places[Starts[Index[p.Word]]++] = p.Place;
    Append32(notes, static_cast<std::uint32_t>(Order.size()));
    std::uint32_t from = 0;
    for (std::size_t i = 0; i < Order.size(); ++i) {
      const std::uint32_t to = Starts[i];
      Append32(notes, Order[i]);
      Append32(notes, Places[from]);
      Append32(notes, Places[to - 1]);
      Append32(notes, to - from);
      const std::size_t length = notes.size();
      Append32(notes, 0);
      for (std::uint32_t k = from + 1; k < to; ++k) AppendVarint(notes, Places[k] - Places[k - 1] - 1);
      Put32(notes.data() + length, static_cast<std::uint32_t>(notes.size() - length - 4));
      from = to;
    }
  }
};

// Reads BlockLists::Write's notes at p into the lists; returns where they end.
const char* MergeLists(const char* p, ListStore& lists) {
  const std::uint32_t words = Get32(p);
  p += 4;
  for (std::uint32_t k = 0; k < words; ++k) {
    const std::uint32_t gaps = Get32(p + 16);
    lists.Append(Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 12), std::string_view(p + 20, gaps));
    p += 20 + gaps;
  }
  return p;
}

// ---------------------------------------------------------------- the hand-off
//
// The page pass puts what the index needs into blocks of records, numbered in order. The
// tokenizers take full blocks in any order and note each block's words; the index's thread
// then takes the blocks in their order, so the index is the same whichever thread read what.
// A few blocks go round: the pass waits when the threads fall behind, and memory stays what
// the blocks hold. A record: its kind (a byte), then
//   Begin  place, page, offset (4 bytes each), the heading's length (4) and bytes
//   Text   the length (4) and the bytes
//   End    nothing
// A block's notes hold, for each Begin record in it: the number of words of the section's
// lines (Partial when the section goes on into the next block), where its lines are (4 bytes:
// their offset in the notes, or Inline when they are the one Text record that follows), those
// words as NoteLineWords notes them, then the number of words of the heading and those; and
// after all of them the block's lists of the headings and of the lines (BlockLists::Write).

enum Record : std::uint8_t { BeginRecord, TextRecord, EndRecord };
constexpr std::size_t BlockBytes = 512u << 10;
// The most a record takes besides its bytes, and the room that the tokenizers read past lines.
constexpr std::size_t RecordHead = 17;
constexpr std::size_t ReadPast = 64;
constexpr std::uint32_t Partial = 0xFFFFFFFFu;
constexpr std::uint32_t Inline = 0xFFFFFFFFu;

struct Block {
  enum State : std::uint8_t { Free, Filling, Full, Reading, Read };
  // BlockBytes, made when the block is first needed and left unset: a small guide touches
  // little of it.
  std::unique_ptr<char[]> Bytes;
  std::size_t Used = 0;
  std::uint64_t Seq = 0;
  State What = Free;
  std::string Notes;
};

std::mutex Lock;
// Who waits for what: the tokenizers for full blocks, the index's thread for read ones, the
// page pass for a free one.
std::condition_variable ToRead;
std::condition_variable ToIndex;
std::condition_variable ToFill;
// Guarded by Lock.
// The blocks made so far (a deque keeps each where it is), no more than Blocks.
std::deque<Block> Pool;
std::size_t Blocks = 0;
std::uint64_t Passed = 0;   // blocks handed over
std::uint64_t Indexed = 0;  // blocks the index has taken
bool Ending = false;        // no more blocks come
bool Leaving = false;       // the run ends: the threads stop at once
std::optional<RunStop> Failure;
bool OutOfMemory = false;
// The page pass's own.
Block* Current = nullptr;
bool SectionOpen = false;       // a Begin record stands without its End
std::uint32_t NextPlace = 0;    // the place of the next section
std::vector<std::thread> Tokenizers;
std::thread Indexer;
std::thread EntriesThread;
std::size_t Threads = 1;  // the index's threads but the page pass, who share the last work
// Without the threads (none could be started, or the run has none) the page pass does their
// work itself: each block as it fills, the rest at the end. The bytes are the same.
bool OnPass = false;
bool OnPassFailed = false;  // a step of that work failed (Failure or OutOfMemory says how)

// The size of the record at p.
std::size_t RecordSize(const char* p) {
  switch (static_cast<Record>(p[0])) {
    case BeginRecord: return RecordHead + Get32(p + 13);
    case TextRecord: return 5 + Get32(p + 1);
    case EndRecord: break;
  }
  return 1;
}

// A tokenizer's work on a block: the notes of every section it holds whole, and the block's
// lists.
struct Tokenizer {
  Marks Seen;
  WordCache Cache;
  std::string Joined;
  BlockLists Headings;
  BlockLists Texts;
};

void ReadBlock(Block& b, Tokenizer& t) {
  b.Notes.clear();
  t.Headings.Begin();
  t.Texts.Begin();
  std::size_t at = 0;
  while (at < b.Used) {
    const char* p = b.Bytes.get() + at;
    at += RecordSize(p);
    if (static_cast<Record>(p[0]) != BeginRecord) continue;
    const std::uint32_t place = Get32(p + 1);
    // The section's Text records, up to its End.
    std::size_t end = at;
    std::size_t pieces = 0;
    while (end < b.Used && static_cast<Record>(b.Bytes[end]) == TextRecord) {
      end += RecordSize(b.Bytes.get() + end);
      ++pieces;
    }
    if (end >= b.Used) {
      Append32(b.Notes, Partial);
      Append32(b.Notes, Inline);
      continue;
    }
    const std::size_t head = b.Notes.size();
    Append32(b.Notes, 0);
    std::string_view html;
    if (pieces == 1) {
      Append32(b.Notes, Inline);
      html = std::string_view(b.Bytes.get() + at + 5, Get32(b.Bytes.get() + at + 1));
    } else {
      t.Joined.clear();
      for (std::size_t k = at; k < end; k += RecordSize(b.Bytes.get() + k)) {
        t.Joined.append(b.Bytes.get() + k + 5, Get32(b.Bytes.get() + k + 1));
      }
      Append32(b.Notes, static_cast<std::uint32_t>(b.Notes.size() + 4));
      Append32(b.Notes, static_cast<std::uint32_t>(t.Joined.size()));
      b.Notes += t.Joined;
      t.Joined.append(ReadPast, '\0');
      html = std::string_view(t.Joined.data(), t.Joined.size() - ReadPast);
    }
    const std::size_t words = b.Notes.size();
    const std::uint32_t count = NoteLineWords(html, b.Notes, t.Seen, t.Cache);
    Put32(b.Notes.data() + head, count);
    for (std::uint32_t k = 0; k < count; ++k) t.Texts.Note(Get32(b.Notes.data() + words + 8 * k), place);
    const std::size_t headingAt = b.Notes.size();
    Append32(b.Notes, 0);
    const std::uint32_t headingWords =
        NoteHeadingWords(std::string_view(p + RecordHead, Get32(p + 13)), b.Notes, t.Seen, t.Cache);
    Put32(b.Notes.data() + headingAt, headingWords);
    for (std::uint32_t k = 0; k < headingWords; ++k) t.Headings.Note(Get32(b.Notes.data() + headingAt + 4 + 4 * k), place);
    at = end;
  }
  t.Headings.Write(b.Notes);
  t.Texts.Write(b.Notes);
}

// ---------------------------------------------------------------- the index's thread

// The lines kept for a section's first postings.
struct KeptLines {
  std::uint32_t Lines[SectionLinesMost];
  std::size_t Count = 0;

  // The digit of the line for a posting: the line kept, or kept now while there is room.
  char DigitOf(std::uint32_t line) {
    std::size_t k = 0;
    while (k < Count && Lines[k] != line) ++k;
    if (k == Count && Count < SectionLinesMost) Lines[Count++] = line;
    return k < Count ? Digits[k] : NoLine;
  }
};

std::vector<std::string_view> LinesScratch;

// The record of a section of page with the id of offset, headed by heading: its lines as the
// page holds them and its distinct words (count of them at words: a number and a line, 4
// bytes each), of which those that have not yet LinedMost places keep the line they stand in.
void AddSectionPlace(std::uint32_t place, std::uint32_t page, std::int32_t offset, std::string_view heading,
                     std::string_view html, const char* words, std::uint32_t count) {
  KeptLines kept;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t word = Get32(words + 8 * k);
    if (word >= WordLined.size()) {
      WordLined.resize(std::max<std::size_t>(word + 1, 2 * WordLined.size()), 0);
      WordLines.resize(WordLined.size());
    }
    if (WordLined[word] >= LinedMost) continue;
    ++WordLined[word];
    WordLines[word] += kept.DigitOf(Get32(words + 8 * k + 4));
  }
  std::string& r = SectionPlaces.Begin(place);
  r += '[';
  AppendJsText(r, heading);
  r += ',';
  r += std::to_string(PageIndex(page));
  r += ",\"";
  AppendSectionId(r, offset);
  r += '"';
  if (kept.Count > 0) {
    // The kept lines in the order they were kept: the digits above name them so.
    std::uint32_t most = 0;
    for (std::size_t k = 0; k < kept.Count; ++k) most = std::max(most, kept.Lines[k]);
    LinesScratch.clear();
    std::size_t at = 0;
    while (at < html.size() && LinesScratch.size() <= most) {
      std::size_t end = html.find('\n', at);
      if (end == std::string_view::npos) end = html.size();
      LinesScratch.push_back(html.substr(at, end - at));
      at = end + 1;
    }
    r += ",[";
    for (std::size_t k = 0; k < kept.Count; ++k) {
      if (k > 0) r += ',';
      AppendJsHtml(r, kept.Lines[k] < LinesScratch.size() ? LinesScratch[kept.Lines[k]] : std::string_view());
    }
    r += ']';
  }
  r += ']';
  SectionPlaces.End();
}

// The section that the index's thread puts together from pieces in several blocks; it reads
// that one itself.
struct Pieces {
  bool Open = false;
  std::uint32_t Place = 0;
  std::uint32_t Page = 0;
  std::int32_t Offset = 0;
  std::string Heading;
  std::string Html;
};
Pieces Spanning;
Tokenizer Own;
std::string OwnNotes;

void IndexSpanning() {
  Spanning.Open = false;
  const std::size_t size = Spanning.Html.size();
  Spanning.Html.append(ReadPast, '\0');
  const std::string_view html(Spanning.Html.data(), size);
  OwnNotes.clear();
  const std::uint32_t count = NoteLineWords(html, OwnNotes, Own.Seen, Own.Cache);
  for (std::uint32_t k = 0; k < count; ++k) TextLists.Note(Get32(OwnNotes.data() + 8 * k), Spanning.Place);
  ForEachWord(Spanning.Heading, [](const char* bytes, std::size_t n) {
    HeadingLists.Note(Own.Cache.Number(bytes, n), Spanning.Place);
  });
  AddSectionPlace(Spanning.Place, Spanning.Page, Spanning.Offset, Spanning.Heading, html, OwnNotes.data(), count);
}

// The index's work on a block, in the order of the blocks: the records of its sections, then
// its lists.
void IndexBlock(const Block& b) {
  std::size_t at = 0;
  std::size_t note = 0;
  while (at < b.Used) {
    const char* p = b.Bytes.get() + at;
    at += RecordSize(p);
    switch (static_cast<Record>(p[0])) {
      case BeginRecord: {
        const std::uint32_t place = Get32(p + 1);
        const std::uint32_t page = Get32(p + 5);
        const auto offset = static_cast<std::int32_t>(Get32(p + 9));
        const std::string_view heading(p + RecordHead, Get32(p + 13));
        const std::uint32_t count = Get32(b.Notes.data() + note);
        const std::uint32_t where = Get32(b.Notes.data() + note + 4);
        note += 8;
        if (count == Partial) {
          Spanning.Open = true;
          Spanning.Place = place;
          Spanning.Page = page;
          Spanning.Offset = offset;
          Spanning.Heading.assign(heading);
          Spanning.Html.clear();
          break;
        }
        std::string_view html;
        if (where == Inline) {
          html = std::string_view(b.Bytes.get() + at + 5, Get32(b.Bytes.get() + at + 1));
        } else {
          html = std::string_view(b.Notes.data() + note + 4, Get32(b.Notes.data() + note));
          note += 4 + html.size();
        }
        AddSectionPlace(place, page, offset, heading, html, b.Notes.data() + note, count);
        note += 8 * static_cast<std::size_t>(count);
        note += 4 + 4 * static_cast<std::size_t>(Get32(b.Notes.data() + note));
        // Its Text records and its End are done with.
        while (at < b.Used && static_cast<Record>(b.Bytes[at]) == TextRecord) at += RecordSize(b.Bytes.get() + at);
        if (at < b.Used) at += 1;
        break;
      }
      case TextRecord:
        if (Spanning.Open) Spanning.Html.append(p + 5, Get32(p + 1));
        break;
      case EndRecord:
        if (Spanning.Open) IndexSpanning();
        break;
    }
  }
  const char* lists = MergeLists(b.Notes.data() + note, HeadingLists);
  MergeLists(lists, TextLists);
}

// Runs a step of a thread of the index; a failure is kept for the run.
void Attempt(bool& failed, const std::function<void()>& step) {
  if (failed) return;
  try {
    step();
  } catch (const RunStop& stop) {
    const std::lock_guard<std::mutex> lock(Lock);
    if (!Failure) Failure = stop;
    failed = true;
  } catch (const std::bad_alloc&) {
    const std::lock_guard<std::mutex> lock(Lock);
    OutOfMemory = true;
    failed = true;
  }
}

void Tokenize() {
  Tokenizer t;
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(Lock);
      ToRead.wait(lock, [&b] {
        for (Block& k : Pool) {
          if (k.What == Block::Full && (b == nullptr || k.Seq < b->Seq)) b = &k;
        }
        return Leaving || Ending || b != nullptr;
      });
      if (Leaving || b == nullptr) return;
      b->What = Block::Reading;
    }
    try {
      ReadBlock(*b, t);
    } catch (const std::bad_alloc&) {
      const std::lock_guard<std::mutex> lock(Lock);
      OutOfMemory = true;
    }
    {
      const std::lock_guard<std::mutex> lock(Lock);
      b->What = Block::Read;
    }
    ToIndex.notify_one();
  }
}

// The files of words, in the order of their bytes, each named by the rank of its first word;
// a few threads write them at once, each a share of the words. Then the map.
void WriteWordsAndMap() {
  const std::size_t words = WordStarts.size();
  WordLines.resize(words);
  std::vector<std::uint32_t> order(words);
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  const auto text = [](std::uint32_t k) { return std::string_view(WordBytes).substr(WordStarts[k], WordLengths[k]); };
  std::sort(order.begin(), order.end(), [&text](std::uint32_t a, std::uint32_t b) { return text(a) < text(b); });
  // The words in segments of about SegmentPlaces places each (by the data alone, so that the
  // files are the same whatever the threads), each segment the first of its files; the threads
  // take the segments in turn.
  std::vector<std::size_t> segments = {0};
  std::uint64_t places = 0;
  for (std::size_t i = 0; i < words; ++i) {
    const std::uint32_t k = order[i];
    const std::uint64_t cost = 1u + EntryLists.Count(k) + HeadingLists.Count(k) + TextLists.Count(k);
    if (places >= SegmentPlaces) {
      segments.push_back(i);
      places = 0;
    }
    places += cost;
  }
  segments.push_back(words);
  const std::size_t count = segments.size() - 1;
  // Each segment: the rank of the first word of each of its files.
  std::vector<std::vector<std::uint32_t>> firsts(count);
  std::vector<std::optional<RunStop>> failures(count);
  std::atomic<std::size_t> nextSegment{0};
  const auto write = [&]() {
    TextOut out;
    std::string file;
    for (;;) {
      const std::size_t segment = nextSegment++;
      if (segment >= count) return;
      std::uint32_t first = 0;
      const auto close = [&]() {
        if (file.empty()) return;
        const std::string n = std::to_string(first);
        WriteSearchFile(out, "search-w" + n + ".js", "KivraSearch.words(" + n + ",[\n", file, "]);\n");
        firsts[segment].push_back(first);
        file.clear();
      };
      try {
        for (std::size_t i = segments[segment]; i < segments[segment + 1]; ++i) {
          const std::uint32_t k = order[i];
          if (file.empty()) {
            first = static_cast<std::uint32_t>(i);
          } else {
            file += ",\n";
          }
          file += "[\"";
          AppendJs(file, text(k));
          file += "\",\"";
          EntryLists.AppendEncoded(file, k);
          file += "\",\"";
          HeadingLists.AppendEncoded(file, k);
          file += "\",\"";
          TextLists.AppendEncoded(file, k);
          file += "\",\"" + WordLines[k] + "\"]";
          if (file.size() >= WordsFileBytes) close();
        }
        close();
      } catch (const RunStop& stop) {
        failures[segment] = stop;
        file.clear();
      } catch (const std::bad_alloc&) {
        failures[segment] = IoFailure(ENOMEM, "allocate", "memory");
        file.clear();
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t writers = std::min<std::size_t>(std::max(1u, std::min(RunJobs(), 8u)), count);
  helpers.reserve(writers);
  // As many helpers as can be started; this thread takes the segments that they do not.
  for (std::size_t k = 1; k < writers; ++k) {
    std::thread helper;
    if (!StartThread(helper, write)) break;
    helpers.push_back(std::move(helper));
  }
  write();
  for (std::thread& t : helpers) t.join();
  for (const std::optional<RunStop>& f : failures) {
    if (f) throw *f;
  }
  // The map: every page; the first word of each file of words, and the rank that names it;
  // the first place of each file of places, which names it.
  std::string map = "{\"pages\":[\n";
  const std::uint32_t pages = Of->Plan.PagesPlanned;
  const std::uint32_t last = Of->Plan.UnfiledTexts().empty() ? pages : pages + 1;
  for (std::uint32_t k = 0; k <= last; ++k) {
    const std::uint32_t page = k == 0 ? NoFile : k <= pages ? k : UnfiledPage;
    std::string href;
    std::string title;
    if (page == NoFile) {
      href = "index.html";
      AppendJsHtml(title, Of->Frame.GuideNameHtml);
    } else {
      AppendUrlPath(href, Of->Names.PageName(page));
      AppendJsHtml(title, PageTitleHtml(*Of, page));
    }
    if (k > 0) map += ",\n";
    map += "[\"";
    AppendJs(map, href);
    map += "\"," + title + "]";
  }
  std::string names;
  map += "],\n\"words\":[";
  bool any = false;
  for (const std::vector<std::uint32_t>& share : firsts) {
    for (const std::uint32_t rank : share) {
      if (any) {
        map += ',';
        names += ',';
      }
      any = true;
      map += '"';
      AppendJs(map, text(order[rank]));
      map += '"';
      names += std::to_string(rank);
    }
  }
  map += "],\n\"wordFiles\":[" + names + "],\n\"places\":[";
  std::vector<std::uint32_t> starts = EntryPlaces.Starts;
  starts.insert(starts.end(), SectionPlaces.Starts.begin(), SectionPlaces.Starts.end());
  for (std::size_t k = 0; k < starts.size(); ++k) map += (k == 0 ? "" : ",") + std::to_string(starts[k]);
  map += "]}";
  TextOut out;
  WriteSearchFile(out, "search-map.js", "KivraSearch.map(", map, ");\n");
}

// The index's work once every block is read, on its thread or on the page pass: the last
// places, and once the entries' thread is done (or, without it, its work done here), the words
// and the map. failed: a step before failed, and the rest is not done.
void FinishIndex(bool& failed) {
  {
    // The blocks are done with: their memory goes before the words are written.
    const std::lock_guard<std::mutex> lock(Lock);
    for (Block& k : Pool) {
      k.Bytes.reset();
      std::string().swap(k.Notes);
    }
  }
  Attempt(failed, [] {
    if (Spanning.Open) IndexSpanning();
    SectionPlaces.Close();
  });
  if (EntriesThread.joinable()) {
    EntriesThread.join();
  } else {
    bool entriesFailed = false;
    Attempt(entriesFailed, AddEntryPlaces);
  }
  {
    const std::lock_guard<std::mutex> lock(Lock);
    if (Failure || OutOfMemory) failed = true;
  }
  Attempt(failed, WriteWordsAndMap);
}

// The index's thread: the blocks in their order, then the rest (FinishIndex). A failure is kept for the run, and the blocks still
// go round, unread.
void Index() {
  bool failed = false;
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(Lock);
      ToIndex.wait(lock, [&b] {
        for (Block& k : Pool) {
          if (k.What == Block::Read && k.Seq == Indexed) b = &k;
        }
        return Leaving || b != nullptr || (Ending && Indexed == Passed);
      });
      if (Leaving) return;
      if (b == nullptr) break;
      // A block that a tokenizer could not read has no notes to go by.
      if (OutOfMemory) failed = true;
    }
    Attempt(failed, [b] { IndexBlock(*b); });
    {
      const std::lock_guard<std::mutex> lock(Lock);
      b->Used = 0;
      b->What = Block::Free;
      ++Indexed;
    }
    ToFill.notify_one();
  }
  FinishIndex(failed);
}

// The index's work on a block, on the page pass: its words, then its records and lists.
void IndexOnPass(Block& b) {
  Attempt(OnPassFailed, [&b] {
    ReadBlock(b, Own);
    IndexBlock(b);
  });
  b.Used = 0;
}

// The block being filled goes to the threads; the page pass takes a free one.
void PassBlock() {
  if (OnPass) return IndexOnPass(*Current);
  std::unique_lock<std::mutex> lock(Lock);
  Current->Seq = Passed++;
  Current->What = Block::Full;
  ToRead.notify_one();
  Block* next = nullptr;
  for (Block& k : Pool) {
    if (k.What == Block::Free) next = &k;
  }
  if (next == nullptr && Pool.size() < Blocks) {
    next = &Pool.emplace_back();
    next->Bytes.reset(new char[BlockBytes]);
  }
  ToFill.wait(lock, [&next] {
    for (Block& k : Pool) {
      if (next == nullptr && k.What == Block::Free) next = &k;
    }
    return next != nullptr;
  });
  next->What = Block::Filling;
  next->Used = 0;
  Current = next;
}

// Room for a record of n bytes besides its head, and what the tokenizers read past it.
char* Room(std::size_t n) {
  if (Current->Used + RecordHead + n + ReadPast > BlockBytes) PassBlock();
  return Current->Bytes.get() + Current->Used;
}

// No more blocks come: the one being filled goes to the threads, which finish the index (the
// last places, the words and the map) once they have read them all; or, with leave, they
// stop at once.
void EndBlocks(bool leave) {
  {
    const std::lock_guard<std::mutex> lock(Lock);
    if (leave) Leaving = true;
    if (!leave && Current != nullptr && Current->Used > 0) {
      Current->Seq = Passed++;
      Current->What = Block::Full;
    }
    Current = nullptr;
    Ending = true;
  }
  ToRead.notify_all();
  ToIndex.notify_all();
}

// The threads' end: asked to stop at once, or to finish; either way they are gone after.
void Join(bool leave) {
  if (!Indexer.joinable()) return;
  EndBlocks(leave);
  for (std::thread& t : Tokenizers) t.join();
  Tokenizers.clear();
  Indexer.join();
  // The index's thread joins the entries' thread, unless it left first.
  if (EntriesThread.joinable()) EntriesThread.join();
}

}  // namespace

void AppendJsHtml(std::string& out, std::string_view html) {
  static const struct {
    std::string_view Escape;
    char Char;
  } Escapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  const std::size_t first = html.find_first_not_of(' ');
  html = first == std::string_view::npos ? std::string_view() : html.substr(first, html.find_last_not_of(' ') + 1 - first);
  out += '"';
  for (std::size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (c == '&') {
      for (const auto& e : Escapes) {
        if (html.substr(i, e.Escape.size()) == e.Escape) {
          c = e.Char;
          i += e.Escape.size() - 1;
          break;
        }
      }
    }
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      // A control byte of a file's name: a line end would end the string.
      constexpr char Hex[] = "0123456789abcdef";
      out += "\\u00";
      out += Hex[static_cast<unsigned char>(c) >> 4];
      out += Hex[c & 0x0F];
      continue;
    }
    out += c;
  }
  out += '"';
}

bool SearchIndexWhole() { return IndexWhole; }

void StartSearchIndex(Site& site) {
  Of = &site;
  IndexWhole = false;
  // What an earlier export's map names is no more: until this one's map is written, the
  // search finds no index rather than a wrong one.
  RemoveSiteFile(site.Dir, "search-map.js");
  const unsigned cores = RunJobs();
  const std::size_t tokenizers = cores > 7 ? 4 : cores > 5 ? 3 : cores > 3 ? 2 : 1;
  Threads = tokenizers + 2;
  Blocks = tokenizers + 2;
  Current = &Pool.emplace_back();
  Current->Bytes.reset(new char[BlockBytes]);
  Current->What = Block::Filling;
  NextPlace = EntryCount();
  OnPass = false;
  OnPassFailed = false;
  // The tokenizers first, as many as can be started: the index's thread waits for their work.
  Tokenizers.reserve(tokenizers);
  for (std::size_t k = 0; k < tokenizers; ++k) {
    std::thread tokenizer;
    if (!StartThread(tokenizer, Tokenize)) break;
    Tokenizers.push_back(std::move(tokenizer));
  }
  if (!Tokenizers.empty()) {
    // Without it, the index's thread does the entries' work at its end.
    (void)StartThread(EntriesThread, [] {
      bool failed = false;
      Attempt(failed, AddEntryPlaces);
    });
    if (StartThread(Indexer, Index)) return;
    // No index's thread: the tokenizers go, and the page pass does the work.
    {
      const std::lock_guard<std::mutex> lock(Lock);
      Leaving = true;
    }
    ToRead.notify_all();
    for (std::thread& t : Tokenizers) t.join();
    Tokenizers.clear();
    Leaving = false;
  }
  OnPass = true;
  Threads = 1;
  Blocks = 1;
}

void SearchSectionBegins(std::uint32_t page, std::int32_t offset, std::string_view heading) {
  if (Current == nullptr) return;
  SearchSectionEnds();
  char* p = Room(heading.size());
  p[0] = static_cast<char>(BeginRecord);
  Put32(p + 1, NextPlace++);
  Put32(p + 5, page);
  Put32(p + 9, static_cast<std::uint32_t>(offset));
  Put32(p + 13, static_cast<std::uint32_t>(heading.size()));
  std::memcpy(p + RecordHead, heading.data(), heading.size());
  Current->Used += RecordHead + heading.size();
  SectionOpen = true;
}

void SearchSectionText(const char* html, std::size_t n) {
  if (Current == nullptr) return;
  while (n > 0) {
    const std::size_t piece = std::min(n, BlockBytes - RecordHead - ReadPast);
    char* p = Room(piece);
    p[0] = static_cast<char>(TextRecord);
    Put32(p + 1, static_cast<std::uint32_t>(piece));
    std::memcpy(p + 5, html, piece);
    Current->Used += 5 + piece;
    html += piece;
    n -= piece;
  }
}

void SearchSectionEnds() {
  if (Current == nullptr || !SectionOpen) return;
  Room(0)[0] = static_cast<char>(EndRecord);
  Current->Used += 1;
  SectionOpen = false;
}

void EndSearchTexts() {
  if (Current == nullptr) return;
  if (OnPass) {
    SearchSectionEnds();
    IndexOnPass(*Current);
    Current = nullptr;
    return;
  }
  if (!Indexer.joinable()) return;
  SearchSectionEnds();
  EndBlocks(false);
}

void FinishSearchIndex() {
  if (OnPass) {
    EndSearchTexts();
    OnPass = false;
    FinishIndex(OnPassFailed);
  } else {
    if (!Indexer.joinable()) return;
    SearchSectionEnds();
    Join(false);
  }
  if (OutOfMemory || Failure) {
    // An index that could not be written whole is not there: the search says so.
    RemoveWrittenFiles();
    if (OutOfMemory) throw std::bad_alloc();
    throw *Failure;
  }
  WrittenFiles.clear();
  IndexWhole = true;
}

void StopSearchIndex() {
  if (OnPass) {
    OnPass = false;
    Current = nullptr;
    if (EntriesThread.joinable()) EntriesThread.join();
    RemoveWrittenFiles();
    return;
  }
  if (!Indexer.joinable()) return;
  Join(true);
  RemoveWrittenFiles();
}

void ResetSearchIndex() {
  StopSearchIndex();
  Dictionary.Clear();
  std::vector<std::uint32_t>().swap(WordStarts);
  std::vector<std::uint8_t>().swap(WordLengths);
  std::string().swap(WordBytes);
  EntryLists.Clear();
  HeadingLists.Clear();
  TextLists.Clear();
  std::vector<std::string>().swap(WordLines);
  std::vector<std::uint8_t>().swap(WordLined);
  EntryPlaces.Clear();
  SectionPlaces.Clear();
  EntryWords.Clear();
  Pool.clear();
  Blocks = 0;
  Passed = 0;
  Indexed = 0;
  Current = nullptr;
  SectionOpen = false;
  NextPlace = 0;
  Threads = 1;
  OnPass = false;
  OnPassFailed = false;
  Ending = false;
  Leaving = false;
  Failure.reset();
  OutOfMemory = false;
  Spanning = Pieces{};
  Own = Tokenizer{};
  std::string().swap(OwnNotes);
  std::vector<std::string_view>().swap(LinesScratch);
  WrittenFiles.clear();
  IndexWhole = false;
}

}  // namespace kivra
