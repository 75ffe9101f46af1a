#include "assembler/build.h"

#include "assembler/build_faults.h"
#include "assembler/guide_coder.h"
#include "assembler/link_control.h"
#include "assembler/source_files.h"
#include "io/out_dir.h"
#include "io/text_out.h"

namespace kivra {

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
