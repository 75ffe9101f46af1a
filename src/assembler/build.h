// The build of a database from its sources: the link control file and the source files beside
// it read, their faults shown, the database written (see docs/ARCHITECTURE.md for the passes).
// A build is a value of its own: everything it reads, counts and writes lives in the run that
// BuildGuide makes, so that builds in one process, one after another or on threads of their
// own, never see each other.
#pragma once

#include <cstdint>
#include <string>

#include "assembler/source_text.h"
#include "index/outline.h"

namespace kivra {

// What one build is given.
struct BuildSettings {
  std::string LinkFile;  // the link control file, as typed: found as a database is
  std::string OutFile;   // the database to write
  TextEncoding Encoding = TextEncoding::Detect;
  // The code page that UTF-8 sources are taken back into; 0: the one the file CodePageFileName
  // beside the link control file names, 437 without it.
  std::uint16_t CodePage = 0;
  bool Quiet = false;     // only the errors show
  bool Progress = true;   // a line on the console for each source file (the run's own build)
  // When given: where the outline of the database built goes (once it is in place), made from
  // the sources as parsed and the places the build gave them, see-also items and all.
  GuideOutline* Outline = nullptr;
};

// How a build ended, and what it found.
struct BuildOutcome {
  enum class End : unsigned char {
    Built,          // the database is in place
    NoLinkControl,  // the link control file can't be had: Refusal says why
    BadSources,     // the sources have errors (or are no sources at all): nothing was written
  };
  End Ended = End::BadSources;
  std::string Refusal;
  std::uint32_t Errors = 0;
  std::uint32_t Warnings = 0;
  // The see-also items that lead nowhere, which a disassembly shows as 999.
  std::uint32_t SeeAlsoNowhere = 0;
  // The first menu item leads past the first source file, so a disassembly leaves files out.
  bool FirstItemSkips = false;
};

// Builds the database of the sources that settings name. A failure to read or write is thrown
// as a RunStop, as anywhere in a run; the temporary database is gone by then.
BuildOutcome BuildGuide(const BuildSettings& settings);

}  // namespace kivra
