#include "writers/sources/source_file.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/spool.h"
#include "io/written_list.h"
#include "writers/text_lines.h"

namespace kivra {

TextOut SourceOut;

namespace {

constexpr std::size_t SourceBuffer = 64 * 1024;

std::string SourceName(std::uint32_t fileNumber) { return BaseName + Num3(fileNumber) + ".ASC"; }

// BaseName + number + ".NGO": the object file the compiler makes from that source file.
void WriteObjectName(TextOut& out, std::uint32_t fileNumber) {
  OutWrite(out, BaseName);
  OutWrite(out, Num3(ShownNumber(fileNumber)));
  OutWrite(out, ".NGO");
}

// What the walk says beside the source files: the progress on the console and the report's
// lines. Written at once, or, while the files go out through a spool, held until the files
// made before it are whole: a failure of the disk then leaves the console and the report as a
// run that writes each file itself leaves them, without what came after the failed write.
class Said {
 public:
  explicit Said(bool holds) : holds_(holds) {}

  // Progress text. A pending interrupt ends the run here, held or not.
  void Progress(std::string_view text) {
    if (!holds_) return ConsoleText(text);
    CheckInterrupt();
    Hold(Kind::Progress, text);
  }
  void ProgressLine(std::string_view text = {}) {
    if (!holds_) return ConsoleLine(text);
    CheckInterrupt();
    text_.append(text);
    Hold(Kind::Progress, "\r\n");
  }
  // "File : " and the file's name, as a line.
  void FileLine(const std::string& name) {
    if (!holds_) return ConsoleLine({{"File : "}, {name, TextKind::Name}});
    CheckInterrupt();
    Hold(Kind::FileLine, name);
  }
  void ReportLine(const std::string& line) {
    if (!holds_) return OutLine(Report, line);
    Hold(Kind::Report, line);
  }

  // How much was said so far: the spool's marks.
  const std::size_t* Counter() const { return &count_; }
  std::size_t Count() const { return count_; }
  // Lets out what was said before mark.
  void Release(std::size_t mark) {
    while (base_ < mark && first_ < items_.size()) {
      const Item& item = items_[first_];
      const std::string_view text(text_.data() + from_, item.End - from_);
      switch (item.What) {
        case Kind::Progress: ConsoleText(text); break;
        case Kind::FileLine: ConsoleLine({{"File : "}, {text, TextKind::Name}}); break;
        case Kind::Report: OutLine(Report, text); break;
      }
      from_ = item.End;
      ++first_;
      ++base_;
    }
    if (first_ == items_.size()) {
      items_.clear();
      text_.clear();
      first_ = 0;
      from_ = 0;
    } else if (first_ >= CompactAfter) {
      // What is let out goes, so that the held room follows what the spool holds.
      text_.erase(0, from_);
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(first_));
      for (Item& item : items_) item.End -= from_;
      first_ = 0;
      from_ = 0;
    }
  }

 private:
  enum class Kind : std::uint8_t { Progress, FileLine, Report };
  // The held texts stand one after another in text_; each item ends where End says.
  struct Item {
    Kind What;
    std::size_t End;
  };
  static constexpr std::size_t CompactAfter = 4096;
  void Hold(Kind kind, std::string_view text) {
    text_.append(text);
    items_.push_back(Item{kind, text_.size()});
    ++count_;
  }

  bool holds_;
  std::vector<Item> items_;
  std::string text_;
  std::size_t first_ = 0;  // the first item not let out
  std::size_t from_ = 0;   // where its text begins
  std::size_t base_ = 0;   // items let out
  std::size_t count_ = 0;  // items said
};

// The walk's consumer that writes a source file into Out: "!Short:" and "!File:" lines, the
// lines of each long text, its "!Seealso:" line; the progress letters on the console; the
// see-also items that no source file holds into the report. The file that an entry leads to
// takes the entry's text as its title. Without Files (report only) nothing goes to Out and no
// line of a text is decoded: the console, the report and the titles are the same.
template <bool Files>
struct SourceWriter {
  static constexpr bool ReadsTexts = true;
  static constexpr bool MakesTitles = true;
  TextOut& Out;
  Said& Says;
  // The lines of the UTF-8 form, through the guide's code page.
  LinesDecoder Utf8Decode = DecodeLinesUtf8;
  std::uint32_t FileNumber = 0;
  bool Short = false;
  bool InSeeAlso = false;

  void FileBegins(std::uint32_t fileNumber, std::int32_t) {
    FileNumber = fileNumber;
    Short = false;
    Says.FileLine(SourceName(fileNumber));
  }
  void ShortFile(std::uint32_t) { Short = true; }
  void Entry(const WalkEntry& e) {
    if constexpr (Files) {
      OutWrite(Out, "!Short:");
      OutLine(Out, e.Text);
    }
    if (e.Leads == EntryLeads::ThisFile) {
      Says.Progress(e.Index == 0 ? "sl" : "l");
    } else if (e.Leads == EntryLeads::OtherFile) {
      Says.Progress("f");
      if constexpr (Files) {
        OutWrite(Out, "!File:");
        WriteObjectName(Out, e.File);
        OutLine(Out);
      }
    }
  }
  void LongText(std::int32_t, const StrucRead& s, const WalkEntry* entry) {
    if (entry == nullptr) Says.ProgressLine("l");
    if constexpr (Files) {
      if (Out.Utf8) {
        WriteTextLines(Out, s, Utf8Decode, Utf8LineRoom);
      } else {
        LinesDecoder decode = DecodeLines;
        WriteTextLines(Out, s, decode, BytesCrLf::LineRoom);
      }
    }
  }
  void SeeAlso(const WalkSeeAlso& s) {
    if constexpr (Files) {
      if (s.Index == 0) {
        OutWrite(Out, "!Seealso:");
        InSeeAlso = true;
      }
      if (s.File != FileNumber) {
        WriteObjectName(Out, s.File);
        OutWrite(Out, ":");
      }
      OutWrite(Out, "\"");
      OutWrite(Out, s.Text);
      OutWrite(Out, "\"  ");
    }
    if (s.File == NoFile) Says.ReportLine("Unresolved S/A (file: " + Num3(FileNumber) + ")");
  }
  void LongEnds() {
    if constexpr (Files) {
      if (InSeeAlso) OutLine(Out);
    }
    InSeeAlso = false;
  }
  void FileEnds() {
    if (Short) Says.ProgressLine();
  }
};

// The end of a source pass that met a stop: the file being written keeps what it holds (a
// damaged database, a failure elsewhere) or goes (the interrupt), and the files before it are
// finished. The file that keeps what it holds is left open as SourceOut, as a run that writes
// each file itself leaves it, for the run's end to close after the report. A failure of the
// spool comes first: a run that writes each file itself stops at the failed write, before
// anything that came after it.
[[noreturn]] void EndStoppedPass(Spool& spool, const OutPlace& here, const CodePage& cp, Said& says,
                                 const RunStop& stop) {
  const std::string name = SourceOut.ListedName;
  if (stop.What == RunStop::Interrupt) {
    spool.Discard(SourceOut);
  } else {
    int fd = -1;
    OutFile file;
    if (spool.TakeBack(SourceOut, fd, file)) {
      OutAdoptFd(SourceOut, fd, std::move(file), here.ShownPrefix + name, SourceBuffer, here.List, name);
      SourceOut.Utf8 = here.Utf8;
      OutUseCodePage(SourceOut, cp);
    }
  }
  SpoolFailure failure;
  const bool whole = spool.Settle(failure);
  spool.Stop();
  // Once interrupted, the run writes nothing more.
  if (stop.What != RunStop::Interrupt) says.Release(whole ? says.Count() : failure.Mark);
  if (!whole) {
    // The spool failed first: the file it cut short is gone, and none after it is made.
    if (SourceOut.IsOpen) OutDiscard(SourceOut);
    throw failure.Stop;
  }
  throw stop;
}

// The source files through a spool, into the run's place here.
void WriteSourceFiles(const OutPlace& here, SourceWalk& walk, GuideIndex& index) {
  SpoolPlace place;
  place.Dir = here.Dir;
  place.ShownPrefix = here.ShownPrefix;
  place.Utf8 = here.Utf8;
  if (WrittenList* list = here.List) {
    place.Placed = [list](const std::string& name, const struct stat& st) { list->NoteFile(name, st); };
  }
  Said says(true);
  Spool spool;
  spool.Start(std::move(place), Spool::WritersForRun());
  spool.MarkWith(says.Counter());
  SourceWriter<true> writer{SourceOut, says};
  writer.Utf8Decode = Utf8LinesDecoder(walk.Opened.Page);
  try {
    for (const FileNode& node : index.Files()) {
      // The name goes with the stream, for a stop that leaves the file to the run's end.
      SourceOut.ListedName = SourceName(node.FileNumber);
      spool.Create(SourceOut, node.FileNumber, SourceOut.ListedName);
      OutUseCodePage(SourceOut, walk.Opened.Page);
      WalkSourceFile(walk, writer, node.Offset, node.FileNumber, true);
      spool.Close(SourceOut);
      says.Release(spool.PlacedMark());
    }
  } catch (const RunStop& stop) {
    EndStoppedPass(spool, here, walk.Opened.Page, says, stop);
  } catch (const std::bad_alloc&) {
    EndStoppedPass(spool, here, walk.Opened.Page, says, IoFailure(ENOMEM, "allocate", "memory"));
  }
  SpoolFailure failure;
  const bool whole = spool.Settle(failure);
  spool.Stop();
  says.Release(whole ? says.Count() : failure.Mark);
  if (!whole) throw failure.Stop;
}

}  // namespace

void WriteSourceFile(SourceWalk& walk, TextOut& out, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso) {
  Said says(false);
  SourceWriter<true> writer{out, says};
  writer.Utf8Decode = Utf8LinesDecoder(walk.Opened.Page);
  WalkSourceFile(walk, writer, offset, fileNumber, withSeeAlso);
}

void WriteAllSources(const OutPlace& place, Guide& guide, GuideIndex& index, bool reportOnly) {
  SourceWalk walk{guide, guide.Cursor, index};
  if (!reportOnly) return WriteSourceFiles(place, walk, index);
  Said says(false);
  SourceWriter<false> writer{SourceOut, says};
  for (const FileNode& node : index.Files()) WalkSourceFile(walk, writer, node.Offset, node.FileNumber, true);
}

void WritePartialSource(const OutPlace& place, Guide& guide, std::int32_t offset) {
  // No index pass: no entry leads to a source file of its own, and every text is read.
  GuideIndex none;
  SourceWalk walk{guide, guide.Cursor, none};
  OutCreate(SourceOut, place, SourceName(PartialFileNumber), SourceBuffer);
  WriteSourceFile(walk, SourceOut, offset, PartialFileNumber, false);
  OutClose(SourceOut);
}

}  // namespace kivra
