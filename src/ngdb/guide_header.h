// The database header: signature, menu count, title and credit lines.
#pragma once

#include <cstddef>
#include <string>

#include "ngdb/guide.h"
#include "ngdb/struc_buffer.h"

namespace kivra {

// Reads the 378 header bytes at offset 0 into the guide's buffer and takes its fields; a file
// that is not an NG database ends the run with code 5, one shorter than the header with error
// 100.
void ReadGuideHeader(Guide& guide);
// Plain bytes of buf from pos up to the first NUL, at most 65 of them.
std::string HeaderText(const StrucBuf& buf, std::size_t pos);

}  // namespace kivra
