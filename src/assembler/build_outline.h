// The outline of the database a build writes, made from its parsed sources and the places the
// build gave them, not read back: what a reader of that database finds, in the outline's own
// type (index/outline.h), see-also items and all. A round trip (a database taken apart and
// built again) compares it with the outline of the database it began with, and a build's
// outline with the outline a reader makes of the database built.
//
// The build tells it each file as it places it, and the targets of see-also items as it settles
// them; once every target is known, the index pass and the walk of the source files are done
// over what was written as a reader does them over the bytes: the index starts where the first
// menu item leads (files before it are none of the index's, as for a reader), a file's title is
// the last entry's that leads to it unless a menu item gives one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/file_coder.h"
#include "assembler/link_control.h"
#include "index/outline.h"

namespace kivra {

class BuildOutline {
 public:
  // Source file number, coded in f, placed at offset with its long structures at longs (in
  // the database); gives the number that the file's first see-also item has among all of them.
  std::uint32_t AddFile(std::uint32_t number, std::int32_t offset, const CodedFile& f,
                        const std::vector<std::int32_t>& longs);
  // The target of see-also item (numbered as AddFile gave), once the build has settled it.
  void ItemTarget(std::uint32_t item, std::int32_t target) { items_[item].Target = target; }
  // The outline of the database: the link control file read, where each source file stands
  // (fileOffsets[k - 1] for file k), and the database's size.
  GuideOutline Make(const LinkControl& link, const std::vector<std::int32_t>& fileOffsets, std::int64_t size) const;

 private:
  // A structure written, in the order of the file.
  struct Struc {
    std::int32_t Offset;
    std::uint16_t Id;
    std::uint16_t BodyLength;
    std::int32_t Parent;
    std::uint32_t File;       // the source file it belongs to
    std::uint32_t FirstItem;  // its see-also items: items_ from here
    std::uint32_t ItemCount;
  };
  // An entry of a short structure: its text, and where the build made it lead.
  struct Entry {
    std::uint32_t TextAt;
    std::uint16_t TextLength;
    EntryLeads Leads;
    std::uint32_t File;    // OtherFile: the source file
    std::int32_t Target;   // ThisFile: its long structure
  };
  struct Item {
    std::uint32_t TextAt;
    std::uint16_t TextLength;
    std::int32_t Target;
  };
  // A source file placed: its structure (of strucs_) and its entries (of entries_).
  struct FileRec {
    std::uint32_t Struc;
    std::uint32_t FirstEntry;
    std::uint32_t EntryCount;
  };

  std::string_view TextOf(std::uint32_t at, std::uint16_t length) const {
    return std::string_view(texts_).substr(at, length);
  }
  const Struc* StrucAt(std::int32_t offset) const;

  std::vector<Struc> strucs_;
  std::vector<Entry> entries_;
  std::vector<Item> items_;
  std::vector<FileRec> files_;  // [k - 1] for source file k, once placed
  std::string texts_;           // the texts of entries and see-also items
};

}  // namespace kivra
