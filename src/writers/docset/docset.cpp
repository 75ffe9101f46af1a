#include "writers/docset/docset.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>

#include "io/ascii_case.h"
#include "io/format.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "writers/docset/search_index.h"
#include "writers/site/html_text.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

// The folders of the docset being written, open, and their names as failures show them.
int DocsetBundleDir = -1;
int DocsetContentsDir = -1;
int DocsetResourcesDir = -1;
std::string DocsetBundleName;
std::string DocsetContentsName;
std::string DocsetResourcesName;
DocsetName Naming;

TextOut PlistOut;
TextOut MetaOut;

void CloseDir(int& dir) {
  if (dir >= 0) (void)::close(dir);
  dir = -1;
}

// A JSON string of UTF-8 text: '"' and '\\' escaped, a control character as \u00XX.
void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char Hex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += Hex[c >> 4];
      out += Hex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace

void ResetDocset() {
  CloseDir(DocsetBundleDir);
  CloseDir(DocsetContentsDir);
  CloseDir(DocsetResourcesDir);
  DocsetBundleName.clear();
  DocsetContentsName.clear();
  DocsetResourcesName.clear();
  Naming = {};
  for (TextOut* out : {&PlistOut, &MetaOut}) {
    out->IsOpen = false;
    out->Used = 0;
  }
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

void OpenDocset(int dir, const std::string& shown, const DocsetName& name) {
  Naming = name;
  DocsetBundleName = PathJoined(shown, name.Bundle + ".docset");
  DocsetBundleDir = OutCreateDirAt(dir, name.Bundle + ".docset", DocsetBundleName);
  DocsetContentsName = PathJoined(DocsetBundleName, "Contents");
  DocsetContentsDir = OutCreateDirAt(DocsetBundleDir, "Contents", DocsetContentsName);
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
  const std::string id = DocsetIdentifier(Naming.Bundle);
  std::string title;
  AppendHtmlName(title, Naming.Shown);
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

void WriteDocsetMeta() {
  std::string meta = "{\"name\": ";
  AppendJsonString(meta, Naming.Bundle);
  meta += ", \"title\": ";
  AppendJsonString(meta, Naming.Shown);
  meta += "}\n";
  OutCreateAt(MetaOut, DocsetBundleDir, "meta.json", PathJoined(DocsetBundleName, "meta.json"), 4096);
  OutWrite(MetaOut, meta);
  OutClose(MetaOut);
}

void WriteSearchIndex() { WriteSearchIndexAt(DocsetResourcesDir, DocsetResourcesName, Naming.Shown); }

}  // namespace kivra
