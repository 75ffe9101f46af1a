// The exported site's directory: made and opened once, and every file of the site created in
// it alone.
#pragma once

#include <string>

#include "io/text_out.h"

namespace kivra {

// The site directory, open while the export writes into it.
extern int SiteDir;
// The directory as given on the command line, for the names that failures show.
extern std::string SiteDirName;

// Makes the directory, with its parents, when it is missing, and opens it. One that can't be
// made, or is there and is no directory, is an input/output failure of "create".
void OpenSiteDir(const std::string& path);
// Takes dir, a directory open already, as the site directory; shown names it in failures.
void UseSiteDir(int dir, const std::string& shown);
void CloseSiteDir();
// Creates a file of the site (never following a link, never writing outside the directory).
void CreateSiteFile(TextOut& out, const std::string& name);

void ResetSiteDir();

}  // namespace kivra
