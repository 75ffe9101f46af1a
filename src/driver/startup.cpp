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
#include "io/out_dir.h"
#include "io/outputs.h"
#include "io/std_out.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "ngdb/struc_body.h"
#include "ngdb/struc_reader.h"
#include "view/guide_list.h"
#include "view/guide_search.h"
#include "view/reader.h"
#include "view/screen.h"
#include "view/terminal.h"
#include "writers/site/index_pages.h"
#include "writers/site/file_pages.h"
#include "writers/site/plan.h"
#include "writers/site/links.h"
#include "writers/site/site_dir.h"
#include "writers/site/style.h"
#include "writers/sources/gnu_makefile.h"
#include "writers/sources/link_file.h"
#include "writers/sources/make_file.h"
#include "writers/sources/report.h"
#include "writers/sources/source_file.h"

namespace kivra {

namespace {
constexpr std::size_t ReportBuffer = 16384;
}

void ResetRun() {
  DiscardOpenOuts();
  OutResetPlace();
  OutUnprotect();
  ResetOptions();
  ResetOutputs();
  ResetConsole();
  ResetStdOut();
  ResetDatabase();
  ResetStrucReader();
  ResetGuideHeader();
  ResetMenus();
  ResetFileList();
  ResetStrucBody();
  ResetSourceWriter();
  ResetSiteDir();
  ResetLinks();
  ResetSitePlan();
  ResetFilePages();
  ResetReader();
  ResetGuideSearch();
  ResetGuideList();
  ResetScreen();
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
  ConsoleLine({{"Current directory has files matching "}, {BaseName, TextKind::Name}, {"*.*"}});
  ConsoleLine("Press Break (Ctrl-C) NOW to avoid overwriting files.");
  ConsoleLine();
}

void WriteLinkAndMake() {
  ConsoleLine("Writing link and make files");
  WriteLinkFile();
  WriteMakeFile();
}

namespace {

// The opening of every run that reads a database: the interrupt (ignored when ignoreInterrupt),
// the database (false when it can't be had: code 4), the names, the console.
bool OpenRun(bool ignoreInterrupt, bool quiet) {
  InstallInterrupt(ignoreInterrupt);
  if (!DatabaseOpen(DatabasePath)) return false;
  OutProtect(DatabaseIdentity());
  DeriveBaseName();
  OpenConsoleOut(quiet);
  return true;
}

// The passes that every full run and every export begin with.
void ReadPasses() {
  ReadGuideHeader();
  ReadMenus();
  BuildIndex();
  WriteSummary(ConsoleOut);
}

// The described run: a full run, a report-only run, or a partial disassembly.
ExitCode Disassemble() {
  if (Options.ReportOnly) Options.Partial = false;
  if (!OpenRun(Options.Quiet, Options.Quiet)) return CodeInputError;
  if (Options.Partial) {
    WritePartialSource(Options.PartialOffset);
    return CodeDone;
  }
  OverwriteWarning();
  if (Options.ReportOnly) ConsoleLine("Report only");
  OutCreate(Report, BaseName + ".RPT", ReportBuffer);
  ReadPasses();
  WriteAllSources(Options.ReportOnly);
  ResolveMenuItems();
  WriteReport();
  if (!Options.ReportOnly) WriteLinkAndMake();
  ReleaseFileNodes();
  return CodeDone;
}

// The export: the passes of a full run up to the summary block, then the site. The interrupt
// ends an export under --quiet too.
ExitCode Export() {
  if (!OpenRun(false, Options.Quiet)) return CodeInputError;
  OpenSiteDir(Options.OutDir);
  // The warnings of the passes go with the report, which an export does not write.
  OutOpenNull(Report, "NUL", ReportBuffer);
  ReadPasses();
  PlanSite();
  ResolveMenuItems();
  WriteStyleSheet();
  WriteFilePages();
  WriteIndexPages();
  if (PlanStopped) StopAsPlanned();
  ReleaseFileNodes();
  return CodeDone;
}

// The UTF-8 sources: a full run's source files, report and link control file, in UTF-8 with
// LF line ends, into a directory of their own, and a Makefile that builds the database again.
// As in the export, there is no overwrite warning (it is about the current directory), and
// the interrupt ends the run under --quiet too.
ExitCode WriteUtf8Sources() {
  if (!OpenRun(false, Options.Quiet)) return CodeInputError;
  std::string shown = Options.OutDir;
  if (shown.back() != '/') shown += '/';
  OutSetPlace(OpenOutputDir(Options.OutDir), shown, true);
  OutCreate(Report, BaseName + ".RPT", ReportBuffer);
  ReadPasses();
  WriteAllSources(false);
  ResolveMenuItems();
  WriteReport();
  ConsoleLine("Writing link and make files");
  WriteLinkFile();
  WriteGnuMakefile();
  ReleaseFileNodes();
  return CodeDone;
}

// The terminal reader: the guide given (opened as every mode opens it, and read no further
// than its header and menus), or the guides of KIVRA_PATH. It writes nothing anywhere; the
// console is the null device, since the terminal is the reader's screen.
ExitCode View() {
  if (!TerminalUsable()) return CodeNoTerminal;
  if (DatabasePath.empty()) {
    InstallInterrupt(false);
    OpenConsoleOut(true);
  } else if (!OpenRun(false, true)) {
    return CodeInputError;
  }
  if (!RunTerminal(DatabasePath)) return CodeNoTerminal;
  return CodeDone;
}

// The run order. Returns the code the run ends with; a stop on the way is thrown.
ExitCode Run(const std::vector<std::string>& params) {
  ParseCommandLine(params);
  if (Options.Mode == RunMode::Version) return CodeVersion;
  if (Options.Help) return CodeHelp;
  if (Options.BadArguments) return CodeUsage;
  switch (Options.Mode) {
    case RunMode::Html: return Export();
    case RunMode::Sources: return WriteUtf8Sources();
    case RunMode::View: return View();
    case RunMode::Disassemble:
    case RunMode::Version: break;
  }
  return Disassemble();
}

}  // namespace

int KivraRun(const std::vector<std::string>& params) {
  int status = 0;
  ResetRun();
  IgnoreFileSizeSignal();
  try {
    status = FinishRun(Run(params));
  } catch (const RunStop& stop) {
    status = FinishStopped(stop);
  } catch (const std::bad_alloc&) {
    status = FinishStopped(IoFailure(ENOMEM, "allocate", "memory"));
  }
  RestoreInterrupt();
  RestoreFileSizeSignal();
  DiscardOpenOuts();
  OutResetPlace();
  CloseSiteDir();
  ResetDatabase();
  return status;
}

}  // namespace kivra
