// The command line: run options, the database name and the base of every output name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

struct RunOptions {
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
// The first parameter uppercased, cut to 79 characters, as the summary prints it.
extern std::string DatabaseName;
// Four characters that begin every output file name.
extern std::string BaseName;

constexpr std::size_t DatabaseNameCapacity = 79;
constexpr std::size_t SwitchLineCapacity = 127;
constexpr std::size_t UpperCapacity = 140;

// a..z become capitals, every other byte stays; the work text keeps its first 140 characters.
std::string UpperAscii(std::string_view text);
// The same over the whole text, without the 140-character work text.
std::string UpperAll(std::string_view text);

// params are the parameters after the program name. Never fails.
void ParseCommandLine(const std::vector<std::string>& params);
// BaseName from the whole uppercased first parameter: after the last ':', '\' or '/',
// up to four characters before the first '.', the rest '_'.
void DeriveBaseName();
void ResetOptions();

}  // namespace kivra
