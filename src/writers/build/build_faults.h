// The faults that a build finds in its sources: each one line on standard error, "FILE:LINE:
// error: ..." or "FILE:LINE: warning: ..." ("FILE: ..." for a fault of a whole file), in the
// order of the files and their lines, the names as the file system has them and the texts of
// the sources in UTF-8. A file shows at most 20 faults of one kind; the end of the build says
// how many more each had, and gives the totals. Under --quiet only the errors show. Every text
// of them is written here once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

extern std::uint32_t BuildErrors;
extern std::uint32_t BuildWarnings;
// See-also items that lead nowhere, so that a disassembly shows them as 999.
extern std::uint32_t SeeAlsoNowhere;
// The first menu item leads past the first source file, so a disassembly leaves files out.
extern bool FirstItemSkips;

// What a fault is about: a file shows at most FaultsShownPerKind of each kind.
enum class FaultKind : std::uint8_t {
  NotUtf8,
  NotInCodePage,
  TextTooLong,
  NulInText,
  RunByteInside,
  TitleTooLong,
  CreditTooLong,
  MenuTextTooLong,
  ReadAsUtf8,
  LineEndsChange,
  LooksLike,
  NoName,
  SecondName,
  SecondCredits,
  CreditsAlone,
  TooManyCredits,
  OutsideMenu,
  ItemWithoutObject,
  TooManyMenus,
  MenuTooBig,
  ItemNamesNoFile,
  FirstItemNamesNoFile,
  FirstItemNotFirst,
  NotLinkControl,
  IsDatabase,
  NotObjectName,
  MissingSource,
  SourceGap,
  NoSources,
  NotRegular,
  SeveralMatch,
  NothingNamesFile,
  TextBeforeEntries,
  FileNotAfterShort,
  TextAfterFile,
  SeeAlsoAfterFile,
  FileInLongFile,
  TextAfterSeeAlso,
  SecondSeeAlso,
  BadSeeAlso,
  EmptySeeAlso,
  ShortTooBig,
  LongTooBig,
  TooManyEntries,
  TooManyLines,
  DatabaseTooBig,
  EntryNamedTwice,
  SeeAlsoNamesNoFile,
  SeeAlsoNamesNoEntry,
  SeeAlsoEntryWithoutText,
};
constexpr std::uint32_t FaultsShownPerKind = 20;

// A fault's kind and its text.
struct Fault {
  FaultKind Kind;
  std::string Text;
};

// Standard error, for the faults: the errors show also under quiet, the warnings not.
void OpenFaultOut(bool quiet);
// A fault at a line of a file (line 0: of the whole file).
void SourceError(const std::string& file, std::uint32_t line, const Fault& fault);
void SourceWarning(const std::string& file, std::uint32_t line, const Fault& fault);
// A warning whose text costs something to make: make() is called only when it shows.
template <typename MakeFault>
void SourceWarningMade(const std::string& file, std::uint32_t line, FaultKind kind, MakeFault make);
// A line of progress, head and a name, after the faults shown so far.
void BuildProgress(std::string_view head, std::string_view name);
// The end of the faults: for each kind of fault a file had more of than it showed, how many
// more, then the totals ("3 errors, 411,246 warnings in 5,924 files"); nothing under quiet,
// nor without a fault.
void EndFaults();
void ResetBuildFaults();

// A text of the sources in a message: in double quotes, in UTF-8.
std::string Quoted(std::string_view text);

// An entry that a see-also item might have meant: its text and its line.
struct EntryCandidate {
  std::string_view Text;
  std::uint32_t Line;
};

// The texts.
namespace fault {
// Characters and lines.
Fault NotUtf8();
Fault NotInCodePage(char32_t c);
Fault TextTooLong();
Fault NulInText();
Fault RunByteInside();
Fault TitleTooLong();
Fault CreditTooLong();
Fault MenuTextTooLong();
Fault ReadAsUtf8();
Fault LineEndsChange(bool fromCrLf);
// A line that begins like command, word as written; readAs says what it is taken for.
Fault LooksLike(std::string_view word, std::string_view command, std::string_view readAs);
// The link control file.
Fault NoName();
Fault SecondName();
Fault SecondCredits();
Fault CreditsAlone();
Fault TooManyCredits();
Fault OutsideMenu();
Fault ItemWithoutObject();
Fault TooManyMenus();
Fault MenuTooBig();
Fault ItemNamesNoFile(std::string_view object);
Fault FirstItemNamesNoFile(std::string_view object, std::string_view first);
Fault FirstItemNotFirst(std::string_view source);
// linkFile is what a build of the guide is given instead, as far as the name tells.
Fault NotLinkControl(std::string_view linkFile);
Fault IsDatabase(std::string_view file);
// Names of files.
Fault NotObjectName(std::string_view name);
Fault MissingSource(std::string_view source);
Fault SourceGap(std::string_view last);
Fault NoSources(std::string_view first);
Fault NotRegular();
Fault SeveralMatch();
Fault NothingNamesFile(std::uint32_t number);
// Source files.
Fault TextBeforeEntries();
Fault FileNotAfterShort();
Fault TextAfterFile();
Fault SeeAlsoAfterFile();
Fault FileInLongFile();
Fault TextAfterSeeAlso();
Fault SecondSeeAlso();
Fault BadSeeAlso();
Fault EmptySeeAlso();
Fault ShortTooBig();
Fault LongTooBig();
Fault TooManyEntries();
Fault TooManyLines();
Fault DatabaseTooBig();
Fault EntryNamedTwice(std::string_view text, std::uint32_t firstLine);
Fault SeeAlsoNamesNoFile(std::string_view text, std::string_view object);
// item as written; begin, the entries of source that begin with it (the first few of them) and
// how many there are; those of a first column that equals it are among them.
Fault SeeAlsoNamesNoEntry(std::string_view item, std::string_view trimmed, std::string_view source,
                          const std::vector<EntryCandidate>& begin, std::size_t count);
Fault SeeAlsoEntryWithoutText(std::string_view text, std::string_view source);
}  // namespace fault

// ---------------------------------------------------------------- inline

// Counts a fault of kind at line of file and tells whether it is to be shown.
bool CountFault(const std::string& file, std::uint32_t line, FaultKind kind, bool error);
void ShowFault(const std::string& file, std::uint32_t line, bool error, std::string_view text);

template <typename MakeFault>
void SourceWarningMade(const std::string& file, std::uint32_t line, FaultKind kind, MakeFault make) {
  if (CountFault(file, line, kind, false)) ShowFault(file, line, false, make().Text);
}

}  // namespace kivra
