// ConsoleOut: the progress stream. Standard error, or the null device under /Q.
#pragma once

#include <string_view>

#include "io/text_out.h"

namespace kivra {

extern TextOut ConsoleOut;

// Standard error, or the null device when quiet. Fails with "Runtime error 006" when standard
// error is closed, before any file is made.
void OpenConsoleOut(bool quiet);
void CloseConsoleOut();
// Progress text. A pending interrupt ends the run here, before the text is written.
void ConsoleText(std::string_view text);
void ConsoleLine(std::string_view text = {});

// SIGINT is noted (and ignored under /Q); the previous action comes back at the end of a run.
void InstallInterrupt(bool ignore);
void RestoreInterrupt();
// A run that writes no progress (the terminal reader) asks here: a pending interrupt ends it.
void StopIfInterrupted();
void ResetConsole();

}  // namespace kivra
