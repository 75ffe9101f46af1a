/*
 * Builds a RunStop for each way a run ends early, setting only the fields its kind uses. An errno
 * is turned into a number and a message, joined with the operation and name, then returned or
 * thrown.
 */
#include "io/stop.h"

#include <cerrno>
#include <cstring>

namespace kivra {

void Stop(ExitCode code) {
  RunStop stop;
  stop.What = RunStop::Fault;
  stop.Code = code;
  throw stop;
}

void StopUnknownId(std::uint16_t id) {
  RunStop stop;
  stop.What = RunStop::Fault;
  stop.Code = CodeUnknownId;
  stop.StrucId = id;
  throw stop;
}

// Errors that share a number stay distinct in the message: ENOSPC and EDQUOT both give 101, but
// IoFailure takes the text from err itself.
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

namespace {

RunStop IoFailureNumber(int number, std::string_view op, std::string_view name, std::string_view message) {
  RunStop stop;
  stop.What = RunStop::IoFailure;
  stop.Number = number;
  // The 4 counts the space, the " (" and the ")".
  stop.Location.reserve(op.size() + name.size() + message.size() + 4);
  stop.Location += op;
  stop.Location += ' ';
  stop.Location += name;
  stop.Location += " (";
  stop.Location += message;
  stop.Location += ')';
  return stop;
}

}  // namespace

RunStop IoFailure(int err, std::string_view op, std::string_view name) {
  // The text of strerror may be overwritten by a later call; it is copied into Location before
  // this returns.
  return IoFailureNumber(ErrorNumber(err), op, name, std::strerror(err));
}

void IoFail(int err, std::string_view op, std::string_view name) { throw IoFailure(err, op, name); }

void IoFailNumber(int number, std::string_view op, std::string_view name, std::string_view message) {
  throw IoFailureNumber(number, op, name, message);
}

void StopInterrupted(int signal) {
  RunStop stop;
  // Code stays CodeDone here, so a catcher must look at What first.
  stop.What = RunStop::Interrupt;
  stop.Signal = signal;
  throw stop;
}

}  // namespace kivra
