#include "writers/sources/source_file.h"

#include <string>

#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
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

// The walk's consumer that writes a source file into Out: "!Short:" and "!File:" lines, the
// lines of each long text, its "!Seealso:" line; the progress letters on the console; the
// see-also items that no source file holds into the report. The file that an entry leads to
// takes the entry's text as its title.
struct SourceWriter {
  static constexpr bool ReadsTexts = true;
  static constexpr bool MakesTitles = true;
  TextOut& Out;
  std::uint32_t FileNumber = 0;
  bool Short = false;
  bool InSeeAlso = false;
  // The lines of the UTF-8 form, through the guide's code page.
  LinesDecoder Utf8Decode = DecodeLinesUtf8;

  void FileBegins(std::uint32_t fileNumber, std::int32_t) {
    FileNumber = fileNumber;
    ConsoleLine({{"File : "}, {SourceName(fileNumber), TextKind::Name}});
  }
  void ShortFile(std::uint32_t) { Short = true; }
  void Entry(const WalkEntry& e) {
    OutWrite(Out, "!Short:");
    OutLine(Out, e.Text);
    if (e.Leads == EntryLeads::ThisFile) {
      ConsoleText(e.Index == 0 ? "sl" : "l");
    } else if (e.Leads == EntryLeads::OtherFile) {
      ConsoleText("f");
      OutWrite(Out, "!File:");
      WriteObjectName(Out, e.File);
      OutLine(Out);
    }
  }
  void LongText(std::int32_t, const StrucRead& s, const WalkEntry* entry) {
    if (entry == nullptr) ConsoleLine("l");
    if (Out.Utf8) {
      WriteTextLines(Out, s, Utf8Decode, Utf8LineRoom);
    } else {
      LinesDecoder decode = DecodeLines;
      WriteTextLines(Out, s, decode, BytesCrLf::LineRoom);
    }
  }
  void SeeAlso(const WalkSeeAlso& s) {
    if (s.Index == 0) {
      OutWrite(Out, "!Seealso:");
      InSeeAlso = true;
    }
    if (s.File != FileNumber) {
      WriteObjectName(Out, s.File);
      OutWrite(Out, ":");
      if (s.File == NoFile) OutLine(Report, "Unresolved S/A (file: " + Num3(FileNumber) + ")");
    }
    OutWrite(Out, "\"");
    OutWrite(Out, s.Text);
    OutWrite(Out, "\"  ");
  }
  void LongEnds() {
    if (InSeeAlso) OutLine(Out);
    InSeeAlso = false;
  }
  void FileEnds() {
    if (Short) ConsoleLine();
  }
};

}  // namespace

void ResetSourceWriter() {
  SourceOut.IsOpen = false;
  SourceOut.Used = 0;
}

void WriteSourceFile(SourceWalk& walk, TextOut& out, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso) {
  SourceWriter writer{out};
  writer.Utf8Decode = Utf8LinesDecoder(walk.Opened.Page);
  WalkSourceFile(walk, writer, offset, fileNumber, withSeeAlso);
}

void WriteAllSources(Guide& guide, GuideIndex& index, bool reportOnly) {
  SourceWalk walk{guide, guide.Cursor, index};
  for (std::size_t k = 0; k < index.Files().size(); ++k) {
    const std::uint32_t number = index.Files()[k].FileNumber;
    const std::int32_t offset = index.Files()[k].Offset;
    if (reportOnly) {
      OutOpenNull(SourceOut, "NUL", SourceBuffer);
    } else {
      OutCreate(SourceOut, SourceName(number), SourceBuffer);
      OutUseCodePage(SourceOut, guide.Page);
    }
    WriteSourceFile(walk, SourceOut, offset, number, true);
    OutClose(SourceOut);
  }
}

void WritePartialSource(Guide& guide, std::int32_t offset) {
  // No index pass: no entry leads to a source file of its own, and every text is read.
  GuideIndex none;
  SourceWalk walk{guide, guide.Cursor, none};
  OutCreate(SourceOut, SourceName(PartialFileNumber), SourceBuffer);
  WriteSourceFile(walk, SourceOut, offset, PartialFileNumber, false);
  OutClose(SourceOut);
}

}  // namespace kivra
