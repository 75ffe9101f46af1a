#include "driver/startup.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <new>
#include <sys/stat.h>

#include "driver/options.h"
#include "driver/run_end.h"
#include "index/file_list.h"
#include "index/index_pass.h"
#include "index/summary.h"
#include "io/console.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "ngdb/struc_reader.h"
#include "writers/html_index.h"
#include "writers/html_pages.h"
#include "writers/html_plan.h"
#include "writers/html_site.h"
#include "writers/html_text.h"
#include "writers/link_file.h"
#include "writers/make_file.h"
#include "writers/report.h"
#include "writers/source_file.h"

namespace kivra {

namespace {
constexpr std::size_t ReportBuffer = 16384;
}

void ResetRun() {
  DiscardOpenOuts();
  OutUnprotect();
  ResetOptions();
  ResetOutputs();
  ResetConsole();
  ResetDatabase();
  ResetStrucReader();
  ResetGuideHeader();
  ResetMenus();
  ResetFileList();
  ResetSourceWriter();
  ResetSite();
  ResetSitePlan();
  ResetFilePages();
}

void OverwriteWarning() {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return;
  std::string first;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.' || name.size() < 4) continue;
    const std::string upper = UpperAll(name);
    if (upper.compare(0, 4, BaseName) != 0) continue;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!found || upper < first) first = upper;
    found = true;
  }
  (void)::closedir(dir);
  if (!found || first.find(".NG") != std::string::npos) return;
  ConsoleLine("* WARNING *");
  ConsoleLine("Current directory has files matching " + BaseName + "*.*");
  ConsoleLine("Press Break (Ctrl-C) NOW to avoid overwriting files.");
  ConsoleLine();
}

namespace {

// The first line of the index pages of an export that the source files stopped: where, and
// the message the run ends with (a runtime error by its number alone, since its line names a
// path of this machine).
std::string IncompleteNote(const RunStop& stop) {
  std::string html = "This export is incomplete: source file " + std::to_string(PagesPlanned + 1) +
                     " and those after it could not be read (\"";
  if (stop.What == RunStop::IoFailure) {
    html += "Runtime error " + Num3(static_cast<std::uint32_t>(stop.Number));
  } else {
    AppendHtmlName(html, StopLine(stop));
  }
  html += "\"), so their pages are missing.";
  return html;
}

// The export's run order: the passes of a full run up to the summary block, then the site.
ExitCode Export() {
  // The interrupt ends an export under --quiet too.
  InstallInterrupt(false);
  if (!DatabaseOpen(DatabasePath)) return CodeInputError;
  OutProtect(DatabaseIdentity());
  DeriveBaseName();
  OpenConsoleOut(Options.Quiet);
  OpenSiteDir(Options.OutDir);
  // The warnings of the passes go with the report, which an export does not write.
  OutOpenNull(Report, "NUL", ReportBuffer);

  ReadGuideHeader();
  ReadMenus();
  BuildIndex();
  WriteSummary(ConsoleOut);
  PlanSite();
  const std::string note = PlanStopped ? IncompleteNote(PlanStop) : std::string();
  ResolveMenuItems();
  WriteStyleSheet();
  WriteFilePages();
  WriteIndexPages(note);
  if (PlanStopped) StopAsPlanned();
  ReleaseFileNodes();
  return CodeDone;
}

// The run order. Returns the code the run ends with; a stop on the way is thrown.
ExitCode Run(const std::vector<std::string>& params) {
  ParseCommandLine(params);
  if (Options.Version) return CodeVersion;
  if (Options.Help) return CodeHelp;
  if (Options.BadArguments) return CodeUsage;
  if (Options.Html) return Export();
  if (Options.ReportOnly) Options.Partial = false;
  InstallInterrupt(Options.Quiet);

  if (!DatabaseOpen(DatabasePath)) return CodeInputError;
  OutProtect(DatabaseIdentity());
  DeriveBaseName();
  OpenConsoleOut(Options.Quiet);
  if (Options.Partial) {
    WritePartialSource(Options.PartialOffset);
    return CodeDone;
  }

  OverwriteWarning();
  if (Options.ReportOnly) ConsoleLine("Report only");
  OutCreate(Report, BaseName + ".RPT", ReportBuffer);

  ReadGuideHeader();
  ReadMenus();
  BuildIndex();
  WriteSummary(ConsoleOut);
  WriteAllSources(Options.ReportOnly);
  ResolveMenuItems();
  WriteReport();
  if (!Options.ReportOnly) WriteLinkAndMake();
  ReleaseFileNodes();
  return CodeDone;
}

}  // namespace

int KivraRun(const std::vector<std::string>& params) {
  int status = 0;
  ResetRun();
  try {
    status = FinishRun(Run(params));
  } catch (const RunStop& stop) {
    status = FinishStopped(stop);
  } catch (const std::bad_alloc&) {
    status = FinishStopped(IoFailure(ENOMEM, "allocate", "memory"));
  }
  RestoreInterrupt();
  DiscardOpenOuts();
  CloseSiteDir();
  ResetDatabase();
  return status;
}

}  // namespace kivra
