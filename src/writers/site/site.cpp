#include "writers/site/site.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "index/file_list.h"
#include "io/format.h"
#include "io/outputs.h"
#include "io/stop.h"
#include "ngdb/guide_header.h"
#include "writers/site/style.h"
#include "writers/site/html_text.h"

namespace kivra {

int SiteDir = -1;
std::string SiteDirName;

namespace {

TextOut StyleOut;
// The hrefs of the file pages, made once each: PageHrefs[n] is the one of page n.
std::vector<std::string> PageHrefs;

// mkdir for one directory of the path; one that is there already must be a directory.
void MakeDir(const std::string& dir, const std::string& shown) {
  if (::mkdir(dir.c_str(), 0777) == 0) return;
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    IoFail(ENOTDIR, "create", shown);
  }
  IoFail(err, "create", shown);
}

}  // namespace

void ResetSite() {
  CloseSiteDir();
  SiteDirName.clear();
  StyleOut.IsOpen = false;
  StyleOut.Used = 0;
  std::vector<std::string>().swap(PageHrefs);
}

int OpenOutputDir(const std::string& path) {
  // The parents first, each made when missing, then the directory itself.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (path[slash - 1] != '/') MakeDir(path.substr(0, slash), path);
  }
  MakeDir(path, path);
  const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) IoFail(errno, "create", path);
  return dir;
}

void OpenSiteDir(const std::string& path) {
  SiteDirName = path;
  SiteDir = OpenOutputDir(path);
}

void UseSiteDir(int dir, const std::string& shown) {
  CloseSiteDir();
  SiteDirName = shown;
  SiteDir = dir;
}

void CloseSiteDir() {
  if (SiteDir >= 0) (void)::close(SiteDir);
  SiteDir = -1;
}

std::string PageName(std::uint32_t fileNumber) { return BaseName + Num3(fileNumber) + ".html"; }

void CreateSiteFile(TextOut& out, const std::string& name) {
  std::string shown = SiteDirName;
  if (!shown.empty() && shown.back() != '/') shown += '/';
  shown += name;
  OutCreateAt(out, SiteDir, name, shown, 64 * 1024);
}

std::string GuideNameHtml() {
  std::string html;
  if (!GuideTitle.Empty()) {
    AppendHtmlText(html, GuideTitle.View());
    return html;
  }
  const std::size_t slash = DatabaseName.find_last_of(":\\/");
  AppendHtmlName(html, slash == std::string::npos ? DatabaseName : DatabaseName.substr(slash + 1));
  return html;
}

std::size_t LeadingBlanks(std::string_view text) {
  const std::size_t n = text.find_first_not_of(' ');
  return n == std::string_view::npos ? text.size() : n;
}

void AppendPageHref(std::string& out, std::uint32_t fileNumber, std::int32_t section) {
  if (fileNumber < 1u << 16) {
    if (PageHrefs.size() <= fileNumber) PageHrefs.resize(fileNumber + 1);
    std::string& href = PageHrefs[fileNumber];
    if (href.empty()) AppendUrlPath(href, PageName(fileNumber));
    out += href;
  } else {
    AppendUrlPath(out, PageName(fileNumber));
  }
  if (section != NoOffset) {
    char id[12];
    id[0] = '#';
    out.append(id, static_cast<std::size_t>(SectionIdTo(id + 1, section) - id));
  }
}

char* SectionIdTo(char* id, std::int32_t offset) {
  // Two digits at a time, from a table of the 256 pairs.
  static constexpr auto Pairs = [] {
    std::array<char, 512> t{};
    constexpr char Digits[] = "0123456789ABCDEF";
    for (std::size_t b = 0; b < 256; ++b) {
      t[2 * b] = Digits[b >> 4];
      t[2 * b + 1] = Digits[b & 0xF];
    }
    return t;
  }();
  const auto v = static_cast<std::uint32_t>(offset);
  id[0] = 's';
  for (int k = 0; k < 4; ++k) std::memcpy(id + 1 + 2 * k, &Pairs[2 * ((v >> (24 - 8 * k)) & 0xFF)], 2);
  return id + 9;
}


void WriteDocumentStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml) {
  std::string s =
      "<!DOCTYPE html>\n"
      "<html>\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  s += titleHtml;
  s +=
      "</title>\n"
      "<link rel=\"stylesheet\" href=\"kivra.css\">\n"
      "</head>\n"
      "<body>\n";
  if (!noteHtml.empty()) {
    s += "<p class=\"incomplete\">";
    s += noteHtml;
    s += "</p>\n";
  }
  OutWrite(out, s);
}

void WritePageStart(TextOut& out, std::string_view titleHtml, std::string_view noteHtml, std::uint32_t previous,
                    std::uint32_t next) {
  WriteDocumentStart(out, titleHtml, noteHtml);
  std::string s = "<nav><a href=\"index.html\">";
  s += GuideNameHtml();
  s += "</a> <a href=\"entries.html\">All entries</a>";
  if (previous != NoFile) {
    s += " <a href=\"";
    AppendPageHref(s, previous, NoOffset);
    s += "\" rel=\"prev\">Previous</a>";
  }
  if (next != NoFile) {
    s += " <a href=\"";
    AppendPageHref(s, next, NoOffset);
    s += "\" rel=\"next\">Next</a>";
  }
  s += "</nav>\n<main>\n";
  OutWrite(out, s);
}

void WritePageEnd(TextOut& out) { OutWrite(out, "</main>\n</body>\n</html>\n"); }

void WriteStyleSheet() {
  CreateSiteFile(StyleOut, "kivra.css");
  OutWrite(StyleOut, KivraCss);
  OutClose(StyleOut);
}

}  // namespace kivra
