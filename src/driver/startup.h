// The entry of a run: settles the command line, opens the database and the streams, calls the
// passes in their order, and finishes the run however it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/outline.h"
#include "io/text_out.h"
#include "ngdb/guide.h"

namespace kivra {

// One whole run over params (the parameters after the program name); returns the exit
// status. Every table starts from its start values, so a run can follow another. A run that
// SIGTERM or SIGHUP ended returns 128 + the signal, which EndLikeSignal then ends the process by.
// bytesRead, when given, receives the bytes the run read from its database.
int KivraRun(const std::vector<std::string>& params, std::uint64_t* bytesRead = nullptr);
// The process ends by the signal that ended its run (status 128 + SIGTERM or SIGHUP), as a
// process that the signal ended; for any other status this returns.
void EndLikeSignal(int status);
// Puts every table that is not yet a run's own value back to its start values; the files
// protected from the outputs too, unless keepProtected (a worker keeps its run's).
void ResetRun(bool keepProtected = false);

// The last step of a full run: the console line, the link control file (its menu items as
// resolved) and the make file of fileCount source files.
void WriteLinkAndMake(const OutPlace& place, const Guide& guide, const std::vector<OutlineItem>& items,
                      std::uint32_t fileCount);

// The four lines shown when the current directory holds files that the run may replace.
void OverwriteWarning();

}  // namespace kivra
