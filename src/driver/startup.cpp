#include "driver/startup.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <new>
#include <sys/stat.h>

#include "driver/console.h"
#include "driver/options.h"
#include "driver/terminate.h"
#include "index/file_list.h"
#include "index/index_pass.h"
#include "index/summary.h"
#include "ngdb/database_file.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "ngdb/struc_reader.h"
#include "writers/link_file.h"
#include "writers/make_file.h"
#include "writers/report.h"
#include "writers/source_file.h"

namespace kivra {

TextOut Report;

namespace {
constexpr std::size_t ReportBuffer = 16384;
}

void ResetRun() {
  DiscardOpenOuts();
  ResetOptions();
  ResetConsole();
  Report.IsOpen = false;
  Report.Used = 0;
  ResetDatabase();
  ResetStrucReader();
  ResetGuideHeader();
  ResetMenus();
  ResetFileList();
  ResetSourceWriter();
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

[[noreturn]] void Run(const std::vector<std::string>& params) {
  ParseCommandLine(params);
  if (Options.Help) Terminate(CodeHelp);
  if (Options.BadArguments) Terminate(CodeUsage);
  if (Options.ReportOnly) Options.Partial = false;
  InstallInterrupt(Options.Quiet);

  if (!DatabaseOpen(DatabasePath, UpperAll(DatabasePath))) Terminate(CodeInputError);
  DeriveBaseName();
  OpenConsoleOut();
  if (Options.Partial) WritePartialSource();

  OverwriteWarning();
  if (Options.ReportOnly) ConsoleLine("Report only");
  OutCreate(Report, BaseName + ".RPT", ReportBuffer);

  ReadGuideHeader();
  ReadMenus();
  BuildIndex();
  WriteSummary(ConsoleOut);
  WriteAllSources();
  ResolveMenuItems();
  WriteReport();
  if (!Options.ReportOnly) WriteLinkAndMake();
  ReleaseFileNodes();
  Terminate(CodeDone);
}

}  // namespace

int KivraRun(const std::vector<std::string>& params) {
  int status = 0;
  ResetRun();
  try {
    Run(params);
  } catch (const RunEnd& end) {
    status = end.Status;
  } catch (const std::bad_alloc&) {
    try {
      IoFail(ENOMEM, "allocate", "memory");
    } catch (const RunEnd& end) {
      status = end.Status;
    }
  }
  RestoreInterrupt();
  DiscardOpenOuts();
  ResetDatabase();
  return status;
}

}  // namespace kivra
