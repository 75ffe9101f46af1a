#include "writers/docset/docset.h"

#include <cerrno>
#include <unistd.h>

#include "io/ascii_case.h"
#include "io/format.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "ngdb/guide_header.h"
#include "writers/docset/search_index.h"
#include "writers/site/html_text.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// The folders of the docset being written, open, and their names as failures show them.
int DocsetContentsDir = -1;
int DocsetResourcesDir = -1;
std::string DocsetContentsName;
std::string DocsetResourcesName;
std::string DocsetName;

TextOut PlistOut;

void CloseDir(int& dir) {
  if (dir >= 0) (void)::close(dir);
  dir = -1;
}

}  // namespace

void ResetDocset() {
  CloseDir(DocsetContentsDir);
  CloseDir(DocsetResourcesDir);
  DocsetContentsName.clear();
  DocsetResourcesName.clear();
  DocsetName.clear();
  PlistOut.IsOpen = false;
  PlistOut.Used = 0;
}

std::string DocsetIdentifier(const std::string& name) {
  std::string id = name;
  for (char& c : id) {
    c = AsciiLower(c);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!keep) c = '-';
  }
  return id;
}

void OpenDocset(int dir, const std::string& shown, const std::string& name) {
  DocsetName = name;
  const std::string bundle = PathJoined(shown, name + ".docset");
  const int bundleDir = OutCreateDirAt(dir, name + ".docset", bundle);
  DocsetContentsName = PathJoined(bundle, "Contents");
  try {
    DocsetContentsDir = OutCreateDirAt(bundleDir, "Contents", DocsetContentsName);
  } catch (...) {
    (void)::close(bundleDir);
    throw;
  }
  (void)::close(bundleDir);
  DocsetResourcesName = PathJoined(DocsetContentsName, "Resources");
  DocsetResourcesDir = OutCreateDirAt(DocsetContentsDir, "Resources", DocsetResourcesName);
  if (::unlinkat(DocsetResourcesDir, "docSet.dsidx", 0) != 0 && errno != ENOENT && errno != EISDIR &&
      errno != EPERM) {
    IoFail(errno, "remove", PathJoined(DocsetResourcesName, "docSet.dsidx"));
  }
  const std::string documents = PathJoined(DocsetResourcesName, "Documents");
  UseSiteDir(OutCreateDirAt(DocsetResourcesDir, "Documents", documents), documents);
}

void WriteInfoPlist() {
  const std::string id = DocsetIdentifier(DocsetName);
  std::string title;
  if (GuideTitle.Empty()) {
    AppendHtmlName(title, DocsetName);
  } else {
    AppendHtmlText(title, GuideTitle.View());
  }
  OutCreateAt(PlistOut, DocsetContentsDir, "Info.plist", PathJoined(DocsetContentsName, "Info.plist"), 4096);
  OutWrite(PlistOut,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "\t<key>CFBundleIdentifier</key>\n"
           "\t<string>" + id + "</string>\n"
           "\t<key>CFBundleName</key>\n"
           "\t<string>" + title + "</string>\n"
           "\t<key>DocSetPlatformFamily</key>\n"
           "\t<string>" + id + "</string>\n"
           "\t<key>isDashDocset</key>\n"
           "\t<true/>\n"
           "\t<key>dashIndexFilePath</key>\n"
           "\t<string>index.html</string>\n"
           "</dict>\n"
           "</plist>\n");
  OutClose(PlistOut);
}

void WriteSearchIndex() { WriteSearchIndexAt(DocsetResourcesDir, DocsetResourcesName, DocsetName); }

}  // namespace kivra
