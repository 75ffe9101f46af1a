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
#include <unordered_map>
#include <vector>

#include "io/code_page.h"
#include "io/text_out.h"

namespace kivra {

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
  NoCodePage,
};
constexpr std::uint32_t FaultsShownPerKind = 20;

// A fault's kind and its text.
struct Fault {
  FaultKind Kind;
  std::string Text;
};

// Where the faults go as they are found: the build's faults, which show them, or the log of
// one source file read apart from the build's own thread, until that file's turn comes.
class FaultSink {
 public:
  // A fault at a line of a file (line 0: of the whole file).
  virtual void Error(const std::string& file, std::uint32_t line, const Fault& fault) = 0;
  virtual void Warning(const std::string& file, std::uint32_t line, const Fault& fault) = 0;

 protected:
  FaultSink() = default;
  ~FaultSink() = default;
  FaultSink(const FaultSink&) = default;
  FaultSink& operator=(const FaultSink&) = default;
};

// The faults of one build and how they show: standard error, where the errors show also under
// quiet and the warnings not, and the build's progress lines, which go to the console between
// them. A build on a thread of its own, which is no run of the process, shows no progress.
// Whatever it holds reaches standard error when it goes, however the build ended.
class BuildFaults final : public FaultSink {
 public:
  BuildFaults(bool quiet, bool progress);
  ~BuildFaults();
  BuildFaults(const BuildFaults&) = delete;
  BuildFaults& operator=(const BuildFaults&) = delete;

  void Error(const std::string& file, std::uint32_t line, const Fault& fault) override;
  void Warning(const std::string& file, std::uint32_t line, const Fault& fault) override;
  // A warning whose text costs something to make: make() is called only when it shows.
  template <typename MakeFault>
  void WarningMade(const std::string& file, std::uint32_t line, FaultKind kind, MakeFault make) {
    if (Tally(file, line, kind, false)) Show(file, line, false, make().Text);
  }
  // A line of progress, head and a name, after the faults shown so far.
  void Progress(std::string_view head, std::string_view name);
  // The end of the faults: for each kind of fault a file had more of than it showed, how many
  // more, then the totals ("3 errors, 411,246 warnings in 5,924 files"); nothing under quiet,
  // nor without a fault.
  void End();

  std::uint32_t Errors() const { return errors_; }
  std::uint32_t Warnings() const { return warnings_; }

 private:
  // The faults of a file by kind, in the order each kind first came, and the line of the last
  // one shown.
  struct KindTally {
    FaultKind Kind;
    bool Error;
    std::uint32_t Count;
    std::uint32_t LastShown;
  };
  struct FileTally {
    std::string File;
    std::vector<KindTally> Kinds;
  };

  // Counts a fault of kind at line of file and tells whether it is to be shown.
  bool Tally(const std::string& file, std::uint32_t line, FaultKind kind, bool error);
  void Show(const std::string& file, std::uint32_t line, bool error, std::string_view text);
  void WriteLine(std::string text);

  TextOut out_;
  bool terminal_ = false;
  bool quiet_ = false;
  bool progress_ = true;
  std::uint32_t errors_ = 0;
  std::uint32_t warnings_ = 0;
  std::vector<FileTally> tallies_;  // in the order the files first had a fault
  std::unordered_map<std::string, std::size_t> tallyOf_;
  std::size_t lastTally_ = 0;  // the file of the last fault: the next is mostly of it too
};

// The faults of one source file, found as it is read and parsed, in their order: told to the
// build's faults, as if found then, when the file takes its place in the database. The log is
// of one file: the name each fault is given with is that file's.
class FaultLog final : public FaultSink {
 public:
  void Error(const std::string& file, std::uint32_t line, const Fault& fault) override;
  void Warning(const std::string& file, std::uint32_t line, const Fault& fault) override;
  std::uint32_t Errors() const { return errors_; }
  void Clear();
  // Tells every fault of the log to faults, under the name file.
  void TellTo(BuildFaults& faults, const std::string& file) const;

 private:
  struct Logged {
    std::uint32_t Line;
    bool Error;
    Fault What;
  };
  std::vector<Logged> logged_;
  std::uint32_t errors_ = 0;
};

// A text of the sources in a message: in double quotes, in UTF-8.
std::string Quoted(std::string_view text, const CodePage& cp);

// An entry that a see-also item might have meant: its text and its line.
struct EntryCandidate {
  std::string_view Text;
  std::uint32_t Line;
};

// The texts.
namespace fault {
// Characters and lines.
Fault NotUtf8();
Fault NotInCodePage(char32_t c, std::uint16_t codePage);
Fault TextTooLong();
Fault NulInText();
Fault RunByteInside();
Fault TitleTooLong();
Fault CreditTooLong();
Fault MenuTextTooLong();
Fault ReadAsUtf8();
Fault LineEndsChange(bool fromCrLf);
// A line that begins like command, word as written; readAs says what it is taken for.
Fault LooksLike(std::string_view word, std::string_view command, std::string_view readAs, const CodePage& cp);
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
// The file of the sources' code page names none that a build knows.
Fault NoCodePage();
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
Fault EntryNamedTwice(std::string_view text, std::uint32_t firstLine, const CodePage& cp);
Fault SeeAlsoNamesNoFile(std::string_view text, std::string_view object, const CodePage& cp);
// item as written; begin, the entries of source that begin with it (the first few of them) and
// how many there are; those of a first column that equals it are among them.
Fault SeeAlsoNamesNoEntry(std::string_view item, std::string_view trimmed, std::string_view source,
                          const std::vector<EntryCandidate>& begin, std::size_t count, const CodePage& cp);
Fault SeeAlsoEntryWithoutText(std::string_view text, std::string_view source, const CodePage& cp);
}  // namespace fault

}  // namespace kivra
