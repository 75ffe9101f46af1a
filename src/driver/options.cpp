#include "driver/options.h"

#include <string_view>

#include "io/format.h"
#include "io/outputs.h"
#include "io/text.h"

namespace kivra {

RunOptions Options;
std::string DatabasePath;

namespace {
// The whole first parameter uppercased: the base name is derived from it, not from the cut name.
std::string FullUpperName;

// A character that no DOS file name can hold: a control character, a blank, a byte from 0x80
// on, or one of these.
bool IsBadNameChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x21 || b >= 0x80 || std::string_view("\"*+,;<=>[]|").find(c) != std::string_view::npos;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// A mode's parameters read the Unix way: its options first ("--quiet", "--help", and where
// the mode takes one "-o VALUE" or "-oVALUE"), "--" ends them, and from the first operand on
// every parameter is an operand. Any other option makes the line unusable; so does an empty
// operand or value.
struct UnixLine {
  std::vector<std::string> Operands;
  std::string Output;  // the value of -o; the last one given counts
  bool Bad = false;
};

UnixLine ReadUnixLine(const std::vector<std::string>& params, bool takesOutput) {
  UnixLine line;
  bool inOptions = true;
  for (std::size_t i = 1; i < params.size(); ++i) {
    const std::string& a = params[i];
    if (inOptions && a == "--") {
      inOptions = false;
    } else if (inOptions && a == "--quiet") {
      Options.Quiet = true;
    } else if (inOptions && a == "--help") {
      Options.Help = true;
    } else if (inOptions && takesOutput && a.compare(0, 2, "-o") == 0) {
      if (a.size() > 2) {
        line.Output = a.substr(2);
      } else if (i + 1 < params.size() && !params[i + 1].empty()) {
        line.Output = params[++i];
      } else {
        line.Bad = true;
      }
    } else if (inOptions && a.size() > 1 && a[0] == '-') {
      line.Bad = true;
    } else {
      inOptions = false;
      if (a.empty()) line.Bad = true;
      line.Operands.push_back(a);
    }
  }
  return line;
}

// --html [--quiet] OUTDIR NGFILE... and --docset likewise (several is true), --sources
// [--quiet] OUTDIR NGFILE.
void ParseOutDirLine(RunMode mode, bool several, const std::vector<std::string>& params) {
  Options.Mode = mode;
  const UnixLine line = ReadUnixLine(params, false);
  if (Options.Help) return;
  if (line.Bad || line.Operands.size() < 2 || (!several && line.Operands.size() != 2)) {
    Options.BadArguments = true;
    return;
  }
  Options.OutDir = line.Operands[0];
  Options.Databases.assign(line.Operands.begin() + 1, line.Operands.end());
  TakeDatabaseName(Options.Databases[0]);
}

// --build [--quiet] [-o OUT.NG] FILE.LCF
void ParseBuildLine(const std::vector<std::string>& params) {
  Options.Mode = RunMode::Build;
  const UnixLine line = ReadUnixLine(params, true);
  if (Options.Help) return;
  if (line.Bad || line.Operands.size() != 1) {
    Options.BadArguments = true;
    return;
  }
  TakeDatabaseName(line.Operands[0]);
  Options.OutFile = line.Output.empty() ? "NEWNG.NG" : line.Output;
}

// --view [NGFILE]: without it the reader lists the guides of KIVRA_PATH.
void ParseViewLine(const std::vector<std::string>& params) {
  Options.Mode = RunMode::View;
  const UnixLine line = ReadUnixLine(params, false);
  if (Options.Help) return;
  if (line.Bad || Options.Quiet || line.Operands.size() > 1) {
    Options.BadArguments = true;
    return;
  }
  if (!line.Operands.empty()) TakeDatabaseName(line.Operands[0]);
}

// --web OUTDIR
void ParseWebLine(const std::vector<std::string>& params) {
  Options.Mode = RunMode::Web;
  const UnixLine line = ReadUnixLine(params, false);
  if (Options.Help) return;
  if (line.Bad || Options.Quiet || line.Operands.size() != 1) {
    Options.BadArguments = true;
    return;
  }
  Options.OutDir = line.Operands[0];
}

}  // namespace

void TakeDatabaseName(const std::string& name) {
  DatabasePath = name;
  FullUpperName = UpperAll(name);
  DatabaseName = UpperAscii(name).substr(0, DatabaseNameCapacity);
}

bool SeveralDatabases() {
  return (Options.Mode == RunMode::Html || Options.Mode == RunMode::Docset) && !Options.Help &&
         !Options.BadArguments && Options.Databases.size() > 1;
}

void ResetOptions() {
  Options = RunOptions{};
  DatabasePath.clear();
  FullUpperName.clear();
}

void ParseCommandLine(const std::vector<std::string>& params) {
  const std::string first = params.empty() ? std::string() : params[0];
  if (first == "--version") {
    Options.Mode = RunMode::Version;
    return;
  }
  if (first == "--html") {
    ParseOutDirLine(RunMode::Html, true, params);
    return;
  }
  if (first == "--docset") {
    ParseOutDirLine(RunMode::Docset, true, params);
    return;
  }
  if (first == "--sources") {
    ParseOutDirLine(RunMode::Sources, false, params);
    return;
  }
  if (first == "--build") {
    ParseBuildLine(params);
    return;
  }
  if (first == "--view") {
    ParseViewLine(params);
    return;
  }
  if (first == "--web") {
    ParseWebLine(params);
    return;
  }
  TakeDatabaseName(first);

  // Switches are looked for only after the database name, since '/' is part of paths here.
  std::string line;
  for (std::size_t i = 1; i < params.size(); ++i) {
    line += UpperAscii(params[i]);
    line += ' ';
    if (line.size() > SwitchLineCapacity) line.resize(SwitchLineCapacity);
  }

  Options.HelpWithForms = first == "--help" || first == "-h";
  Options.Help = first.find('?') != std::string::npos || line.find('?') != std::string::npos || Options.HelpWithForms;
  Options.Quiet = line.find("/Q") != std::string::npos;
  Options.ReportOnly = line.find("/R") != std::string::npos;
  const std::size_t p = line.find("/P");
  Options.Partial = p != std::string::npos;

  if (Options.Help) {
    Options.BadArguments = false;
    return;
  }
  if (first.empty()) {
    Options.BadArguments = true;
    return;
  }
  if (!Options.Partial) {
    Options.BadArguments = false;
    return;
  }
  std::size_t i = p + 2;
  std::uint64_t value = 0;
  bool any = false;
  for (; i < line.size() && IsHexDigit(line[i]); ++i) {
    any = true;
    value = value * 16 + static_cast<std::uint64_t>(HexValue(line[i]));
    if (value > 0x7FFFFFFF) value = 0x80000000;  // too big already: only the value counts
  }
  if (!any || value > 0x7FFFFFFF) {
    Options.BadArguments = true;
    return;
  }
  Options.PartialOffset = static_cast<std::int32_t>(value);
  Options.BadArguments = false;
}

void DeriveBaseName() {
  BaseName = "____";
  const std::size_t sep = FullUpperName.find_last_of(":\\/");
  std::size_t from = sep == std::string::npos ? 0 : sep + 1;
  for (std::size_t k = 0; k < 4 && from < FullUpperName.size(); ++k, ++from) {
    if (FullUpperName[from] == '.') break;
    BaseName[k] = IsBadNameChar(FullUpperName[from]) ? '_' : FullUpperName[from];
  }
}

}  // namespace kivra
