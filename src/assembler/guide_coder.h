// The database that a build writes, coded as the source files are read, one after another in
// number order, and written as it is coded: the header, the menus, then each file's own
// structure followed by the long structures of its entries in entry order. The files are read,
// parsed and coded ahead on threads of their own (FilesAhead); each takes its place, its faults
// shown, in its turn. A target that names
// a later file (a menu item, a "!File:" line, a see-also item) is written once that file is
// placed. The database goes under a temporary name beside its own, which it takes only when it
// is whole; from the first error in the sources on nothing more is written, and the temporary
// file goes, but every file is still read for its faults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "assembler/build_faults.h"
#include "assembler/build_outline.h"
#include "assembler/entry_table.h"
#include "assembler/file_coder.h"
#include "assembler/link_control.h"
#include "assembler/source_files.h"
#include "assembler/source_text.h"
#include "index/outline.h"
#include "io/text_out.h"

namespace kivra {

// The coding of one build's database from its link control file read and its source files
// found. A coder that goes before its database is in place removes the temporary file.
class GuideCoder {
 public:
  GuideCoder(const SourceFiles& files, const LinkControl& link, BuildFaults& faults);
  ~GuideCoder();
  GuideCoder(const GuideCoder&) = delete;
  GuideCoder& operator=(const GuideCoder&) = delete;

  // Reads every source file in the encoding given (or found), shows its faults, and writes the
  // database beside outPath while the sources have no error.
  void CodeSources(const std::string& outPath, TextEncoding encoding);
  // The see-also items that name later files: their targets, with a warning for each that leads
  // nowhere.
  void ResolveTargets();
  // A warning for each source file that no menu item, no "!File:" line and no see-also item of
  // another file names (but the first, where the index of a disassembly starts): a file left
  // over from another guide is built too.
  void WarnUnnamedSources();
  // Writes the targets that named later files, and puts the database in place.
  void FinishGuide();

  // The see-also items that lead nowhere, which a disassembly shows as 999.
  std::uint32_t SeeAlsoNowhere() const { return NowhereCount; }

  // Keeps what the outline of the database needs (before CodeSources).
  void KeepOutline() { Outline = std::make_unique<BuildOutline>(); }
  // The outline of the database put in place (after FinishGuide), when kept.
  GuideOutline MakeOutline() const;

 private:
  // Where the structure of a source file stands.
  struct FilePlace {
    std::int32_t Offset = -1;
    bool IsShort = false;
  };
  // A see-also item that names a later file, led to its entry once every file is known.
  struct SeeAlsoLater {
    std::int64_t At;       // its target in the database; -1 when nothing is written
    std::uint32_t File;    // the file it stands in, and its line there
    std::uint32_t Line;
    ObjectRef Names;
    std::uint32_t TextAt;  // its text in LaterTexts
    std::uint32_t TextLen;
    std::uint32_t Outlined;  // its number in the outline kept
  };
  // A target written once its file is placed, or once it is known: at At, the structure of file
  // Number (a menu item, a "!File:" line), or Value.
  struct Patch {
    std::int64_t At;
    std::uint32_t Number;  // 0: Value
    std::int32_t Value;
  };

  void NameFile(std::uint32_t number, std::uint32_t from);
  void PutScrambled(const unsigned char* from, std::size_t size);
  void StopWriting();
  void WriteHeader();
  void WriteMenu(const LinkMenu& menu);
  // found: the entry named when it was looked up already.
  std::int32_t SeeAlsoTarget(std::uint32_t file, std::uint32_t line, const ObjectRef& names, std::string_view text,
                             const EntryPlace* const* found = nullptr);
  void PlaceFile(CodedFile& f);

  const SourceFiles& Files;
  const LinkControl& Link;
  BuildFaults& Faults;
  std::vector<EntryTable> Entries;  // [k - 1]: the entries of source file k
  std::uint32_t NowhereCount = 0;

  std::vector<FilePlace> FilePlaces;  // [k - 1] for source file k
  std::vector<SeeAlsoLater> SeeAlsoLaters;
  std::string LaterTexts;
  std::vector<Patch> Patches;
  // The source files that a menu item, a "!File:" line or a see-also item of another file
  // names, by number.
  std::vector<bool> Named;

  TextOut GuideOut;
  bool Writing = false;
  std::int64_t Written = 0;  // the bytes of the database written so far

  std::vector<unsigned char> MenuWork;  // a menu's structure, header and body
  std::vector<std::int32_t> FileLongs;  // the long structures of the file placed last
  std::vector<ItemAt> FileItems;        // its see-also targets, from the file's start
  std::unique_ptr<BuildOutline> Outline;
};

}  // namespace kivra
