/*
 * Ends a run by exception: both Terminate and the input/output failure path write their message on
 * standard output and then throw RunEnd with the exit status, so no caller gets control back.
 * Terminate first flushes the open streams with errors reported, then closes what the code calls
 * for. A failed write goes through IoFail, which maps errno to a number and flushes again with
 * errors ignored.
 */
#include "driver/terminate.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "driver/console.h"
#include "driver/format.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "driver/text_out.h"
#include "ngdb/database_file.h"
#include "ngdb/struc_reader.h"
#include "writers/report.h"

namespace kivra {

const char UsageLine[] = "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n";

const char HelpText[] =
    "KIVRA 1.0 \xFE Disassemble NG database files\r\n"
    "Usage: KIVRA ngfile.ng [/?][/R | /Poffset[/Q]]\r\n"
    "  /?  This text\r\n"
    "  /R  Report only (.RPT)\r\n"
    "  /Poffset  Partial disassembly at _hex_ file offset.\r\n"
    "      Run a report first to get the offset.\r\n"
    "      Don't use this on menu or short-to-short strucs.\r\n"
    "  /Q  Suppress screen output (Note: disables Ctrl-C)\r\n"
    "\r\n";

namespace {

// Writes all of text on standard output; returns 0 or the error.
int StdOutWriteAll(std::string_view text) {
  // A write may take only part of the text, so done marks where the next one resumes; a call
  // interrupted by a signal is simply repeated.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(w);
  }
  return 0;
}

}  // namespace

// Several errno values share one number: EACCES and EISDIR both give 5, ENOSPC gives 101, and one
// not listed gives 162. The result is also the exit status.
int ErrorNumber(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOSPC: case EFBIG: case EDQUOT: return 101;
    case EROFS: return 150;
    case ENOMEM: return 203;
    default: return 162;
  }
}

void IoFail(int err, std::string_view op, std::string_view name) {
  IoFailNumber(ErrorNumber(err), op, name, std::strerror(err));
}

// The flush and the write of the line both ignore errors, since reporting them would lead back
// here without end.
void IoFailNumber(int number, std::string_view op, std::string_view name, std::string_view message) {
  FlushOpenOutsQuietly();
  std::string line = "Runtime error " + Num3(static_cast<std::uint32_t>(number)) + " at ";
  line += op;
  line += ' ';
  line += name;
  line += " (";
  line += message;
  line += ").\r\n";
  (void)StdOutWriteAll(line);
  throw RunEnd{number};
}

void WriteStdOut(std::string_view text) {
  if (const int err = StdOutWriteAll(text)) IoFail(err, "write", "standard output");
}

void WriteUsage() { WriteStdOut(UsageLine); }

void Terminate(ExitCode code) {
  // Whatever way the run ends, the text written so far reaches its file.
  FlushOpenOuts();
  // Help, usage and input error (1, 2 and 4) skip this step.
  if (code == CodeDone || code >= CodeNotDatabase) {
    DatabaseClose();
    CloseConsoleOut();
  }
  // In a full run, codes 8 and 12 still get the file table into an open report before it is
  // closed.
  if (!Options.Partial && (code == CodeUnexpectedEof || code == CodeUnknownId) && Report.IsOpen) {
    WriteFileTable(Report);
    OutClose(Report);
  }
  switch (code) {
    case CodeDone: WriteStdOut("Done.\r\n"); break;
    case CodeHelp: WriteStdOut(HelpText); break;
    case CodeUsage: WriteUsage(); break;
    case CodeInputError: WriteStdOut("Error on input.\r\n"); break;
    case CodeNotDatabase: WriteStdOut("Not a valid NG database file.\r\n"); break;
    case CodeUnexpectedEof: WriteStdOut("Unexpected Eof.\r\n"); break;
    case CodeBadMenu: WriteStdOut("Bad menu structure.\r\n"); break;
    case CodeUnknownId:
      WriteStdOut("Unknown structure ID (" + std::to_string(CurrentStrucId) + ").\r\n");
      break;
    case CodeBadSeek: WriteStdOut("Bad seek.\r\n"); break;
    default: break;
  }
  // Codes from 4 up add this second line; done, help and usage do not.
  if (code > CodeUsage) WriteStdOut("Aborted.\r\n");
  // Help counts as success, so its code 1 becomes status 0; other codes are the status themselves.
  throw RunEnd{code == CodeHelp ? 0 : code};
}

}  // namespace kivra
