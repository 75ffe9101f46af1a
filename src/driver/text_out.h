// Output text streams: files created in the current directory, the null device, or an
// inherited descriptor. Every operation is checked on the spot; a failure ends the run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

struct TextOut {
  int Fd = -1;
  bool IsOpen = false;
  bool OwnsFd = true;    // false for an inherited descriptor such as standard error
  std::string Name;      // shown in a "Runtime error" line
  std::vector<char> Buf; // kept across files, so a stream allocates once
  std::size_t Used = 0;
  std::size_t Limit = 0; // bytes held before a write goes out; 0 writes at once
};

// Creates (or replaces) the file name in the current directory. A name that is the database
// itself is refused, so the database is never truncated.
void OutCreate(TextOut& out, const std::string& name, std::size_t bufferSize);
void OutOpenNull(TextOut& out, const std::string& name, std::size_t bufferSize);
// Takes an inherited descriptor; closing the stream leaves the descriptor open.
void OutAttach(TextOut& out, int fd, const std::string& name, std::size_t bufferSize);

void OutWrite(TextOut& out, std::string_view text);
void OutLine(TextOut& out, std::string_view text = {});  // text and CR LF
void OutFlush(TextOut& out);
void OutClose(TextOut& out);

// Every open stream lets its held text reach its file; failures are reported.
void FlushOpenOuts();
// The same on the way out after a failure: errors are ignored.
void FlushOpenOutsQuietly();
// Closes every descriptor still open without writing: the end of a run in this process.
void DiscardOpenOuts();

}  // namespace kivra
