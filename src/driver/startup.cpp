#include "driver/startup.h"

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>

#include "assembler/build.h"
#include "driver/options.h"
#include "driver/run_end.h"
#include "index/code_page_hint.h"
#include "index/guide_index.h"
#include "index/index_pass.h"
#include "index/outline.h"
#include "index/summary.h"
#include "io/console.h"
#include "io/format.h"
#include "io/out_dir.h"
#include "io/outputs.h"
#include "io/std_out.h"
#include "io/stop.h"
#include "io/text_out.h"
#include "io/written_list.h"
#include "ngdb/database_file.h"
#include "ngdb/guide.h"
#include "ngdb/guide_header.h"
#include "ngdb/menu_pass.h"
#include "driver/web_reader.h"
#include "driver/workers.h"
#include "io/messages.h"
#include "writers/docset/docset.h"
#include "writers/docset/docset_name.h"
#include "writers/shelf/folder_names.h"
#include "writers/shelf/shelf_page.h"
#include "writers/shelf/shelf_search.h"
#include "writers/site/file_pages.h"
#include "writers/site/frame.h"
#include "writers/site/index_pages.h"
#include "writers/site/links.h"
#include "writers/site/plan.h"
#include "writers/site/site.h"
#include "writers/site/site_dir.h"
#include "writers/site/spool.h"
#include "writers/sources/gnu_makefile.h"
#include "writers/sources/link_file.h"
#include "writers/sources/make_file.h"
#include "writers/sources/report.h"
#include "writers/sources/sources_dir.h"
#include "writers/sources/source_file.h"
#include "view/terminal.h"

namespace kivra {

namespace {
constexpr std::size_t ReportBuffer = 16384;

// The directories a run writes into, open while it writes there, and their lists: the run's
// own values, closed at its end (after the end of a stopped run has put the files still open
// there in place).
struct RunDirs {
  // The current directory, as the described run writes its files there.
  OutPlace Here;
  // The folder of the UTF-8 sources.
  SourcesDir Sources;
  // The directory that holds the docsets or a shelf's guides, and a shelf's list of what it
  // wrote there.
  int Output = -1;
  WrittenList ShelfList;

  RunDirs() = default;
  RunDirs(const RunDirs&) = delete;
  RunDirs& operator=(const RunDirs&) = delete;
  ~RunDirs() { CloseOutput(); }
  void CloseOutput() {
    ShelfList.Close();
    if (Output >= 0) (void)::close(Output);
    Output = -1;
  }
};
}  // namespace

void ResetRun(bool keepProtected) {
  DiscardOpenOuts();
  ReleaseOutputDirs();
  if (!keepProtected) OutUnprotect();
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

void WriteLinkAndMake(const OutPlace& place, const Guide& guide, const std::vector<OutlineItem>& items,
                      std::uint32_t fileCount) {
  ConsoleLine("Writing link and make files");
  WriteLinkFile(place, guide, items);
  WriteMakeFile(place, fileCount);
}

namespace {

// The opening of every run that reads a database: the interrupt (ignored when ignoreInterrupt),
// the database as the run's guide (false when it can't be had: code 4), the names, the console.
bool OpenRun(RunGuide& run, bool ignoreInterrupt, bool quiet) {
  InstallInterrupt(ignoreInterrupt);
  if (!DatabaseOpen(run.Opened.File, DatabasePath)) return false;
  OutProtect(DatabaseIdentity(run.Opened.File));
  DeriveBaseName();
  OpenConsoleOut(quiet);
  return true;
}

// The header pass. A file that is no guide, or whose header can't be read whole, leaves no
// report: an earlier run's report stays.
void ReadHeaderPass(RunGuide& run) {
  try {
    ReadGuideHeader(run.Opened);
  } catch (...) {
    OutDiscard(Report);
    throw;
  }
}

// The code page of the run's guide: the one the command line names, or for auto the one its
// texts speak for, said on the console with its score; 437 when none is named.
void SettleCodePage(RunGuide& run) {
  if (Options.CodePageAuto) {
    const CodePageChoice choice = HintCodePage(run.Opened, run.Index);
    run.Opened.Page = choice.Page;
    ConsoleLine(CodePageChosenLine(choice.Page.Number, choice.Score));
    return;
  }
  if (const std::optional<CodePage> page = FindCodePage(Options.CodePage)) run.Opened.Page = *page;
}

// The passes that follow the header's: the menus, the index, the summary block; then the
// guide's code page.
void ReadPassesAfterHeader(RunGuide& run) {
  ReadMenus(run.Opened);
  BuildIndex(run.Opened, run.Index);
  WriteSummary(ConsoleOut, run.Opened, run.Index);
  SettleCodePage(run);
  // The report's titles are the guide's texts, in its code page.
  OutUseCodePage(Report, run.Opened.Page);
}

// The passes that every full run and every export begin with.
void ReadPasses(RunGuide& run) {
  ReadHeaderPass(run);
  ReadPassesAfterHeader(run);
}

// The described run: a full run, a report-only run, or a partial disassembly.
ExitCode Disassemble(RunGuide& run, RunDirs& dirs) {
  if (Options.ReportOnly) Options.Partial = false;
  if (!OpenRun(run, Options.Quiet, Options.Quiet)) return CodeInputError;
  if (Options.Partial) {
    LockOutputPath(".");
    WritePartialSource(dirs.Here, run.Opened, Options.PartialOffset);
    return CodeDone;
  }
  OverwriteWarning();
  if (Options.ReportOnly) ConsoleLine("Report only");
  LockOutputPath(".");
  OutCreate(Report, dirs.Here, BaseName + ".RPT", ReportBuffer);
  ReadPasses(run);
  WriteAllSources(dirs.Here, run.Opened, run.Index, Options.ReportOnly);
  const std::vector<OutlineItem> items = ResolveMenuItems(run.Opened, run.Index);
  WriteReport(run.Opened, run.Index);
  if (!Options.ReportOnly) WriteLinkAndMake(dirs.Here, run.Opened, items, run.Index.FileCount);
  run.Index.Release();
  return CodeDone;
}

// The passes of a full run up to the summary block, for a site. Their warnings go with the
// report, which an export does not write.
void ReadGuideForSite(RunGuide& run) {
  OutOpenNull(Report, "NUL", ReportBuffer);
  ReadPasses(run);
}

// The run's site, named as the run names its files.
Site& MakeSite(RunGuide& run) {
  SiteSettings settings;
  settings.BaseName = BaseName;
  settings.DatabaseName = DatabaseName;
  run.Export = std::make_unique<Site>(std::move(settings));
  return *run.Export;
}

// The outline of the guide that the passes read (which titles the files), and the plan made of
// it. A stop that the outline met is the caller's to raise, once it has written what goes with
// the site.
void PlanGuideSite(RunGuide& run) { PlanSite(*run.Export, OutlineGuide(run.Opened, run.Index)); }

// The site as planned, into the site directory: the pages and the index pages. From the pages
// on, an interrupt (or SIGTERM, SIGHUP) ends the pages at the next one, and the index pages are
// still written: the run ends with it once the site has its start page and what goes with it.
void WritePlannedSite(RunGuide& run) {
  HoldInterrupt(true);
  WriteSite(*run.Export, run.Opened, run.Index);
}

// The site of the guide, into the site directory: its passes, then its site.
void WriteGuideSite(RunGuide& run) {
  ReadGuideForSite(run);
  PlanGuideSite(run);
  WritePlannedSite(run);
}

// The end of a site's run: the stop that the pages met, or else the one the plan met, if any;
// else the nodes given back.
void FinishGuideSite(RunGuide& run) {
  // An interrupt that came since the pages began ends the run now, the site whole.
  HoldInterrupt(false);
  CheckInterrupt();
  const Site& site = *run.Export;
  if (site.Pages.Stopped) throw site.Pages.Stop;
  if (site.Plan.PlanStopped()) throw site.Plan.PlanStop();
  run.Index.Release();
}

// The export: the site into its directory. The interrupt ends an export under --quiet too.
ExitCode Export(RunGuide& run) {
  if (!OpenRun(run, false, Options.Quiet)) return CodeInputError;
  OpenSiteDir(MakeSite(run).Dir, Options.OutDir);
  WriteGuideSite(run);
  FinishGuideSite(run);
  return CodeDone;
}

// The UTF-8 sources: a full run's source files, report and link control file, in UTF-8 with
// LF line ends, into a directory of their own, and a Makefile that builds the database again.
// What an earlier run wrote there goes once the database is known to be a guide (its header
// read), before anything else is written, so that the folder holds this guide's sources; a
// file that is no guide leaves the folder as it was. As in the export, there is no overwrite
// warning (it is about the current directory), and the interrupt ends the run under --quiet
// too.
ExitCode WriteUtf8Sources(RunGuide& run, SourcesDir& sources) {
  if (!OpenRun(run, false, Options.Quiet)) return CodeInputError;
  sources.Open(Options.OutDir);
  ReadHeaderPass(run);
  sources.RemoveEarlier();
  const OutPlace& place = sources.Place();
  OutCreate(Report, place, BaseName + ".RPT", ReportBuffer);
  ReadPassesAfterHeader(run);
  WriteAllSources(place, run.Opened, run.Index, false);
  const std::vector<OutlineItem> items = ResolveMenuItems(run.Opened, run.Index);
  WriteReport(run.Opened, run.Index);
  ConsoleLine("Writing link and make files");
  WriteLinkFile(place, run.Opened, items);
  WriteGnuMakefile(place, run.Index.FileCount, run.Opened.Page);
  sources.Finish();
  run.Index.Release();
  return CodeDone;
}

// The docset of the guide in the directory open as dir, named as given or else by its file and
// the title that its passes read: the export into its Documents, then, when it has its index
// pages, its Info.plist, meta.json and search index, which lead only to pages that were written
// whole. Nothing is made of a database whose passes stop. An interrupted docset has no search
// index.
void WriteDocset(RunGuide& run, int dir, const std::string& shown, const std::optional<DocsetName>& given) {
  ReadGuideForSite(run);
  Site& site = MakeSite(run);
  run.Bundle = std::make_unique<Docset>();
  Docset& docset = *run.Bundle;
  OpenDocset(docset, dir, shown,
             given ? *given
                   : DocsetNames({{DatabaseOpenedName(run.Opened.File), std::string(run.Opened.Title.View()),
                                   run.Opened.Page}}).front(),
             site);
  try {
    PlanGuideSite(run);
    // The index is made while the pages are written.
    StartSearchIndex(docset, site);
    WritePlannedSite(run);
    if (site.IndexPagesWritten) {
      WriteInfoPlist(docset);
      WriteDocsetMeta(docset);
      // The index may take long: an interrupt, also one that the pages took, ends the run
      // before it or in it, and the docset has none.
      HoldInterrupt(false);
      ConsoleLine("Writing docset index");
      WriteSearchIndex(docset, site);
    }
  } catch (...) {
    // An index that is not in place goes, before the run is finished.
    docset.Index.Abandon();
    throw;
  }
  docset.Index.Abandon();
  FinishGuideSite(run);
}

// The docset of one database.
ExitCode Docset(RunGuide& run, RunDirs& dirs) {
  if (!OpenRun(run, false, Options.Quiet)) return CodeInputError;
  dirs.Output = OpenOutputDir(Options.OutDir);
  WriteDocset(run, dirs.Output, Options.OutDir, std::nullopt);
  return CodeDone;
}

// The docsets' names of a run over several databases, decided before any runs so that each is
// unique: from each database's file and the title of its header, read here alone. A database
// that can't be read so is named by its operand; its own run says what is wrong with it.
std::vector<DocsetName> SeveralDocsetNames(const std::vector<std::string>& operands,
                                           const std::vector<std::optional<CodePageAsked>>& codePages) {
  std::vector<DocsetGuide> guides;
  for (std::size_t k = 0; k < operands.size(); ++k) {
    const std::string& operand = operands[k];
    // auto is decided in each docset's own run: the names are made of the code page named.
    const std::uint16_t number = codePages[k] ? codePages[k]->Number : Options.CodePage;
    DocsetGuide guide{operand, {}, FindCodePage(number).value_or(CodePage437)};
    try {
      Guide read;
      if (DatabaseOpen(read.File, operand)) {
        guide.Path = DatabaseOpenedName(read.File);
        ReadGuideHeader(read);
        guide.Title = read.Title.View();
      }
    } catch (const RunStop&) {
    }
    guides.push_back(std::move(guide));
  }
  return DocsetNames(guides);
}

// The build: the link control file, then the source files beside it, each read once and coded
// into the database as it is written; a database is put in place only from sources without
// errors. The interrupt ends a build under --quiet too. refusal: why the link control file
// can't be had.
ExitCode Build(std::string& refusal) {
  InstallInterrupt(false);
  OpenConsoleOut(Options.Quiet);
  BuildSettings settings;
  settings.LinkFile = DatabasePath;
  settings.OutFile = Options.OutFile;
  settings.Encoding = Options.Encoding == SourceEncoding::Utf8    ? TextEncoding::Utf8
                      : Options.Encoding == SourceEncoding::Bytes ? TextEncoding::Bytes
                                                                  : TextEncoding::Detect;
  settings.CodePage = Options.CodePage;
  settings.Quiet = Options.Quiet;
  BuildOutcome built = BuildGuide(settings);
  switch (built.Ended) {
    case BuildOutcome::End::Built: return CodeDone;
    case BuildOutcome::End::NoLinkControl: refusal = std::move(built.Refusal); return CodeInputError;
    case BuildOutcome::End::BadSources: break;
  }
  return CodeBadSources;
}

// The code page that the reader shows the guide at path in: the one the command line names, or
// for auto the one its texts speak for. The reader reads no index, so for auto the guide is read
// once more here as far as its index (the console and the report the null device); a guide that
// can't be read so is shown in 437, and the reader says what is wrong with it.
CodePage ReaderCodePage(const std::string& path) {
  if (!Options.CodePageAuto) return FindCodePage(Options.CodePage).value_or(CodePage437);
  if (path.empty()) return CodePage437;
  RunGuide hint;
  try {
    if (!DatabaseOpen(hint.Opened.File, path)) return CodePage437;
    OutOpenNull(Report, "NUL", ReportBuffer);
    ReadGuideHeader(hint.Opened);
    ReadMenus(hint.Opened);
    BuildIndex(hint.Opened, hint.Index);
    OutDiscard(Report);
    return HintCodePage(hint.Opened, hint.Index).Page;
  } catch (const RunStop& stop) {
    OutDiscard(Report);
    if (stop.What == RunStop::Interrupt) throw;
    return CodePage437;
  }
}

// The terminal reader: the guide given (opened as every mode opens it, and read no further
// than its header and menus), or the guides of KIVRA_PATH. It writes nothing anywhere; the
// console is the null device, since the terminal is the reader's screen.
ExitCode View(RunGuide& run) {
  if (!TerminalUsable()) return CodeNoTerminal;
  if (DatabasePath.empty()) {
    InstallInterrupt(false);
    OpenConsoleOut(true);
  } else if (!OpenRun(run, false, true)) {
    return CodeInputError;
  }
  run.Opened.Page = ReaderCodePage(DatabasePath);
  // The reader has the guide from here on.
  if (!RunTerminal(DatabasePath, std::move(run.Opened))) return CodeNoTerminal;
  return CodeDone;
}

// The browser reader's files, as installed with the program, into the output directory. It
// reads no database.
ExitCode WriteWebFiles(RunDirs& dirs) {
  InstallInterrupt(false);
  OpenConsoleOut(false);
  dirs.Output = OpenOutputDir(Options.OutDir);
  WriteWebReader(WebReaderFolder(), dirs.Output, Options.OutDir);
  return CodeDone;
}

// The run order of one database. Returns the code the run ends with (and for a build's link
// control file that can't be had, why); a stop on the way is thrown.
ExitCode Run(RunGuide& run, RunDirs& dirs, std::string& buildRefusal) {
  if (Options.Mode == RunMode::Version) return CodeVersion;
  if (Options.Help) return CodeHelp;
  if (Options.BadArguments) return CodeUsage;
  switch (Options.Mode) {
    case RunMode::Html: return Export(run);
    case RunMode::Docset: return Docset(run, dirs);
    case RunMode::Sources: return WriteUtf8Sources(run, dirs.Sources);
    case RunMode::Build: return Build(buildRefusal);
    case RunMode::View: return View(run);
    case RunMode::Web: return WriteWebFiles(dirs);
    case RunMode::Disassemble:
    case RunMode::Version: break;
  }
  return Disassemble(run, dirs);
}

// What every run does once it is finished, however it ended.
void CleanUpRun(RunGuide& run, RunDirs& dirs) {
  RestoreInterrupt();
  RestoreFileSizeSignal();
  DiscardOpenOuts();
  if (run.Export) CloseSiteDir(run.Export->Dir);
  if (run.Bundle) CloseDocset(*run.Bundle);
  dirs.CloseOutput();
  ReleaseOutputDirs();
}

// Runs finish (which returns the exit status, the run of run finished) and finishes a stop on
// the way.
template <typename Finish>
int Finished(RunGuide& run, RunDirs& dirs, Finish&& finish) {
  int status = 0;
  try {
    status = finish();
  } catch (const RunStop& stop) {
    // A signal that came while the run held it ends the run as the interrupt does, whatever
    // else stopped it since.
    HoldInterrupt(false);
    if (stop.What != RunStop::Interrupt && InterruptPending()) {
      RunStop interrupt;
      interrupt.What = RunStop::Interrupt;
      interrupt.Signal = InterruptSignal();
      status = FinishStopped(run, interrupt);
    } else {
      status = FinishStopped(run, stop);
    }
  } catch (const std::bad_alloc&) {
    status = FinishStopped(run, IoFailure(ENOMEM, "allocate", "memory"));
  } catch (const std::system_error&) {
    // What the system could not give (a thread, a lock of the library's) is memory.
    status = FinishStopped(run, IoFailure(ENOMEM, "allocate", "memory"));
  }
  CleanUpRun(run, dirs);
  return status;
}

// One database of several, in its own process (the run state fresh): the run of it alone, quiet,
// in its own code page when it was given one, into its folder of the shelf directory (open as
// shelfDir) or as its docset there, named as the run named it; the shelf's record of it.
int RunOneOfSeveral(RunMode mode, int shelfDir, const std::string& outName, const std::string& operand,
                    const std::optional<CodePageAsked>& codePage, const std::string& folder, const DocsetName& docset,
                    std::string& record) {
  Options.Mode = mode;
  if (codePage) {
    Options.CodePage = codePage->Number;
    Options.CodePageAuto = codePage->Auto;
  }
  Options.Quiet = true;
  Options.OutDir = outName;
  Options.Databases = {operand};
  TakeDatabaseName(operand);
  RunGuide run;
  // The shelf's directory is the parent's: this run writes into it and leaves it open.
  RunDirs own;
  const int status = Finished(run, own, [&] {
    ExitCode code = CodeDone;
    if (!OpenRun(run, false, true)) {
      code = CodeInputError;
    } else {
      if (mode == RunMode::Docset) {
        WriteDocset(run, shelfDir, outName, docset);
      } else {
        const std::string shown = PathJoined(outName, folder);
        // The shelf's index holds the places of the guide's earlier site: it goes before the
        // site changes, so that a shelf left as it was by a stopped run finds none of them.
        RemoveShelfSearch(shelfDir);
        UseSiteDir(MakeSite(run).Dir, OutCreateDirAt(shelfDir, folder, shown), shown);
        WriteGuideSite(run);
        FinishGuideSite(run);
      }
    }
    return FinishRun(run, code, 0, DatabaseRefusal(run.Opened.File));
  });
  if (mode == RunMode::Html) {
    ShelfGuide guide;
    DescribeGuide(guide, run.Opened, run.Export ? &run.Export->Plan : nullptr);
    guide.HasSite = run.Export && run.Export->IndexPagesWritten;
    guide.HasSearch = guide.HasSite && run.Export->SearchWhole;
    record = ShelfRecord(guide);
  }
  return status;
}

// The shelf's entry of a guide from what its process handed back.
ShelfGuide ShelfGuideOf(const std::string& operand, const std::string& folder, const WorkerEnd& end) {
  ShelfGuide guide;
  guide.Folder = folder;
  const std::size_t slash = operand.rfind('/');
  guide.FileName = slash == std::string::npos ? operand : operand.substr(slash + 1);
  // A process that ended before it handed its record back (a signal) has no title: the shelf
  // names it by its file.
  (void)TakeShelfRecord(end.Record, guide);
  if (end.Status != 0) guide.End = end.Interrupted ? InterruptedLine(InterruptSignal()) : EndShown(end.Line);
  return guide;
}

// The line of one database of several as its run ends: its operand and its end line are names
// of the command line or the file system (a runtime error's line names a file), which a
// terminal shows with "?" for a control byte.
void WriteGuideEnd(const std::string& operand, const std::string& line) {
  if (const int err = StdOutPartsQuietly({{operand, TextKind::Name}, {GuideEndSeparator}, {line, TextKind::Name},
                                          {"\r\n"}})) {
    IoFail(err, "write", "standard output");
  }
}

// The directory this process runs in, for the keys of the shelf's databases; empty when it
// can't be had (a relative path is then its own key).
std::string WorkingDir() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

// The folders of a shelf's guides: each database whose path the shelf's list gives a folder
// keeps it; a name that something the shelf did not write has taken is passed over.
std::vector<std::string> ShelfFolders(int dir, const WrittenList& list, const std::vector<std::string>& operands,
                                      const std::vector<std::string>& keys) {
  std::map<std::string, std::string> earlier;
  for (const auto& [name, entry] : list.Earlier()) {
    if (entry.Folder) earlier.emplace(entry.Key, name);
  }
  const auto taken = [&](const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno != ENOENT;
    return !list.IsEarlierFolder(name, st);
  };
  return ShelfFolderNames(operands, keys, earlier, ShelfFileNames(), taken);
}

// The folder of a guide whose process has ended, as the shelf's list records it.
void NoteShelfFolder(int dir, WrittenList& list, const std::string& folder, const std::string& key) {
  struct stat st {};
  if (::fstatat(dir, folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    list.NoteFolder(folder, key, st);
  }
}

// A run over several databases, each in a process of its own: a line on standard output for
// each as it ends, the shelf of the guides (--html) once all have; returns the status of the
// first database, in the order given, that did not end with "Done.", 0 when all did. The
// shelf's root keeps its list as a site's directory does, with the folder of each guide and
// its database's path: what an earlier shelf (or site) wrote there and this one does not write
// again goes at the end, and a guide that stays keeps its folder. The directory is locked
// before the folders are named. An interrupt (or SIGTERM, SIGHUP) stops the guides at their
// next page, each with its index pages; the shelf is still written once a guide has run,
// naming those that did not, and the run then ends with it, the earlier shelf's folders and
// files left as its list names them.
int RunSeveral(RunDirs& dirs) {
  InstallInterrupt(false);
  OpenConsoleOut(Options.Quiet);
  const RunMode mode = Options.Mode;
  const std::string outName = Options.OutDir;
  const std::vector<std::string> operands = Options.Databases;
  const std::vector<std::optional<CodePageAsked>> codePages = Options.DatabaseCodePages;
  // Every database is protected once, here: the workers keep these protections.
  for (const std::string& operand : operands) {
    struct stat st {};
    if (::stat(operand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) OutProtect(st);
  }
  dirs.Output = OpenOutputDir(outName);
  std::vector<std::string> keys;
  // A shelf's guides go into folders named after their files; docsets by their titles too.
  std::vector<std::string> folders(operands.size());
  std::vector<DocsetName> docsets(operands.size());
  if (mode == RunMode::Html) {
    dirs.ShelfList.Read(dirs.Output, outName, SiteListRules);
    const std::string cwd = WorkingDir();
    for (const std::string& operand : operands) keys.push_back(DatabaseKey(operand, cwd));
    folders = ShelfFolders(dirs.Output, dirs.ShelfList, operands, keys);
    dirs.ShelfList.Begin();
  } else {
    docsets = SeveralDocsetNames(operands, codePages);
  }
  std::vector<ShelfGuide> guides(operands.size());
  std::vector<int> statuses(operands.size(), 0);
  std::vector<bool> ended(operands.size(), false);
  std::size_t done = 0;
  const int signal = RunWorkers(
      operands.size(), WorkerCount(operands.size()),
      [&](std::size_t k, std::string& record) {
        return RunOneOfSeveral(mode, dirs.Output, outName, operands[k], codePages[k], folders[k], docsets[k], record);
      },
      [&](std::size_t k, const WorkerEnd& end) {
        statuses[k] = end.Status;
        ended[k] = true;
        if (mode == RunMode::Html) {
          NoteShelfFolder(dirs.Output, dirs.ShelfList, folders[k], keys[k]);
          guides[k] = ShelfGuideOf(operands[k], folders[k], end);
        }
        // Once the run itself is stopping, nothing more is written on standard output.
        if (!end.Interrupted && !InterruptPending()) WriteGuideEnd(operands[k], end.Line);
        if (!InterruptPending()) ConsoleLine(GuidesDoneLine(++done, operands.size()));
      });
  // A run stopped before any guide started has changed nothing: an earlier shelf stays as it
  // was.
  const bool anyRan = std::find(ended.begin(), ended.end(), true) != ended.end();
  if (mode == RunMode::Html && (signal == 0 || anyRan)) {
    if (signal == 0) ConsoleLine("Writing shelf page");
    for (std::size_t k = 0; k < operands.size(); ++k) {
      if (ended[k]) continue;
      WorkerEnd never;
      never.Status = InterruptStatus;
      never.Interrupted = true;
      guides[k] = ShelfGuideOf(operands[k], folders[k], never);
    }
    WriteShelf(dirs.Output, outName, guides, dirs.ShelfList);
    // A shelf that was stopped keeps the earlier folders of the guides that did not run.
    if (signal == 0) dirs.ShelfList.Finish();
  }
  if (signal != 0) {
    HoldInterrupt(false);
    StopInterrupted(signal);
  }
  for (const int status : statuses) {
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

void EndLikeSignal(int status) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    if (status != 128 + signal) continue;
    (void)std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)std::raise(signal);
  }
}

int KivraRun(const std::vector<std::string>& params, std::uint64_t* bytesRead) {
  ResetRun();
  ConsoleRunBegins();
  IgnoreFileSizeSignal();
  RunGuide run;
  RunDirs dirs;
  const int status = Finished(run, dirs, [&] {
    ParseCommandLine(params);
    if (SeveralDatabases()) return FinishSeveral(RunSeveral(dirs));
    std::string buildRefusal;
    const ExitCode code = Run(run, dirs, buildRefusal);
    return FinishRun(run, code, 0, Options.Mode == RunMode::Build ? buildRefusal : DatabaseRefusal(run.Opened.File));
  });
  if (bytesRead != nullptr) *bytesRead = DatabaseBytesRead(run.Opened.File);
  return status;
}

}  // namespace kivra
