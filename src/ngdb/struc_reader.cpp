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

// Takes up to n bytes at the database position into dst, undoing the scrambling as they are
// copied: one pass over the bytes, 32 at a time. Returns how many were taken.
std::size_t ReadDescrambled(unsigned char* dst, std::size_t n) {
  constexpr std::uint64_t Key = ScrambleByte * 0x0101010101010101ull;
  std::size_t got = 0;
  const unsigned char* src = DatabaseTake(n, got);
  std::size_t i = 0;
  for (; i + 32 <= got; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, src + i, sizeof w);
    for (std::uint64_t& x : w) x ^= Key;
    std::memcpy(dst + i, w, sizeof w);
  }
  for (; i < got; ++i) dst[i] = static_cast<unsigned char>(src[i] ^ ScrambleByte);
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
  std::memset(ShortBuffer, 0, sizeof ShortBuffer);
  ShortBodyLength = 0;
  CurrentStrucId = 0;
  StrucOffset = 0;
  BodyLength = 0;
}

void ReadStruc(std::uint16_t& id, bool readBody) {
  if (DatabaseAtEnd()) return;
  StrucOffset = static_cast<std::int32_t>(DatabasePos());
  std::size_t got = ReadDescrambled(StrucBuffer, StrucHeaderSize);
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
  got = ReadDescrambled(StrucBuffer + StrucHeaderSize, BodyLength);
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
