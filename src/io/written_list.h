// The list of what a run wrote into a directory, kept there under a name of its own (the
// site's and the shelf's .kivra-files, the UTF-8 sources' .kivra-sources), so that the next run
// into the directory removes what the earlier one wrote and does not write again, and nothing
// else. Each entry records what its file was when it was written (device, inode, size, time of
// its last change), or for a folder its device and inode; a name is removed only while it is
// still that file. A list is taken only when it is ours: a regular file of one name, owned by
// the user running KIVRA, opened without following a link, in this form:
//
//   the first line        ListHead, word for word (a list of another form records nothing)
//   f DEV INO SIZE S.N NAME   a file; S.N its time of last change, seconds and nanoseconds
//   d DEV INO NAME PATH       a folder, with the path of the database whose guide it holds
//                             (bytes below 0x21, from 0x7F on and "%" as %XX)
//
// A name is a plain name of the directory (printable, no blank, no "/", not "." or ".."). The
// lines of a name that come later win: a run adds a line for each file as it is written.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace kivra {

// What a file was when a run wrote it; a folder's size and time stay 0.
struct FileIdentity {
  std::uint64_t Dev = 0;
  std::uint64_t Ino = 0;
  std::int64_t Size = 0;
  std::int64_t Seconds = 0;
  std::int64_t Nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity FileIdentityOf(const struct stat& st);
FileIdentity FolderIdentityOf(const struct stat& st);

struct ListEntry {
  bool Folder = false;
  FileIdentity Id;
  std::string Key;  // a folder's: the path of the database whose guide it holds
};

// A list's name and the names it may hold: a name that neither accepts is passed over.
struct ListRules {
  const char* Name = "";
  bool (*IsFile)(const std::string& name) = nullptr;
  bool (*IsFolder)(const std::string& name) = nullptr;  // nullptr: a list of files alone
};

// The list of one directory while a run writes into it. Files may be noted from any thread.
class WrittenList {
 public:
  WrittenList() = default;
  ~WrittenList();
  WrittenList(const WrittenList&) = delete;
  WrittenList& operator=(const WrittenList&) = delete;

  // Reads the earlier run's list from dir (open, not owned; shown names it in failures) when it
  // is ours; else there is no earlier entry.
  void Read(int dir, const std::string& shown, const ListRules& rules);
  const std::map<std::string, ListEntry>& Earlier() const { return earlier_; }
  // True when st, which stands under name, is a folder that the earlier list recorded.
  bool IsEarlierFolder(const std::string& name, const struct stat& st) const;

  // Writes the list anew with the earlier entries, whole, in place of the list that stood
  // there (never through it), and keeps it open: a run that ends before Finish leaves every
  // file it wrote listed, and the earlier ones too.
  void Begin();
  // A file of this run, as it stands (its descriptor's fstat just before it is closed).
  void NoteFile(const std::string& name, const struct stat& st);
  // A folder of this run and the database whose guide it holds.
  void NoteFolder(const std::string& name, const std::string& key, const struct stat& st);
  // A file of this run that was removed again.
  void Forget(const std::string& name);
  // Removes the earlier entries that this run has not written: a file while it is still what
  // the list recorded; a folder that is still the one recorded, with its own list's files,
  // that list, the temporary files of runs that are gone, and itself when nothing else is
  // left in it. Anything else under such a name is no longer ours and stays, unlisted.
  void RemoveEarlier();
  // RemoveEarlier, then the list anew, whole: this run's entries and the earlier ones that
  // stayed although they are ours.
  void Finish();
  // Lets the list go as it stands, without writing.
  void Close();

 private:
  void Replace(const std::string& text, bool keepOpen);
  void Append(const std::string& line);
  bool RemoveFolder(const std::string& name, const ListEntry& entry);
  std::string Shown() const;

  int dir_ = -1;
  std::string shown_;
  ListRules rules_;
  struct stat self_ {};  // the list as read
  bool read_ = false;
  int fd_ = -1;          // the list being added to, from Begin on
  std::map<std::string, ListEntry> earlier_;
  std::map<std::string, ListEntry> now_;
  std::mutex lock_;
};

// True when name is a plain name that a list can hold.
bool IsListableName(const std::string& name);

}  // namespace kivra
