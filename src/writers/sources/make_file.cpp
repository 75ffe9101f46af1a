#include "writers/sources/make_file.h"

#include <cstdint>

#include "io/format.h"
#include "io/outputs.h"
#include "io/text_out.h"

namespace kivra {

namespace {
// The object list: each name in a field of 14, lines that go on begin 9 blanks in, and a line
// breaks once it is wider than 64.
constexpr std::uint16_t ObjectWidth = 14;
constexpr std::uint16_t ListIndent = 9;
constexpr std::uint16_t BreakAfter = 64;
}  // namespace

void WriteMakeFile(const OutPlace& place, std::uint32_t fileCount) {
  TextOut out;
  OutCreate(out, place, BaseName + ".MAK", 16384);
  OutLine(out, "# Type:  MAKE -f" + BaseName + ".MAK");
  OutLine(out);
  OutLine(out, ".ASC.NGO:");
  OutLine(out, PadRight("", 12) + "NGC $<");
  OutLine(out);
  OutWrite(out, "OBJECTS= ");
  std::uint16_t column = ListIndent;
  for (std::uint32_t i = 1; i <= fileCount; ++i) {
    OutWrite(out, PadRight(BaseName + Num3(i) + ".NGO", ObjectWidth));
    column = static_cast<std::uint16_t>(column + ObjectWidth);
    if (column > BreakAfter) {
      OutWrite(out, "\\\r\n");
      OutWrite(out, PadRight("", ListIndent));
      column = ListIndent;
    }
  }
  OutWrite(out, "\r\n\r\n");
  OutLine(out, "NEWNG.NG:   $(OBJECTS)");
  OutLine(out, PadRight("", ListIndent) + "NGML " + BaseName + ".LCF");
  OutClose(out);
}

}  // namespace kivra
