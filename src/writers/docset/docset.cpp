/*
 * Lays out a docset's folders and writes its two small descriptive files, leaving the pages to the
 * site writer and the search index to DocsetIndex. OpenDocset comes first, since the other steps
 * create their files through the folder descriptors and names it stores in the Docset. The plist
 * and the JSON file share one output stream, so each is closed before the other begins. The index
 * is started and finished in two separate calls, with the page writing meant to run between them.
 */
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
#include "writers/site/site.h"
#include "writers/site/site_dir.h"

namespace kivra {

namespace {

void CloseDir(int& dir) {
  if (dir >= 0) (void)::close(dir);
  // With -1 stored, a second CloseDocset, such as the destructor's after an explicit one, closes
  // nothing twice.
  dir = -1;
}

// A JSON string of UTF-8 text: '"' and '\\' escaped, a control character as \u00XX.
void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char Hex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Unsigned, because where char is signed a UTF-8 byte from 0x80 up would be negative and pass
    // for a control character.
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

Docset::~Docset() { CloseDocset(*this); }

void CloseDocset(Docset& docset) {
  // Goes first: it joins the index's thread, which may still be creating its file through
  // ResourcesDir.
  docset.Index.Abandon();
  if (docset.Out.IsOpen) OutDiscard(docset.Out);
  CloseDir(docset.BundleDir);
  CloseDir(docset.ContentsDir);
  CloseDir(docset.ResourcesDir);
}

std::string DocsetIdentifier(const std::string& name) {
  std::string id = name;
  for (char& c : id) {
    c = AsciiLower(c);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    // Works by bytes, so a two-byte UTF-8 character would give two '-'.
    if (!keep) c = '-';
  }
  return id;
}

void OpenDocset(Docset& docset, int dir, const std::string& shown, const DocsetName& name, Site& site) {
  docset.Naming = name;
  docset.BundleName = PathJoined(shown, name.Bundle + ".docset");
  docset.BundleDir = OutCreateDirAt(dir, name.Bundle + ".docset", docset.BundleName);
  docset.ContentsName = PathJoined(docset.BundleName, "Contents");
  docset.ContentsDir = OutCreateDirAt(docset.BundleDir, "Contents", docset.ContentsName);
  docset.ResourcesName = PathJoined(docset.ContentsName, "Resources");
  docset.ResourcesDir = OutCreateDirAt(docset.ContentsDir, "Resources", docset.ResourcesName);
  // No index there (ENOENT) is fine, and a directory of that name, which unlinkat refuses with
  // EISDIR or EPERM, is passed over here; other errors stop the run.
  if (::unlinkat(docset.ResourcesDir, "docSet.dsidx", 0) != 0 && errno != ENOENT && errno != EISDIR &&
      errno != EPERM) {
    IoFail(errno, "remove", PathJoined(docset.ResourcesName, "docSet.dsidx"));
  }
  const std::string documents = PathJoined(docset.ResourcesName, "Documents");
  UseSiteDir(site.Dir, OutCreateDirAt(docset.ResourcesDir, "Documents", documents), documents);
}

void WriteInfoPlist(Docset& docset) {
  // Goes into the XML unescaped, as DocsetIdentifier leaves no markup character in it.
  const std::string id = DocsetIdentifier(docset.Naming.Bundle);
  std::string title;
  AppendHtmlName(title, docset.Naming.Shown);
  TextOut& out = docset.Out;
  OutCreateAt(out, docset.ContentsDir, "Info.plist", PathJoined(docset.ContentsName, "Info.plist"), 4096);
  OutWrite(out,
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
  OutClose(out);
}

void WriteDocsetMeta(Docset& docset) {
  std::string meta = "{\"name\": ";
  AppendJsonString(meta, docset.Naming.Bundle);
  meta += ", \"title\": ";
  AppendJsonString(meta, docset.Naming.Shown);
  meta += "}\n";
  TextOut& out = docset.Out;
  OutCreateAt(out, docset.BundleDir, "meta.json", PathJoined(docset.BundleName, "meta.json"), 4096);
  OutWrite(out, meta);
  OutClose(out);
}

void StartSearchIndex(Docset& docset, const Site& site) {
  // The index keeps a pointer to site and the descriptor itself, so both must last until
  // WriteSearchIndex or CloseDocset.
  docset.Index.Start(site, docset.ResourcesDir, docset.ResourcesName, docset.Naming.Shown);
}

void WriteSearchIndex(Docset& docset, const Site& site) { docset.Index.Finish(site); }

}  // namespace kivra
