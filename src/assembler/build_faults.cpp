/*
 * Collects the faults of a build, writes them to standard error and words their messages. A fault
 * comes from one of the functions in namespace fault, goes to Error or Warning, is counted by
 * Tally per file, kind and severity, and is written only while its count is within
 * FaultsShownPerKind. FaultLog holds faults back without a file name until TellTo replays them
 * into a BuildFaults, where they are first counted. End has to come after the last fault, since it
 * tells how many were held back and gives the totals. Fault lines and progress lines go through
 * separate buffers, so each side flushes the other before it writes.
 */
#include "assembler/build_faults.h"

#include <cstdio>
#include <unistd.h>
#include <unordered_map>

#include "io/console.h"
#include "io/code_page.h"
#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

namespace {

constexpr std::size_t FaultBuffer = 16384;

// Four digits are the least, not the most: U+00E9, but U+1F600. Eight hex digits with the prefix
// and the NUL take 11 bytes, so the buffer holds any 32-bit value.
std::string Hex4Char(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// A count with a comma between each group of three digits: 411,246.
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an inserted comma never shifts the places still to come: 1234567
  // becomes 1234,567 at 4, then 1,234,567 at 1. Stopping at 3 or less keeps a comma from the front
  // (411246 gets just one) and the unsigned position from wrapping.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// "1 error", "2 errors".
std::string Counted(std::uint64_t n, std::string_view one) {
  // Only a count of exactly 1 takes the singular, so zero reads "0 errors". The plural is a bare
  // "s", which the word passed in must allow.
  return Grouped(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

std::string Head(const std::string& file, std::uint32_t line, bool error) {
  std::string text = file;
  if (line != 0) text += ":" + std::to_string(line);
  text += error ? ": error: " : ": warning: ";
  return text;
}

// The kind, not the text, decides what is counted together: two characters outside the code page
// give different messages but share one tally and one limit.
Fault Make(FaultKind kind, std::string text) { return Fault{kind, std::move(text)}; }

}  // namespace

BuildFaults::BuildFaults(bool quiet, bool progress) : quiet_(quiet), progress_(progress) {
  OutAttach(out_, STDERR_FILENO, "standard error", FaultBuffer);
  // Asked once, because the answer decides for every later line whether control bytes are masked.
  terminal_ = ::isatty(STDERR_FILENO) == 1;
}

BuildFaults::~BuildFaults() {
  // What is held reaches standard error, also on the way out of a build that stopped.
  try {
    // Closing can throw when the write fails. A RunStop that left a destructor would end the
    // process, so it is caught here and the held text is dropped.
    OutClose(out_);
  } catch (const RunStop&) {
    OutDiscard(out_);
  }
}

// Takes the text by value because masking changes it in place. Every line for standard error
// passes through here, both single faults and the closing lines of End.
void BuildFaults::WriteLine(std::string text) {
  // The progress shown so far comes first.
  if (progress_) OutFlush(ConsoleOut);
  // A line holds names as the file system has them and texts in UTF-8, whose control bytes are
  // graphic characters already: on a terminal a control byte of a name shows as "?".
  if (terminal_) {
    for (char& c : text) {
      // The cast matters where char is signed: without it, bytes from 0x80 up would compare as
      // negative and all UTF-8 text beyond ASCII would turn into "?".
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
  }
  OutLine(out_, text);
}

// Counts a fault and says whether it is to be shown. The totals rise before quiet or the limit is
// looked at, so Errors and Warnings also cover what was never written, and a build with held-back
// errors still counts as failed.
bool BuildFaults::Tally(const std::string& file, std::uint32_t line, FaultKind kind, bool error) {
  ++(error ? errors_ : warnings_);
  // Faults tend to come in runs for one file, so the last tally is tried before the map. It is
  // kept as an index, which stays good when tallies_ grows and moves; the size check covers the
  // first fault, when there is no tally yet.
  if (lastTally_ >= tallies_.size() || tallies_[lastTally_].File != file) {
    // The new index is the size before the push, so map and vector stay in step. The map only
    // finds a file; the vector keeps the order of first faults, in which End reports.
    const auto [at, added] = tallyOf_.try_emplace(file, tallies_.size());
    if (added) tallies_.push_back({file, {}});
    lastTally_ = at->second;
  }
  std::vector<KindTally>& kinds = tallies_[lastTally_].Kinds;
  KindTally* tally = nullptr;
  for (KindTally& k : kinds) {
    // An error and a warning of the same kind have separate tallies, so a flood of warnings can't
    // use up the lines of the errors.
    if (k.Kind == kind && k.Error == error) tally = &k;
  }
  if (tally == nullptr) tally = &kinds.emplace_back(KindTally{kind, error, 0, 0});
  ++tally->Count;
  // The count already includes this fault, so exactly FaultsShownPerKind are shown. LastShown is
  // set only for shown ones and stays at the last of them, where End points.
  if ((!error && quiet_) || tally->Count > FaultsShownPerKind) return false;
  tally->LastShown = line;
  return true;
}

void BuildFaults::Show(const std::string& file, std::uint32_t line, bool error, std::string_view text) {
  WriteLine(Head(file, line, error) + std::string(text));
}

void BuildFaults::Error(const std::string& file, std::uint32_t line, const Fault& fault) {
  if (Tally(file, line, fault.Kind, true)) Show(file, line, true, fault.Text);
}

void BuildFaults::Warning(const std::string& file, std::uint32_t line, const Fault& fault) {
  if (Tally(file, line, fault.Kind, false)) Show(file, line, false, fault.Text);
}

// The file name is ignored here, as TellTo supplies it. Nothing is written or limited yet, so
// logged faults can still be dropped with Clear.
void FaultLog::Error(const std::string&, std::uint32_t line, const Fault& fault) {
  logged_.push_back({line, true, fault});
  ++errors_;
}

void FaultLog::Warning(const std::string&, std::uint32_t line, const Fault& fault) {
  logged_.push_back({line, false, fault});
}

void FaultLog::Clear() {
  logged_.clear();
  errors_ = 0;
}

// Replays in the order logged, through the same counting as direct faults. The log itself stays as
// it was, so telling it twice would count everything twice.
void FaultLog::TellTo(BuildFaults& faults, const std::string& file) const {
  for (const Logged& f : logged_) {
    if (f.Error) {
      faults.Error(file, f.Line, f.What);
    } else {
      faults.Warning(file, f.Line, f.What);
    }
  }
}

// With a limit of 5, twelve faults of a kind give "… and 7 more like it". The tallies are not
// reset, so a second call would repeat all of it. A build that returns before this gets no totals,
// only the faults already written.
void BuildFaults::End() {
  for (const FileTally& t : tallies_) {
    for (const KindTally& k : t.Kinds) {
      if (k.Count <= FaultsShownPerKind || (!k.Error && quiet_)) continue;
      // Said at the line of the last one shown, so that "it" is that one.
      WriteLine(Head(t.File, k.LastShown, k.Error) + "\u2026 and " + Grouped(k.Count - FaultsShownPerKind) +
                " more like it");
    }
  }
  // Quiet leaves the totals out even when there are errors. The number of files is that of files
  // with at least one fault, not of files read.
  if (quiet_ || tallies_.empty()) return;
  WriteLine(Counted(errors_, "error") + ", " + Counted(warnings_, "warning") + " in " + Counted(tallies_.size(), "file"));
}

void BuildFaults::Progress(std::string_view head, std::string_view name) {
  if (!progress_) return;
  // Faults held in the buffer belong to what was read before this file, so they go out ahead of
  // its line.
  OutFlush(out_);
  ConsoleLine({{head}, {name, TextKind::Name}});
}

// The text is in code page cp and comes out in UTF-8, as fault lines need it.
std::string Quoted(std::string_view text, const CodePage& cp) {
  std::string s = "\"";
  AppendUtf8(s, text, cp);
  s += '"';
  return s;
}

namespace fault {

Fault NotUtf8() { return Make(FaultKind::NotUtf8, "this line is not UTF-8"); }
Fault NotInCodePage(char32_t c, std::uint16_t codePage) {
  return Make(FaultKind::NotInCodePage, Hex4Char(c) + " is not in code page " + std::to_string(codePage));
}
Fault TextTooLong() { return Make(FaultKind::TextTooLong, "a text may have at most 140 characters"); }
Fault NulInText() { return Make(FaultKind::NulInText, "a text can't hold a NUL byte"); }
Fault RunByteInside() {
  return Make(FaultKind::RunByteInside, "the character 0xFF (a no-break space) may only end a text");
}
Fault TitleTooLong() { return Make(FaultKind::TitleTooLong, "the title may have at most 40 characters"); }
Fault CreditTooLong() { return Make(FaultKind::CreditTooLong, "a credit line may have at most 65 characters"); }
Fault MenuTextTooLong() {
  return Make(FaultKind::MenuTextTooLong, "a menu title or item may have at most 40 characters");
}
Fault ReadAsUtf8() { return Make(FaultKind::ReadAsUtf8, "read as UTF-8 although its lines end with CR LF"); }
Fault LineEndsChange(bool fromCrLf) {
  return Make(FaultKind::LineEndsChange,
              fromCrLf ? "line ends change here from CR LF to LF" : "line ends change here from LF to CR LF");
}
// Only the word comes from the source and is converted; command and readAs go in as they are.
Fault LooksLike(std::string_view word, std::string_view command, std::string_view readAs, const CodePage& cp) {
  std::string text = "`";
  AppendUtf8(text, word, cp);
  return Make(FaultKind::LooksLike, text + "` looks like `" + std::string(command) + "`; read as " + std::string(readAs));
}

Fault NoName() { return Make(FaultKind::NoName, "no !Name: line"); }
Fault SecondName() { return Make(FaultKind::SecondName, "a second !Name: line"); }
Fault SecondCredits() { return Make(FaultKind::SecondCredits, "a second !Credits: line"); }
Fault CreditsAlone() { return Make(FaultKind::CreditsAlone, "!Credits: stands alone; the credit lines follow it"); }
Fault TooManyCredits() { return Make(FaultKind::TooManyCredits, "more than five credit lines"); }
Fault OutsideMenu() { return Make(FaultKind::OutsideMenu, "this line belongs to no menu"); }
Fault ItemWithoutObject() {
  return Make(FaultKind::ItemWithoutObject, "a menu item ends with the object file it leads to");
}
Fault TooManyMenus() { return Make(FaultKind::TooManyMenus, "more than 65,535 menus"); }
Fault MenuTooBig() { return Make(FaultKind::MenuTooBig, "this menu takes more than 65,535 bytes"); }
// Names of object and source files go into messages byte for byte, here and below, unlike texts,
// which pass through Quoted with their code page.
Fault ItemNamesNoFile(std::string_view object) {
  return Make(FaultKind::ItemNamesNoFile, std::string(object) + " names no source file: the item leads nowhere");
}
Fault FirstItemNamesNoFile(std::string_view object, std::string_view first) {
  return Make(FaultKind::FirstItemNamesNoFile, std::string(object) + " names no source file: the first item leads to " +
                                                   std::string(first) + ", where the index starts");
}
Fault FirstItemNotFirst(std::string_view source) {
  return Make(FaultKind::FirstItemNotFirst, "the first item leads to " + std::string(source) +
                                                ", where a disassembly starts: it leaves out the source files before it");
}
Fault NotLinkControl(std::string_view linkFile) {
  return Make(FaultKind::NotLinkControl,
              "not a link control file (a source file? build its guide's " + std::string(linkFile) + ")");
}
Fault IsDatabase(std::string_view file) {
  return Make(FaultKind::IsDatabase, "an NG database, not a link control file; `kivra --sources OUT " +
                                         std::string(file) + "` writes its sources");
}

Fault NotObjectName(std::string_view name) {
  return Make(FaultKind::NotObjectName, std::string(name) + " is no object file of this guide");
}
Fault MissingSource(std::string_view source) { return Make(FaultKind::MissingSource, std::string(source) + " is missing"); }
Fault SourceGap(std::string_view last) {
  return Make(FaultKind::SourceGap, "missing, while " + std::string(last) +
                                        " exists: the make file names every source file up to the last");
}
Fault NoSources(std::string_view first) {
  return Make(FaultKind::NoSources, "no source file: " + std::string(first) + " is missing");
}
Fault NotRegular() { return Make(FaultKind::NotRegular, "not a regular file"); }
Fault NoCodePage() {
  std::string text = "names no code page (";
  // The last number is known by its value, not its place, so the list must not hold that number
  // twice, or the bracket would close early.
  for (const std::uint16_t n : CodePageNumbers) text += std::to_string(n) + (n == CodePageNumbers.back() ? ")" : ", ");
  return Make(FaultKind::NoCodePage, text);
}
Fault SeveralMatch() { return Make(FaultKind::SeveralMatch, "several files match without regard to case"); }
Fault NothingNamesFile(std::uint32_t number) {
  return Make(FaultKind::NothingNamesFile,
              "nothing names this file; it is built as file " + std::to_string(number));
}

Fault TextBeforeEntries() {
  return Make(FaultKind::TextBeforeEntries, "text before the first !Short: line belongs to no entry");
}
Fault FileNotAfterShort() { return Make(FaultKind::FileNotAfterShort, "!File: must follow a !Short: line"); }
Fault TextAfterFile() { return Make(FaultKind::TextAfterFile, "an entry with a !File: line has no text of its own"); }
Fault SeeAlsoAfterFile() { return Make(FaultKind::SeeAlsoAfterFile, "an entry with a !File: line has no see-also line"); }
Fault FileInLongFile() { return Make(FaultKind::FileInLongFile, "!File: in a file without !Short: lines"); }
Fault TextAfterSeeAlso() { return Make(FaultKind::TextAfterSeeAlso, "!Seealso: ends a text: no text line may follow it"); }
Fault SecondSeeAlso() { return Make(FaultKind::SecondSeeAlso, "a second !Seealso: line for one text"); }
Fault BadSeeAlso() {
  return Make(FaultKind::BadSeeAlso,
              "a see-also item is \"text\" or BASEnnn.NGO:\"text\", a text of at most 140 characters, each but the last "
              "followed by two blanks");
}
Fault EmptySeeAlso() { return Make(FaultKind::EmptySeeAlso, "!Seealso: without items"); }
Fault ShortTooBig() { return Make(FaultKind::ShortTooBig, "the entries of this file take more than 65,535 bytes"); }
Fault LongTooBig() { return Make(FaultKind::LongTooBig, "this text takes more than 65,535 bytes"); }
Fault TooManyEntries() { return Make(FaultKind::TooManyEntries, "more than 65,535 entries in one file"); }
Fault TooManyLines() { return Make(FaultKind::TooManyLines, "more than 65,535 lines in one text"); }
Fault DatabaseTooBig() { return Make(FaultKind::DatabaseTooBig, "the database would be larger than 2,147,483,647 bytes"); }
// Reported at the later entry's line, while the message names the line of the first, the one
// see-also items reach.
Fault EntryNamedTwice(std::string_view text, std::uint32_t firstLine, const CodePage& cp) {
  return Make(FaultKind::EntryNamedTwice, "entry " + Quoted(text, cp) + " is named twice; see-also items lead to the first, at line " +
                                              std::to_string(firstLine));
}
Fault SeeAlsoNamesNoFile(std::string_view text, std::string_view object, const CodePage& cp) {
  return Make(FaultKind::SeeAlsoNamesNoFile,
              "see-also " + Quoted(text, cp) + " leads nowhere: " + std::string(object) + " names no source file");
}
Fault SeeAlsoNamesNoEntry(std::string_view item, std::string_view trimmed, std::string_view source,
                          const std::vector<EntryCandidate>& begin, std::size_t count, const CodePage& cp) {
  std::string text = "see-also leads nowhere: no entry of " + std::string(source) + " has the text " + Quoted(item, cp);
  if (count == 1) {
    text += "; " + Quoted(begin.front().Text, cp) + " begins with it";
  } else if (count > 1) {
    text += "; " + Grouped(count) + " entries begin with " + Quoted(trimmed, cp) + ": lines ";
    for (std::size_t i = 0; i < begin.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(begin[i].Line);
    if (count > begin.size()) text += ", \u2026";
  }
  return Make(FaultKind::SeeAlsoNamesNoEntry, text);
}
Fault SeeAlsoEntryWithoutText(std::string_view text, std::string_view source, const CodePage& cp) {
  return Make(FaultKind::SeeAlsoEntryWithoutText,
              "see-also " + Quoted(text, cp) + " leads nowhere: that entry of " + std::string(source) + " has no text of its own");
}

}  // namespace fault

}  // namespace kivra
