/*
 * Turns ascending lists of 32-bit places into short text and back, and gathers many such lists in
 * memory as bytes in linked chunks. The text is either gaps in base-32 digits or, after a '~', a
 * bit map; the gaps win a tie. ListStore keeps varint gaps of its own: Note and Append add at a
 * list's end, Read decodes it, and AppendEncoded hands the result to AppendPlaceList. A list's
 * places must arrive in ascending order, since only differences are kept.
 */
#include "writers/site/search_lists.h"

#include <algorithm>
#include <cstring>

namespace kivra {

// Gives -1 for other characters, '~' included, so the mark of the bits form can't pass for a
// digit.
int SearchDigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Five bits a digit, lowest first, plus 32 while more follow: 100 becomes the digits 36 (32 + 4)
// and 3.
void AppendSearchNumber(std::string& out, std::uint32_t v) {
  while (v >= 32) {
    out += SearchDigits[32 | (v & 31)];
    v >>= 5;
  }
  out += SearchDigits[v];
}

// Places must be strictly ascending, or the gap less one wraps. 5, 6, 9 gives the gaps 5, 0, 2;
// its bits would be first 5, span 5 and the digit 19 (1 + 2 + 16), one character longer with the
// '~', so the gaps stay.
void AppendPlaceList(std::string& out, const std::vector<std::uint32_t>& places) {
  if (places.empty()) return;
  const std::size_t from = out.size();
  AppendSearchNumber(out, places[0]);
  for (std::size_t k = 1; k < places.size(); ++k) AppendSearchNumber(out, places[k] - places[k - 1] - 1);
  const std::uint32_t first = places.front();
  const std::uint32_t span = places.back() - first + 1;
  // The bits take a digit for six places, after their head: shorter only for a dense list.
  const std::size_t bitDigits = (span + 5) / 6;
  // The head takes at least three characters, so at this size the bits can't win and aren't built.
  if (bitDigits + 2 >= out.size() - from) return;
  std::string bits = "~";
  AppendSearchNumber(bits, first);
  AppendSearchNumber(bits, span);
  const std::size_t at = bits.size();
  bits.append(bitDigits, '\0');
  for (const std::uint32_t p : places) {
    const std::uint32_t k = p - first;
    bits[at + k / 6] = static_cast<char>(bits[at + k / 6] | 1 << (k % 6));
  }
  for (std::size_t i = at; i < bits.size(); ++i) bits[i] = SearchDigits[static_cast<unsigned char>(bits[i])];
  if (bits.size() >= out.size() - from) return;
  out.resize(from);
  out += bits;
}

namespace {

// Reads a number of the gaps form at s[i]; false at the end of s or past 32 bits.
bool ReadNumber(std::string_view s, std::size_t& i, std::uint32_t& v) {
  // Seven digits carry 35 bits, so the sum needs 64 for the excess to be seen and refused.
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 5) {
    if (i >= s.size() || shift > 30) return false;
    const int d = SearchDigitValue(s[i++]);
    if (d < 0) return false;
    value |= static_cast<std::uint64_t>(d & 31) << shift;
    if ((d & 32) == 0) break;
  }
  if (value > UINT32_MAX) return false;
  v = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

// An empty s is a valid empty list. On false, places may hold what was read so far.
bool ReadPlaceList(std::string_view s, std::vector<std::uint32_t>& places) {
  places.clear();
  std::size_t i = 0;
  if (!s.empty() && s[0] == '~') {
    i = 1;
    std::uint32_t first = 0;
    std::uint32_t span = 0;
    if (!ReadNumber(s, i, first) || !ReadNumber(s, i, span)) return false;
    if (span == 0 || s.size() - i != (static_cast<std::uint64_t>(span) + 5) / 6 ||
        static_cast<std::uint64_t>(first) + span - 1 > UINT32_MAX) {
      return false;
    }
    for (std::size_t k = 0; i < s.size(); ++i, k += 6) {
      const int d = SearchDigitValue(s[i]);
      if (d < 0) return false;
      for (int b = 0; b < 6; ++b) {
        if ((d & (1 << b)) == 0) continue;
        if (k + static_cast<std::size_t>(b) >= span) return false;
        places.push_back(first + static_cast<std::uint32_t>(k) + static_cast<std::uint32_t>(b));
      }
    }
    // The span runs from the first place to the last, so both end bits must be set.
    return !places.empty() && places.front() == first && places.back() == first + span - 1;
  }
  std::uint64_t next = 0;
  while (i < s.size()) {
    std::uint32_t gap = 0;
    if (!ReadNumber(s, i, gap)) return false;
    const std::uint64_t place = places.empty() ? gap : next + gap;
    if (place > UINT32_MAX) return false;
    places.push_back(static_cast<std::uint32_t>(place));
    next = place + 1;
  }
  return true;
}

// Seven bits a byte, lowest first, the high bit meaning more follow: 300 becomes 172, 2.
void AppendVarint(std::string& s, std::uint32_t v) {
  while (v >= 0x80) {
    s += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  s += static_cast<char>(v);
}

ListStore::List& ListStore::ListOf(std::uint32_t list) {
  if (list >= lists_.size()) lists_.resize(std::max<std::size_t>(list + 1, 2 * lists_.size()));
  return lists_[list];
}

// A new chunk is taken only when the tail is full, so Read can count on full chunks before the
// tail.
void ListStore::Put(List& l, std::string_view bytes) {
  if (chunks_.empty()) chunks_.push_back(Chunk{{}, 0});  // chunk 0 stands for none
  while (!bytes.empty()) {
    if (l.Tail == 0 || l.Used == sizeof Chunk::Bytes) {
      chunks_.push_back(Chunk{{}, 0});
      const auto k = static_cast<std::uint32_t>(chunks_.size() - 1);
      if (l.Tail == 0) {
        l.Head = k;
      } else {
        chunks_[l.Tail].Next = k;
      }
      l.Tail = k;
      l.Used = 0;
    }
    const std::size_t n = std::min(bytes.size(), sizeof Chunk::Bytes - l.Used);
    std::memcpy(chunks_[l.Tail].Bytes + l.Used, bytes.data(), n);
    l.Used += static_cast<std::uint32_t>(n);
    bytes.remove_prefix(n);
  }
}

// Last holds the latest place plus one, so the difference is already the gap less one. A repeat of
// the latest place is refused and its first tag stays.
bool ListStore::Note(std::uint32_t list, std::uint32_t place, std::uint8_t tag) {
  List& l = ListOf(list);
  if (l.Count > 0 && l.Last == place + 1) return false;
  scratch_.clear();
  AppendVarint(scratch_, l.Count == 0 ? place : place - l.Last);
  if (tagged_) scratch_ += static_cast<char>(tag);
  Put(l, scratch_);
  l.Last = place + 1;
  ++l.Count;
  return true;
}

// Joins a run encoded elsewhere: postings holds the bytes after first's own varint, beginning with
// first's tag in a tagged store. Only first is encoded anew; later gaps are relative and copied as
// they are.
void ListStore::Append(std::uint32_t list, std::uint32_t first, std::uint32_t last, std::uint32_t count,
                       std::string_view postings) {
  List& l = ListOf(list);
  scratch_.clear();
  AppendVarint(scratch_, l.Count == 0 ? first : first - l.Last);
  Put(l, scratch_);
  Put(l, postings);
  l.Last = last + 1;
  l.Count += count;
}

void ListStore::Read(std::uint32_t list, std::vector<std::uint32_t>& places, std::vector<std::uint8_t>* tags) const {
  places.clear();
  if (tags != nullptr) tags->clear();
  if (list >= lists_.size() || lists_[list].Count == 0) return;
  const List& l = lists_[list];
  places.reserve(l.Count);
  // This state outlives the chunk loop because a varint, or a place and its tag, may straddle two
  // chunks.
  std::uint32_t v = 0;
  int shift = 0;
  bool wantTag = false;
  std::uint32_t place = 0;
  for (std::uint32_t c = l.Head; c != 0; c = chunks_[c].Next) {
    const std::size_t used = c == l.Tail ? l.Used : sizeof Chunk::Bytes;
    for (std::size_t i = 0; i < used; ++i) {
      const unsigned char b = chunks_[c].Bytes[i];
      // A tag is a raw byte whose high bit may be set, so it must be taken before the varint test.
      if (wantTag) {
        if (tags != nullptr) tags->push_back(b);
        wantTag = false;
        continue;
      }
      v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      shift += 7;
      if ((b & 0x80) != 0) continue;
      place = places.empty() ? v : place + v + 1;
      places.push_back(place);
      v = 0;
      shift = 0;
      wantTag = tagged_;
    }
  }
}

void ListStore::AppendEncoded(std::string& places, std::string* tags, std::uint32_t list) const {
  std::vector<std::uint32_t> ps;
  std::vector<std::uint8_t> ts;
  Read(list, ps, tagged_ ? &ts : nullptr);
  AppendPlaceList(places, ps);
  if (tags == nullptr) return;
  for (const std::uint8_t t : ts) *tags += SearchDigits[std::min<std::uint8_t>(t, TagMost)];
}

// Swapping with empty containers gives the memory back, where clear() may keep it.
void ListStore::Clear() {
  std::deque<Chunk>().swap(chunks_);
  std::vector<List>().swap(lists_);
  std::string().swap(scratch_);
}

}  // namespace kivra
