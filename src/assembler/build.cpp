#include "assembler/build.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "assembler/build_faults.h"
#include "assembler/guide_coder.h"
#include "assembler/link_control.h"
#include "assembler/source_files.h"
#include "io/code_page.h"
#include "io/out_dir.h"
#include "io/stop.h"
#include "io/text_out.h"

namespace kivra {

namespace {

// The code page that the file CodePageFileName beside the link control file names: none when
// there is no such file, none and an error when it is no regular file of a code page's number.
std::optional<CodePage> ReadCodePageFile(const SourceFiles& files, BuildFaults& faults) {
  const std::string path = files.Dir + CodePageFileName;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) {
      faults.Error(path, 0, fault::NotRegular());
      return std::nullopt;
    }
    IoFail(errno, "open", path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    (void)::close(fd);
    IoFail(err, "size", path);
  }
  char text[16] = {};
  ssize_t n = 0;
  if (S_ISREG(st.st_mode)) {
    n = ::read(fd, text, sizeof text);
    if (n < 0) {
      const int err = errno;
      (void)::close(fd);
      IoFail(err, "read", path);
    }
  }
  if (::close(fd) != 0) IoFail(errno, "close", path);
  if (!S_ISREG(st.st_mode)) {
    faults.Error(path, 0, fault::NotRegular());
    return std::nullopt;
  }
  // The number and one line end (LF, or CR LF), nothing else.
  std::string_view number(text, static_cast<std::size_t>(n));
  if (number.ends_with('\n')) number.remove_suffix(1);
  if (number.ends_with('\r')) number.remove_suffix(1);
  std::uint32_t value = 0;
  bool digits = !number.empty() && number.size() <= 4;
  for (const char c : number) {
    digits = digits && c >= '0' && c <= '9';
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  const std::optional<CodePage> cp = digits ? FindCodePage(value) : std::nullopt;
  if (!cp) faults.Error(path, 1, fault::NoCodePage());
  return cp;
}

}  // namespace

BuildOutcome BuildGuide(const BuildSettings& settings) {
  BuildOutcome outcome;
  BuildFaults faults(settings.Quiet, settings.Progress);
  const auto ended = [&](BuildOutcome::End end) {
    outcome.Ended = end;
    outcome.Errors = faults.Errors();
    outcome.Warnings = faults.Warnings();
    return outcome;
  };
  SourceFiles files;
  if (!OpenLinkControl(files, settings.LinkFile, outcome.Refusal)) return ended(BuildOutcome::End::NoLinkControl);
  LinkControl link;
  if (const std::optional<CodePage> given = FindCodePage(settings.CodePage)) {
    files.Page = *given;
  } else if (const std::optional<CodePage> named = ReadCodePageFile(files, faults)) {
    files.Page = *named;
  } else if (faults.Errors() > 0) {
    return ended(BuildOutcome::End::BadSources);
  }
  // A file that is no link control file at all is told as what it is, and nothing more.
  if (!LoadLinkControl(link, files, settings.Encoding, faults)) return ended(BuildOutcome::End::BadSources);
  FindSources(files, faults);
  OutCheckReplaceable(settings.OutFile);
  ReadLinkControl(link, files, faults);
  // The folder of the database is locked from here to the end of the run, so that a second
  // build into it waits.
  const std::size_t slash = settings.OutFile.rfind('/');
  LockOutputPath(slash == std::string::npos ? std::string(".") : settings.OutFile.substr(0, slash + 1));
  outcome.FirstItemSkips = link.FirstItemSkips;
  GuideCoder coder(files, link, faults);
  if (settings.Outline != nullptr) coder.KeepOutline();
  coder.CodeSources(settings.OutFile, settings.Encoding);
  coder.ResolveTargets();
  coder.WarnUnnamedSources();
  outcome.SeeAlsoNowhere = coder.SeeAlsoNowhere();
  faults.End();
  if (faults.Errors() > 0) return ended(BuildOutcome::End::BadSources);
  coder.FinishGuide();
  if (settings.Outline != nullptr) *settings.Outline = coder.MakeOutline();
  return ended(BuildOutcome::End::Built);
}

}  // namespace kivra
