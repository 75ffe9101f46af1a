// The database of a build written out: the header, the menus and the coded structures, under a
// temporary name beside its own, which it takes only when it is whole.
#pragma once

#include <string>

namespace kivra {

void WriteGuide(const std::string& outPath);

void ResetGuideWriter();

}  // namespace kivra
