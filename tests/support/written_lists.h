// The lists of written files (.kivra-files, .kivra-sources) as the tests and the fuzz target
// read them: their first line, the line of a file as it stands, and their entries by kind and
// name alone, for comparing the lists of two runs (what a list records of each file is of the
// run's own files, which no other run has).
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

namespace kivra::testkit {

// The first line of every list of written files.
inline const std::string kListHead =
    "# The files kivra wrote here, each as it was written (device, inode, size, time); the next run "
    "removes those it does not write again while they are unchanged.\n";

// The line of a list of written files that records the file at path, under name, as it stands.
inline std::string ListLineOf(const std::string& path, const std::string& name) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "(no file " + path + ")\n";
  char ns[16];
  std::snprintf(ns, sizeof ns, "%09ld", static_cast<long>(st.st_mtim.tv_nsec));
  return "f " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
         std::to_string(st.st_mtim.tv_sec) + "." + ns + " " + name + "\n";
}

// True when path names a list of written files (.kivra-files, .kivra-sources).
inline bool IsWrittenList(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name == ".kivra-files" || name == ".kivra-sources";
}

// A list of written files with its first line and, of each entry, its kind and name alone, in
// its order ("f HELP001.html", "d HELP"): what it records of each (device, inode, size, time,
// a folder's database path) is of the run's own files, which no other run has.
inline std::string ListNames(const std::string& list) {
  if (list.rfind(kListHead, 0) != 0) return list;
  std::string out = kListHead;
  for (std::size_t at = kListHead.size(); at < list.size();) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    const std::string lineEnd = end < list.size() ? "\n" : "";
    at = end + 1;
    // f DEV INO SIZE TIME NAME, d DEV INO NAME PATH
    std::size_t from = line.size() > 2 && (line[0] == 'f' || line[0] == 'd') && line[1] == ' ' ? 0 : std::string::npos;
    for (int blanks = line[0] == 'f' ? 5 : 3; blanks > 0 && from != std::string::npos; --blanks) {
      from = line.find(' ', from + 1);
    }
    if (from == std::string::npos) {
      // No entry, or in this form already.
      out += line + lineEnd;
      continue;
    }
    std::string name = line.substr(from + 1);
    if (line[0] == 'd') name = name.substr(0, name.find(' '));
    out += line.substr(0, 2) + name + lineEnd;
  }
  return out;
}

// The names of the files a list of written files names (raw or as ListNames gives it).
inline std::set<std::string> ListedFiles(const std::string& list) {
  std::set<std::string> names;
  const std::string listed = ListNames(list);
  for (std::size_t at = listed.find("\nf "); at != std::string::npos; at = listed.find("\nf ", at + 1)) {
    const std::size_t end = listed.find('\n', at + 3);
    names.insert(listed.substr(at + 3, end - at - 3));
  }
  return names;
}

// The files with each list of written files in the form of ListNames.
inline std::map<std::string, std::string> WithListNames(std::map<std::string, std::string> files) {
  for (auto& [name, bytes] : files) {
    if (IsWrittenList(name)) bytes = ListNames(bytes);
  }
  return files;
}

}  // namespace kivra::testkit
