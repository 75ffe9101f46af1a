// Text for the HTML pages: the database's code page 437 texts in UTF-8 with the HTML escapes,
// file-system names shown as text, and relative file names for an href.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/code_page.h"
#include "io/text.h"
#include "ngdb/struc_buffer.h"
#include "ngdb/text_decoder.h"

namespace kivra {

// The most bytes that one byte of text becomes: '"' is written "&quot;".
constexpr std::size_t HtmlBytesPerChar = 6;

// Writes the n bytes of code page 437 text at src as UTF-8, with & < > " escaped as &amp; &lt;
// &gt; &quot; (fit for text and for a double-quoted attribute value), and returns the number of
// bytes written. dst must have room for HtmlBytesPerChar * n bytes; the bytes past the returned
// length, up to that room, may be overwritten.
std::size_t HtmlTextTo(char* dst, const char* src, std::size_t n);
// The same for text of the code page cp.
std::size_t HtmlTextTo(char* dst, const char* src, std::size_t n, const CodePage& cp);
// The same for lines ended each by a NUL, which no decoded text holds: each NUL becomes a
// line end ('\n').
std::size_t HtmlLinesTo(char* dst, const char* src, std::size_t n);
// The lines of a long text as its page holds them, as DecodeLines takes them (from buffer
// position pos in the body, while lines is above 0, the next text starts below body position
// end, and out's room still holds the longest), each decoded, made HTML and ended by a line
// end, in one pass over the coded bytes. pos and lines are left at the first text not
// written; returns the number of bytes written. The room it needs for a line:
constexpr std::size_t HtmlLineRoom = HtmlBytesPerChar * TextCapacity + 128;
std::uint32_t HtmlDecodeLines(const StrucBuf& buf, LineCursor& cur, char* out, std::size_t room);
// HtmlDecodeLines for the texts of the code page cp (437's is HtmlDecodeLines itself).
LinesDecoderFn HtmlLinesDecoder(const CodePage& cp);
// The same with the cursor given as its parts.
std::uint32_t HtmlDecodeLines(const StrucBuf& buf, std::uint32_t& pos, std::uint32_t& lines, std::uint32_t end,
                              char* out, std::size_t room);
// The same as HtmlTextTo, appended to out.
void AppendHtmlText(std::string& out, std::string_view text);
void AppendHtmlText(std::string& out, std::string_view text, const CodePage& cp);

// A file-system name shown as text: valid UTF-8 is kept, every byte of an invalid or cut-off
// sequence becomes U+FFFD, and & < > " are escaped as in HtmlTextTo.
void AppendHtmlName(std::string& out, std::string_view bytes);
// A relative file name for an href: every byte but A-Z a-z 0-9 - . _ ~ is written %XX, with
// capital hex digits ("A#B_001.html" gives "A%23B_001.html").
void AppendUrlPath(std::string& out, std::string_view bytes);

}  // namespace kivra
