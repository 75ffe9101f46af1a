#include "assembler/text_coder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io/text.h"
#include "ngdb/layout.h"

namespace kivra {

namespace {

static_assert(MaxCodedText == TextCapacity + 1);

// Runs shorter than this stay plain blanks: a run takes two bytes.
constexpr std::size_t ShortestRun = 3;

// Where the next ShortestRun blanks in a row begin, at or after from; text.size() if nowhere.
// Padded: CoderSlack bytes behind the text may be read.
template <bool Padded>
std::size_t NextRun(std::string_view text, std::size_t from) {
  const char* d = text.data();
  const std::size_t n = text.size();
  std::size_t p = from;
#if defined(__SSE2__)
  if (Padded) {
    // Sixteen places at once: a place starts a run when it and the two after it are blanks;
    // places whose three do not all lie in the text don't count.
    static_assert(CoderSlack >= 16 + 2);
    const __m128i blank = _mm_set1_epi8(' ');
    const auto blanks = [&](std::size_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
    };
    for (; p + ShortestRun <= n; p += 16) {
      unsigned starts = blanks(p) & blanks(p + 1) & blanks(p + 2);
      const std::size_t places = n - ShortestRun + 1 - p;
      if (places < 16) starts &= (1u << places) - 1;
      if (starts != 0) return p + static_cast<std::size_t>(std::countr_zero(starts));
    }
    return n;
  }
#endif
  for (; p + ShortestRun <= n; ++p) {
    if (d[p] == ' ' && d[p + 1] == ' ' && d[p + 2] == ' ') return p;
  }
  return n;
}

// The run of blanks that may stand at decoded position len: no more than 255, and never into
// the last place of a text, which the decoder fills with a run only up to 139 characters.
std::size_t RunRoom(std::size_t len) {
  const std::size_t room = len < TextCapacity - 1 ? TextCapacity - 1 - len : 0;
  return room < MaxBlankRun ? room : MaxBlankRun;
}

// Codes text into out, or only counts when Write is false, place by place.
template <bool Write, bool Padded>
std::size_t CodeSlowly(std::string_view text, unsigned char* out) {
  std::size_t n = 0;
  std::size_t i = 0;
  for (;;) {
    // Every character up to the next run goes as it is (a 0xFF can only be the last).
    const std::size_t run = NextRun<Padded>(text, i);
    if (Write && run > i) std::memcpy(out + n, text.data() + i, run - i);
    n += run - i;
    i = run;
    if (i == text.size()) break;
    std::size_t blanks = 0;
    while (i + blanks < text.size() && text[i + blanks] == ' ') ++blanks;
    while (blanks > 0) {
      const std::size_t room = RunRoom(i);
      const std::size_t take = blanks < room ? blanks : room;
      if (take >= ShortestRun) {
        if (Write) {
          out[n] = BlankRunByte;
          out[n + 1] = static_cast<unsigned char>(take);
        }
        n += 2;
        i += take;
        blanks -= take;
      } else {
        if (Write) out[n] = ' ';
        ++n;
        ++i;
        --blanks;
      }
    }
  }
  if (Write) out[n] = 0;
  return n + 1;
}

// The blanks among the first 128 places of a text with its slack behind it, as two words (bit
// i for place i); places from the text's end on are not blanks.
struct Blanks128 {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
};

Blanks128 BlanksOf(std::string_view text) {
  Blanks128 b;
  const char* d = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  // Four blocks of 16 for a text of up to 64 places, eight for a longer one: the slack behind
  // the text holds what they read past it.
  static_assert(CoderSlack >= 64);
  const __m128i blank = _mm_set1_epi8(' ');
  const auto mask = [&](std::size_t at) -> std::uint64_t {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at)), blank)));
  };
  b.Low = mask(0) | mask(16) << 16 | mask(32) << 32 | mask(48) << 48;
  if (n > 64) b.High = mask(64) | mask(80) << 16 | mask(96) << 32 | mask(112) << 48;
#else
  for (std::size_t p = 0; p < n; ++p) {
    if (d[p] == ' ') (p < 64 ? b.Low : b.High) |= std::uint64_t{1} << (p % 64);
  }
#endif
  // Only the places of the text count.
  if (n < 64) {
    b.Low &= (std::uint64_t{1} << n) - 1;
    b.High = 0;
  } else if (n < 128) {
    b.High &= (std::uint64_t{1} << (n - 64)) - 1;
  }
  return b;
}

// A text of fewer than 128 places, with its slack behind it: every row of three or more blanks
// is one run of the coded text, since no run can then reach 255 blanks or the last place.
template <bool Write>
std::size_t CodeShort(std::string_view text, unsigned char* out) {
  static_assert(128 < TextCapacity && 128 < MaxBlankRun);
  const Blanks128 b = BlanksOf(text);
  // Places that begin three blanks in a row, then those that begin a row of them.
  const std::uint64_t lo = b.Low & (b.Low >> 1 | b.High << 63) & (b.Low >> 2 | b.High << 62);
  const std::uint64_t hi = b.High & b.High >> 1 & b.High >> 2;
  const std::uint64_t startsLo = lo & ~(lo << 1);
  const std::uint64_t startsHi = hi & ~(hi << 1 | lo >> 63);
  std::size_t n = 0;
  std::size_t from = 0;
  // Each run: where it begins, and the blanks up to the next place that is none.
  // The plain characters between runs, copied by blocks of 16 that may reach into the slack.
  const auto copy = [&](std::size_t to, std::size_t count) {
    for (std::size_t k = 0; k < count; k += 16) std::memcpy(out + n + k, text.data() + to + k, 16);
  };
  const auto run = [&](std::size_t at) {
    const std::uint64_t after = at < 64 ? ~(b.Low >> at) : ~(b.High >> (at - 64));
    std::size_t len = static_cast<std::size_t>(std::countr_zero(after));
    if (at < 64 && len == 64 - at) len += static_cast<std::size_t>(std::countr_zero(~b.High));
    if (Write) {
      copy(from, at - from);
      n += at - from;
      out[n] = BlankRunByte;
      out[n + 1] = static_cast<unsigned char>(len);
      n += 2;
    } else {
      n += at - from + 2;
    }
    from = at + len;
  };
  for (std::uint64_t bits = startsLo; bits != 0; bits &= bits - 1) run(static_cast<std::size_t>(std::countr_zero(bits)));
  for (std::uint64_t bits = startsHi; bits != 0; bits &= bits - 1) {
    const std::size_t at = 64 + static_cast<std::size_t>(std::countr_zero(bits));
    if (at >= from) run(at);
  }
  if (Write) {
    copy(from, text.size() - from);
    out[n + text.size() - from] = 0;
  }
  return n + text.size() - from + 1;
}

template <bool Write, bool Padded>
std::size_t Code(std::string_view text, unsigned char* out) {
  if (Padded && text.size() < 128) return CodeShort<Write>(text, out);
  return CodeSlowly<Write, Padded>(text, out);
}

// A text of its own, copied where it has the coder's slack behind it.
template <bool Write>
std::size_t CodeApart(std::string_view text, unsigned char* out) {
  if (text.size() > TextCapacity) return Code<Write, false>(text, out);
  char room[TextCapacity + CoderSlack] = {};
  if (!text.empty()) std::memcpy(room, text.data(), text.size());
  return Code<Write, true>(std::string_view(room, text.size()), out);
}

}  // namespace

TextFault FaultOfText(std::string_view text) { return FaultOfTextIn(text, true, true); }

TextFault FaultOfTextIn(std::string_view text, bool hasNul, bool hasRunByte) {
  if (text.size() > TextCapacity) return TextFault::TooLong;
  if (hasNul && std::memchr(text.data(), '\0', text.size()) != nullptr) return TextFault::Nul;
  if (!hasRunByte) return TextFault::None;
  const void* ff = std::memchr(text.data(), static_cast<char>(BlankRunByte), text.size());
  if (ff != nullptr && static_cast<const char*>(ff) + 1 != text.data() + text.size()) return TextFault::RunByteInside;
  return TextFault::None;
}

std::size_t CodeText(std::string_view text, unsigned char* out) { return Code<true, true>(text, out); }

std::size_t CodedSize(std::string_view text) { return Code<false, true>(text, nullptr); }

std::size_t CodeTextApart(std::string_view text, unsigned char* out) { return CodeApart<true>(text, out); }

std::size_t CodedSizeApart(std::string_view text) { return CodeApart<false>(text, nullptr); }

}  // namespace kivra
