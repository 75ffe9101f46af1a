// The command line: the run options, the database path, and the names derived from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/messages.h"

namespace kivra {

// What a run does, from its first parameter.
enum class RunMode : std::uint8_t {
  Disassemble,  // the described command line: a full run, report only (/R), or partial (/P)
  Version,      // --version: the version line
  Html,         // --html: the guide as a site in a directory of its own; several, and their shelf
  Docset,       // --docset: a docset per database, for documentation browsers
  Sources,      // --sources: the source files in UTF-8 in a directory of their own
  Build,        // --build: a database from its sources
  View,         // --view: the guide read in the terminal
  Web,          // --web: the browser reader's files written into a directory
};

// How a build reads its sources: by their line ends (CR LF: the code page's bytes, LF: UTF-8), or as
// --encoding says.
enum class SourceEncoding : std::uint8_t { Detect, Utf8, Bytes };

// A code page as a command line names it: a number of CodePages (437, or "cp437"), or "auto".
struct CodePageAsked {
  std::uint16_t Number = 0;  // 0 for auto
  bool Auto = false;
};

struct RunOptions {
  RunMode Mode = RunMode::Disassemble;
  std::string OutDir;  // the directory that a mode read the Unix way writes into
  // The databases of a mode read the Unix way, as typed; with one, DatabasePath is that one.
  std::vector<std::string> Databases;
  // The code page each of them was given as N:GUIDE.NG (or auto:GUIDE.NG), none where none was:
  // it wins over --codepage for that database.
  std::vector<std::optional<CodePageAsked>> DatabaseCodePages;
  // The database that a build writes (-o), NEWNG.NG by default; its link control file is
  // DatabasePath, as typed.
  std::string OutFile;
  SourceEncoding Encoding = SourceEncoding::Detect;
  // --codepage N: the code page that the guide's bytes are read in (0: none given, 437 but for
  // a build, which then takes the one its sources name); --codepage auto: the one the guide's
  // texts speak for.
  std::uint16_t CodePage = 0;
  bool CodePageAuto = false;
  bool Help = false;
  bool HelpWithForms = false;  // --help or -h: the help text, then the forms read the Unix way
  bool Quiet = false;
  bool ReportOnly = false;
  bool Partial = false;
  std::int32_t PartialOffset = 0;
  bool BadArguments = false;
  // The option that made the line unusable, when one did: what was wrong, the parameter as
  // typed (or the value), and the option it is a near miss of.
  ArgumentFault Fault = ArgumentFault::None;
  std::string FaultTyped;
  std::string FaultMeant;
};

// This invocation's options: one command line per process, read once at the start of its run
// (ParseCommandLine starts them afresh), so they are the process's, not a value of a pass.
extern RunOptions Options;

// None for a value that is neither.
std::optional<CodePageAsked> ReadCodePage(std::string_view value);
// The database exactly as typed: it is opened under this name first. Part of the options.
extern std::string DatabasePath;

// params are the parameters after the program name. Sets Options afresh, DatabasePath and
// DatabaseName. Never fails. After --html, --docset, --sources, --build, --view and --web the
// parameters are read the Unix way: options and operands in any order until "--", which makes
// every parameter after it an operand; the options that the form takes (--quiet or -q, --help
// or -h, --codepage N|auto for every form but --web, and for --build -o OUT.NG, --output=OUT.NG
// and --encoding=utf-8|cp437), short ones
// joined or not (-qo OUT.NG), a value in the same parameter or the next. Any other first
// parameter is the database name with the switches after it, but that one that begins with
// "--" and names no file is an unknown option, and that "--" alone makes the second parameter
// the database name. --web takes --help alone and one operand, OUTDIR.
void ParseCommandLine(const std::vector<std::string>& params);
// True for a run over more than one database: each is a run of its own.
bool SeveralDatabases();
// Makes name, as typed, the run's database: DatabasePath, DatabaseName and what BaseName is
// derived from.
void TakeDatabaseName(const std::string& name);
// BaseName from the whole uppercased database name: after the last ':', '\' or '/', up to
// four characters before the first '.', the rest '_'. A character that no DOS file name can
// hold becomes '_' too, and so does every byte from 0x80 on (a DOS tool reads no UTF-8 name,
// and four bytes of one may cut a character in two), so every output name is one word of
// plain characters.
void DeriveBaseName();

}  // namespace kivra
