#include "assembler/build.h"

#include <optional>
#include <string_view>

#include "assembler/build_faults.h"
#include "assembler/guide_coder.h"
#include "assembler/link_control.h"
#include "assembler/source_files.h"
#include "assembler/source_text.h"
#include "io/code_page.h"
#include "io/out_dir.h"
#include "io/text_out.h"

namespace kivra {

namespace {

// The code page that the file CodePageFileName beside the link control file names: none when
// there is no such file, none and an error when it is no regular file that holds a code page's
// number and a line end.
std::optional<CodePage> ReadCodePageFile(const SourceFiles& files, BuildFaults& faults) {
  const std::string path = files.Dir + CodePageFileName;
  SourceText text;
  switch (ReadSourceBytes(path, text)) {
    case ReadOutcome::Missing: return std::nullopt;
    case ReadOutcome::NotRegular: faults.Error(path, 0, fault::NotRegular()); return std::nullopt;
    case ReadOutcome::TooLarge:
    case ReadOutcome::Read: break;
  }
  std::string_view number(text.Raw.data(), text.RawSize);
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
