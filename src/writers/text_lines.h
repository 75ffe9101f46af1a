// The lines of a long text written into a writer's output: one decoder (DecodeLinesTo with the
// writer's sink), straight into the output's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/text_out.h"
#include "ngdb/struc_reader.h"
#include "ngdb/text_decoder.h"

namespace kivra {

// A decoder of a long text's lines into a writer's form (DecodeLinesTo with its sink), and the
// most room it takes for a line.
using LinesDecoder = std::uint32_t (*)(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room);

// A reader of the lines as a writer wrote them, handed each piece before it is sent out.
using LinesTap = void (*)(const char* bytes, std::size_t n);

// The lines of the long text s, each decoded by decode and written into out: straight into its
// buffer, which is sent out when the longest line (lineRoom) might not fit. A tap, when given,
// sees every byte of the lines, in order.
void WriteTextLines(TextOut& out, const StrucRead& s, LinesDecoder decode, std::size_t lineRoom, LinesTap tap = nullptr);

}  // namespace kivra
