// The faults that a build finds in its sources: each one line on standard error, "FILE:LINE:
// error: ..." or "FILE:LINE: warning: ..." ("FILE: ..." for a fault of a whole file), all of
// them, in the order of the files and their lines, the names as the file system has them and
// the texts of the sources in UTF-8. Every text of them is written here once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivra {

extern std::uint32_t BuildErrors;
extern std::uint32_t BuildWarnings;
// See-also items that lead nowhere, so that a disassembly shows them as 999.
extern std::uint32_t SeeAlsoNowhere;
// The first menu item leads past the first source file, so a disassembly leaves files out.
extern bool FirstItemSkips;

// Standard error, for the faults: shown also under --quiet.
void OpenFaultOut();
// A fault at a line of a file (line 0: of the whole file).
void SourceError(const std::string& file, std::uint32_t line, std::string_view message);
void SourceWarning(const std::string& file, std::uint32_t line, std::string_view message);
// A line of progress, head and a name, after the faults shown so far.
void BuildProgress(std::string_view head, std::string_view name);
void ResetBuildFaults();

// A text of the sources in a message: in double quotes, in UTF-8.
std::string Quoted(std::string_view text);

// The texts.
namespace fault {
// Characters and lines.
std::string NotUtf8();
std::string NotInCodePage(char32_t c);
std::string TextTooLong();
std::string NulInText();
std::string RunByteInside();
std::string TitleTooLong();
std::string CreditTooLong();
std::string MenuTextTooLong();
// The link control file.
std::string NoName();
std::string SecondName();
std::string SecondCredits();
std::string CreditsAlone();
std::string TooManyCredits();
std::string OutsideMenu();
std::string ItemWithoutObject();
std::string TooManyMenus();
std::string MenuTooBig();
std::string ItemNamesNoFile(std::string_view object);
std::string FirstItemNamesNoFile(std::string_view object, std::string_view first);
std::string FirstItemNotFirst(std::string_view source);
// Names of files.
std::string NotObjectName(std::string_view name);
std::string MissingSource(std::string_view source);
std::string SourceGap(std::string_view last);
std::string NoSources(std::string_view first);
std::string NotRegular();
std::string SeveralMatch();
// Source files.
std::string TextBeforeEntries();
std::string FileNotAfterShort();
std::string TextAfterFile();
std::string SeeAlsoAfterFile();
std::string FileInLongFile();
std::string TextAfterSeeAlso();
std::string SecondSeeAlso();
std::string BadSeeAlso();
std::string EmptySeeAlso();
std::string ShortTooBig();
std::string LongTooBig();
std::string TooManyEntries();
std::string TooManyLines();
std::string DatabaseTooBig();
std::string EntryNamedTwice(std::string_view text, std::uint32_t firstLine);
std::string SeeAlsoNamesNoFile(std::string_view text, std::string_view object);
std::string SeeAlsoNamesNoEntry(std::string_view text, std::string_view source);
std::string SeeAlsoEntryWithoutText(std::string_view text, std::string_view source);
}  // namespace fault

}  // namespace kivra
