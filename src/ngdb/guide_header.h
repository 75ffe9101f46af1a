// The database header: signature, menu count, title and credit lines.
#pragma once

#include <cstdint>
#include <string>

#include "io/text.h"
#include "ngdb/layout.h"

namespace kivra {

extern std::uint16_t MenuCount;
extern FixedText<TitleCapacity> GuideTitle;
extern FixedText<HeaderTextCapacity> GuideCredits[CreditCount];

// Reads the 378 header bytes at offset 0 into StrucBuffer and takes its fields; a file that
// is not an NG database ends the run with code 5, one shorter than the header with error 100.
void ReadGuideHeader();
// Plain bytes of StrucBuffer from pos up to the first NUL, at most 65 of them.
std::string HeaderText(std::size_t pos);

void ResetGuideHeader();

}  // namespace kivra
