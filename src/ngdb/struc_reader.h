// The structure reader: a cursor that reads and descrambles the structure at an offset of a
// database, and finds the end of the data and a database cut short. Every pass reads its
// structures through ReadStrucAt, the one way to read one.
#pragma once

#include <cstdint>
#include <memory>

#include "ngdb/database_file.h"
#include "ngdb/layout.h"
#include "ngdb/struc_buffer.h"

namespace kivra {

// What a read does with the body of the structure it meets.
enum class BodyRead : std::uint8_t {
  Whole,  // read into the buffer
  Skip,   // passed over: the position moves past it, the buffer keeps what it held there
  Probe,  // the outcome that a whole read has (the id, a stop, the position after it), but the
          // body is copied only where the file cuts it short: a complete body is passed over
};

// The structure a cursor holds: the one read last.
struct StrucRead {
  // 0 short, 1 long, 2 menu; above 2 the stop: EndOfData where the data ends in zero fill, or
  // an id that no kind of structure has. A stop has only its header read, and BodyLength is
  // then the one read before.
  StrucId Id = 0;
  std::int32_t Offset = 0;
  std::uint16_t BodyLength = 0;
  // False when nothing stood at the offset to be read (the file ends there, or ends there now
  // that it has shrunk): the cursor then still holds the structure read before, all of it.
  bool Fresh = false;
  // Its 26 header bytes and its body, descrambled; what an earlier structure left stands
  // behind them.
  const StrucBuf* Bytes = nullptr;

  bool Stopped() const { return Id > MenuId; }
  const StrucBuf& Buf() const { return *Bytes; }
};

// A cursor over a database: the buffer of the structure read last, and a second one for the
// short structure whose entries a walk is taking (reading a target replaces the first). Both
// start as zeros. A copy is a cursor of its own with the same bytes: a pass that must not
// change what later passes find in the buffers reads through one.
class StrucCursor {
 public:
  StrucCursor();
  StrucCursor(const StrucCursor& other);
  StrucCursor& operator=(const StrucCursor& other);
  StrucCursor(StrucCursor&&) noexcept = default;
  StrucCursor& operator=(StrucCursor&&) noexcept = default;
  ~StrucCursor() = default;

  StrucBuf& Buffer() { return buffer_->Bytes; }
  const StrucBuf& Buffer() const { return buffer_->Bytes; }
  StrucBuf& ShortBuffer() { return short_->Bytes; }
  const StrucBuf& ShortBuffer() const { return short_->Bytes; }
  // The structure read last, in Buffer.
  const StrucRead& Last() const { return last_; }
  StrucRead& Last() { return last_; }
  // The body length of the short structure copied into ShortBuffer.
  std::uint16_t ShortBodyLength = 0;

 private:
  struct Bytes {
    StrucBuf Bytes{};
  };
  std::unique_ptr<Bytes> buffer_;
  std::unique_ptr<Bytes> short_;
  StrucRead last_;
};

// Reads the structure at offset (a negative one fails as the seek of the run): its header
// always, its body as body says. Gives the structure the cursor then holds (Fresh false when
// nothing stood there). A header or body that the file cuts short, not in zero fill, stops the
// run with "Unexpected Eof."; a body cut short by at most 2 bytes reads as far as it goes,
// with a NUL after it. Zero fill where the header or body would be is the end of the data:
// the position moves to the end of the file.
const StrucRead& ReadStrucAt(DatabaseFile& db, StrucCursor& cursor, std::int64_t offset, BodyRead body = BodyRead::Whole);

}  // namespace kivra
