#include "ngdb/struc_reader.h"

#include <cstdint>
#include <cstring>

#include "io/stop.h"
#include "ngdb/database_file.h"

namespace kivra {

StrucBuf StrucBuffer;
std::uint16_t CurrentStrucId = 0;
std::int32_t StrucOffset = 0;
std::uint16_t BodyLength = 0;

namespace {

// Takes up to n bytes at the database position into dst, undoing the scrambling as they are
// copied. Returns how many were taken.
std::size_t ReadDescrambled(unsigned char* dst, std::size_t n) {
  std::size_t got = 0;
  const unsigned char* src = DatabaseTake(n, got);
  ScrambleCopy(dst, src, got);
  return got;
}

// True when StrucBuffer[start..limit] is all zero (an empty range counts as zero); it then
// moves the database to its end, so that every caller's end test is true.
bool ZeroTail(std::size_t start, std::size_t limit) {
  for (std::size_t i = start; i <= limit && i < StrucBufferSize; ++i) {
    if (StrucBuffer[i] != 0) return false;
  }
  (void)DatabaseSeek(DatabaseSize);
  return true;
}

}  // namespace

void ResetStrucReader() {
  std::memset(StrucBuffer, 0, sizeof StrucBuffer);
  CurrentStrucId = 0;
  StrucOffset = 0;
  BodyLength = 0;
}

namespace {

enum class BodyRead { Skip, Read, Probe };

void ReadStrucWith(std::uint16_t& id, BodyRead body) {
  if (DatabaseAtEnd()) return;
  const auto at = static_cast<std::int32_t>(DatabasePos());
  std::size_t got = ReadDescrambled(StrucBuffer, StrucHeaderSize);
  // A file that has shrunk since it was opened may end right here: then nothing is read.
  if (got == 0) return;
  StrucOffset = at;
  if (got < StrucHeaderSize || WordAt(StrucBuffer, BodyLengthField) == 0) {
    if (ZeroTail(0, got - 1)) {
      id = EndOfData;
      return;
    }
    Stop(CodeUnexpectedEof);
  }
  id = WordAt(StrucBuffer, IdField);
  if (id > MenuId) return;
  BodyLength = WordAt(StrucBuffer, BodyLengthField);
  if (body == BodyRead::Skip || (body == BodyRead::Probe && DatabaseLeft() >= BodyLength)) {
    DatabaseSkip(BodyLength);
    return;
  }
  got = ReadDescrambled(StrucBuffer + StrucHeaderSize, BodyLength);
  if (got == BodyLength) return;
  // A body that delivers no byte at all has nothing to test for zero fill: it is cut short.
  if (got > 0 && ZeroTail(StrucHeaderSize, StrucHeaderSize + got - 1)) {
    id = EndOfData;
    return;
  }
  if (BodyLength - got > 2) Stop(CodeUnexpectedEof);
  StrucBuffer[StrucHeaderSize + got] = 0;
}

}  // namespace

void ReadStruc(std::uint16_t& id, bool readBody) { ReadStrucWith(id, readBody ? BodyRead::Read : BodyRead::Skip); }

void ProbeStruc(std::uint16_t& id) { ReadStrucWith(id, BodyRead::Probe); }

}  // namespace kivra
