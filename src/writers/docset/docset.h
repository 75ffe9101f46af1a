// A docset, the layout that offline documentation browsers read: NAME.docset/meta.json and
// NAME.docset/Contents/Info.plist (what the docset is called), Contents/Resources/Documents/
// (the guide's site) and Contents/Resources/docSet.dsidx (its search index, an SQLite
// database). NAME comes from the guide's title and its database's file name (docset_name.h).
#pragma once

#include <string>

#include "writers/docset/docset_name.h"

namespace kivra {

// Makes NAME.docset (NAME the bundle name) with its folders in the directory open as dir
// (shown names that directory in failures), removes the search index an earlier run left
// there, so that no index outlives the pages it leads to, and makes Documents the site
// directory.
void OpenDocset(int dir, const std::string& shown, const DocsetName& name);
// Contents/Info.plist: the docset's identifier and family (the bundle name in lowercase), its
// name (the shown name) and its start page, the site's index.html.
void WriteInfoPlist();
// meta.json beside Contents: the bundle name and the shown name, which a browser that keys its
// docsets by that file's name (and serves each under it) takes over Info.plist's name.
void WriteDocsetMeta();
// Contents/Resources/docSet.dsidx, for the pages that the plan let through and that were
// written whole (after a stop in the pages, those before it): named as a reader types them
// (AppendNameUtf8), a row for the guide (its title, else the shown name), for each
// menu item (Category) and short entry (Entry) that leads to such a page, where the index
// page and the pages link it, and for the text of each file opened by a long structure
// (Section, named by its page's title), each naming the page and the section it leads to. One
// row per name and place: the first of these that names them gives the row its type. The rows
// stand in the order of the index (name, type, path). Written under a temporary name and
// renamed into place when whole.
void WriteSearchIndex();
// The identifier of the docset NAME: lowercase, every byte but a-z 0-9 . _ - as '-'.
std::string DocsetIdentifier(const std::string& name);

void ResetDocset();

}  // namespace kivra
