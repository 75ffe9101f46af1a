// The lists of places of the site's search: gathered as postings (each place, and for a list of
// texts a tag beside it) and written as strings of digits that a JavaScript string holds as
// they are (search_files.h says where they stand).
//
// A list of places, ascending, is written in whichever of two forms is shorter:
//   gaps  the first place, then each place less the one before and 1, each in digits of five
//         bits, the low first, 32 added to all but the last digit of a number
//   bits  "~", the first place and the span (last - first + 1) as above, then a digit for
//         every six places of the span from the first, a bit for each (the low bit first)
// A list of tags is a digit for each place, in the list's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

// The 64 digits, by value.
inline constexpr char SearchDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t TagMost = 63;

// The value of a digit, or -1 for a byte that is none.
int SearchDigitValue(char c);

// Appends v as a number of the gaps form.
void AppendSearchNumber(std::string& out, std::uint32_t v);

// Appends the list of places (ascending, no place twice) in the shorter form.
void AppendPlaceList(std::string& out, const std::vector<std::uint32_t>& places);

// Reads a list written by AppendPlaceList; false when s is none (a digit that is no digit, a
// number past 32 bits, places that do not ascend).
bool ReadPlaceList(std::string_view s, std::vector<std::uint32_t>& places);

// Varints of seven bits a byte, the low first, 0x80 in all but the last.
void AppendVarint(std::string& s, std::uint32_t v);

// The postings of many lists, each kept by the one thread that fills it, word by word: each
// list a chain of chunks of a pool, holding for each posting the gap to the one before (the
// first place for the first) as a varint and, for a tagged store, the posting's tag byte.
class ListStore {
 public:
  explicit ListStore(bool tagged = false) : tagged_(tagged) {}

  // Notes the posting place (with its tag) in the list; false when the list's last posting is
  // that place already.
  bool Note(std::uint32_t list, std::uint32_t place, std::uint8_t tag = 0);
  // Appends count postings, the first first and the last last; postings holds what follows the
  // first's varint (its tag, then the varints and tags of the others).
  void Append(std::uint32_t list, std::uint32_t first, std::uint32_t last, std::uint32_t count,
              std::string_view postings);
  std::uint32_t Count(std::uint32_t list) const { return list < lists_.size() ? lists_[list].Count : 0; }
  // The list's places (and, tagged, its tags as digits) as the search reads them.
  void AppendEncoded(std::string& places, std::string* tags, std::uint32_t list) const;
  // The list's places and tags, in order.
  void Read(std::uint32_t list, std::vector<std::uint32_t>& places, std::vector<std::uint8_t>* tags) const;
  void Clear();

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
  List& ListOf(std::uint32_t list);
  void Put(List& l, std::string_view bytes);

  bool tagged_;
  // A deque: it grows without moving what it holds, and by little more than it needs.
  std::deque<Chunk> chunks_;
  std::vector<List> lists_;
  std::string scratch_;
};

}  // namespace kivra
