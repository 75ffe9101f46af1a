#include "io/std_out.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "io/stop.h"

namespace kivra {

namespace {

// Whether standard output is a terminal: looked at at each write, of which a run makes a few
// at its end.
bool StdOutTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// Writes all of text; returns 0 or the error.
int WriteAll(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

}  // namespace

void StdOutText(std::string_view text) {
  int err = 0;
  if (StdOutTerminal() && !PlainForTerminal(text)) {
    std::string shown;
    AppendForTerminal(shown, text, TextKind::Own);
    err = WriteAll(shown);
  } else {
    err = WriteAll(text);
  }
  if (err != 0) IoFail(err, "write", "standard output");
}

int StdOutPartsQuietly(TextParts parts) {
  std::string text;
  AppendParts(text, parts, StdOutTerminal());
  return WriteAll(text);
}

}  // namespace kivra
