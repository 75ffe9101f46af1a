// Output text streams: files created in the current directory, the null device, or an
// inherited descriptor. Every operation is checked on the spot; a failure ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "io/code_page.h"

namespace kivra {

class WrittenList;

// A file of the run while it is written: under a temporary name in its own directory
// (".kivra-PID-K.tmp", never a name of an output), put under its name in one step when it is
// whole, so that the name holds its earlier file or the whole new one and nothing between.
struct OutFile {
  int Dir = AT_FDCWD;   // the directory of both names, open while the file is (not owned)
  std::string Temp;     // the temporary name; empty when the file was put in place or dropped
  std::string Name;     // the name it is put under
  std::string Shown;    // that name as failures show it
  pid_t Owner = 0;      // the process that made it: a process forked from it never removes it
};

struct TextOut {
  TextOut() = default;
  // A stream that goes while it is open (a writer's local that a stop unwound) leaves the
  // table of open streams and gives up its file: the name keeps what it held.
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  int Fd = -1;
  bool IsOpen = false;
  bool OwnsFd = true;    // false for an inherited descriptor such as standard error
  std::string Name;      // shown in a "Runtime error" line
  std::vector<char> Buf; // kept across files, so a stream allocates once
  std::size_t Used = 0;
  std::size_t Limit = 0; // bytes held before a write goes out; 0 writes at once
  // Text goes out in UTF-8, every byte through the table of Utf8Chars (a control byte as its
  // graphic character), and lines end with LF alone; otherwise bytes as they are, lines
  // ending with CR LF.
  bool Utf8 = false;
  // The UTF-8 of each byte of the code page that the stream's text is in: code page 437's
  // unless its writer says another (OutUseCodePage) once the stream is open.
  const Utf8Char* Utf8Chars = Cp437Utf8.data();
  // The stream's file under its temporary name, put in place by OutClose (Temp empty for a
  // descriptor, the null device, or once closed).
  OutFile File;
  // The file as OutClose put it in place: its device, inode, size and modification time.
  struct stat Whole {};
  // A stream whose held text goes elsewhere than to a descriptor: Hand takes it all, wherever
  // the stream would write it (it may stop the run), and leaves the buffer empty. HandTo is
  // what Hand hands it to, when it needs to know.
  void (*Hand)(TextOut& out) = nullptr;
  void* HandTo = nullptr;  // what Hand hands to (a spool)
  // The list of written files that records the file, under ListedName, as it stands when it
  // is closed (once it has taken its name); none when null.
  WrittenList* List = nullptr;
  std::string ListedName;
};

// Where a run's OutCreate makes its files, and in which form: the current directory and bytes
// as they are, unless the run gives its output a directory of its own (Dir, open: the place
// closes it when it goes, so it lives as long as the run's files may still take their names;
// names shown after ShownPrefix) and the UTF-8 form, and a list that records every file made
// there (or none). A value of the run that writes there.
struct OutPlace {
  int Dir = AT_FDCWD;
  std::string ShownPrefix;
  bool Utf8 = false;
  WrittenList* List = nullptr;

  OutPlace() = default;
  OutPlace(const OutPlace&) = delete;
  OutPlace& operator=(const OutPlace&) = delete;
  ~OutPlace() { Close(); }
  // Back to the current directory and bytes as they are.
  void Close();
};

// Creates the file name in the place, to take the place of what the name holds when it is
// closed: the name then is a regular file that holds what the stream wrote, and nothing
// outside it changed (a link under the name is replaced, never followed; a regular file's
// permission bits are kept). A name that is the protected file (the database, by any link) or
// a directory is refused, at once and again before the file takes its place.
void OutCreate(TextOut& out, const OutPlace& place, const std::string& name, std::size_t bufferSize);
// The same for name in the directory open as dir; failures show the name as shown. A list,
// when given, records the file as it stands when it has taken its name.
void OutCreateAt(TextOut& out, int dir, const std::string& name, const std::string& shown, std::size_t bufferSize,
                 WrittenList* list = nullptr);
// The same rules for a file that someone else writes: the descriptor, open for writing, of
// the file under its temporary name, which OutCommitFd puts in place or OutDropFd gives up;
// failures are those of "create" on the name as shown.
int OutCreateFdAt(int dir, const std::string& name, const std::string& shown, OutFile& file);
// Closes fd and puts its file under its name; returns the identity of the file put there. A
// failure removes the file, and the name keeps what it held.
struct stat OutCommitFd(OutFile& file, int fd);
// out becomes the stream of fd, the file open under its temporary name (shown as shown), as
// OutCreateAt leaves it: what out writes goes at fd's end, and OutClose puts the file in place
// and notes it in list under listedName.
void OutAdoptFd(TextOut& out, int fd, OutFile file, const std::string& shown, std::size_t bufferSize,
                WrittenList* list, const std::string& listedName);
// OutCommitFd in two steps, for a writer that puts its files in place in an order of its own:
// OutFinishFd closes fd and gives the identity of the file, still under its temporary name;
// OutPlaceFinished then puts it under its name. A failure of either removes the file.
struct stat OutFinishFd(OutFile& file, int fd);
void OutPlaceFinished(OutFile& file);
// The same, but fd stays open, the caller's to close: a file that grows under its name once
// it has taken it (a list a run adds to as it writes). A failure closes fd too.
struct stat OutPlaceFd(OutFile& file, int fd);
// Closes fd (when it is one) and removes the file under its temporary name: the name keeps
// what it held.
void OutDropFd(OutFile& file, int fd);
// The same as OutCreateAt, open for reading too and without a buffer: a file that a library
// writes and reads back through the descriptor Fd.
void OutCreateReadWriteAt(TextOut& out, int dir, const std::string& name, const std::string& shown);
// A file of the run at path (relative to the current directory or absolute), by the rules of
// OutCreate: its temporary name stands in path's directory. Failures show path.
void OutCreatePath(TextOut& out, const std::string& path, std::size_t bufferSize);
// Refuses, as OutCreatePath would, a path under which a protected file or a directory stands.
void OutCheckReplaceable(const std::string& path);
// Writes bytes at pos of the stream's file, where it has written before (the held text first
// goes out).
void OutWriteAt(TextOut& out, std::int64_t pos, std::string_view bytes);
// The file that st names is never created, truncated or replaced by an output, until
// OutUnprotect; a run over several databases protects each of them, a build its sources. What
// it is ("the database") is named when an output is refused.
void OutProtect(const struct stat& st, const char* what = "the database");
void OutUnprotect();
// Protections that end with the value: each file added is protected as OutProtect does, until
// the value goes (unless something else protects it too). A build protects its sources so,
// for as long as it runs.
class OutProtections {
 public:
  OutProtections() = default;
  ~OutProtections();
  OutProtections(const OutProtections&) = delete;
  OutProtections& operator=(const OutProtections&) = delete;
  void Add(const struct stat& st, const char* what);

 private:
  std::vector<struct stat> held_;
};
// Makes the directory name in dir, or takes the directory that is there, and opens it; the
// temporary files that runs which no longer exist left there go. A name taken by anything
// else is never followed: a symbolic link, a FIFO, a socket or a device is removed and the
// directory made; a regular file is refused (not a directory).
int OutCreateDirAt(int dir, const std::string& name, const std::string& shown);
// Removes from the directory open as dir the temporary files of runs whose process no longer
// exists (a run that was killed).
void OutSweepTemporaries(int dir);
// True when name is a temporary name of an output; pid is then the process that made it.
bool IsOutTemporary(std::string_view name, long* pid = nullptr);
void OutOpenNull(TextOut& out, const std::string& name, std::size_t bufferSize);
// A stream into memory: what it holds is appended to into wherever it would go out, and at
// OutClose. It has no file and no descriptor, and a stop of the run leaves it alone.
void OutOpenMemory(TextOut& out, std::string& into, std::size_t bufferSize);
// Takes an inherited descriptor; closing the stream leaves the descriptor open.
void OutAttach(TextOut& out, int fd, const std::string& name, std::size_t bufferSize);

// Text that does not fit the room left in the buffer: the held text goes out first.
void OutWriteFull(TextOut& out, std::string_view text);
// Text of a stream in the UTF-8 form.
void OutWriteUtf8(TextOut& out, std::string_view text);
// The stream's text is in the code page cp from here on (its UTF-8 form is written through
// cp's table); every stream begins in 437.
inline void OutUseCodePage(TextOut& out, const CodePage& cp) { out.Utf8Chars = cp.Utf8.data(); }

// Bytes as they are, whatever the stream's form: a name from the command line or the file
// system, which is in the user's own encoding already.
inline void OutBytes(TextOut& out, std::string_view bytes) {
  if (out.Used + bytes.size() > out.Limit) return OutWriteFull(out, bytes);
  if (!bytes.empty()) std::memcpy(out.Buf.data() + out.Used, bytes.data(), bytes.size());
  out.Used += bytes.size();
}

// Text of the database or of the system, in the stream's form.
inline void OutWrite(TextOut& out, std::string_view text) {
  if (out.Utf8) return OutWriteUtf8(out, text);
  OutBytes(out, text);
}

// The free part of the buffer, behind the held text: a writer may put text straight there,
// in the stream's form, and then count it with OutCommit.
inline char* OutTail(TextOut& out) { return out.Buf.data() + out.Used; }
inline std::size_t OutFree(const TextOut& out) { return out.Limit - out.Used; }
inline void OutCommit(TextOut& out, std::size_t n) { out.Used += n; }

// text and a line end
inline void OutLine(TextOut& out, std::string_view text = {}) {
  if (out.Utf8) {
    OutWriteUtf8(out, text);
    if (out.Used + 1 > out.Limit) OutWriteFull(out, {});
    out.Buf[out.Used++] = '\n';
    return;
  }
  if (out.Used + text.size() + 2 > out.Limit) {
    OutWrite(out, text);
    return OutWrite(out, "\r\n");
  }
  char* at = out.Buf.data() + out.Used;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\r';
  at[text.size() + 1] = '\n';
  out.Used += text.size() + 2;
}
void OutFlush(TextOut& out);
// Sends what the stream holds and closes it; a file of the run takes its name (a failure
// removes it, and the name keeps what it held), and Whole tells what it is.
void OutClose(TextOut& out);
// Closes the stream without sending what it holds: a file that is given up. A file of the
// run under its temporary name is removed; its name keeps what it held.
void OutDiscard(TextOut& out);
// Removes the file name in the directory open as dir when it is a regular file of one name
// that is not the protected file; a link, a directory or anything else under the name is left
// alone, and so is a name that is gone. Returns false when a file stays that should have gone.
bool OutRemoveAt(int dir, const std::string& name);

// Every open stream lets its held text reach its file; failures are reported.
void FlushOpenOuts();
// The end of a run that stopped on the way (a damaged database, a failure elsewhere): every
// file still open is closed with what it holds and takes its name. Failures are reported.
void CloseOpenOuts();
// The same on the way out after a failure: a file that can't be closed whole is removed, and
// errors are ignored.
void CloseOpenOutsQuietly();
// The end of a run that was interrupted: every file still open is removed, unwritten, and its
// name keeps what it held; the other streams (the console) let their held text out, errors
// ignored.
void DropOpenOuts();
// Closes every descriptor still open without writing, and removes the file of every stream
// not put in place: the end of a run in this process.
void DiscardOpenOuts();

}  // namespace kivra
