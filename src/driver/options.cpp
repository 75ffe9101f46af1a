#include "driver/options.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "io/ascii_case.h"
#include "io/code_page.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/text.h"
#include "ngdb/database_file.h"

namespace kivra {

RunOptions Options;
std::string DatabasePath;

namespace {

// A character that no DOS file name can hold: a control character, a blank, a byte from 0x80
// on, or one of these.
bool IsBadNameChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x21 || b >= 0x80 || std::string_view("\"*+,;<=>[]|").find(c) != std::string_view::npos;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// The options of the forms read the Unix way.
enum class OptionId : std::uint8_t { Quiet, Help, Output, Encoding, CodePage };

struct OptionName {
  OptionId Id;
  std::string_view Long;  // without its "--"
  char Short;             // 0: none
  bool TakesValue;
};

constexpr OptionName OptionNames[] = {
    {OptionId::Quiet, "quiet", 'q', false},
    {OptionId::Help, "help", 'h', false},
    {OptionId::Output, "output", 'o', true},
    {OptionId::Encoding, "encoding", 0, true},
    {OptionId::CodePage, "codepage", 0, true},
};

constexpr unsigned Bit(OptionId id) { return 1U << static_cast<unsigned>(id); }

constexpr std::size_t AnyNumber = static_cast<std::size_t>(-1);

// A form read the Unix way: the first parameter that picks it, its mode, the options it takes,
// how many operands it takes, and what it makes of them (their number already checked).
struct UnixForm {
  std::string_view Word;
  RunMode Mode;
  unsigned Takes;
  std::size_t FewestOperands;
  std::size_t MostOperands;
  void (*Settle)(const std::vector<std::string>& operands);
};

// The databases given as N:GUIDE.NG or auto:GUIDE.NG, each with its own code page, unless the
// whole operand names a file; a database alone takes its code page as --codepage would.
void SplitCodePages() {
  Options.DatabaseCodePages.assign(Options.Databases.size(), std::nullopt);
  for (std::size_t i = 0; i < Options.Databases.size(); ++i) {
    const std::string& d = Options.Databases[i];
    const std::size_t colon = d.find(':');
    if (colon == std::string::npos || colon + 1 == d.size() || DatabaseNameTaken(d)) continue;
    const std::optional<CodePageAsked> asked = ReadCodePage(std::string_view(d).substr(0, colon));
    if (!asked) continue;
    Options.DatabaseCodePages[i] = asked;
    Options.Databases[i] = d.substr(colon + 1);
  }
  if (Options.Databases.size() == 1 && Options.DatabaseCodePages[0]) {
    Options.CodePage = Options.DatabaseCodePages[0]->Number;
    Options.CodePageAuto = Options.DatabaseCodePages[0]->Auto;
  }
}

// OUTDIR NGFILE...: the directory, then the databases.
void SettleOutDir(const std::vector<std::string>& operands) {
  Options.OutDir = operands[0];
  Options.Databases.assign(operands.begin() + 1, operands.end());
  SplitCodePages();
  TakeDatabaseName(Options.Databases[0]);
}

// FILE.LCF: the link control file; the database is NEWNG.NG unless -o named another.
void SettleBuild(const std::vector<std::string>& operands) {
  TakeDatabaseName(operands[0]);
  if (Options.OutFile.empty()) Options.OutFile = "NEWNG.NG";
}

// [NGFILE]: without it the reader lists the guides of KIVRA_PATH.
void SettleView(const std::vector<std::string>& operands) {
  if (!operands.empty()) TakeDatabaseName(operands[0]);
}

// OUTDIR: where the browser reader's files go.
void SettleWeb(const std::vector<std::string>& operands) { Options.OutDir = operands[0]; }

constexpr unsigned QuietHelp = Bit(OptionId::Quiet) | Bit(OptionId::Help) | Bit(OptionId::CodePage);

// In the order of the forms of the help text. A new form is a row here, with its usage line
// (io/messages, and run_end's choice of it) and its run order (startup).
constexpr UnixForm Forms[] = {
    {"--html", RunMode::Html, QuietHelp, 2, AnyNumber, SettleOutDir},
    {"--docset", RunMode::Docset, QuietHelp, 2, AnyNumber, SettleOutDir},
    {"--sources", RunMode::Sources, QuietHelp, 2, 2, SettleOutDir},
    {"--build", RunMode::Build, QuietHelp | Bit(OptionId::Output) | Bit(OptionId::Encoding), 1, 1, SettleBuild},
    {"--view", RunMode::View, Bit(OptionId::Help) | Bit(OptionId::CodePage), 0, 1, SettleView},
    {"--web", RunMode::Web, Bit(OptionId::Help), 1, 1, SettleWeb},
};

// The words that a first parameter may be besides the forms' own.
constexpr std::string_view OtherFirstWords[] = {"--version", "--help"};

// The edits, without regard to case, that make a of b: a letter left out, added or changed,
// or two side by side swapped.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = SameAnyCase(a[i - 1], b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && SameAnyCase(a[i - 1], b[j - 2]) &&
          SameAnyCase(a[i - 2], b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The words (each with its "--") that typed, an unknown option's name with its "--", is likely
// a slip for: those that it equals but for case, begins, or is an edit or two away from (one
// for a word of four letters or fewer); the nearest, "--a or --b" when several are as near;
// empty when none is near.
std::string NearMiss(std::string_view typed, const std::vector<std::string_view>& words) {
  std::size_t best = AnyNumber;
  std::string meant;
  for (const std::string_view word : words) {
    if (typed.size() > word.size() + 2) continue;  // more than two edits away
    std::size_t d = EditDistance(typed, word);
    if (typed.size() > 2 && StartsWithAnyCase(word, typed)) d = std::min<std::size_t>(d, 1);
    const std::size_t letters = word.size() - 2;
    if (d > (letters <= 4 ? 1U : 2U) || d > best) continue;
    if (d < best) meant.clear();
    if (!meant.empty()) meant += " or ";
    meant += word;
    best = d;
  }
  return meant;
}

// The line can't be used, for that reason (also when a help option came before in the same
// parameter); false, so that the reading ends.
bool Fault(ArgumentFault fault, std::string_view typed, std::string meant = {}) {
  Options.Help = false;
  Options.BadArguments = true;
  Options.Fault = fault;
  Options.FaultTyped = typed;
  Options.FaultMeant = std::move(meant);
  return false;
}

const OptionName* FindLong(const UnixForm& form, std::string_view name) {
  for (const OptionName& o : OptionNames) {
    if ((form.Takes & Bit(o.Id)) != 0 && o.Long == name) return &o;
  }
  return nullptr;
}

const OptionName* FindShort(const UnixForm& form, char c) {
  for (const OptionName& o : OptionNames) {
    if ((form.Takes & Bit(o.Id)) != 0 && o.Short != 0 && o.Short == c) return &o;
  }
  return nullptr;
}

// The long options that form takes, each with its "--", for a near miss.
std::vector<std::string> LongWords(const UnixForm& form) {
  std::vector<std::string> words;
  for (const OptionName& o : OptionNames) {
    if ((form.Takes & Bit(o.Id)) != 0) words.push_back("--" + std::string(o.Long));
  }
  return words;
}

std::string FormNearMiss(const UnixForm& form, std::string_view typed) {
  const std::vector<std::string> words = LongWords(form);
  return NearMiss(typed, std::vector<std::string_view>(words.begin(), words.end()));
}

// The option's effect with its value (shown is the option as the message names it).
bool TakeOption(const OptionName& o, std::string_view shown, std::string_view value) {
  switch (o.Id) {
    case OptionId::Quiet: Options.Quiet = true; break;
    case OptionId::Help: Options.Help = true; break;
    case OptionId::Output:
      if (value.empty()) return Fault(ArgumentFault::NeedsValue, shown);
      Options.OutFile = value;
      break;
    case OptionId::Encoding: {
      std::string lower(value);
      for (char& c : lower) c = AsciiLower(c);
      if (lower == "utf-8" || lower == "utf8") {
        Options.Encoding = SourceEncoding::Utf8;
      } else if (lower == "cp437") {
        Options.Encoding = SourceEncoding::Bytes;
      } else if (value.empty()) {
        return Fault(ArgumentFault::NeedsValue, shown);
      } else {
        return Fault(ArgumentFault::BadEncoding, value);
      }
      break;
    }
    case OptionId::CodePage: {
      if (value.empty()) return Fault(ArgumentFault::NeedsValue, shown);
      const std::optional<CodePageAsked> asked = ReadCodePage(value);
      if (!asked) return Fault(ArgumentFault::BadCodePage, value);
      Options.CodePage = asked->Number;
      Options.CodePageAuto = asked->Auto;
      break;
    }
  }
  return true;
}

// params[i], which begins with "--": an option of form, NAME or NAME=VALUE, or NAME VALUE
// where it takes one (i then moves to the value).
bool TakeLongOption(const UnixForm& form, const std::vector<std::string>& params, std::size_t& i) {
  const std::string& a = params[i];
  const std::size_t eq = a.find('=');
  const std::string_view name = std::string_view(a).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  const OptionName* o = FindLong(form, name);
  const std::string_view shown = std::string_view(a).substr(0, eq);
  if (o == nullptr) return Fault(ArgumentFault::UnknownOption, a, FormNearMiss(form, shown));
  if (eq != std::string::npos) {
    if (!o->TakesValue) return Fault(ArgumentFault::TakesNoValue, shown);
    return TakeOption(*o, shown, std::string_view(a).substr(eq + 1));
  }
  if (!o->TakesValue) return TakeOption(*o, shown, {});
  if (i + 1 >= params.size()) return Fault(ArgumentFault::NeedsValue, shown);
  return TakeOption(*o, shown, params[++i]);
}

// params[i], which begins with a single "-": short options of form, joined or not (-qh); one
// that takes a value takes the rest of the parameter, or else the next one.
bool TakeShortOptions(const UnixForm& form, const std::vector<std::string>& params, std::size_t& i) {
  const std::string& a = params[i];
  for (std::size_t k = 1; k < a.size(); ++k) {
    const OptionName* o = FindShort(form, a[k]);
    if (o == nullptr) {
      // "-quiet" is a long option typed with one dash, and a byte from 0x80 on may be part of a
      // character: the message names the parameter whole.
      const std::string meant = a.size() > 2 ? FormNearMiss(form, "-" + a) : std::string();
      const bool whole = !meant.empty() || static_cast<unsigned char>(a[k]) >= 0x80;
      return Fault(ArgumentFault::UnknownOption, whole ? a : std::string{'-', a[k]}, meant);
    }
    const std::string shown{'-', a[k]};
    if (!o->TakesValue) {
      if (!TakeOption(*o, shown, {})) return false;
      continue;
    }
    if (k + 1 < a.size()) return TakeOption(*o, shown, std::string_view(a).substr(k + 1));
    if (i + 1 >= params.size()) return Fault(ArgumentFault::NeedsValue, shown);
    return TakeOption(*o, shown, params[++i]);
  }
  return true;
}

// The parameters after form's word, read the Unix way: options stand anywhere among the
// operands, "--" makes every parameter after it an operand, and "-" alone is an operand. Help
// wins as soon as the parameter that asks for it is read; an option at fault ends the reading
// there. Then the number of operands is checked, and none may be empty.
void ReadUnixLine(const UnixForm& form, const std::vector<std::string>& params) {
  Options.Mode = form.Mode;
  std::vector<std::string> operands;
  bool inOptions = true;
  for (std::size_t i = 1; i < params.size(); ++i) {
    const std::string& a = params[i];
    if (!inOptions || a.size() < 2 || a[0] != '-') {
      operands.push_back(a);
      continue;
    }
    if (a == "--") {
      inOptions = false;
      continue;
    }
    const bool taken = a[1] == '-' ? TakeLongOption(form, params, i) : TakeShortOptions(form, params, i);
    if (!taken) return;
    if (Options.Help) return;
  }
  bool empty = false;
  for (const std::string& o : operands) empty = empty || o.empty();
  if (empty || operands.size() < form.FewestOperands || operands.size() > form.MostOperands) {
    Options.BadArguments = true;
    return;
  }
  form.Settle(operands);
}

const UnixForm* FindForm(std::string_view word) {
  for (const UnixForm& form : Forms) {
    if (form.Word == word) return &form;
  }
  return nullptr;
}

// The words a first parameter may be, for a near miss.
std::vector<std::string_view> FirstWords() {
  std::vector<std::string_view> words;
  for (const UnixForm& form : Forms) words.push_back(form.Word);
  for (const std::string_view word : OtherFirstWords) words.push_back(word);
  return words;
}

// The described command line: the database name, then the switches in the parameters from
// params[from] on.
void ReadSwitchLine(const std::string& name, const std::vector<std::string>& params, std::size_t from) {
  TakeDatabaseName(name);

  // Switches are looked for only after the database name, since '/' is part of paths here.
  std::string line;
  for (std::size_t i = from; i < params.size(); ++i) {
    line += UpperAscii(params[i]);
    line += ' ';
    if (line.size() > SwitchLineCapacity) line.resize(SwitchLineCapacity);
  }

  Options.Help = name.find('?') != std::string::npos || line.find('?') != std::string::npos || Options.HelpWithForms;
  Options.Quiet = line.find("/Q") != std::string::npos;
  Options.ReportOnly = line.find("/R") != std::string::npos;
  const std::size_t p = line.find("/P");
  Options.Partial = p != std::string::npos;

  if (Options.Help) {
    Options.BadArguments = false;
    return;
  }
  if (name.empty()) {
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

}  // namespace

std::optional<CodePageAsked> ReadCodePage(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) c = AsciiLower(c);
  if (lower == "auto") return CodePageAsked{0, true};
  // "cp866" and "866" alike: three digits, so that no sign, blank or leading zero slips through.
  std::string_view digits = lower;
  if (digits.substr(0, 2) == "cp") digits.remove_prefix(2);
  if (digits.size() != 3 || digits[0] == '0') return std::nullopt;
  unsigned number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (!FindCodePage(number)) return std::nullopt;
  return CodePageAsked{static_cast<std::uint16_t>(number), false};
}

void TakeDatabaseName(const std::string& name) {
  DatabasePath = name;
  DatabaseName = UpperAscii(name).substr(0, DatabaseNameCapacity);
}

bool SeveralDatabases() {
  return (Options.Mode == RunMode::Html || Options.Mode == RunMode::Docset) && !Options.Help &&
         !Options.BadArguments && Options.Databases.size() > 1;
}

void ParseCommandLine(const std::vector<std::string>& params) {
  // The options are this command line's alone: nothing of an earlier one stays.
  Options = RunOptions{};
  DatabasePath.clear();
  DatabaseName.clear();
  BaseName.clear();
  const std::string first = params.empty() ? std::string() : params[0];
  if (first == "--version") {
    Options.Mode = RunMode::Version;
    return;
  }
  if (const UnixForm* form = FindForm(first)) {
    ReadUnixLine(*form, params);
    return;
  }
  // "--" ends the options: the database name follows it, then the switches.
  if (first == "--") {
    ReadSwitchLine(params.size() > 1 ? params[1] : std::string(), params, 2);
    return;
  }
  Options.HelpWithForms = first == "--help" || first == "-h";
  ReadSwitchLine(first, params, 1);
  // A first parameter that looks like a long option and names no file is taken for one that
  // is unknown; a "?" asks for help all the same.
  if (!Options.Help && first.size() > 2 && first.compare(0, 2, "--") == 0 && !DatabaseNameTaken(first)) {
    const std::string_view name = std::string_view(first).substr(0, first.find('='));
    (void)Fault(ArgumentFault::UnknownOption, first, NearMiss(name, FirstWords()));
  }
}

void DeriveBaseName() {
  // From the whole name uppercased, not from the cut name.
  const std::string upper = UpperAll(DatabasePath);
  BaseName = "____";
  const std::size_t sep = upper.find_last_of(":\\/");
  std::size_t from = sep == std::string::npos ? 0 : sep + 1;
  for (std::size_t k = 0; k < 4 && from < upper.size(); ++k, ++from) {
    if (upper[from] == '.') break;
    BaseName[k] = IsBadNameChar(upper[from]) ? '_' : upper[from];
  }
}

}  // namespace kivra
