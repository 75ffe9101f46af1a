// A docset, the layout that offline documentation browsers read: NAME.docset/meta.json and
// NAME.docset/Contents/Info.plist (what the docset is called), Contents/Resources/Documents/
// (the guide's site) and Contents/Resources/docSet.dsidx (its search index, an SQLite
// database). NAME comes from the guide's title and its database's file name (docset_name.h).
#pragma once

#include <string>

#include "io/text_out.h"
#include "writers/docset/docset_name.h"
#include "writers/docset/search_index.h"

namespace kivra {

struct Site;

// The docset a run writes: its folders, open while it writes into them (closed when the value
// goes), their names as failures show them, its name, and its search index.
struct Docset {
  Docset() = default;
  ~Docset();
  Docset(const Docset&) = delete;
  Docset& operator=(const Docset&) = delete;

  int BundleDir = -1;
  int ContentsDir = -1;
  int ResourcesDir = -1;
  std::string BundleName;
  std::string ContentsName;
  std::string ResourcesName;
  DocsetName Naming;
  // The stream of its own files (Info.plist, meta.json).
  TextOut Out;
  DocsetIndex Index;
};

// Makes NAME.docset (NAME the bundle name) with its folders in the directory open as dir
// (shown names that directory in failures), removes the search index an earlier run left
// there, so that no index outlives the pages it leads to, and makes Documents the site's
// directory.
void OpenDocset(Docset& docset, int dir, const std::string& shown, const DocsetName& name, Site& site);
// Contents/Info.plist: the docset's identifier and family (the bundle name in lowercase), its
// name (the shown name) and its start page, the site's index.html.
void WriteInfoPlist(Docset& docset);
// meta.json beside Contents: the bundle name and the shown name, which a browser that keys its
// docsets by that file's name (and serves each under it) takes over Info.plist's name.
void WriteDocsetMeta(Docset& docset);
// Begins Contents/Resources/docSet.dsidx (see DocsetIndex) while the site's pages are
// written, and puts it in place once they are.
void StartSearchIndex(Docset& docset, const Site& site);
void WriteSearchIndex(Docset& docset, const Site& site);
// The folders closed, the index given up if it was not put in place.
void CloseDocset(Docset& docset);
// The identifier of the docset NAME: lowercase, every byte but a-z 0-9 . _ - as '-'.
std::string DocsetIdentifier(const std::string& name);

}  // namespace kivra
