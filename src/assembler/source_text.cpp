#include "assembler/source_text.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/cp437.h"
#include "io/simd.h"
#include "io/stop.h"

namespace kivra {

namespace {

std::size_t ReadWhole(int fd, const std::string& shown, std::vector<char>& raw, std::size_t expect) {
  raw.resize(expect + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == raw.size()) raw.resize(raw.size() * 2);
    const ssize_t r = ::read(fd, raw.data() + got, raw.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      (void)::close(fd);
      IoFail(err, "read", shown);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  raw.resize(got);
  raw.resize(got + SourceText::Padding, '\0');
  return got;
}

// Calls line(at) for every LF in the n bytes of d, in order, where d has its padding behind
// it; and tells whether those bytes hold a NUL or a 0xFF.
template <typename Fn>
void EachLf(const char* d, std::size_t n, bool& nul, bool& runByte, Fn&& line) {
  std::size_t p = 0;
#if KIVRA_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  const __m128i ff = _mm_set1_epi8(-1);
  __m128i nuls = zero;
  __m128i ffs = zero;
  for (; p < n; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    if (n - p < 16) {
      // The padding is zeros: its NULs don't count.
      const __m128i inside = _mm_cmplt_epi8(_mm_set_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                                            _mm_set1_epi8(static_cast<char>(n - p)));
      nuls = _mm_or_si128(nuls, _mm_and_si128(inside, _mm_cmpeq_epi8(v, zero)));
    } else {
      nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(v, zero));
    }
    ffs = _mm_or_si128(ffs, _mm_cmpeq_epi8(v, ff));
    // The padding holds no LF, so no mask bit lies past the end.
    while (mask != 0) {
      line(p + static_cast<std::size_t>(std::countr_zero(mask)));
      mask &= mask - 1;
    }
  }
  nul = _mm_movemask_epi8(nuls) != 0;
  runByte = _mm_movemask_epi8(ffs) != 0;
#else
  nul = false;
  runByte = false;
  for (; p < n; ++p) {
    if (d[p] == '\n') line(p);
    nul = nul || d[p] == '\0';
    runByte = runByte || d[p] == '\xFF';
  }
#endif
}

void PushLine(SourceText& t, std::size_t at, std::size_t len) {
  t.Lines.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(len)});
}

void LineEndsChange(SourceText& t, std::uint32_t line, bool fromCrLf) {
  t.BadLines.push_back({line, fault::LineEndsChange(fromCrLf), false});
}

// Lines of code page 437. Ended by CR LF (crLf), where an LF alone is a character of its line,
// and the bytes after the last CR LF, if any, are a last line. Else ended by every LF, a CR
// before it taken away, and a line end unlike the first (crLfFirst) is a change.
void SplitCp437(SourceText& t, bool crLf, bool crLfFirst) {
  const char* d = t.Raw.data();
  const std::size_t n = t.RawSize;
  std::size_t start = 0;
  bool changed = false;
  EachLf(d, n, t.HasNul, t.HasRunByte, [&](std::size_t at) {
    const bool cr = at > start && d[at - 1] == '\r';
    if (crLf && !cr) return;
    if (!crLf && cr != crLfFirst && !changed) {
      changed = true;
      LineEndsChange(t, static_cast<std::uint32_t>(t.Lines.size() + 1), crLfFirst);
    }
    PushLine(t, start, (cr ? at - 1 : at) - start);
    start = at + 1;
  });
  if (start < n) PushLine(t, start, n - start);
}

// One character of UTF-8 at s[i]: its code and length; false for bytes that are no UTF-8.
bool NextChar(const unsigned char* s, std::size_t n, std::size_t i, char32_t& c, std::size_t& len) {
  const unsigned char b = s[i];
  std::size_t need = 0;
  char32_t min = 0;
  if (b < 0x80) {
    c = b;
    len = 1;
    return true;
  }
  if ((b & 0xE0) == 0xC0) {
    need = 1;
    c = b & 0x1F;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    need = 2;
    c = b & 0x0F;
    min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    need = 3;
    c = b & 0x07;
    min = 0x10000;
  } else {
    return false;
  }
  if (i + need >= n) return false;
  for (std::size_t k = 1; k <= need; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return false;
    c = c << 6 | (s[i + k] & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  len = need + 1;
  return true;
}

// The n bytes at d (with the padding behind them) are UTF-8 and hold a character of several
// bytes.
bool IsUtf8WithWideChars(const unsigned char* d, std::size_t n) {
  bool wide = false;
  for (std::size_t i = 0; i < n;) {
#if KIVRA_SSE2
    // Sixteen plain bytes at a time.
    if (n - i >= 16 && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i))) == 0) {
      i += 16;
      continue;
    }
#endif
    if (d[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t c = 0;
    std::size_t len = 0;
    if (!NextChar(d, n, i, c, len)) return false;
    wide = true;
    i += len;
  }
  return wide;
}

// Lines of UTF-8, each taken into code page 437: ended by every LF, a CR before it taken away,
// and a line end unlike the first (crLf) is a change; the bytes after the last LF, if any, are
// a last line.
void SplitUtf8(SourceText& t, bool crLf) {
  const auto* d = reinterpret_cast<const unsigned char*>(t.Raw.data());
  const std::size_t n = t.RawSize;
  t.Text.clear();
  t.Text.reserve(n + SourceText::Padding);
  // A byte order mark is no character of the text.
  std::size_t start = n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF ? 3 : 0;
  std::uint32_t line = 0;
  bool changed = false;
  while (start < n) {
    const void* lf = std::memchr(d + start, '\n', n - start);
    std::size_t end = lf == nullptr ? n : static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - d);
    const std::size_t next = end + 1;
    ++line;
    if (lf != nullptr) {
      const bool cr = end > start && d[end - 1] == '\r';
      if (cr) --end;
      if (cr != crLf && !changed) {
        changed = true;
        LineEndsChange(t, line, crLf);
      }
    }
    const std::size_t at = t.Text.size();
    Fault bad{FaultKind::NotUtf8, {}};
    for (std::size_t i = start; i < end;) {
      const unsigned char b = d[i];
      if (b >= 0x20 && b < 0x7F) {
        t.Text.push_back(static_cast<char>(b));
        ++i;
        continue;
      }
      char32_t c = 0;
      std::size_t len = 0;
      if (!NextChar(d, end, i, c, len)) {
        if (bad.Text.empty()) bad = fault::NotUtf8();
        t.Text.push_back('?');
        ++i;
        continue;
      }
      const std::optional<std::uint8_t> byte = ByteOf(t.Page, c);
      if (!byte) {
        if (bad.Text.empty()) bad = fault::NotInCodePage(c, t.Page.Number);
        t.Text.push_back('?');
      } else {
        t.Text.push_back(static_cast<char>(*byte));
      }
      i += len;
    }
    PushLine(t, at, t.Text.size() - at);
    if (!bad.Text.empty()) t.BadLines.push_back({line, std::move(bad), false});
    start = next;
  }
  t.Text.resize(t.Text.size() + SourceText::Padding, '\0');
  // The text in code page 437, which its UTF-8 held as characters.
  const std::size_t size = t.Text.size() - SourceText::Padding;
  t.HasNul = std::memchr(t.Text.data(), '\0', size) != nullptr;
  t.HasRunByte = std::memchr(t.Text.data(), '\xFF', size) != nullptr;
}

}  // namespace

ReadOutcome ReadSourceBytes(const std::string& path, SourceText& text) {
  text.Shown = path;
  text.Raw.clear();
  text.RawSize = 0;
  text.Lines.clear();
  text.BadLines.clear();
  // O_NONBLOCK keeps a FIFO from holding the build; it is refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadOutcome::Missing;
    IoFail(errno, "open", path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    (void)::close(fd);
    IoFail(err, "size", path);
  }
  if (!S_ISREG(st.st_mode)) {
    (void)::close(fd);
    return ReadOutcome::NotRegular;
  }
  // Positions in a file are 32-bit, and no database holds more.
  if (st.st_size > INT32_MAX) {
    (void)::close(fd);
    return ReadOutcome::TooLarge;
  }
  text.RawSize = ReadWhole(fd, path, text.Raw, static_cast<std::size_t>(st.st_size));
  if (::close(fd) != 0) IoFail(errno, "close", path);
  if (text.RawSize > INT32_MAX) return ReadOutcome::TooLarge;
  return ReadOutcome::Read;
}

void SplitSourceLines(SourceText& text, TextEncoding encoding) {
  text.Lines.clear();
  text.BadLines.clear();
  text.HasNul = false;
  text.HasRunByte = false;
  const std::string_view all(text.Raw.data(), text.RawSize);
  const std::size_t firstLf = all.find('\n');
  const std::size_t lastLf = all.rfind('\n');
  const bool crLfFirst = firstLf != std::string_view::npos && firstLf > 0 && all[firstLf - 1] == '\r';
  const bool crLfLast = lastLf != std::string_view::npos && lastLf > 0 && all[lastLf - 1] == '\r';
  switch (encoding) {
    case TextEncoding::Utf8: text.Utf8 = true; break;
    case TextEncoding::Bytes: text.Utf8 = false; break;
    case TextEncoding::Detect: {
      text.Utf8 = all.find("\r\n") == std::string_view::npos || IsUtf8WithWideChars(reinterpret_cast<const unsigned char*>(all.data()), all.size());
      if (text.Utf8 && crLfFirst) text.BadLines.push_back({0, fault::ReadAsUtf8(), true});
      break;
    }
  }
  if (text.Utf8) {
    SplitUtf8(text, crLfFirst);
  } else {
    // A full run's file: its lines end with CR LF, the last one too.
    SplitCp437(text, crLfLast, crLfFirst);
  }
}

ReadOutcome ReadSourceText(const std::string& path, SourceText& text, TextEncoding encoding) {
  const ReadOutcome r = ReadSourceBytes(path, text);
  if (r == ReadOutcome::Read) SplitSourceLines(text, encoding);
  return r;
}

void ShowReadFaults(const SourceText& text, std::size_t& next, std::uint32_t line, FaultSink& faults) {
  for (; next < text.BadLines.size() && text.BadLines[next].Line <= line; ++next) {
    const SourceText::Bad& b = text.BadLines[next];
    if (b.Warning) {
      faults.Warning(text.Shown, b.Line, b.What);
    } else {
      faults.Error(text.Shown, b.Line, b.What);
    }
  }
}

}  // namespace kivra
