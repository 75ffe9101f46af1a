// The UTF-8 form at the edges of an output buffer: a line that ends exactly where the buffer
// does, and three-byte characters written up to its last byte, whatever comes before them; in
// a stream of its own, and through --sources, whose source files cross their buffer in the
// entry lines and in the lines of a long text. Under the sanitizers a byte written past a
// buffer ends the run.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "io/text_out.h"
#include "test_kit.h"

namespace kivra::writers {
namespace {

using namespace testkit;

const std::string kBox = "\xC4";              // a rule character of code page 437
const std::string kBoxUtf8 = "\xE2\x94\x80";  // and its three bytes in UTF-8

std::string Repeated(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Lines of n rule characters after lead plain characters, into a stream of a buffer of size
// bytes, a line at once (OutLine) or its characters and then its end; until a few lines past
// the buffer. Notes whether a line ended exactly at the buffer's end (the buffer full after
// it), and whether the characters of a line filled it; gives the file.
struct Edges {
  bool lineEnded = false;
  bool charsFilled = false;
};

std::size_t LinesEnd(std::size_t size, std::size_t n) { return size + 3 * (3 * n + 1); }

std::string WriteLines(const ScratchDir& dir, std::size_t size, std::size_t lead, std::size_t n, bool apart,
                       Edges& edges) {
  TextOut out;
  OutCreateAt(out, AT_FDCWD, "OUT.TXT", "OUT.TXT", size);
  out.Utf8 = true;
  OutWrite(out, std::string(lead, 'x'));
  const std::string chars = Repeated(kBox, n);
  for (std::size_t written = lead; written < LinesEnd(size, n); written += 3 * n + 1) {
    if (apart) {
      OutWrite(out, chars);
      if (out.Used == out.Limit) edges.charsFilled = true;
      OutLine(out);
    } else {
      OutLine(out, chars);
    }
    if (out.Used == out.Limit) edges.lineEnded = true;
  }
  OutClose(out);
  return fixture::ReadFileBytes(dir.PathOf("OUT.TXT"));
}

TEST(Utf8Writer, LinesAtTheBufferEdge) {
  const ScratchDir dir;
  for (const std::size_t size : {std::size_t{4096}, std::size_t{64 * 1024}}) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{140}}) {
      for (const bool apart : {false, true}) {
        SCOPED_TRACE("buffer " + std::to_string(size) + ", lines of " + std::to_string(n) +
                     (apart ? ", characters and end apart" : ", lines whole"));
        Edges edges;
        // Every position of the first line against the buffer's end.
        for (std::size_t lead = 0; lead <= 3 * n + 1; ++lead) {
          const std::string got = WriteLines(dir, size, lead, n, apart, edges);
          std::string want(lead, 'x');
          for (std::size_t written = lead; written < LinesEnd(size, n); written += 3 * n + 1) {
            want += Repeated(kBoxUtf8, n) + "\n";
          }
          ASSERT_EQ(got, want) << "lead " << lead;
        }
        EXPECT_TRUE(edges.lineEnded) << "no line ended at the buffer's end";
        if (apart) {
          EXPECT_TRUE(edges.charsFilled) << "no line's characters filled the buffer";
        }
      }
    }
  }
}

// A guide of 141 files, file j a short structure whose first entry has j plain characters,
// then 154 entries of 140 rule characters each (a source file's buffer is 64 KB, and each of
// those lines takes 428 bytes in UTF-8), the last of which shows a long text of 160 lines of
// rule characters: the lines cross the buffer's end at many positions.
std::string EdgeGuide() {
  NgBuilder b;
  b.Title("Edges");
  Struc& menu = b.Menu("M", "Files");
  for (std::size_t j = 0; j <= 140; ++j) {
    const std::string s = "S" + std::to_string(j);
    menu.Item("File " + std::to_string(j), Lbl(s));
    Struc& entries = b.Short(s);
    entries.Entry(std::string(j, 'e'), NoTarget);
    for (int k = 0; k < 153; ++k) entries.Entry(Repeated(kBox, 140), NoTarget);
    entries.Entry(Repeated(kBox, 140), Lbl("L" + std::to_string(j)));
    Struc& text = b.Long("L" + std::to_string(j)).Parent(Lbl(s));
    for (int k = 0; k < 160; ++k) text.Line(Repeated(kBox, 140 - static_cast<std::size_t>(k % 3)));
  }
  return b.Build();
}

TEST(Utf8Writer, SourcesAcrossTheBufferEdge) {
  const std::string db = EdgeGuide();
  const RunResult full = FullRun(db, "EDGE.NG");
  ASSERT_EQ(full.exitCode, 0) << full.out;
  const Files cp437 = SourcesOf(full.files);
  ASSERT_EQ(cp437.size(), 142u);
  RunSetup o;
  o.files["EDGE.NG"] = db;
  const RunResult sources = RunKivra({"--sources", "--quiet", "src", "EDGE.NG"}, o);
  ASSERT_EQ(sources.exitCode, 0) << sources.out;
  ExpectSane(sources);
  Files utf8;
  for (const auto& [name, bytes] : sources.files) {
    if (name.rfind("src/", 0) == 0) utf8[name.substr(4)] = bytes;
  }
  const Files want = Utf8Sources(cp437);
  for (const auto& [name, bytes] : want) {
    ASSERT_EQ(utf8.count(name), 1u) << name;
    EXPECT_TRUE(utf8.at(name) == bytes) << name << " differs from the UTF-8 form of the full run's";
  }
  EXPECT_GT(utf8.at("EDGE001.ASC").size(), 2u * 64 * 1024);
}

}  // namespace
}  // namespace kivra::writers
