// The link control file of a build: the database's title (!Name:), its five credit lines
// (!Credits: and the lines after it) and its menus (!Menu: and a line per item, the item's text
// and the object file of the source file it leads to), as a full run writes it:
//
//   !Name:      Demo Guide
//   !Credits:
//   Demo Guide 1.0
//   !Menu:      Topics
//               Overview                                 DEMO001.NGO
//
// A title begins after the blanks that fill "!Name:" or "!Menu:" out to 12 characters; an item's
// text after the first 12 blanks of its line (or all its leading blanks, when it has fewer) and
// ends where the blanks before its object file begin; empty lines stand anywhere. A file that
// holds neither a "!Name:" nor a "!Menu:" line, or one not named .LCF whose first command is
// one of a source file, is no link control file; nor is a database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembler/source_files.h"
#include "assembler/source_text.h"
#include "ngdb/layout.h"

namespace kivra {

struct LinkItem {
  std::string Text;
  ObjectRef Leads;  // the source file the item leads to; a fault leads nowhere
  std::uint32_t Line = 0;
};

struct LinkMenu {
  std::string Title;
  std::uint32_t Line = 0;
  std::vector<LinkItem> Items;
  std::size_t BodySize = 0;  // the bytes of its body in the database
};

// The link control file of one build, as read.
struct LinkControl {
  std::string Title;
  std::string Credits[CreditCount];
  std::vector<LinkMenu> Menus;
  // The first menu item leads past the first source file, so a disassembly leaves files out.
  bool FirstItemSkips = false;
  SourceText Text;  // the file's bytes and lines
};

// Reads the link control file found into link, in the encoding given (or found); false, with
// the fault shown, when it is no link control file at all.
bool LoadLinkControl(LinkControl& link, const SourceFiles& files, TextEncoding encoding, BuildFaults& faults);
// Reads the link control file loaded and shows its faults. Needs the source files found, since
// the items name them.
void ReadLinkControl(LinkControl& link, const SourceFiles& files, BuildFaults& faults);

}  // namespace kivra
