// Writes the seed corpus of the build's fuzz target: the sources that full runs write of small
// guides of the test kit's many shapes and of the demo guide, each as the target reads its
// input (the link control file, then the source files, cut by NUL bytes), in code page 437 and
// in UTF-8; and the guide written by hand in UTF-8 among the tests.
//
// Usage: make_build_corpus DIR HANDGUIDE_DIR   (DIR is made when missing)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "demo_guide.h"
#include "driver/startup.h"
#include "guide_shapes.h"
#include "io/cp437.h"

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  return std::fclose(f) == 0;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The files of a directory whose names end so, by name, in order.
std::map<std::string, std::string> FilesEnding(const std::string& dir, const std::string& ending) {
  std::map<std::string, std::string> files;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return files;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      ReadWhole(dir + "/" + name, files[name]);
    }
  }
  (void)::closedir(d);
  return files;
}

// A seed: the link control file, then every source file in number order, cut by NUL.
std::string Pack(const std::string& lcf, const std::map<std::string, std::string>& sources) {
  std::string seed = lcf;
  for (const auto& [name, bytes] : sources) seed += '\0' + bytes;
  return seed;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (std::size_t at = 0; at < cp437.size();) {
    std::size_t end = cp437.find("\r\n", at);
    if (end == std::string::npos) end = cp437.size();
    for (std::size_t i = at; i < end; ++i) {
      const kivra::Utf8Char& u = kivra::Cp437Utf8[static_cast<unsigned char>(cp437[i])];
      out.append(u.Bytes, u.Len);
    }
    out += '\n';
    at = end + 2;
  }
  return out;
}

// The sources of a full run of db, as FUZZ.NG, in the directory work (emptied first).
bool SourcesOf(const std::string& work, const std::string& db, std::string& lcf,
               std::map<std::string, std::string>& sources) {
  for (const auto& [name, bytes] : FilesEnding(work, "")) (void)::unlink((work + "/" + name).c_str());
  if (!WriteWhole(work + "/FUZZ.NG", db) || ::chdir(work.c_str()) != 0) return false;
  const int status = kivra::KivraRun({"FUZZ.NG", "/Q"});
  if (status != 0) return false;
  sources = FilesEnding(work, ".ASC");
  return ReadWhole(work + "/FUZZ.LCF", lcf);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_build_corpus DIR HANDGUIDE_DIR\n");
    return 2;
  }
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 1;
  const std::string dir = argv[1][0] == '/' ? argv[1] : std::string(cwd) + "/" + argv[1];
  const std::string hand = argv[2][0] == '/' ? argv[2] : std::string(cwd) + "/" + argv[2];
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(dir.c_str());
    return 1;
  }
  const std::string work = dir + ".work";
  if (::mkdir(work.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(work.c_str());
    return 1;
  }
  // The runs print "Done." on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;

  std::vector<std::pair<std::string, std::string>> guides = {{"demo", kivra::testkit::DemoGuide().Build()}};
  std::size_t shaped = 0;
  for (std::uint64_t seed = 0; seed < 200 && shaped < 12; ++seed) {
    kivra::fixture::ShapedGuide g = kivra::fixture::MakeShapedGuide(seed, {.files = 0, .smallFiles = true});
    if (g.bytes.size() > 8192) continue;
    guides.emplace_back("shaped-" + std::to_string(seed), std::move(g.bytes));
    ++shaped;
  }
  for (const auto& [name, db] : guides) {
    std::string lcf;
    std::map<std::string, std::string> sources;
    if (!SourcesOf(work, db, lcf, sources)) {
      std::fprintf(stderr, "make_build_corpus: the full run of %s failed\n", name.c_str());
      return 1;
    }
    std::map<std::string, std::string> utf8;
    for (const auto& [file, bytes] : sources) utf8[file] = Utf8(bytes);
    if (!WriteWhole(dir + "/" + name + ".cp437", Pack(lcf, sources)) || !WriteWhole(dir + "/" + name + ".utf8", Pack(Utf8(lcf), utf8))) {
      std::perror(dir.c_str());
      return 1;
    }
  }
  for (const auto& [name, bytes] : FilesEnding(work, "")) (void)::unlink((work + "/" + name).c_str());
  (void)::chdir(cwd);
  (void)::rmdir(work.c_str());

  // The guide written by hand, its base name made FUZZ.
  std::map<std::string, std::string> handSources;
  for (const auto& [name, bytes] : FilesEnding(hand, ".ASC")) handSources["FUZZ" + name.substr(4)] = bytes;
  std::string handLcf;
  if (!ReadWhole(hand + "/CAFE.LCF", handLcf)) {
    std::perror((hand + "/CAFE.LCF").c_str());
    return 1;
  }
  for (std::size_t at = handLcf.find("CAFE"); at != std::string::npos; at = handLcf.find("CAFE", at)) handLcf.replace(at, 4, "FUZZ");
  for (auto& [name, bytes] : handSources) {
    for (std::size_t at = bytes.find("CAFE"); at != std::string::npos; at = bytes.find("CAFE", at)) bytes.replace(at, 4, "FUZZ");
  }
  if (!WriteWhole(dir + "/hand.utf8", Pack(handLcf, handSources))) return 1;
  return 0;
}
