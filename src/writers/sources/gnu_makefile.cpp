#include "writers/sources/gnu_makefile.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "io/format.h"
#include "io/outputs.h"
#include "io/text_out.h"

namespace kivra {

namespace {

// A file name as a word of a make rule: "$", "#" and "%" mean something to make, and a "~"
// that begins a word names a home directory.
std::string MakeWord(std::string_view name) {
  std::string word = !name.empty() && name[0] == '~' ? "./" : "";
  for (const char c : name) {
    if (c == '$') {
      word += "$$";
    } else if (c == '#' || c == '%') {
      word += '\\';
      word += c;
    } else {
      word += c;
    }
  }
  return word;
}

bool ShellSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-' || c == '/';
}

// A file of this directory as a word of the rule's command, which the shell reads: "./" first,
// so that it never reads as an option, in single quotes unless every character is plain, and
// "$" doubled for make.
std::string CommandWord(std::string_view name) {
  std::string path = "./";
  path += name;
  bool plain = true;
  for (const char c : path) plain = plain && ShellSafe(c);
  std::string word = plain ? std::string() : "'";
  for (const char c : path) {
    if (c == '\'') {
      word += "'\\''";
    } else if (c == '$') {
      word += "$$";
    } else {
      word += c;
    }
  }
  if (!plain) word += '\'';
  return word;
}

}  // namespace

void WriteGnuMakefile(const OutPlace& place, std::uint32_t fileCount, const CodePage& cp) {
  TextOut out;
  OutCreate(out, place, "Makefile", 16384);
  const std::string database = BaseName + ".NG";
  const std::string link = BaseName + ".LCF";
  OutLine(out, "# Rebuilds " + database + " from the sources beside this file: make, or make -C with this folder.");
  OutLine(out, "# KIVRA names the program that builds it: make KIVRA=/path/to/kivra");
  OutLine(out);
  OutLine(out, "KIVRA ?= kivra");
  OutLine(out);
  OutWrite(out, "SOURCES =");
  for (std::uint32_t i = 1; i <= fileCount; ++i) {
    OutWrite(out, " ");
    OutWrite(out, MakeWord(BaseName + Num3(i) + ".ASC"));
    if (i % 4 == 0 && i < fileCount) {
      OutLine(out, " \\");
      OutWrite(out, "         ");
    }
  }
  OutLine(out);
  OutLine(out);
  if (BaseName.find('%') == std::string::npos) {
    OutLine(out, MakeWord(database) + ": " + MakeWord(link) + " $(SOURCES)");
  } else {
    // A target that holds a "%" is a pattern to make, whatever quotes it: the database is
    // then built by a target of its own, every time.
    OutLine(out, ".PHONY: all");
    OutLine(out, "all:");
  }
  // A rule's command begins with a tab, a control byte that the form would show as a glyph.
  OutBytes(out, "\t");
  const std::string codePage = cp == CodePage437 ? std::string() : "--codepage " + std::to_string(cp.Number) + " ";
  OutLine(out, "$(KIVRA) --build " + codePage + "-o " + CommandWord(database) + " " + CommandWord(link));
  OutClose(out);
  if (cp == CodePage437) return;
  OutCreate(out, place, CodePageFileName, 64);
  OutLine(out, std::to_string(cp.Number));
  OutClose(out);
}

}  // namespace kivra
