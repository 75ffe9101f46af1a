#include "writers/site/site_dir.h"

#include <unistd.h>

#include "io/out_dir.h"

namespace kivra {

int SiteDir = -1;
std::string SiteDirName;

void ResetSiteDir() {
  CloseSiteDir();
  SiteDirName.clear();
}

void OpenSiteDir(const std::string& path) {
  SiteDirName = path;
  SiteDir = OpenOutputDir(path);
}

void UseSiteDir(int dir, const std::string& shown) {
  CloseSiteDir();
  SiteDirName = shown;
  SiteDir = dir;
}

void CloseSiteDir() {
  if (SiteDir >= 0) (void)::close(SiteDir);
  SiteDir = -1;
}

void CreateSiteFile(TextOut& out, const std::string& name) {
  std::string shown = SiteDirName;
  if (!shown.empty() && shown.back() != '/') shown += '/';
  shown += name;
  OutCreateAt(out, SiteDir, name, shown, 64 * 1024);
}

}  // namespace kivra
