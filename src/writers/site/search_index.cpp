#include "writers/site/search_index.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>

#include "io/stop.h"
#include "io/text_out.h"
#include "io/threads.h"
#include "ngdb/text_decoder.h"
#include "writers/site/links.h"
#include "writers/site/search_words.h"

namespace kivra {

namespace {

// ---------------------------------------------------------------- the words
//
// Every word has a number in the dictionary, which all the threads share: each keeps a cache
// of the words it has met, and takes the lock only for a word new to it. A word of up to
// eight bytes is known by those bytes, zero filled (no word holds a zero); a longer one by a
// hash of its bytes, and then its bytes.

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

std::uint64_t KeyOf(const char* bytes, std::size_t n) {
  if (n <= 8) {
    std::uint64_t key = 0;
    std::memcpy(&key, bytes, n);
    return key;
  }
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ull;
  return h;
}

std::size_t SlotOf(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// Words by their bytes: the dictionary itself, and each thread's cache of it.
class WordTable {
 public:
  // The number of the word, or -1 when the table lacks it.
  std::int64_t Find(std::uint64_t key, const char* bytes, std::size_t n) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = SlotOf(key, mask);; k = (k + 1) & mask) {
      const Slot& s = slots_[k];
      if (s.Number == 0) return -1;
      if (s.Key == key && s.Len == n && (n <= 8 || std::memcmp(bytes_.data() + s.At, bytes, n) == 0)) return s.Number - 1;
    }
  }
  void Add(std::uint64_t key, const char* bytes, std::size_t n, std::uint32_t number) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Slot s{key, number + 1, 0, static_cast<std::uint32_t>(n)};
    if (n > 8) {
      s.At = static_cast<std::uint32_t>(bytes_.size());
      bytes_.append(bytes, n);
    }
    Put(s);
    ++count_;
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
    const std::size_t mask = slots_.size() - 1;
    std::size_t k = SlotOf(s.Key, mask);
    while (slots_[k].Number != 0) k = (k + 1) & mask;
    slots_[k] = s;
  }
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2, Slot{0, 0, 0, 0});
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.Number != 0) Put(s);
    }
  }
  std::vector<Slot> slots_;
  std::string bytes_;
  std::size_t count_ = 0;
};

// The dictionary: under its lock, the table, and the bytes of every word by number with the
// lists of the index.
struct Dictionary {
  std::mutex Lock;
  WordTable Table;
  WordsOfIndex Words;
};

// A thread's way to the numbers of words.
class WordCache {
 public:
  explicit WordCache(Dictionary& d) : dictionary_(d) {}
  std::uint32_t Number(const char* bytes, std::size_t n) {
    const std::uint64_t key = KeyOf(bytes, n);
    const std::int64_t known = cache_.Find(key, bytes, n);
    if (known >= 0) return static_cast<std::uint32_t>(known);
    std::uint32_t number = 0;
    {
      const std::lock_guard<std::mutex> lock(dictionary_.Lock);
      const std::int64_t found = dictionary_.Table.Find(key, bytes, n);
      if (found >= 0) {
        number = static_cast<std::uint32_t>(found);
      } else {
        number = dictionary_.Words.Add(std::string_view(bytes, n));
        dictionary_.Table.Add(key, bytes, n, number);
      }
    }
    cache_.Add(key, bytes, n, number);
    return number;
  }

 private:
  Dictionary& dictionary_;
  WordTable cache_;
};

// Numbers of words that a section has had: a mark holds the generation that set it, so a new
// one needs no clearing.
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

// The postings of a block, gathered as its sections come, then written word by word: for each
// word (in the order the block first has it) its first and last place, how many, and what
// follows the first's gap in the list (search_lists.h's ListStore::Append).
struct BlockLists {
  struct Posting {
    std::uint32_t Word;
    std::uint32_t Place;
    std::uint8_t Tag;
  };
  explicit BlockLists(bool tagged) : Tagged(tagged) {}
  bool Tagged;
  std::vector<Posting> Postings;  // in the order noted, so each word's places ascend
  Marks In;
  std::vector<std::uint32_t> Index;  // by word: its number in Order (under In)
  std::vector<std::uint32_t> Order;
  std::vector<std::uint32_t> Starts;
  std::vector<Posting> Sorted;

  void Begin() { Postings.clear(); }
  void Note(std::uint32_t word, std::uint32_t place, std::uint8_t tag) { Postings.push_back(Posting{word, place, tag}); }
  // Appends them to notes: their number, then for each the word, first, last, count (4 bytes
  // each), the length of the rest (4) and the rest.
  void Write(std::string& notes) {
    In.Next();
    Order.clear();
    Starts.clear();
    for (const Posting& p : Postings) {
      if (In.Mark(p.Word)) {
        if (p.Word >= Index.size()) Index.resize(In.Gen.size(), 0u);
        Index[p.Word] = static_cast<std::uint32_t>(Order.size());
        Order.push_back(p.Word);
        Starts.push_back(0);
      }
      ++Starts[Index[p.Word]];
    }
    // Counts into where each word's postings begin, then the postings word by word.
    std::uint32_t sum = 0;
    for (std::uint32_t& n : Starts) {
      const std::uint32_t count = n;
      n = sum;
      sum += count;
    }
    Starts.push_back(sum);
    Sorted.resize(sum);
    for (const Posting& p : Postings) Sorted[Starts[Index[p.Word]]++] = p;
    Append32(notes, static_cast<std::uint32_t>(Order.size()));
    std::uint32_t from = 0;
    for (std::size_t i = 0; i < Order.size(); ++i) {
      const std::uint32_t to = Starts[i];
      Append32(notes, Order[i]);
      Append32(notes, Sorted[from].Place);
      Append32(notes, Sorted[to - 1].Place);
      Append32(notes, to - from);
      const std::size_t length = notes.size();
      Append32(notes, 0);
      if (Tagged) notes += static_cast<char>(Sorted[from].Tag);
      for (std::uint32_t k = from + 1; k < to; ++k) {
        AppendVarint(notes, Sorted[k].Place - Sorted[k - 1].Place - 1);
        if (Tagged) notes += static_cast<char>(Sorted[k].Tag);
      }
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
    const std::uint32_t rest = Get32(p + 16);
    lists.Append(Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 12), std::string_view(p + 20, rest));
    p += 20 + rest;
  }
  return p;
}

// A tokenizer's tables: the words of a section, with the shortest line of each, and its lines.
struct Tokenizer {
  explicit Tokenizer(Dictionary& d) : Cache(d) {}
  WordCache Cache;
  Marks Seen;
  std::vector<std::uint32_t> Best;      // by word (under Seen): words of its shortest line so far
  std::vector<std::uint32_t> BestLine;  // and that line
  std::vector<std::uint32_t> Words;     // the section's words, in the order met
  std::vector<std::uint32_t> OnLine;    // the words of the line being read
  std::vector<std::uint32_t> LineEnds;  // where each line ends (its NUL)
  std::vector<std::uint64_t> Kept;      // candidates for the record's lines: words << 32 | line
  std::string Joined;
  BlockLists Headings{false};
  BlockLists Texts{true};
};

// The id of the section of the long text at offset, as the pages write it.
void AppendSectionId(std::string& out, std::int32_t offset) {
  if (offset == NoOffset) return;
  char id[12];
  out.append(id, static_cast<std::size_t>(SectionIdTo(id, offset) - id));
}

}  // namespace

// ---------------------------------------------------------------- the hand-off
//
// The page pass puts what the index needs into blocks of records, numbered in order. The
// tokenizers take full blocks in any order and note each block's words and the records of its
// sections; the index's thread then takes the blocks in their order, so the index is the same
// whichever thread read what. A few blocks go round: the pass waits when the threads fall
// behind, and memory stays what the blocks hold. A record: its kind (a byte), then
//   Page   the first place of the page's own (4 bytes), the page (4), the length (4) and bytes
//          of its entry in a file of records ("href","title"), the length (4) and bytes of its
//          title as a JavaScript string
//   Begin  place, page, offset (4 bytes each), whether the heading is an entry's (1), the
//          heading's length (4) and bytes
//   Text   the length (4) and the bytes: lines, each ended by a NUL
//   End    nothing
// A block's notes hold, for each Begin record in it, its record's length (4, Partial when the
// section goes on into the next block) and bytes; and after all of them the block's lists of
// the headings and of the lines (BlockLists::Write).

namespace {

enum Record : std::uint8_t { PageRecord, BeginRecord, TextRecord, EndRecord };
constexpr std::size_t BlockBytes = 512u << 10;
constexpr std::size_t BeginHead = 18;
constexpr std::uint32_t Partial = 0xFFFFFFFFu;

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

// The size of the record at p.
std::size_t RecordSize(const char* p) {
  switch (static_cast<Record>(p[0])) {
    case PageRecord: {
      const std::uint32_t json = Get32(p + 9);
      return 13 + json + 4 + Get32(p + 13 + json);
    }
    case BeginRecord: return BeginHead + Get32(p + 14);
    case TextRecord: return 5 + Get32(p + 1);
    case EndRecord: break;
  }
  return 1;
}

// What a page holds of the search's places besides its sections.
struct PageShare {
  bool TopLedTo = false;            // something leads to the page's top
  std::vector<std::uint32_t> Nowhere;  // its entries that lead nowhere (numbers in Entries)
};

// The section that the index's thread puts together from pieces in several blocks; it reads
// that one itself.
struct Pieces {
  bool Open = false;
  std::uint32_t Place = 0;
  std::uint32_t Page = 0;
  std::int32_t Offset = 0;
  bool FromEntry = false;
  std::string Heading;
  std::string Lines;
};

std::uint64_t SectionKey(std::uint32_t page, std::int32_t offset) {
  return static_cast<std::uint64_t>(page) << 32 | static_cast<std::uint32_t>(offset);
}

}  // namespace

struct SearchIndex::State {
  explicit State(SearchSite s) : Site(std::move(s)), Files(Site.Out), Records(Files), Rule(*Site.Page), Own(Words) {}

  SearchSite Site;
  SearchFiles Files;
  RecordFiles Records;
  WordRule Rule;
  Dictionary Words;
  bool IndexWhole = false;

  // The pages' shares, and the entries' words and names (the entries' thread's, or the index's
  // at its end).
  std::unordered_map<std::uint32_t, PageShare> Shares;
  std::vector<std::uint32_t> EntryWordsFrom;  // entry k: EntryWordList from [k], to [k + 1]
  std::vector<std::uint32_t> EntryWordList;
  std::vector<std::string> EntryNames;

  // The index's thread's: where the places went.
  std::unordered_map<std::uint64_t, std::uint32_t> SectionPlaces;  // SectionKey → place
  std::unordered_map<std::uint32_t, std::uint32_t> TopPlaces;      // page → place
  std::vector<std::uint32_t> EntryPlaces;                          // entry → its own place, or NoPlace
  std::unordered_map<std::uint32_t, std::string> PageEntries;      // page → its entry in a file of records
  Pieces Spanning;
  Tokenizer Own;

  std::mutex Lock;
  // Who waits for what: the tokenizers for full blocks, the index's thread for read ones, the
  // page pass for a free one.
  std::condition_variable ToRead;
  std::condition_variable ToIndex;
  std::condition_variable ToFill;
  // Guarded by Lock.
  std::deque<Block> Pool;  // the blocks made so far (a deque keeps each where it is)
  std::size_t Blocks = 0;  // the most there may be
  std::uint64_t Passed = 0;   // blocks handed over
  std::uint64_t Indexed = 0;  // blocks the index has taken
  bool Ending = false;        // no more blocks come
  bool Leaving = false;       // the run ends: the threads stop at once
  std::optional<RunStop> Failure;
  bool OutOfMemory = false;
  // The page pass's own.
  Block* Current = nullptr;
  std::uint32_t NextPlace = 0;
  std::vector<std::thread> Tokenizers;
  std::thread Indexer;
  std::thread EntriesThread;
  bool EntriesDone = false;
  std::size_t Threads = 1;
  // Without the threads (none could be started, or the run has none) the page pass does their
  // work itself: each block as it fills, the rest at the end. The bytes are the same.
  bool OnPass = false;
  bool OnPassFailed = false;

  void Attempt(bool& failed, const std::function<void()>& step);
  void ReadSectionText(Tokenizer& t, std::uint32_t place, std::int32_t offset, std::string_view heading,
                       bool fromEntry, std::string_view lines, std::string& record);
  void ReadBlock(Block& b, Tokenizer& t);
  void IndexPage(const char* p);
  void IndexBlock(const Block& b);
  void IndexSpanning();
  void ReadEntries();
  void FinishIndex(bool& failed);
  void Tokenize();
  void Index();
  void IndexOnPass(Block& b);
  void PassBlock();
  char* Room(std::size_t n);
  void EndBlocks(bool leave);
  void Join(bool leave);
  std::string PageEntryOf(std::uint32_t page);
};

namespace {

constexpr std::uint32_t NoPlace = 0xFFFFFFFFu;

}  // namespace

// Runs a step of a thread of the index; a failure is kept for the run.
void SearchIndex::State::Attempt(bool& failed, const std::function<void()>& step) {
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

// ---------------------------------------------------------------- the words of a section
//
// The tokenizers' part, a pure function of the section: its words, each with the words of the
// shortest line that holds it, into the block's lists; the words of its heading; and its record
// (the heading, its id and the shortest lines that hold words no shorter line held).

void SearchIndex::State::ReadSectionText(Tokenizer& t, std::uint32_t place, std::int32_t offset,
                                         std::string_view heading, bool fromEntry, std::string_view lines,
                                         std::string& record) {
  t.Seen.Next();
  t.Words.clear();
  t.OnLine.clear();
  t.LineEnds.clear();
  Rule.ForEach(
      lines,
      [&t](const char* bytes, std::size_t n, WordRole, std::uint32_t) { t.OnLine.push_back(t.Cache.Number(bytes, n)); },
      [&t](std::uint32_t line, std::uint32_t words) {
        for (const std::uint32_t w : t.OnLine) {
          if (t.Seen.Mark(w)) {
            if (w >= t.Best.size()) {
              t.Best.resize(t.Seen.Gen.size());
              t.BestLine.resize(t.Seen.Gen.size());
            }
            t.Best[w] = words;
            t.BestLine[w] = line;
            t.Words.push_back(w);
          } else if (words < t.Best[w]) {
            t.Best[w] = words;
            t.BestLine[w] = line;
          }
        }
        t.OnLine.clear();
      });
  // The lines' ends, for the record's lines.
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (lines[at] == '\0') t.LineEnds.push_back(static_cast<std::uint32_t>(at));
  }
  t.Kept.clear();
  for (const std::uint32_t w : t.Words) {
    t.Texts.Note(w, place, static_cast<std::uint8_t>(std::min<std::uint32_t>(t.Best[w], TagMost)));
    t.Kept.push_back(static_cast<std::uint64_t>(t.Best[w]) << 32 | t.BestLine[w]);
  }
  if (!fromEntry) {
    t.Seen.Next();
    Rule.ForEach(heading, [&t, place](const char* bytes, std::size_t n, WordRole) {
      const std::uint32_t w = t.Cache.Number(bytes, n);
      if (t.Seen.Mark(w)) t.Headings.Note(w, place, 0);
    });
  }
  // The record: its lines the shortest that are some word's shortest, in the order of the text.
  std::sort(t.Kept.begin(), t.Kept.end());
  t.Kept.erase(std::unique(t.Kept.begin(), t.Kept.end()), t.Kept.end());
  if (t.Kept.size() > RecordLinesMost) t.Kept.resize(RecordLinesMost);
  std::sort(t.Kept.begin(), t.Kept.end(), [](std::uint64_t a, std::uint64_t b) { return (a & 0xFFFFFFFFu) < (b & 0xFFFFFFFFu); });
  record.clear();
  AppendJsText(record, heading, *Site.Page);
  record += ",\"";
  AppendSectionId(record, offset);
  record += '"';
  if (!t.Kept.empty()) {
    record += ",[";
    for (std::size_t k = 0; k < t.Kept.size(); ++k) {
      const auto line = static_cast<std::uint32_t>(t.Kept[k] & 0xFFFFFFFFu);
      const std::size_t from = line == 0 ? 0 : t.LineEnds[line - 1] + 1;
      if (k > 0) record += ',';
      AppendJsText(record, lines.substr(from, t.LineEnds[line] - from), *Site.Page);
    }
    record += ']';
  }
}

void SearchIndex::State::ReadBlock(Block& b, Tokenizer& t) {
  b.Notes.clear();
  t.Headings.Begin();
  t.Texts.Begin();
  std::string record;
  std::size_t at = 0;
  while (at < b.Used) {
    const char* p = b.Bytes.get() + at;
    at += RecordSize(p);
    if (static_cast<Record>(p[0]) != BeginRecord) continue;
    // The section's Text records, up to its End.
    std::size_t end = at;
    std::size_t pieces = 0;
    while (end < b.Used && static_cast<Record>(b.Bytes[end]) == TextRecord) {
      end += RecordSize(b.Bytes.get() + end);
      ++pieces;
    }
    if (end >= b.Used) {
      Append32(b.Notes, Partial);
      continue;
    }
    std::string_view lines;
    if (pieces == 1) {
      lines = std::string_view(b.Bytes.get() + at + 5, Get32(b.Bytes.get() + at + 1));
    } else {
      t.Joined.clear();
      for (std::size_t k = at; k < end; k += RecordSize(b.Bytes.get() + k)) {
        t.Joined.append(b.Bytes.get() + k + 5, Get32(b.Bytes.get() + k + 1));
      }
      lines = t.Joined;
    }
    ReadSectionText(t, Get32(p + 1), static_cast<std::int32_t>(Get32(p + 9)), std::string_view(p + BeginHead, Get32(p + 14)),
                    p[13] != 0, lines, record);
    Append32(b.Notes, static_cast<std::uint32_t>(record.size()));
    b.Notes += record;
    at = end;
  }
  t.Headings.Write(b.Notes);
  t.Texts.Write(b.Notes);
}

// ---------------------------------------------------------------- the index's thread

std::string SearchIndex::State::PageEntryOf(std::uint32_t page) {
  const auto known = PageEntries.find(page);
  if (known != PageEntries.end()) return known->second;
  std::string entry = "\"";
  AppendJsUtf8(entry, Site.Href(page));
  entry += "\",";
  AppendJsHtml(entry, Site.TitleHtml(page));
  PageEntries.emplace(page, entry);
  return entry;
}

// A page's own places: its top when something leads there, and its entries that lead nowhere.
void SearchIndex::State::IndexPage(const char* p) {
  std::uint32_t place = Get32(p + 1);
  const std::uint32_t page = Get32(p + 5);
  const std::uint32_t json = Get32(p + 9);
  const std::string_view entry(p + 13, json);
  const std::string_view title(p + 17 + json, Get32(p + 13 + json));
  PageEntries[page] = std::string(entry);
  const auto share = Shares.find(page);
  if (share == Shares.end()) return;
  if (share->second.TopLedTo) {
    Records.Add(entry, std::string(title) + ",\"\"");
    TopPlaces[page] = place++;
  }
  std::string rest;
  for (const std::uint32_t k : share->second.Nowhere) {
    const SearchEntry& e = Site.Entries[k];
    rest.clear();
    AppendJsText(rest, e.Text, *Site.Page);
    rest += ",\"";
    AppendJsUtf8(rest, e.Id);
    rest += '"';
    Records.Add(entry, rest);
    EntryPlaces[k] = place++;
  }
}

void SearchIndex::State::IndexSpanning() {
  Spanning.Open = false;
  std::string record;
  Own.Headings.Begin();
  Own.Texts.Begin();
  ReadSectionText(Own, Spanning.Place, Spanning.Offset, Spanning.Heading, Spanning.FromEntry, Spanning.Lines, record);
  for (const BlockLists::Posting& k : Own.Texts.Postings) Words.Words.Texts.Note(k.Word, k.Place, k.Tag);
  for (const BlockLists::Posting& k : Own.Headings.Postings) Words.Words.Headings.Note(k.Word, k.Place);
  Records.Add(PageEntryOf(Spanning.Page), record);
  SectionPlaces[SectionKey(Spanning.Page, Spanning.Offset)] = Spanning.Place;
}

// The index's work on a block, in the order of the blocks: the records of its places, then its
// lists.
void SearchIndex::State::IndexBlock(const Block& b) {
  std::size_t at = 0;
  std::size_t note = 0;
  while (at < b.Used) {
    const char* p = b.Bytes.get() + at;
    at += RecordSize(p);
    switch (static_cast<Record>(p[0])) {
      case PageRecord: IndexPage(p); break;
      case BeginRecord: {
        const std::uint32_t place = Get32(p + 1);
        const std::uint32_t page = Get32(p + 5);
        const auto offset = static_cast<std::int32_t>(Get32(p + 9));
        const std::uint32_t length = Get32(b.Notes.data() + note);
        note += 4;
        if (length == Partial) {
          Spanning.Open = true;
          Spanning.Place = place;
          Spanning.Page = page;
          Spanning.Offset = offset;
          Spanning.FromEntry = p[13] != 0;
          Spanning.Heading.assign(p + BeginHead, Get32(p + 14));
          Spanning.Lines.clear();
          break;
        }
        Records.Add(PageEntryOf(page), std::string_view(b.Notes.data() + note, length));
        note += length;
        SectionPlaces[SectionKey(page, offset)] = place;
        // Its Text records and its End are done with.
        while (at < b.Used && static_cast<Record>(b.Bytes[at]) == TextRecord) at += RecordSize(b.Bytes.get() + at);
        if (at < b.Used) at += 1;
        break;
      }
      case TextRecord:
        if (Spanning.Open) Spanning.Lines.append(p + 5, Get32(p + 1));
        break;
      case EndRecord:
        if (Spanning.Open) IndexSpanning();
        break;
    }
  }
  const char* lists = MergeLists(b.Notes.data() + note, Words.Words.Headings);
  MergeLists(lists, Words.Words.Texts);
}

// The entries' words and names (the entries' thread's work).
void SearchIndex::State::ReadEntries() {
  Tokenizer t(Words);
  EntryWordsFrom.assign(1, 0);
  EntryWordList.clear();
  EntryNames.clear();
  std::string utf8;
  for (const SearchEntry& e : Site.Entries) {
    t.Seen.Next();
    Rule.ForEach(e.Text, [&](const char* bytes, std::size_t n, WordRole) {
      const std::uint32_t w = t.Cache.Number(bytes, n);
      if (t.Seen.Mark(w)) EntryWordList.push_back(w);
    });
    EntryWordsFrom.push_back(static_cast<std::uint32_t>(EntryWordList.size()));
    // Its name: the text folded, each run of blanks one blank, none at either end.
    utf8.clear();
    for (const char c : e.Text) {
      const Utf8Char& u = Site.Page->Utf8[static_cast<unsigned char>(c)];
      utf8.append(u.Bytes, u.Len);
    }
    std::string folded = FoldUtf8(utf8);
    std::string name;
    bool blank = false;
    for (std::size_t i = 0; i < folded.size(); ++i) {
      const bool space = folded[i] == ' ' || (folded.compare(i, 2, "\xC2\xA0") == 0);
      if (space) {
        if (folded[i] != ' ') ++i;
        blank = !name.empty();
        continue;
      }
      if (blank) name += ' ';
      blank = false;
      name += folded[i];
    }
    EntryNames.push_back(std::move(name));
  }
}

// The index's work once every block is read, on its thread or on the page pass: the places of
// the entries, the lists of their words, the names, the words and the map. failed: a step
// before failed, and the rest is not done.
void SearchIndex::State::FinishIndex(bool& failed) {
  {
    // The blocks are done with: their memory goes before the words are written.
    const std::lock_guard<std::mutex> lock(Lock);
    for (Block& k : Pool) {
      k.Bytes.reset();
      std::string().swap(k.Notes);
    }
  }
  Attempt(failed, [this] {
    if (Spanning.Open) IndexSpanning();
  });
  if (EntriesThread.joinable()) {
    EntriesThread.join();
  } else if (!EntriesDone) {
    Attempt(failed, [this] { ReadEntries(); });
  }
  {
    const std::lock_guard<std::mutex> lock(Lock);
    if (Failure || OutOfMemory) failed = true;
  }
  Attempt(failed, [this] {
    // Each entry's place: the place it leads to, else its own; a place that the pages did not
    // make (they stopped first) is made here, after the others.
    std::map<std::uint64_t, std::uint32_t> late;
    std::vector<std::uint32_t> places(Site.Entries.size(), NoPlace);
    std::string rest;
    for (std::size_t k = 0; k < Site.Entries.size(); ++k) {
      const SearchEntry& e = Site.Entries[k];
      if (e.ToPage == NoFile) {
        if (EntryPlaces[k] != NoPlace) {
          places[k] = EntryPlaces[k];
          continue;
        }
      } else if (e.ToSection != NoOffset) {
        const auto found = SectionPlaces.find(SectionKey(e.ToPage, e.ToSection));
        if (found != SectionPlaces.end()) {
          places[k] = found->second;
          continue;
        }
      } else {
        const auto found = TopPlaces.find(e.ToPage);
        if (found != TopPlaces.end()) {
          places[k] = found->second;
          continue;
        }
      }
      // Late: keyed by where it leads (an entry that leads nowhere by itself).
      const std::uint64_t key = e.ToPage == NoFile ? (std::uint64_t{1} << 63 | k) : SectionKey(e.ToPage, e.ToSection);
      const auto known = late.find(key);
      if (known != late.end()) {
        places[k] = known->second;
        continue;
      }
      const std::uint32_t page = e.ToPage == NoFile ? e.Stands : e.ToPage;
      rest.clear();
      if (e.ToPage != NoFile && e.ToSection == NoOffset) {
        AppendJsHtml(rest, Site.TitleHtml(page));
        rest += ",\"\"";
      } else {
        AppendJsText(rest, e.Text, *Site.Page);
        rest += ",\"";
        if (e.ToPage == NoFile) {
          AppendJsUtf8(rest, e.Id);
        } else {
          AppendSectionId(rest, e.ToSection);
        }
        rest += '"';
      }
      places[k] = Records.Count();
      late.emplace(key, places[k]);
      Records.Add(PageEntryOf(page), rest);
    }
    Records.Close();
    // The entries' lists: each word's places, ascending.
    std::vector<std::uint64_t> postings;
    for (std::size_t k = 0; k < Site.Entries.size(); ++k) {
      for (std::uint32_t i = EntryWordsFrom[k]; i < EntryWordsFrom[k + 1]; ++i) {
        postings.push_back(static_cast<std::uint64_t>(EntryWordList[i]) << 32 | places[k]);
      }
    }
    std::sort(postings.begin(), postings.end());
    for (const std::uint64_t p : postings) Words.Words.Entries.Note(static_cast<std::uint32_t>(p >> 32), static_cast<std::uint32_t>(p));
    std::vector<SearchName> names;
    names.reserve(Site.Entries.size());
    for (std::size_t k = 0; k < Site.Entries.size(); ++k) {
      if (!EntryNames[k].empty()) names.push_back(SearchName{std::move(EntryNames[k]), places[k]});
    }
    names.erase(std::unique(names.begin(), names.end(),
                            [](const SearchName& a, const SearchName& b) { return a.Name == b.Name && a.Place == b.Place; }),
                names.end());
    const FirstsOfFiles nameFiles = WriteNameFiles(names, Files);
    const FirstsOfFiles wordFiles = WriteWordFiles(Words.Words, Files, Threads);
    WriteSearchMap(Files, Records.Count(), wordFiles, nameFiles, {});
  });
}

// ---------------------------------------------------------------- the threads

void SearchIndex::State::Tokenize() {
  Tokenizer t(Words);
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(Lock);
      ToRead.wait(lock, [this, &b] {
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

// The index's thread: the blocks in their order, then the rest (FinishIndex). A failure is kept
// for the run, and the blocks still go round, unread.
void SearchIndex::State::Index() {
  bool failed = false;
  for (;;) {
    Block* b = nullptr;
    {
      std::unique_lock<std::mutex> lock(Lock);
      ToIndex.wait(lock, [this, &b] {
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
    Attempt(failed, [this, b] { IndexBlock(*b); });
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
void SearchIndex::State::IndexOnPass(Block& b) {
  Attempt(OnPassFailed, [this, &b] {
    ReadBlock(b, Own);
    IndexBlock(b);
  });
  b.Used = 0;
}

// The block being filled goes to the threads; the page pass takes a free one.
void SearchIndex::State::PassBlock() {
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
  ToFill.wait(lock, [this, &next] {
    for (Block& k : Pool) {
      if (next == nullptr && k.What == Block::Free) next = &k;
    }
    return next != nullptr;
  });
  next->What = Block::Filling;
  next->Used = 0;
  Current = next;
}

// Room for a record of n bytes.
char* SearchIndex::State::Room(std::size_t n) {
  if (Current->Used + n > BlockBytes) PassBlock();
  return Current->Bytes.get() + Current->Used;
}

// No more blocks come: the one being filled goes to the threads, which finish the index once
// they have read them all; or, with leave, they stop at once.
void SearchIndex::State::EndBlocks(bool leave) {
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
void SearchIndex::State::Join(bool leave) {
  if (!Indexer.joinable()) return;
  EndBlocks(leave);
  for (std::thread& t : Tokenizers) t.join();
  Tokenizers.clear();
  Indexer.join();
  // The index's thread joins the entries' thread, unless it left first.
  if (EntriesThread.joinable()) EntriesThread.join();
}

// ---------------------------------------------------------------- the index

SearchIndex::SearchIndex(SearchSite site) : s_(std::make_unique<State>(std::move(site))) {}

SearchIndex::~SearchIndex() {
  // No thread of the index outlives it; a file that could not be removed stays.
  try {
    Stop();
  } catch (const RunStop&) {
  }
}

bool SearchIndex::Whole() const { return s_->IndexWhole; }

void SearchIndex::Start() {
  State& s = *s_;
  s.IndexWhole = false;
  s.Files.Remove("search-map.js");
  // The places of each page besides its sections; the index page's come first.
  s.EntryPlaces.assign(s.Site.Entries.size(), NoPlace);
  for (std::uint32_t k = 0; k < s.Site.Entries.size(); ++k) {
    const SearchEntry& e = s.Site.Entries[k];
    if (e.ToPage == NoFile) {
      s.Shares[e.Stands].Nowhere.push_back(k);
    } else if (e.ToSection == NoOffset) {
      s.Shares[e.ToPage].TopLedTo = true;
    }
  }
  const unsigned cores = s.Site.Threads > 0 ? static_cast<unsigned>(s.Site.Threads) : RunJobs();
  const std::size_t tokenizers = cores > 7 ? 4 : cores > 5 ? 3 : cores > 3 ? 2 : 1;
  s.Threads = std::min<std::size_t>(std::max(1u, cores), 8);
  s.Blocks = tokenizers + 2;
  s.Current = &s.Pool.emplace_back();
  s.Current->Bytes.reset(new char[BlockBytes]);
  s.Current->What = Block::Filling;
  s.NextPlace = 0;
  s.OnPass = false;
  s.OnPassFailed = false;
  PageBegins(NoFile, s.Site.TitleHtml(NoFile));
  // The tokenizers first, as many as can be started: the index's thread waits for their work.
  s.Tokenizers.reserve(tokenizers);
  for (std::size_t k = 0; k < tokenizers; ++k) {
    std::thread tokenizer;
    if (!StartThread(tokenizer, [&s] { s.Tokenize(); })) break;
    s.Tokenizers.push_back(std::move(tokenizer));
  }
  if (!s.Tokenizers.empty()) {
    // Without it, the index's thread reads the entries at its end.
    (void)StartThread(s.EntriesThread, [&s] {
      bool failed = false;
      s.Attempt(failed, [&s] { s.ReadEntries(); });
    });
    if (StartThread(s.Indexer, [&s] { s.Index(); })) return;
    // No index's thread: the tokenizers go, and the page pass does the work.
    {
      const std::lock_guard<std::mutex> lock(s.Lock);
      s.Leaving = true;
    }
    s.ToRead.notify_all();
    for (std::thread& t : s.Tokenizers) t.join();
    s.Tokenizers.clear();
    if (s.EntriesThread.joinable()) {
      s.EntriesThread.join();
      s.EntriesDone = true;
    }
    s.Leaving = false;
  }
  s.OnPass = true;
  s.Threads = 1;
  s.Blocks = 1;
}

void SearchIndex::PageBegins(std::uint32_t page, std::string_view titleHtml) {
  State& s = *s_;
  if (s.Current == nullptr) return;
  std::string title;
  AppendJsHtml(title, titleHtml);
  std::string entry = "\"";
  AppendJsUtf8(entry, s.Site.Href(page));
  entry += "\",";
  entry += title;
  std::uint32_t own = 0;
  const auto share = s.Shares.find(page);
  if (share != s.Shares.end()) own = (share->second.TopLedTo ? 1u : 0u) + static_cast<std::uint32_t>(share->second.Nowhere.size());
  char* p = s.Room(17 + entry.size() + title.size());
  p[0] = static_cast<char>(PageRecord);
  Put32(p + 1, s.NextPlace);
  Put32(p + 5, page);
  Put32(p + 9, static_cast<std::uint32_t>(entry.size()));
  std::memcpy(p + 13, entry.data(), entry.size());
  Put32(p + 13 + entry.size(), static_cast<std::uint32_t>(title.size()));
  std::memcpy(p + 17 + entry.size(), title.data(), title.size());
  s.Current->Used += 17 + entry.size() + title.size();
  s.NextPlace += own;
}

void SearchIndex::Section(std::uint32_t page, std::int32_t offset, std::string_view heading, bool fromEntry,
                          const StrucRead& str) {
  State& s = *s_;
  if (s.Current == nullptr) return;
  char* p = s.Room(BeginHead + heading.size());
  p[0] = static_cast<char>(BeginRecord);
  Put32(p + 1, s.NextPlace++);
  Put32(p + 5, page);
  Put32(p + 9, static_cast<std::uint32_t>(offset));
  p[13] = fromEntry ? 1 : 0;
  Put32(p + 14, static_cast<std::uint32_t>(heading.size()));
  std::memcpy(p + BeginHead, heading.data(), heading.size());
  s.Current->Used += BeginHead + heading.size();
  // The lines straight into the block, each ended by a NUL: as many as fit in a Text record,
  // then the rest in the next block.
  LineCursor cur = FirstLine(str.Buf(), str.BodyLength);
  while (MoreLines(cur)) {
    char* t = s.Room(5 + BytesNul::LineRoom);
    const std::size_t room = BlockBytes - s.Current->Used - 5;
    const std::uint32_t n = DecodeLinesTo<BytesNul>(str.Buf(), cur, t + 5, room);
    t[0] = static_cast<char>(TextRecord);
    Put32(t + 1, n);
    s.Current->Used += 5 + n;
  }
  s.Room(1)[0] = static_cast<char>(EndRecord);
  s.Current->Used += 1;
}

void SearchIndex::EndTexts() {
  State& s = *s_;
  if (s.Current == nullptr) return;
  if (s.OnPass) {
    s.IndexOnPass(*s.Current);
    s.Current = nullptr;
    return;
  }
  if (!s.Indexer.joinable()) return;
  s.EndBlocks(false);
}

void SearchIndex::Finish() {
  State& s = *s_;
  if (s.OnPass) {
    EndTexts();
    s.OnPass = false;
    s.FinishIndex(s.OnPassFailed);
  } else {
    if (!s.Indexer.joinable()) return;
    s.Join(false);
  }
  if (s.OutOfMemory || s.Failure) {
    // An index that could not be written whole is not there: the search says so.
    s.Files.RemoveAll();
    if (s.OutOfMemory) throw std::bad_alloc();
    throw *s.Failure;
  }
  s.Files.Keep();
  s.IndexWhole = true;
}

void SearchIndex::Stop() {
  State& s = *s_;
  if (s.OnPass) {
    s.OnPass = false;
    s.Current = nullptr;
    if (s.EntriesThread.joinable()) s.EntriesThread.join();
    s.Files.RemoveAll();
    return;
  }
  if (!s.Indexer.joinable()) {
    if (s.EntriesThread.joinable()) s.EntriesThread.join();
    return;
  }
  s.Join(true);
  s.Files.RemoveAll();
}

}  // namespace kivra
