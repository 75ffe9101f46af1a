#include "writers/sources/sources_dir.h"

#include "io/code_page.h"
#include "io/out_dir.h"
#include "io/text_out.h"
#include "io/written_list.h"

namespace kivra {

namespace {

// A base name as DeriveBaseName makes it: four bytes, none of them "/" or ".".
bool IsBase(const std::string& name, std::size_t length) {
  if (length != 4) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] == '/' || name[i] == '.') return false;
  }
  return true;
}

}  // namespace

bool IsSourcesFileName(const std::string& name) {
  if (name == "Makefile" || name == CodePageFileName) return true;
  if (!IsListableName(name) || name.size() < 8) return false;
  const std::string ext = name.substr(name.size() - 4);
  if (ext == ".RPT" || ext == ".LCF") return IsBase(name, name.size() - 4);
  if (ext != ".ASC" || name.size() < 11) return false;
  // BASE and three digits or more: the numbered source files.
  std::size_t digits = name.size() - 4;
  while (digits > 4 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  return digits == 4 && name.size() - 4 - digits >= 3 && IsBase(name, digits);
}

void SourcesDir::Open(const std::string& path) {
  std::string shown = path;
  if (shown.back() != '/') shown += '/';
  place_.Close();
  place_.Dir = OpenOutputDir(path);
  place_.ShownPrefix = shown;
  place_.Utf8 = true;
  place_.List = &list_;
  list_.Read(place_.Dir, path, ListRules{SourcesListName, IsSourcesFileName, nullptr});
}

void SourcesDir::RemoveEarlier() {
  // The list first, with the earlier entries, so that a run that can't keep one removes
  // nothing; then anew with those that stayed.
  list_.Begin();
  list_.RemoveEarlier();
  list_.Begin();
}

void SourcesDir::Finish() { list_.Finish(); }

}  // namespace kivra
