#include "writers/sources/source_file.h"

#include <cstring>
#include <string>

#include "index/file_list.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"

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

}  // namespace

void ResetSourceWriter() {
  SourceOut.IsOpen = false;
  SourceOut.Used = 0;
}

void WriteLongLines(TextOut& out) {
  // Counts never reach past the body: a damaged count word can't make a small database
  // write gigabytes.
  const std::uint32_t length = BodyLength;
  std::uint32_t lines = WordAt(StrucBuffer, CountField);
  Text140 text;
  std::uint32_t consumed = 0;
  std::uint32_t pos = BufferPos(0);
  while (lines > 0 && pos - BufferPos(0) < length) {
    // Lines go straight into the buffer while the longest would fit there; the line that
    // might not goes through OutLine, which sends the buffer out when it must.
    OutCommit(out, DecodeLines(StrucBuffer, pos, lines, length, OutTail(out), OutFree(out)));
    if (lines == 0 || pos - BufferPos(0) >= length) break;
    DecodeText(StrucBuffer, pos, text, consumed);
    OutLine(out, text.View());
    pos = NextTextPos(StrucBuffer, pos, consumed);
    --lines;
  }
}

void WriteSeeAlso(TextOut& out, std::uint32_t fileNumber) {
  const SeeAlsoBlock block = SeeAlsoOf();
  if (block.Entries == 0) return;
  OutWrite(out, "!Seealso:");
  Text140 text;
  std::uint32_t consumed = 0;
  std::uint32_t pos = BufferPos(SeeAlsoTextPos(block.At, block.Count));
  for (std::uint32_t k = 0; k < block.Entries; ++k) {
    const std::uint32_t f = FileContaining(LongAt(StrucBuffer, BufferPos(SeeAlsoTargetPos(block.At, k))));
    if (f != fileNumber) {
      WriteObjectName(out, f);
      OutWrite(out, ":");
      if (f == NoFile) OutLine(Report, "Unresolved S/A (file: " + Num3(fileNumber) + ")");
    }
    if (OutFree(out) >= TextCapacity + DecodeSlack + 4) {
      // Straight into the buffer, between its quotes, as long as the longest text would fit.
      char* at = OutTail(out);
      at[0] = '"';
      const std::uint32_t len = DecodeTextTo(StrucBuffer, pos, at + 1, consumed);
      std::memcpy(at + 1 + len, "\"  ", 3);
      OutCommit(out, len + 4);
    } else {
      DecodeText(StrucBuffer, pos, text, consumed);
      OutWrite(out, "\"");
      OutWrite(out, text.View());
      OutWrite(out, "\"  ");
    }
    pos = NextTextPos(StrucBuffer, pos, consumed);
  }
  OutLine(out);
}

void WriteLongText(TextOut& out, std::uint32_t fileNumber, bool withSeeAlso) {
  WriteLongLines(out);
  if (withSeeAlso) WriteSeeAlso(out, fileNumber);
}

void WriteSourceFile(TextOut& out, std::int32_t offset, std::uint32_t fileNumber, bool withSeeAlso) {
  ConsoleLine({{"File : "}, {SourceName(fileNumber), TextKind::Name}});
  ReadFileStruc(offset);
  if (CurrentStrucId == LongId) {
    ConsoleLine("l");
    WriteLongText(out, fileNumber, withSeeAlso);
    return;
  }
  // A short structure (a menu takes the same path): its entries are taken from ShortBuffer,
  // since reading a target replaces StrucBuffer.
  const std::uint32_t entries = TakeShort();
  Text140 text;
  std::int32_t target = NoOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    ShortEntry(i, text, target);
    OutWrite(out, "!Short:");
    OutLine(out, text.View());
    if (target == NoOffset) continue;
    const std::uint32_t fn = FileAtOffset(target);
    if (fn == NoFile) {
      ConsoleText(i == 0 ? "sl" : "l");
      ReadStrucAt(target);
      WriteLongText(out, fileNumber, withSeeAlso);
    } else {
      TitleFile(fn, TitleFrom::Entry, text.View());
      ConsoleText("f");
      OutWrite(out, "!File:");
      WriteObjectName(out, fn);
      OutLine(out);
    }
  }
  ConsoleLine();
}

void WriteAllSources(bool reportOnly) {
  for (std::size_t k = 0; k < FileList.size(); ++k) {
    const std::uint32_t number = FileList[k].FileNumber;
    const std::int32_t offset = FileList[k].Offset;
    if (reportOnly) {
      OutOpenNull(SourceOut, "NUL", SourceBuffer);
    } else {
      OutCreate(SourceOut, SourceName(number), SourceBuffer);
    }
    WriteSourceFile(SourceOut, offset, number, true);
    OutClose(SourceOut);
  }
}

void WritePartialSource(std::int32_t offset) {
  OutCreate(SourceOut, SourceName(PartialFileNumber), SourceBuffer);
  WriteSourceFile(SourceOut, offset, PartialFileNumber, false);
  OutClose(SourceOut);
}

}  // namespace kivra
