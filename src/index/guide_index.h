// The index of a guide: one FileNode per source file, in discovery order, the counters of the
// index pass, the structures it met, the titles of the files, and the two lookups that tell in
// which source file a structure lives. A value built from a Guide by the index pass
// (BuildIndex); every later pass of a run reads it.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "io/text.h"

namespace kivra {

struct FileNode {
  std::uint16_t Id = 0;          // 0 short or 1 long: the structure that opens the file
  std::int32_t Offset = 0;       // offset of that structure
  std::int32_t Parent = -1;      // its parent field as read
  std::int32_t FirstLong = -1;   // range of the long structures of this file; -1 while none
  std::int32_t LastLong = -1;
  std::uint32_t FileNumber = 0;  // 1 for the first node found, and so on
  FixedText<FileTitleCapacity> Title;
  bool TitledByMenu = false;     // the title came from a menu item
};

// Who gives a source file its title: a short entry that leads to it (the walk of the source
// files), or a menu item (the menus' resolution).
enum class TitleFrom : std::uint8_t { Entry, Menu };

// No FileNode has this number; text shows it as 999.
constexpr std::uint32_t NoFile = 0xFFFFFFFFu;
constexpr std::uint32_t NoFileShown = 999;

// What the index pass made of a structure it met.
enum class IndexedKind : std::uint8_t {
  Opener,    // it opens a source file: a short one, or a long one without parent
  Attached,  // a long one attached to the file of its parent
  Loose,     // a long one whose parent was not found ("Parent not found")
};
struct IndexedStrucNote {
  std::int32_t Offset = 0;
  std::uint16_t BodyLength = 0;
  IndexedKind Kind = IndexedKind::Opener;
};

class GuideIndex {
 public:
  // The nodes in discovery order: Files()[k] has FileNumber k + 1.
  const std::vector<FileNode>& Files() const { return files_; }
  std::uint32_t ShortCount = 0;
  std::int32_t LongCount = 0;
  std::uint32_t FileCount = 0;

  // Appends a node (running out of memory is error 203).
  void AppendFileNode(const FileNode& node);
  // Widens the range of the first node whose Offset is parent by off; false when none is.
  bool AttachLong(std::int32_t parent, std::int32_t off);
  // The node with that number, or none.
  const FileNode* NodeByNumber(std::uint32_t fileNumber) const;
  // Titles the source file with that number (nothing happens for NoFile). A menu item's title
  // wins over every entry's, whenever each is given; among titles of one kind the last wins.
  void TitleFile(std::uint32_t fileNumber, TitleFrom from, std::string_view title);

  // The FileNumber of the first node whose Offset is offset; NoFile when none.
  std::uint32_t FileAtOffset(std::int32_t offset) const;
  // The FileNumber of the first node whose FirstLong..LastLong holds offset; NoFile when none.
  std::uint32_t FileContaining(std::int32_t offset) const;

  // The short and long structures the index pass met, in file order, with their body lengths:
  // a later pass can tell from them, without reading the file again, that a structure there
  // reads whole, and which long texts belong to no source file of their own.
  void NoteIndexedStruc(std::int32_t offset, std::uint16_t bodyLength, IndexedKind kind);
  // All of them, offsets ascending.
  const std::vector<IndexedStrucNote>& IndexedStructures() const { return indexed_; }
  // True when the index pass met a structure at offset; bodyLength receives its body length.
  bool IndexedStruc(std::int32_t offset, std::uint16_t& bodyLength) const;

  // Gives back the storage of the nodes and the structures met, at once.
  void Release();

 private:
  // The list index of the first node with that Offset, or -1.
  std::int64_t FindOffset(std::int32_t offset) const;
  void BuildOffsetIndex() const;
  void BuildRangeIndex() const;
  void Invalidate() const;

  std::vector<FileNode> files_;
  // The lookups answer as a walk from the first node would, first match winning, without the
  // walk: made when first needed after the nodes changed, so they are the index's own cache
  // (an index is read by one thread at a time).
  // Offsets: while nodes come in ascending Offset order (as the index pass finds them) a
  // binary search over the list itself; otherwise a sorted copy.
  bool offsetsAscending_ = true;
  mutable bool offsetIndexReady_ = false;
  mutable std::vector<std::pair<std::int32_t, std::uint32_t>> offsetIndex_;  // offset, first list index
  // Ranges: the number line cut at every range bound; each piece holds the first node whose
  // range covers it.
  mutable bool rangeIndexReady_ = false;
  mutable std::vector<std::int64_t> pieceStart_;  // sorted starts; piece k is [start k, start k+1)
  mutable std::vector<std::uint32_t> pieceOwner_; // list index + 1, or 0 for none
  // Buckets over the span of the starts, about two per piece: bucket b begins at
  // pieceStart_[0] + (b << bucketShift_), and bucketFirst_[b] is the first start at or above
  // that, so a lookup searches only the few starts of its own bucket.
  mutable std::vector<std::uint32_t> bucketFirst_;
  mutable int bucketShift_ = 0;
  // The structures the index pass met, offsets ascending.
  std::vector<IndexedStrucNote> indexed_;
  mutable std::size_t lastIndexed_ = 0;  // where the last one asked for stands
};

// The number as text shows it: NoFile as 999.
std::uint32_t ShownNumber(std::uint32_t fileNumber);

}  // namespace kivra
