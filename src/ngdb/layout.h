// The layout of an NG database, described once.
//
// File:      0   378 bytes  GuideHeader, plain
//            378 ...        structures, one directly after another
// GuideHeader: 0 "NG" | 2 ignored (4) | 6 menu count (word) | 8 title (40, NUL-ended)
//              48 + 66i: credit line i (66, NUL-ended), i = 0..4
// StrucHeader (26 bytes, every byte XOR 0x1A, like the body after it):
//              0 id (word) | 2 body length (word) | 4 count (word) | 6 see-also position (word)
//              8 ignored | 10 parent (signed long) | 14 ignored (12)
// Menu body, count n: n-1 targets (long) | n records of 8 bytes, a text position first |
//              title at 12n-4 | item texts at their positions
// Short body, count n: entry i at 6i: text position (word), target (long) | texts
// Long body, count n: n texts one after another | at the see-also position p (when not 0):
//              count c (word), c targets (long), c texts one after another
// Coded text: bytes to a NUL; 0xFF n (n = 1..255) is n blanks; 0xFF before the NUL is 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivra {

constexpr std::size_t GuideHeaderSize = 378;
constexpr std::size_t SignatureOffset = 0;
constexpr std::size_t MenuCountOffset = 6;
constexpr std::size_t TitleOffset = 8;
constexpr std::size_t TitleFieldSize = 40;
constexpr std::size_t CreditOffset = 48;
constexpr std::size_t CreditFieldSize = 66;
constexpr std::size_t CreditCount = 5;

constexpr std::size_t StrucHeaderSize = 26;
constexpr std::size_t IdField = 0;
constexpr std::size_t BodyLengthField = 2;
constexpr std::size_t CountField = 4;
constexpr std::size_t SeeAlsoField = 6;
constexpr std::size_t ParentField = 10;
constexpr std::uint8_t ScrambleByte = 0x1A;

constexpr std::size_t MaxBodyLength = 65535;
// Room for every body a header can announce.
constexpr std::size_t StrucBufferSize = StrucHeaderSize + MaxBodyLength;

using StrucId = std::uint16_t;
constexpr StrucId ShortId = 0;
constexpr std::uint16_t LongId = 1;
constexpr StrucId MenuId = 2;
constexpr StrucId EndOfData = 99;

constexpr std::size_t ShortEntrySize = 6;
constexpr std::uint8_t BlankRunByte = 0xFF;
constexpr std::size_t TextCapacity = 140;

constexpr std::int32_t NoOffset = -1;

}  // namespace kivra
