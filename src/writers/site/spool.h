// The page pass's files go out through the export's spool (io/spool.h): the pass fills a
// stream's buffer and hands it over, and the spool's writers create each page file in the
// site directory (by the rules of OutCreateAt), write it and close it, and the pages take
// their names in the order the pass began them, each recorded by the site's list. So the
// pass decodes the next page while the disk takes the last ones. A failure (a name refused,
// a write that fails) stops the pass at its next hand-over; the file it cut short is not made
// (its name keeps what it held), and none after it is. A site's spool is its export's: two
// exports share none of it.
#pragma once

#include <cstdint>
#include <string>

#include "io/spool.h"
#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

struct SiteDir;

class SiteSpool {
 public:
  // The spool starts, for the files of the site directory dir.
  void Start(SiteDir& dir);
  // Begins the file name of the site (the page page) as out: what out writes goes to the spool.
  void Create(TextOut& out, std::uint32_t page, const std::string& name) { spool_.Create(out, page, name); }
  // The file is whole: it is closed after its last byte.
  void Close(TextOut& out) { spool_.Close(out); }
  // The file is given up: it is removed (when it was made).
  void Discard(TextOut& out) { spool_.Discard(out); }
  // Waits until the spool has done all it was handed. False when it failed: stop is the first
  // failure, page the page of its file; no file of that page or a later one is left.
  bool Settle(RunStop& stop, std::uint32_t& page);
  // Settles and ends the spool's writers; a file begun and not closed is removed. The spool
  // may be started again.
  void Stop() { spool_.Stop(); }

 private:
  Spool spool_;
};

}  // namespace kivra
