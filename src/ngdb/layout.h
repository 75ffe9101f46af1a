// The layout of an NG database, described once. Positions in a body count from its first
// byte, which is byte 26 of the structure; every byte of a structure is stored XOR 0x1A
// (ScrambleCopy at the end codes and decodes them).
//
// File:         0    378 bytes  GuideHeader, plain
//               378  ...        structures, one directly after another
// GuideHeader:  0 "NG" | 2 ignored (4) | 6 menu count (word) | 8 title (40, NUL-ended)
//               48 + 66i: credit line i (66, NUL-ended), i = 0..4
// StrucHeader:  0 id (word) | 2 body length (word) | 4 count (word) | 6 see-also position
//               (word) | 8 ignored (2) | 10 parent (signed long) | 14 ignored (12)
// Menu body, count n (n - 1 items):
//               4i           target of item i (long), i = 0..n-2
//               4(n-1) + 8i  record i (8 bytes), i = 0..n-1: the text position of item i
//                            (word) first; the rest, and all of the last record, ignored
//               12n - 4      the menu title (coded text)
//               count 3: targets at 0 and 4, records at 8 and 16 (and 24), title at 32
// Short body, count n:
//               6i           text position of entry i (word)
//               6i + 2       target of entry i (long), -1 for none
// Long body, count n, see-also position p:
//               0            n coded texts, one directly after another
//               p            (when p is not 0) see-also count c (word)
//               p + 2 + 4k   target of see-also entry k (long), k = 0..c-1
//               p + 2 + 4c   c coded texts, one directly after another, in entry order
// Coded text:   bytes to a NUL; 0xFF n (n = 1..255) is n blanks; 0xFF before the NUL is 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/simd.h"

namespace kivra {

constexpr std::size_t GuideHeaderSize = 378;
constexpr std::size_t SignatureOffset = 0;
constexpr std::size_t SignatureSize = 2;
constexpr char Signature[SignatureSize + 1] = "NG";
constexpr std::size_t HeaderIgnoredSize = 4;
constexpr std::size_t MenuCountOffset = 6;
constexpr std::size_t WordSize = 2;
constexpr std::size_t LongSize = 4;
constexpr std::size_t TitleOffset = 8;
constexpr std::size_t TitleFieldSize = 40;
constexpr std::size_t CreditOffset = 48;
constexpr std::size_t CreditFieldSize = 66;
constexpr std::size_t CreditCount = 5;
// The longest header texts that a reader takes back whole: the title may fill its field, a
// credit line leaves room for its NUL.
constexpr std::size_t TitleLimit = TitleFieldSize;
constexpr std::size_t CreditLimit = CreditFieldSize - 1;

constexpr std::size_t CreditFieldOffset(std::size_t i) { return CreditOffset + CreditFieldSize * i; }

static_assert(MenuCountOffset == SignatureOffset + SignatureSize + HeaderIgnoredSize);
static_assert(TitleOffset == MenuCountOffset + WordSize && CreditOffset == TitleOffset + TitleFieldSize);
static_assert(CreditFieldOffset(1) == 114 && CreditFieldOffset(4) == 312);
static_assert(CreditFieldOffset(CreditCount) == GuideHeaderSize);

constexpr std::size_t StrucHeaderSize = 26;
constexpr std::size_t IdField = 0;
constexpr std::size_t BodyLengthField = 2;
constexpr std::size_t CountField = 4;
constexpr std::size_t SeeAlsoField = 6;
constexpr std::size_t IgnoredWordField = 8;
constexpr std::size_t ParentField = 10;
constexpr std::size_t HeaderTailField = 14;
constexpr std::size_t HeaderTailSize = 12;
constexpr std::uint8_t ScrambleByte = 0x1A;

static_assert(BodyLengthField == IdField + WordSize && CountField == BodyLengthField + WordSize);
static_assert(SeeAlsoField == CountField + WordSize && IgnoredWordField == SeeAlsoField + WordSize);
static_assert(ParentField == IgnoredWordField + WordSize && HeaderTailField == ParentField + LongSize);
static_assert(HeaderTailField + HeaderTailSize == StrucHeaderSize);

constexpr std::size_t MaxBodyLength = 65535;
// Room for every body a header can announce.
constexpr std::size_t StrucBufferSize = StrucHeaderSize + MaxBodyLength;

using StrucId = std::uint16_t;
constexpr StrucId ShortId = 0;
constexpr StrucId LongId = 1;
constexpr StrucId MenuId = 2;
constexpr StrucId EndOfData = 99;

constexpr std::uint8_t BlankRunByte = 0xFF;
// The most blanks one run stands for.
constexpr std::size_t MaxBlankRun = 255;
constexpr std::int32_t NoOffset = -1;
// The highest offset a structure may have: offsets are signed 32-bit.
constexpr std::int64_t MaxOffset = 0x7FFFFFFF;

// Body positions. Counts come from a word, so a position fits 32 bits.

// The buffer position of body position p.
constexpr std::uint32_t BufferPos(std::uint32_t p) { return static_cast<std::uint32_t>(StrucHeaderSize) + p; }

// Menu, count n: item i's target, item i's text position word, the title.
constexpr std::uint32_t MenuTargetPos(std::uint32_t i) { return 4 * i; }
constexpr std::uint32_t MenuRecordPos(std::uint32_t n, std::uint32_t i) { return 4 * (n - 1) + 8 * i; }
constexpr std::uint32_t MenuTitlePos(std::uint32_t n) { return 12 * n - 4; }

// Menu, count n: the bytes before the title; item i's record is that long, its first word
// the text position.
constexpr std::size_t MenuTargetSize = LongSize;
constexpr std::size_t MenuRecordSize = 8;

// Short: entry i's text position word and target.
constexpr std::size_t ShortEntrySize = 6;
constexpr std::uint32_t ShortTextPosPos(std::uint32_t i) { return 6 * i; }
constexpr std::uint32_t ShortTargetPos(std::uint32_t i) { return 6 * i + 2; }

// Where a short entry leads, as the disassembly reads it and the build writes it.
enum class EntryLeads : std::uint8_t {
  Nowhere,    // its target is -1
  OtherFile,  // its target opens a source file: a "!File:" line names it
  ThisFile,   // its target is a text of its own, which its source file holds after the entry
};

// Long, see-also block at p holding c entries: the count, entry k's target, the first text.
constexpr std::uint32_t SeeAlsoCountPos(std::uint32_t p) { return p; }
constexpr std::uint32_t SeeAlsoTargetPos(std::uint32_t p, std::uint32_t k) { return p + 2 + 4 * k; }
constexpr std::uint32_t SeeAlsoTextPos(std::uint32_t p, std::uint32_t c) { return p + 2 + 4 * c; }

// Long, see-also block of c entries: its size before the texts.
constexpr std::uint32_t SeeAlsoHeadSize(std::uint32_t c) { return SeeAlsoTextPos(0, c); }

// The comment's own examples.
static_assert(MenuTargetPos(0) == 0 && MenuTargetPos(1) == 4);
static_assert(MenuRecordPos(3, 0) == 8 && MenuRecordPos(3, 1) == 16 && MenuRecordPos(3, 2) == 24);
static_assert(MenuTitlePos(3) == 32 && MenuTitlePos(3) == MenuRecordPos(3, 3));
static_assert(MenuTitlePos(4) == 44 && MenuTitlePos(1) == 8);
static_assert(BufferPos(MenuTitlePos(2)) == 12 * 2 + 22);
static_assert(ShortTextPosPos(1) == ShortEntrySize && ShortTargetPos(0) == 2);
static_assert(SeeAlsoTargetPos(100, 0) == 102 && SeeAlsoTextPos(100, 2) == SeeAlsoTargetPos(100, 2));
static_assert(MenuRecordPos(3, 0) == MenuTargetPos(2) && MenuTitlePos(3) == MenuRecordPos(3, 0) + 3 * MenuRecordSize);
static_assert(ShortTargetPos(0) == ShortTextPosPos(0) + WordSize && ShortEntrySize == WordSize + LongSize);
static_assert(SeeAlsoHeadSize(2) == WordSize + 2 * LongSize);

// The n bytes at src, scrambled, into dst: every byte XOR ScrambleByte, which is its own
// inverse, so that the reader decodes and the build codes with it. One pass over the bytes, by
// blocks of 32; dst and src do not overlap.
inline void ScrambleCopy(unsigned char* dst, const unsigned char* src, std::size_t n) {
  constexpr std::uint64_t Key = ScrambleByte * 0x0101010101010101ull;
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(src[i] ^ ScrambleByte);
    return;
  }
  const auto word = [src, dst](std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, src + i, 8);
    w ^= Key;
    std::memcpy(dst + i, &w, 8);
  };
  std::size_t i = 0;
#if KIVRA_SSE2
  // Blocks of 16 where the processor has them.
  const __m128i key = _mm_set1_epi8(static_cast<char>(ScrambleByte));
  for (; i + 32 <= n; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_xor_si128(a, key));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), _mm_xor_si128(b, key));
  }
#else
  for (; i + 32 <= n; i += 32) {
    word(i);
    word(i + 8);
    word(i + 16);
    word(i + 24);
  }
#endif
  for (; i + 8 <= n; i += 8) word(i);
  // The last eight bytes once more, overlapping some already done: they come out the same.
  if (i < n) word(n - 8);
}

}  // namespace kivra
