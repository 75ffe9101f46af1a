// The command line: the run options, the database path, and the names derived from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivra {

struct RunOptions {
  bool Version = false;  // the first parameter is --version
  bool Html = false;     // the first parameter is --html: the export
  std::string OutDir;    // the export's directory
  bool Help = false;
  bool Quiet = false;
  bool ReportOnly = false;
  bool Partial = false;
  std::int32_t PartialOffset = 0;
  bool BadArguments = false;
};

extern RunOptions Options;
// The first parameter exactly as typed: the database is opened under it first.
extern std::string DatabasePath;

// params are the parameters after the program name. Sets Options, DatabasePath and
// DatabaseName. Never fails. After --html the parameters are read the Unix way: the options
// --quiet and --help first, "--" ends them, then exactly two operands, OUTDIR and NGFILE.
void ParseCommandLine(const std::vector<std::string>& params);
// BaseName from the whole uppercased first parameter: after the last ':', '\' or '/',
// up to four characters before the first '.', the rest '_'. A character that no DOS file
// name can hold becomes '_' too, so every output name is one word of plain characters.
void DeriveBaseName();
void ResetOptions();

}  // namespace kivra
