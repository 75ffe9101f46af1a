/*
 * Puts the finished database into one output stream, front to back: a plain header, then each
 * menu, then the image of structures. Menus are built one at a time in a work buffer and
 * scrambled, as the image is, while they are copied into the stream's buffer. The link control
 * data must have been read and the image's targets resolved before, since both are written as they
 * stand.
 */
#include "writers/build/guide_writer.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/console.h"
#include "io/text_out.h"
#include "ngdb/layout.h"
#include "writers/build/build_faults.h"
#include "writers/build/guide_image.h"
#include "writers/build/link_control.h"
#include "writers/build/text_coder.h"

namespace kivra {

namespace {

constexpr std::size_t GuideBuffer = 256 * 1024;

TextOut GuideOut;

// Low byte first, whatever the machine: 0x1234 is stored as 34 12. Bits above the low 16 are
// dropped.
void PutWord(unsigned char* at, std::size_t pos, std::uint32_t v) {
  at[pos] = static_cast<unsigned char>(v & 0xFF);
  at[pos + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Goes through unsigned so that the shifts are well defined for negatives: -1 becomes FF in every
// byte.
void PutLong(unsigned char* at, std::size_t pos, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < LongSize; ++i) at[pos + i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

// Bytes of structures, scrambled on their way into the stream.
void PutScrambled(const unsigned char* from, std::size_t size) {
  // The product repeats the byte in all eight places, so the word loop gives the same result in
  // either byte order.
  constexpr std::uint64_t Scramble8 = 0x0101010101010101ull * ScrambleByte;
  while (size > 0) {
    if (OutFree(GuideOut) < 8) {
      // A big database takes a while to write: the interrupt is seen between its blocks.
      InterruptPoint();
      OutFlush(GuideOut);
    }
    const std::size_t n = size < OutFree(GuideOut) ? size : OutFree(GuideOut);
    char* to = OutTail(GuideOut);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, from + i, 8);
      w ^= Scramble8;
      std::memcpy(to + i, &w, 8);
    }
    // The up to seven bytes left over from the word loop.
    for (; i < n; ++i) to[i] = static_cast<char>(from[i] ^ ScrambleByte);
    OutCommit(GuideOut, n);
    from += n;
    size -= n;
  }
}

void WriteHeader() {
  unsigned char header[GuideHeaderSize] = {};
  std::memcpy(header + SignatureOffset, Signature, SignatureSize);
  PutWord(header, MenuCountOffset, static_cast<std::uint32_t>(LinkMenus.size()));
  // Nothing is cut here: the lengths rest on the limits checked when the link control file was
  // read. The zeroed header fills the rest of each field.
  std::memcpy(header + TitleOffset, LinkTitle.data(), LinkTitle.size());
  for (std::size_t i = 0; i < CreditCount; ++i) {
    std::memcpy(header + CreditFieldOffset(i), LinkCredits[i].data(), LinkCredits[i].size());
  }
  OutWrite(GuideOut, std::string_view(reinterpret_cast<const char*>(header), GuideHeaderSize));
}

// A menu: the targets of its items, a record for each (its text's position, then zeros) and
// one more, the title, the items' texts.
void WriteMenu(const LinkMenu& menu) {
  static unsigned char work[StrucBufferSize + CoderSlack];
  unsigned char* body = work + StrucHeaderSize;
  // One more than the items, for the title: three items give 4, which is also the stored count.
  const auto n = static_cast<std::uint32_t>(menu.Items.size() + 1);
  std::memset(body, 0, MenuTitlePos(n));
  std::size_t at = MenuTitlePos(n);
  at += CodeTextApart(menu.Title, body + at);
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    const LinkItem& item = menu.Items[i];
    PutLong(body, MenuTargetPos(i), FileTarget(item.Leads));
    // The text's position must be stored before the coded size moves it on to the next text.
    PutWord(body, MenuRecordPos(n, i), static_cast<std::uint32_t>(at));
    at += CodeTextApart(item.Text, body + at);
  }
  std::memset(work, 0, StrucHeaderSize);
  PutWord(work, IdField, MenuId);
  PutWord(work, BodyLengthField, static_cast<std::uint32_t>(at));
  PutWord(work, CountField, n);
  PutLong(work, ParentField, NoOffset);
  PutScrambled(work, StrucHeaderSize + at);
}

}  // namespace

// Only forgets the stream's state; nothing is flushed or closed here.
void ResetGuideWriter() {
  GuideOut.IsOpen = false;
  GuideOut.Used = 0;
  GuideOut.Fd = -1;
  GuideOut.TempPath.clear();
}

void WriteGuide(const std::string& outPath) {
  BuildProgress("Writing " + outPath);
  OutCreateBeside(GuideOut, outPath, GuideBuffer);
  WriteHeader();
  for (const LinkMenu& menu : LinkMenus) WriteMenu(menu);
  PutScrambled(GuideImage.get(), ImageSize);
  OutCloseInto(GuideOut);
}

}  // namespace kivra
