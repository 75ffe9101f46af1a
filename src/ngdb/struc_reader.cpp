#include "ngdb/struc_reader.h"

#include <cstdint>
#include <cstring>

#include "io/stop.h"
#include "ngdb/database_file.h"

namespace kivra {

namespace {

// Takes up to n bytes at the database position into dst, undoing the scrambling as they are
// copied. Returns how many were taken.
std::size_t ReadDescrambled(DatabaseFile& db, unsigned char* dst, std::size_t n) {
  std::size_t got = 0;
  const unsigned char* src = DatabaseTake(db, n, got);
  ScrambleCopy(dst, src, got);
  return got;
}

// True when buf[start..limit] is all zero (an empty range counts as zero); it then moves the
// database to its end, so that every caller's end test is true.
bool ZeroTail(DatabaseFile& db, const StrucBuf& buf, std::size_t start, std::size_t limit) {
  for (std::size_t i = start; i <= limit && i < StrucBufferSize; ++i) {
    if (buf[i] != 0) return false;
  }
  (void)DatabaseSeek(db, DatabaseSize(db));
  return true;
}

}  // namespace

StrucCursor::StrucCursor() : buffer_(std::make_unique<Bytes>()), short_(std::make_unique<Bytes>()) {
  last_.Bytes = &buffer_->Bytes;
}

StrucCursor::StrucCursor(const StrucCursor& other)
    : ShortBodyLength(other.ShortBodyLength),
      buffer_(std::make_unique<Bytes>(*other.buffer_)),
      short_(std::make_unique<Bytes>(*other.short_)),
      last_(other.last_) {
  last_.Bytes = &buffer_->Bytes;
}

StrucCursor& StrucCursor::operator=(const StrucCursor& other) {
  if (this == &other) return *this;
  *buffer_ = *other.buffer_;
  *short_ = *other.short_;
  ShortBodyLength = other.ShortBodyLength;
  last_ = other.last_;
  last_.Bytes = &buffer_->Bytes;
  return *this;
}

const StrucRead& ReadStrucAt(DatabaseFile& db, StrucCursor& cursor, std::int64_t offset, BodyRead body) {
  DatabaseSeekOrFail(db, offset);
  StrucRead& s = cursor.Last();
  StrucBuf& buf = cursor.Buffer();
  s.Fresh = false;
  if (DatabaseAtEnd(db)) return s;
  const auto at = static_cast<std::int32_t>(DatabasePos(db));
  std::size_t got = ReadDescrambled(db, buf, StrucHeaderSize);
  // A file that has shrunk since it was opened may end right here: then nothing is read.
  if (got == 0) return s;
  s.Fresh = true;
  s.Offset = at;
  if (got < StrucHeaderSize || WordAt(buf, BodyLengthField) == 0) {
    if (ZeroTail(db, buf, 0, got - 1)) {
      s.Id = EndOfData;
      return s;
    }
    Stop(CodeUnexpectedEof);
  }
  s.Id = WordAt(buf, IdField);
  if (s.Id > MenuId) return s;
  s.BodyLength = WordAt(buf, BodyLengthField);
  if (body == BodyRead::Skip || (body == BodyRead::Probe && DatabaseLeft(db) >= s.BodyLength)) {
    DatabaseSkip(db, s.BodyLength);
    return s;
  }
  got = ReadDescrambled(db, buf + StrucHeaderSize, s.BodyLength);
  if (got == s.BodyLength) return s;
  // A body that delivers no byte at all has nothing to test for zero fill: it is cut short.
  if (got > 0 && ZeroTail(db, buf, StrucHeaderSize, StrucHeaderSize + got - 1)) {
    s.Id = EndOfData;
    return s;
  }
  if (s.BodyLength - got > 2) Stop(CodeUnexpectedEof);
  buf[StrucHeaderSize + got] = 0;
  return s;
}

}  // namespace kivra
