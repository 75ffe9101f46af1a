// The structure reader: reads and descrambles structures, and finds the end of the data and a
// database cut short.
#pragma once

#include <cstdint>

#include "ngdb/layout.h"
#include "ngdb/struc_buffer.h"

namespace kivra {

// The structure read last (and, before any, the guide header).
extern StrucBuf StrucBuffer;
extern std::uint16_t CurrentStrucId;
extern std::int32_t StrucOffset;
extern std::uint16_t BodyLength;

// Reads the structure at the position: its header always, its body when readBody is true
// (otherwise the position moves past it). The id goes into id (CurrentStrucId).
void ReadStruc(std::uint16_t& id, bool readBody);
// Reads the structure at the position with the outcome that ReadStruc with its body gives
// (the id, a stop, the position after it), but copies the body only where the file cuts it
// short: a complete body is passed over, and the body part of StrucBuffer keeps what it held.
void ProbeStruc(std::uint16_t& id);

void ResetStrucReader();

}  // namespace kivra
