// The end of a run: what is closed, written and printed for each way a run ends. Only the
// entry calls these; the texts themselves are io/messages.h's.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "index/guide_index.h"
#include "io/stop.h"
#include "ngdb/guide.h"
#include "writers/docset/docset.h"
#include "writers/site/site.h"

namespace kivra {

// What a run over one database opened and made of it: the guide and its index, which the end
// of the run closes and reports on, and the site or docset it writes, whose streams and
// folders stay until the run is finished. A run makes them anew; nothing of an earlier run is
// in them.
struct RunGuide {
  Guide Opened;
  GuideIndex Index;
  std::unique_ptr<Site> Export;
  std::unique_ptr<Docset> Bundle;
};

// Finishes the run of run that ended with code (the end of the run order, or a fault that a
// pass found; strucId is the id that code 12 names; refusal is why the input can't be had, for
// code 4): the guide's database and the console closed, the file table of the index saved into
// the report on a damaged database, the message and "Aborted." on standard output. Returns the
// exit status. A failure on the way is thrown as a RunStop.
int FinishRun(RunGuide& run, ExitCode code, std::uint16_t strucId = 0, std::string_view refusal = {});
// Finishes a run over several databases, each of which showed its own end: the console
// closed; returns status.
int FinishSeveral(int status);
// The exit status of a run that the interrupt ended (255), or SIGTERM or SIGHUP (128 + it).
int InterruptEndStatus(const RunStop& stop);
// Finishes the run of run that a RunStop ended, whatever went wrong on the way; returns the
// exit status.
int FinishStopped(RunGuide& run, const RunStop& stop);

}  // namespace kivra
