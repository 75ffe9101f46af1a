/*
 * Reports faults in the sources on standard error, each as a line of file, line number, severity
 * and message, and counts errors and warnings as it goes. SourceError and SourceWarning both pass
 * through ShowFault, which opens the output at the first fault. Faults and console progress have
 * separate buffers, so each side flushes the other before it writes, which keeps the two in the
 * order they happened. The functions in the fault namespace only build message texts; the severity
 * comes from the reporting function they are passed to.
 */
#include "writers/build/build_faults.h"

#include <cstdio>
#include <unistd.h>

#include "io/console.h"
#include "io/cp437.h"
#include "io/text_out.h"

namespace kivra {

std::uint32_t BuildErrors = 0;
std::uint32_t BuildWarnings = 0;
std::uint32_t SeeAlsoNowhere = 0;
bool FirstItemSkips = false;

namespace {

constexpr std::size_t FaultBuffer = 16384;
TextOut FaultOut;
// Set by OpenFaultOut, so it means something only while FaultOut is open.
bool FaultTerminal = false;

void ShowFault(const std::string& file, std::uint32_t line, std::string_view kind, std::string_view message) {
  // This must come before the terminal check below, since opening is also what sets FaultTerminal.
  if (!FaultOut.IsOpen) OpenFaultOut();
  // The progress shown so far comes first.
  OutFlush(ConsoleOut);
  std::string text = file;
  if (line != 0) text += ":" + std::to_string(line);
  text += ": ";
  text += kind;
  text += message;
  // A line holds names as the file system has them and texts in UTF-8, whose control bytes are
  // graphic characters already: on a terminal a control byte of a name shows as "?".
  if (FaultTerminal) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, compare
    // below 0x20 and turn into "?".
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
  }
  OutLine(FaultOut, text);
}

// Four hex digits are the least, not the most: 0x20AC gives "U+20AC", 0x1F600 gives "U+1F600".
// Even eight digits fit the buffer with the prefix and the NUL.
std::string Hex4Char(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

void ResetBuildFaults() {
  BuildErrors = 0;
  BuildWarnings = 0;
  SeeAlsoNowhere = 0;
  FirstItemSkips = false;
  // Nothing is flushed here, so text still waiting in the buffer is dropped. With IsOpen false the
  // next fault attaches the output anew and asks again whether it is a terminal.
  FaultOut.IsOpen = false;
  FaultOut.Used = 0;
  FaultOut.Fd = -1;
  FaultTerminal = false;
}

void OpenFaultOut() {
  OutAttach(FaultOut, STDERR_FILENO, "standard error", FaultBuffer);
  FaultTerminal = ::isatty(STDERR_FILENO) == 1;
}

void SourceError(const std::string& file, std::uint32_t line, std::string_view message) {
  ++BuildErrors;
  ShowFault(file, line, "error: ", message);
}

void SourceWarning(const std::string& file, std::uint32_t line, std::string_view message) {
  ++BuildWarnings;
  ShowFault(file, line, "warning: ", message);
}

// Before the first fault there is nothing to flush, and progress alone doesn't open the fault
// output.
void BuildProgress(std::string_view head, std::string_view name) {
  if (FaultOut.IsOpen) OutFlush(FaultOut);
  ConsoleLine({{head}, {name, TextKind::Name}});
}

// Takes code page 437 text and gives UTF-8, so the result can be longer than the input: the byte
// 0x82 becomes the two bytes of "é". A quote mark inside the text is not escaped.
std::string Quoted(std::string_view text) {
  std::string s = "\"";
  AppendCp437Utf8(s, text);
  s += '"';
  return s;
}

namespace fault {

std::string NotUtf8() { return "this line is not UTF-8"; }
std::string NotInCodePage(char32_t c) { return Hex4Char(c) + " is not in code page 437"; }
std::string TextTooLong() { return "a text may have at most 140 characters"; }
std::string NulInText() { return "a text can't hold a NUL byte"; }
std::string RunByteInside() { return "the character 0xFF (a no-break space) may only end a text"; }
std::string TitleTooLong() { return "the title may have at most 40 characters"; }
std::string CreditTooLong() { return "a credit line may have at most 65 characters"; }
std::string MenuTextTooLong() { return "a menu title or item may have at most 40 characters"; }

std::string NoName() { return "no !Name: line"; }
std::string SecondName() { return "a second !Name: line"; }
std::string SecondCredits() { return "a second !Credits: line"; }
std::string CreditsAlone() { return "!Credits: stands alone; the credit lines follow it"; }
std::string TooManyCredits() { return "more than five credit lines"; }
std::string OutsideMenu() { return "this line belongs to no menu"; }
std::string ItemWithoutObject() { return "a menu item ends with the object file it leads to"; }
std::string TooManyMenus() { return "more than 65,535 menus"; }
// 65,535 is the largest value that 16 bits hold; the other limits of that size below are the same
// bound.
std::string MenuTooBig() { return "this menu takes more than 65,535 bytes"; }
std::string ItemNamesNoFile(std::string_view object) {
  return std::string(object) + " names no source file: the item leads nowhere";
}
std::string FirstItemNamesNoFile(std::string_view object, std::string_view first) {
  return std::string(object) + " names no source file: the first item leads to " + std::string(first) +
         ", where the index starts";
}
std::string FirstItemNotFirst(std::string_view source) {
  return "the first item leads to " + std::string(source) +
         ", where a disassembly starts: it leaves out the source files before it";
}

std::string NotObjectName(std::string_view name) {
  return std::string(name) + " is no object file of this guide";
}
std::string MissingSource(std::string_view source) { return std::string(source) + " is missing"; }
// The missing file is not named in the text, as ShowFault already puts the file in front; last is
// the later file that does exist.
std::string SourceGap(std::string_view last) {
  return "missing, while " + std::string(last) + " exists: the make file names every source file up to the last";
}
std::string NoSources(std::string_view first) { return "no source file: " + std::string(first) + " is missing"; }
std::string NotRegular() { return "not a regular file"; }
std::string SeveralMatch() { return "several files match without regard to case"; }

std::string TextBeforeEntries() { return "text before the first !Short: line belongs to no entry"; }
std::string FileNotAfterShort() { return "!File: must follow a !Short: line"; }
std::string TextAfterFile() { return "an entry with a !File: line has no text of its own"; }
std::string SeeAlsoAfterFile() { return "an entry with a !File: line has no see-also line"; }
std::string FileInLongFile() { return "!File: in a file without !Short: lines"; }
std::string TextAfterSeeAlso() { return "!Seealso: ends a text: no text line may follow it"; }
std::string SecondSeeAlso() { return "a second !Seealso: line for one text"; }
std::string BadSeeAlso() {
  return "a see-also item is \"text\" or BASEnnn.NGO:\"text\", a text of at most 140 characters, each but the last "
         "followed by two blanks";
}
std::string EmptySeeAlso() { return "!Seealso: without items"; }
std::string ShortTooBig() { return "the entries of this file take more than 65,535 bytes"; }
std::string LongTooBig() { return "this text takes more than 65,535 bytes"; }
std::string TooManyEntries() { return "more than 65,535 entries in one file"; }
std::string TooManyLines() { return "more than 65,535 lines in one text"; }
// Offsets into the database are signed 32-bit, as in ReadPageStruc, and this is their largest
// value.
std::string DatabaseTooBig() { return "the database would be larger than 2,147,483,647 bytes"; }
std::string EntryNamedTwice(std::string_view text, std::uint32_t firstLine) {
  return "entry " + Quoted(text) + " is named twice; see-also items lead to the first, at line " +
         std::to_string(firstLine);
}
// This and the next two tell apart how a see-also item fails: its object file matches no source,
// the source has no such entry, or the entry has no text of its own.
std::string SeeAlsoNamesNoFile(std::string_view text, std::string_view object) {
  return "see-also " + Quoted(text) + " leads nowhere: " + std::string(object) + " names no source file";
}
std::string SeeAlsoNamesNoEntry(std::string_view text, std::string_view source) {
  return "see-also " + Quoted(text) + " leads nowhere: no entry of " + std::string(source) + " has this text";
}
std::string SeeAlsoEntryWithoutText(std::string_view text, std::string_view source) {
  return "see-also " + Quoted(text) + " leads nowhere: that entry of " + std::string(source) +
         " has no text of its own";
}

}  // namespace fault

}  // namespace kivra
