#include "ngdb/struc_reader.h"

#include <cstdint>
#include <cstring>

#include "driver/terminate.h"
#include "ngdb/database_file.h"

namespace kivra {

StrucBuf StrucBuffer;
StrucBuf ShortBuffer;
std::uint16_t ShortBodyLength = 0;
std::uint16_t CurrentStrucId = 0;
std::int32_t StrucOffset = 0;
std::uint16_t BodyLength = 0;

namespace {

void Descramble(unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] ^= ScrambleByte;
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
  std::memset(ShortBuffer, 0, sizeof ShortBuffer);
  ShortBodyLength = 0;
  CurrentStrucId = 0;
  StrucOffset = 0;
  BodyLength = 0;
}

void ReadStruc(std::uint16_t& id, bool readBody) {
  if (DatabaseAtEnd()) return;
  StrucOffset = static_cast<std::int32_t>(DatabasePos());
  std::size_t got = DatabaseRead(StrucBuffer, StrucHeaderSize);
  Descramble(StrucBuffer, got);
  if (got < StrucHeaderSize || WordAt(StrucBuffer, BodyLengthField) == 0) {
    if (ZeroTail(0, got - 1)) {
      id = EndOfData;
      return;
    }
    Terminate(CodeUnexpectedEof);
  }
  id = WordAt(StrucBuffer, IdField);
  if (id > MenuId) return;
  BodyLength = WordAt(StrucBuffer, BodyLengthField);
  if (!readBody) {
    (void)DatabaseSeek(static_cast<std::int64_t>(StrucOffset) + static_cast<std::int64_t>(StrucHeaderSize) + BodyLength);
    return;
  }
  got = DatabaseRead(StrucBuffer + StrucHeaderSize, BodyLength);
  Descramble(StrucBuffer + StrucHeaderSize, got);
  if (got == BodyLength) return;
  // A body that delivers no byte at all has nothing to test for zero fill: it is cut short.
  if (got > 0 && ZeroTail(StrucHeaderSize, StrucHeaderSize + got - 1)) {
    id = EndOfData;
    return;
  }
  if (BodyLength - got > 2) Terminate(CodeUnexpectedEof);
  StrucBuffer[StrucHeaderSize + got] = 0;
}

void DecodeText(const StrucBuf& buf, std::uint32_t pos, Text140& text, std::uint32_t& consumed) {
  std::uint16_t len = 0;
  std::uint32_t p = pos;
  for (;;) {
    const std::uint8_t c = ByteAt(buf, p);
    if (c == 0 || len == TextCapacity) break;
    const std::uint8_t n = ByteAt(buf, p + 1);
    if (c == BlankRunByte && n != 0) {
      // A run of blanks never fills the last place of a text.
      const std::uint16_t room = static_cast<std::uint16_t>(TextCapacity - 1 - len);
      const std::uint16_t take = n < room ? n : room;
      std::memset(text.Chars + len, ' ', take);
      len = static_cast<std::uint16_t>(len + take);
      p += 2;
    } else {
      text.Chars[len++] = static_cast<char>(c);
      p += 1;
    }
  }
  text.Len = len;
  consumed = p - pos;
}

std::uint32_t NextTextPos(const StrucBuf& buf, std::uint32_t pos) {
  if (pos >= StrucBufferSize) return pos == UINT32_MAX ? pos : pos + 1;
  const void* nul = std::memchr(buf + pos, 0, StrucBufferSize - pos);
  if (nul == nullptr) return static_cast<std::uint32_t>(StrucBufferSize) + 1;
  return static_cast<std::uint32_t>(static_cast<const unsigned char*>(nul) - buf) + 1;
}

}  // namespace kivra
