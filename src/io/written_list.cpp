/*
 * Keeps a directory's record of written files, so that a later run removes leftovers by identity
 * and not by name alone. Read fills earlier_ from disk, Begin writes those entries to a new list
 * and holds it open, the Note methods add to now_ and to that list, and Finish removes what only
 * earlier_ has and writes the final list. Read comes first, since it sets the directory and the
 * rules that the rest use. lock_ covers Begin, the Note methods, Forget and Finish; Read, Close
 * and RemoveEarlier take no lock themselves.
 */
#include "io/written_list.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <unistd.h>

#include "io/format.h"
#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

namespace {

constexpr char ListHead[] =
    "# The files kivra wrote here, each as it was written (device, inode, size, time); the next run "
    "removes those it does not write again while they are unchanged.\n";
// A list longer than this is none of ours.
constexpr std::size_t ListMost = 16u << 20;

// A blank parts the fields and a newline ends a line, so neither may stand raw in a name or a
// path.
bool IsPlainByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b > 0x20 && b < 0x7F;
}

// Writes all of text on fd; returns 0 or the error number.
int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      // A signal that broke off the write before it wrote anything only means trying again; a
      // short write moves done on and the loop writes the rest.
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

// Reads the open file whole when it is a list of ours: a regular file of one name, owned by
// this user, not too long. st gets what it is.
bool ReadOurs(int fd, std::string& bytes, struct stat& st) {
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() ||
      static_cast<std::uint64_t>(st.st_size) > ListMost) {
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // The file may grow after the fstat, so the limit is checked again on the bytes read. The test
    // for n < 0 comes first because the cast would turn it into a huge size.
    if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > ListMost) return false;
    if (n == 0) return true;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
}

// "%" is escaped along with the bytes that aren't plain, so Unescaped can take each "%" for the
// start of a code: "a b%" becomes "a%20b%25".
std::string Escaped(const std::string& path) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string s;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (IsPlainByte(c) && c != '%') {
      s += c;
    } else {
      s += '%';
      s += Hex[b >> 4];
      s += Hex[b & 15];
    }
  }
  return s;
}

// Lower-case digits are refused, as Escaped writes upper-case ones alone.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescaped(std::string_view s, std::string& path) {
  path.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      path += s[i];
      continue;
    }
    // Both digits must be there: in "%2", i is 0 and the size 2, so the code is cut short and
    // refused.
    if (i + 2 >= s.size()) return false;
    const int hi = HexValue(s[i + 1]);
    const int lo = HexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // An empty path is refused, which also drops a folder line that ends after its name.
  return !path.empty();
}

// The next field of a line, up to a blank or its end.
std::string_view Field(std::string_view& line) {
  // Without a blank the rest of the line is the field and line becomes empty. A further call then
  // gives an empty field, which Number and IsListableName refuse.
  const std::size_t blank = line.find(' ');
  const std::string_view field = line.substr(0, blank);
  line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  return field;
}

// Takes digits alone, without a sign. Nineteen of them stay below 10^19, which 64 unsigned bits
// hold, so v can't overflow before it is compared with the largest T.
template <typename T>
bool Number(std::string_view digits, T& n) {
  if (digits.empty() || digits.size() > 19) return false;
  std::uint64_t v = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
  n = static_cast<T>(v);
  return true;
}

// One line of the list, as WrittenList writes it; false for anything else.
bool ParseLine(std::string_view line, std::string& name, ListEntry& e) {
  const std::string_view kind = Field(line);
  if (kind != "f" && kind != "d") return false;
  e = ListEntry{};
  e.Folder = kind == "d";
  if (!Number(Field(line), e.Id.Dev) || !Number(Field(line), e.Id.Ino)) return false;
  if (!e.Folder) {
    if (!Number(Field(line), e.Id.Size)) return false;
    std::string_view time = Field(line);
    const std::size_t dot = time.find('.');
    // The dot and exactly nine digits must remain: "17.000000005" has 12 characters with the dot
    // at 2, and 12 - 2 is 10.
    if (dot == std::string_view::npos || time.size() - dot != 10) return false;
    if (!Number(time.substr(0, dot), e.Id.Seconds) || !Number(time.substr(dot + 1), e.Id.Nanoseconds)) return false;
  }
  name = std::string(Field(line));
  if (e.Folder && !Unescaped(Field(line), e.Key)) return false;
  // A field too many leaves something in line, and the whole line is refused.
  return line.empty() && IsListableName(name);
}

std::string LineOf(const std::string& name, const ListEntry& e) {
  std::string line = e.Folder ? "d " : "f ";
  line += std::to_string(e.Id.Dev) + " " + std::to_string(e.Id.Ino) + " ";
  if (!e.Folder) {
    std::string ns = std::to_string(e.Id.Nanoseconds);
    // Zeros in front make nine digits, as ParseLine demands: 5 becomes "000000005".
    ns.insert(0, 9 - ns.size(), '0');
    line += std::to_string(e.Id.Size) + " " + std::to_string(e.Id.Seconds) + "." + ns + " ";
  }
  line += name;
  if (e.Folder) line += " " + Escaped(e.Key);
  return line + "\n";
}

// A file that has gained a second hard link no longer matches. A folder is compared by device and
// inode alone, because its size and time change as entries come and go; both sides hold 0 there,
// so the plain comparison works.
bool Matches(const struct stat& st, const ListEntry& e) {
  if (e.Folder) return S_ISDIR(st.st_mode) && FolderIdentityOf(st) == e.Id;
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && FileIdentityOf(st) == e.Id;
}

}  // namespace

FileIdentity FileIdentityOf(const struct stat& st) {
  FileIdentity id = FolderIdentityOf(st);
  id.Size = static_cast<std::int64_t>(st.st_size);
  id.Seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  id.Nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return id;
}

FileIdentity FolderIdentityOf(const struct stat& st) {
  FileIdentity id;
  id.Dev = static_cast<std::uint64_t>(st.st_dev);
  id.Ino = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

// With no slash and no dot names, the calls that open or remove a listed name relative to dir_
// reach only direct entries of that directory. NoteFile, NoteFolder and ParseLine all ask this.
bool IsListableName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (const char c : name) {
    if (!IsPlainByte(c) || c == '/') return false;
  }
  return true;
}

WrittenList::~WrittenList() { Close(); }

void WrittenList::Close() {
  if (fd_ >= 0) (void)::close(fd_);
  fd_ = -1;
}

std::string WrittenList::Shown() const { return PathJoined(shown_, rules_.Name); }

void WrittenList::Read(int dir, const std::string& shown, const ListRules& rules) {
  Close();
  dir_ = dir;
  shown_ = shown;
  rules_ = rules;
  read_ = false;
  earlier_.clear();
  now_.clear();
  // O_NOFOLLOW refuses a symbolic link under the list's name, and O_NONBLOCK keeps a FIFO there
  // from holding up the open before ReadOurs can refuse it.
  const int fd = ::openat(dir, rules.Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  std::string bytes;
  const bool ours = ReadOurs(fd, bytes, self_);
  (void)::close(fd);
  // Here read_ is still false and earlier_ empty, so the run goes on as if there had been no list.
  // RemoveFolder relies on read_ before it removes a list file.
  if (!ours || bytes.compare(0, sizeof ListHead - 1, ListHead) != 0) return;
  read_ = true;
  std::size_t at = sizeof ListHead - 1;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    // A last line without its end was cut: it records nothing.
    if (end == std::string::npos) break;
    std::string name;
    ListEntry e;
    if (ParseLine(std::string_view(bytes).substr(at, end - at), name, e)) {
      const bool accepted = e.Folder ? rules_.IsFolder != nullptr && rules_.IsFolder(name) : rules_.IsFile(name);
      // Assignment, not insertion, lets a later line for the same name replace the earlier one.
      if (accepted) earlier_[name] = e;
    }
    at = end + 1;
  }
}

bool WrittenList::IsEarlierFolder(const std::string& name, const struct stat& st) const {
  const auto it = earlier_.find(name);
  return it != earlier_.end() && it->second.Folder && Matches(st, it->second);
}

void WrittenList::Replace(const std::string& text, bool keepOpen) {
  // Whole under a temporary name, then in place of the list that stood there (never through it).
  const std::string shown = Shown();
  OutFile file;
  const int fd = OutCreateFdAt(dir_, rules_.Name, shown, file);
  if (const int err = WriteAll(fd, text)) {
    OutDropFd(file, fd);
    IoFail(err, "write", shown);
  }
  if (keepOpen) {
    (void)OutPlaceFd(file, fd);
    // The descriptor stands at the end of the text just written, so Append goes on from there.
    fd_ = fd;
  } else {
    (void)OutCommitFd(file, fd);
  }
}

void WrittenList::Append(const std::string& line) {
  // Without an open list the line is not written, but the entry is already in now_ and Finish
  // still records it.
  if (fd_ < 0) return;
  if (const int err = WriteAll(fd_, line)) IoFail(err, "write", Shown());
}

void WrittenList::Begin() {
  const std::lock_guard<std::mutex> lock(lock_);
  // Replace overwrites fd_, so a list still open must be closed first or its descriptor would
  // leak.
  Close();
  std::string text = ListHead;
  for (const auto& [name, e] : earlier_) text += LineOf(name, e);
  Replace(text, true);
}

void WrittenList::NoteFile(const std::string& name, const struct stat& st) {
  // A name the list can't hold is passed over silently, so a later run will not remove that file.
  if (!IsListableName(name)) return;
  ListEntry e;
  e.Id = FileIdentityOf(st);
  const std::lock_guard<std::mutex> lock(lock_);
  // The map and the line change under one lock, so lines from several threads don't mix.
  now_[name] = e;
  Append(LineOf(name, e));
}

void WrittenList::NoteFolder(const std::string& name, const std::string& key, const struct stat& st) {
  if (!IsListableName(name)) return;
  ListEntry e;
  e.Folder = true;
  e.Id = FolderIdentityOf(st);
  e.Key = key;
  const std::lock_guard<std::mutex> lock(lock_);
  now_[name] = e;
  Append(LineOf(name, e));
}

void WrittenList::Forget(const std::string& name) {
  const std::lock_guard<std::mutex> lock(lock_);
  // The line already on disk stays until Finish. If the run ends before that, the next one finds
  // no such file and counts the entry as gone.
  now_.erase(name);
}

// Returns true when the entry can leave the list, whether or not the folder was removed; false
// keeps it for a later run to try again.
bool WrittenList::RemoveFolder(const std::string& name, const ListEntry& entry) {
  const int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Gone, or something else stands there now: nothing of ours stays.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !Matches(st, entry)) {
    (void)::close(fd);
    return true;
  }
  // Its own list names what it holds of ours; a folder in it is never gone into.
  bool whole = true;
  {
    WrittenList inner;
    // The inner list has the same name and file rule. With no folder rule Read drops folder lines,
    // so this goes one level deep and no further. Its now_ is empty, so no entry is spared as
    // written by this run.
    inner.Read(fd, PathJoined(shown_, name), ListRules{rules_.Name, rules_.IsFile, nullptr});
    inner.RemoveEarlier();
    // What a killed run of ours left there goes too.
    OutSweepTemporaries(fd);
    whole = inner.earlier_.empty();
    struct stat lst {};
    // The inner list goes only once no entry is left in it, since it is the record a later run
    // needs to remove the rest. The device and inode must be those Read saw, so a list put there
    // since stays.
    if (whole && inner.read_ && ::fstatat(fd, rules_.Name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
        lst.st_dev == inner.self_.st_dev && lst.st_ino == inner.self_.st_ino) {
      whole = OutRemoveAt(fd, rules_.Name);
    }
  }
  (void)::close(fd);
  // The system refuses to remove a directory that isn't empty, so files the list doesn't know keep
  // the folder in place.
  if (::unlinkat(dir_, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
  // What else is left in it is not ours: the folder is its owner's now.
  return whole && (errno == ENOTEMPTY || errno == EEXIST);
}

void WrittenList::RemoveEarlier() {
  for (auto it = earlier_.begin(); it != earlier_.end();) {
    bool gone = true;
    // A name written again in this run skips the disk checks; gone stays true, and its old entry
    // gives way to the one in now_.
    if (now_.count(it->first) == 0) {
      if (it->second.Folder) {
        gone = RemoveFolder(it->first, it->second);
      } else {
        struct stat st {};
        if (::fstatat(dir_, it->first.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          // An error other than a missing file leaves the question open, so the entry is kept.
          gone = errno == ENOENT;
        } else if (Matches(st, it->second)) {
          gone = OutRemoveAt(dir_, it->first);
        }
      }
    }
    it = gone ? earlier_.erase(it) : std::next(it);
  }
}

void WrittenList::Finish() {
  const std::lock_guard<std::mutex> lock(lock_);
  RemoveEarlier();
  // After RemoveEarlier this holds only what could not be removed; names in now_ are already out
  // of it.
  std::map<std::string, ListEntry> all = earlier_;
  for (const auto& [name, e] : now_) all[name] = e;
  std::string text = ListHead;
  for (const auto& [name, e] : all) text += LineOf(name, e);
  Close();
  Replace(text, false);
}

}  // namespace kivra
