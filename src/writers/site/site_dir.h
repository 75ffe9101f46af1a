// The exported site's directory: made and opened once, and every file of the site created in
// it alone. The directory keeps the list of the files that the export wrote there (the
// manifest, ManifestName, io/written_list.h): an export reads the list an earlier one left
// and, at its end, removes every file named there that the new site lacks and that is still
// as the list recorded it (and the folders of a shelf that stood there), so that the directory
// holds exactly the new site and the files that KIVRA did not write.
#pragma once

#include <string>
#include <sys/stat.h>

#include "io/text_out.h"
#include "io/written_list.h"

namespace kivra {

inline constexpr char ManifestName[] = ".kivra-files";

// The site directory of an export, open while the export writes into it, with the list of the
// files it writes there; closed when the value goes.
struct SiteDir {
  int Fd = -1;
  // The directory as given on the command line, for the names that failures show.
  std::string Name;
  WrittenList List;

  SiteDir() = default;
  ~SiteDir();
  SiteDir(const SiteDir&) = delete;
  SiteDir& operator=(const SiteDir&) = delete;
};

// Makes the directory, with its parents, when it is missing, and opens it as dir; reads the
// list of the files an earlier export wrote there. One that can't be made, or is there and is
// no directory, is an input/output failure of "create".
void OpenSiteDir(SiteDir& dir, const std::string& path);
// Takes fd, a directory open already, as the site directory (shown names it in failures),
// and reads the list of the files an earlier export wrote there.
void UseSiteDir(SiteDir& dir, int fd, const std::string& shown);
void CloseSiteDir(SiteDir& dir);
// The directory name as failures show it, followed by name.
std::string ShownSiteName(const SiteDir& dir, const std::string& name);

// What the list of a site's directory or of a shelf's root may name: the files of a site and
// of a shelf, and the folders of a shelf's guides.
extern const ListRules SiteListRules;

// Begins this export's list with the files of the earlier one; a run that ends before its end
// leaves them listed, and every file it wrote, so the next export still finds them.
void BeginSiteManifest(SiteDir& dir);
// A file this export wrote, as it stands when it is closed (any thread may call it).
void NoteSiteFile(SiteDir& dir, const std::string& name, const struct stat& st);
// Creates a file of the site (never following a link, never writing outside the directory),
// which the list records when it is closed.
void CreateSiteFile(SiteDir& dir, TextOut& out, const std::string& name);
// Removes a file of this export that could not be written whole.
void RemoveSiteFile(SiteDir& dir, const std::string& name);
// The end of the export: the files of the earlier export that this one did not write are
// removed while they are as it wrote them (never following a name), and the list names the
// files of this one.
void FinishSiteManifest(SiteDir& dir);

// True when name is one that an export writes: a name of the manifest that is none is ignored.
bool IsSiteFileName(const std::string& name);

}  // namespace kivra
