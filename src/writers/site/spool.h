// The page pass's files go out through the export's spool (io/spool.h): the pass fills a
// stream's buffer and hands it over, and the spool's writers create each page file in the
// site directory (by the rules of OutCreateAt), write it and close it, and the pages take
// their names in the order the pass began them, each recorded by the site's list. So the
// pass decodes the next page while the disk takes the last ones. A failure (a name refused,
// a write that fails) stops the pass at its next hand-over; the file it cut short is not made
// (its name keeps what it held), and none after it is.
#pragma once

#include <cstdint>
#include <string>

#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

void StartSpool();
// Begins the file name of the site (the page page) as out: what out writes goes to the spool.
void SpoolCreate(TextOut& out, std::uint32_t page, const std::string& name);
// The file is whole: it is closed after its last byte.
void SpoolClose(TextOut& out);
// The file is given up: it is removed (when it was made).
void SpoolDiscard(TextOut& out);
// Waits until the spool has done all it was handed. False when it failed: stop is the first
// failure, page the page of its file; no file of that page or a later one is left.
bool SpoolSettle(RunStop& stop, std::uint32_t& page);
// Settles and ends the spool's writers; a file begun and not closed is removed.
void StopSpool();

void ResetSpool();

}  // namespace kivra
