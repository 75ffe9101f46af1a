// ConsoleOut (io/process.h): the progress stream. Standard error, or the null device under /Q. A terminal
// there shows every text as characters (io/terminal_text.h); any other file gets the bytes.
#pragma once

#include <string_view>

#include "io/process.h"
#include "io/terminal_text.h"
#include "io/text_out.h"

namespace kivra {

// Standard error, or the null device when quiet. Fails with "Runtime error 006" when standard
// error is closed, before any file is made.
void OpenConsoleOut(bool quiet);
void CloseConsoleOut();
// Progress text. A pending interrupt ends the run here, before the text is written.
void ConsoleText(std::string_view text);
void ConsoleLine(std::string_view text = {});
// The same for a text made of parts of several kinds, written as one.
void ConsoleText(TextParts parts);
void ConsoleLine(TextParts parts);

// A line on standard error itself, also under /Q: the line that names a database that can't
// be opened, before the console is opened. A standard error that can't take it loses the
// line; standard output still tells how the run ended.
void StandardErrorLine(TextParts parts);

// True when SIGINT, SIGTERM or SIGHUP was noted and has not ended the run yet.
bool InterruptPending();
// The signal noted (the first of them), 0 when none.
int InterruptSignal();
// A pending interrupt ends the run here: for a long step that writes nothing on the console.
void CheckInterrupt();
// While held, a signal noted does not end the run at the console: a run that has taken it
// as the end of its pages finishes what goes with them, then ends with it.
void HoldInterrupt(bool hold);

// SIGINT is noted (and ignored under /Q); so are SIGTERM and SIGHUP, also under /Q (unless
// the process was started with them ignored). The previous actions come back at the end of
// a run.
void InstallInterrupt(bool ignore);
void RestoreInterrupt();
// A run that writes no progress (the terminal reader) asks here: a pending interrupt ends it.
void StopIfInterrupted();
// SIGXFSZ is ignored for the run, so that a write past the file-size limit fails (EFBIG) and
// ends the run with its runtime error line; the previous action comes back at the end.
void IgnoreFileSizeSignal();
void RestoreFileSizeSignal();
// A run of the process begins: no signal noted for it, none held, the console not open yet.
void ConsoleRunBegins();

}  // namespace kivra
