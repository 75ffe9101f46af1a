// The page pass's files go out on a thread of their own: the pass fills a stream's buffer and
// hands it over, and the thread creates each file (by the rules of OutCreateAt), writes it and
// closes it, in the order the pass began them. So the pass decodes the next page while the
// disk takes the last one. Without the thread (none could be started, or the run may have
// none) each buffer is written as it is handed over. A failure of the thread (a name refused,
// a write that fails) stops the pass at its next hand-over; the file it cut short is not made
// (its name keeps what it held), and none after it is.
#pragma once

#include <cstdint>
#include <string>

#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

struct SiteDir;

// The thread starts, for the files of the site directory dir.
void StartSpool(SiteDir& dir);
// Begins the file name of the site (the page page) as out: what out writes goes to the thread.
void SpoolCreate(TextOut& out, std::uint32_t page, const std::string& name);
// The file is whole: the thread closes it after its last byte.
void SpoolClose(TextOut& out);
// The file is given up: the thread removes it (when it made it).
void SpoolDiscard(TextOut& out);
// Waits until the thread has done all it was handed. False when it failed: stop is the first
// failure, page the page of its file; no file of that page or a later one is left.
bool SpoolSettle(RunStop& stop, std::uint32_t& page);
// Settles and ends the thread; a file begun and not closed is removed.
void StopSpool();

void ResetSpool();

}  // namespace kivra
