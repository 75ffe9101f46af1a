// The FileList: one FileNode per source file, in discovery order, and the two lookups that
// tell in which source file a structure lives. The counters of the index pass live here too.
#pragma once

#include <cstdint>
#include <string_view>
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

// Who gives a source file its title: a short entry that leads to it (the source pass), or a
// menu item (the report pass).
enum class TitleFrom : std::uint8_t { Entry, Menu };

// No FileNode has this number; text shows it as 999.
constexpr std::uint32_t NoFile = 0xFFFFFFFFu;
constexpr std::uint32_t NoFileShown = 999;

// The nodes in discovery order: FileList[k] has FileNumber k + 1. All storage is one pool,
// given back at once by ReleaseFileNodes.
extern std::vector<FileNode> FileList;
extern std::uint32_t ShortCount;
extern std::int32_t LongCount;
extern std::uint32_t FileCount;

// Appends a node (running out of memory is error 203).
void AppendFileNode(const FileNode& node);
// Widens the range of the first node whose Offset is parent by off; false when none is.
bool AttachLong(std::int32_t parent, std::int32_t off);
// The node with that number, or none.
FileNode* NodeByNumber(std::uint32_t fileNumber);
// Titles the source file with that number (nothing happens for NoFile). A menu item's title
// wins over every entry's, whenever each is given; among titles of one kind the last wins.
void TitleFile(std::uint32_t fileNumber, TitleFrom from, std::string_view title);

// The FileNumber of the first node whose Offset is offset; NoFile when none.
std::uint32_t FileAtOffset(std::int32_t offset);
// The FileNumber of the first node whose FirstLong..LastLong holds offset; NoFile when none.
std::uint32_t FileContaining(std::int32_t offset);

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

// The short and long structures the index pass met, in file order, with their body lengths:
// a later pass can tell from them, without reading the file again, that a structure there
// reads whole, and which long texts belong to no source file of their own.
void NoteIndexedStruc(std::int32_t offset, std::uint16_t bodyLength, IndexedKind kind);
// All of them, offsets ascending.
const std::vector<IndexedStrucNote>& IndexedStructures();
// True when the index pass met a structure at offset; bodyLength receives its body length.
bool IndexedStruc(std::int32_t offset, std::uint16_t& bodyLength);

// The number as text shows it: NoFile as 999.
std::uint32_t ShownNumber(std::uint32_t fileNumber);

void ReleaseFileNodes();
void ResetFileList();

}  // namespace kivra
