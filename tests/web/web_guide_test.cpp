// The guide as the browser reader asks for it (web/web_guide.h), in-process, where the
// sanitizers see it: every database of the damaged table opens as its full run ends (the
// message and the status of the stop, at the open or where its pages end), and every page it
// has, read in any order, and a long text read at every offset of the file, answer without a
// fault beyond a stop. The node tests of the WebAssembly form hold the answers against full
// runs; these hold the same code to the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "damaged_guides.h"
#include "test_kit.h"
#include "web/web_guide.h"

namespace kivra::web {
namespace {

using namespace testkit;

// The number a JSON answer gives for key, or -1.
long NumberOf(const std::string& answer, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(answer, m, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -1;
  return std::stol(m[1]);
}

std::string StopAnswer(int code, const std::string& message) {
  return "{\"code\":" + std::to_string(code) + ",\"message\":\"" + message + "\"}";
}

// Opens bytes as HELP.NG in web (the tables of the site's plan in a fresh state): the answer of
// the open.
std::string Open(WebGuide& web, const ScratchDir& dir, const std::string& bytes) {
  dir.Put("HELP.NG", bytes);
  ResetRun();
  return web.Open("HELP.NG", 437);
}

// Every page of the open guide, the last first, and the page of the texts in no source file;
// none answers a stop.
void ExpectPagesRead(WebGuide& web, const std::string& outline) {
  const long pages = NumberOf(outline, "pages");
  for (long p = pages; p >= 1; --p) {
    const std::string page = web.Page(static_cast<std::uint32_t>(p));
    EXPECT_EQ(page.find("\"error\""), std::string::npos) << "page " << p << ": " << page;
  }
  if (outline.find("\"unfiledPage\":null") == std::string::npos) {
    const std::string page = web.Page(0);
    EXPECT_EQ(page.find("\"error\""), std::string::npos) << page;
  }
}

TEST(WebGuide, EachDamagedDatabaseEndsAsItsFullRun) {
  for (const damaged::Case& c : damaged::Cases()) {
    if (!c.args.empty()) continue;
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WebGuide web;
    const std::string outline = Open(web, dir, c.db);
    const std::string message = c.out.substr(0, c.out.find("\r\n"));
    if (outline.rfind("{\"error\":", 0) == 0) {
      EXPECT_EQ(outline, "{\"error\":" + StopAnswer(c.status, message) + "}");
      continue;
    }
    if (c.status == 0) {
      EXPECT_NE(outline.find("\"stop\":null}"), std::string::npos) << outline;
    } else {
      EXPECT_NE(outline.find("\"stop\":" + StopAnswer(c.status, message) + "}"), std::string::npos) << outline;
    }
    ExpectPagesRead(web, outline);
    ResetRun();
  }
}

// A long text asked for at any offset reads what the walk would read there: a text, or a stop
// with its message; never a fault. Then the pages still read.
TEST(WebGuide, ATextAtEveryOffset) {
  const std::string bytes = kTinyGuide.Bytes();
  ScratchDir dir;
  WebGuide web;
  const std::string outline = Open(web, dir, bytes);
  ASSERT_EQ(outline.find("\"error\""), std::string::npos) << outline;
  for (std::int32_t offset = -3; offset < static_cast<std::int32_t>(bytes.size()) + 40; ++offset) {
    const std::string text = web.Text(offset);
    ASSERT_TRUE(text.rfind("{\"offset\":" + std::to_string(offset) + ",\"lines\":[", 0) == 0 ||
                text.rfind("{\"error\":{\"code\":", 0) == 0)
        << offset << ": " << text;
  }
  EXPECT_EQ(web.Text(-1), "{\"error\":" + StopAnswer(162, "Runtime error 162 at seek HELP.NG (Invalid argument).") + "}");
  ExpectPagesRead(web, outline);
  ResetRun();
}

// The shaped guides, whose texts hold every byte: the pages read in any order, and what the
// answers hold of the database's texts is escaped for JSON (no control byte, no lone quote).
TEST(WebGuide, ShapedGuidesAnswerInJson) {
  for (std::uint64_t seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE(seed);
    ScratchDir dir;
    WebGuide web;
    const std::string outline = Open(web, dir, MakeShapedGuide(seed).bytes);
    ASSERT_EQ(outline.find("\"error\""), std::string::npos) << outline;
    for (long p = NumberOf(outline, "pages"); p >= 1; --p) {
      const std::string page = web.Page(static_cast<std::uint32_t>(p));
      for (const char c : page) ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "page " << p;
    }
    const std::string entries = web.Entries();
    EXPECT_EQ(entries.front(), '[');
    EXPECT_EQ(entries.back(), ']');
    ResetRun();
  }
}

}  // namespace
}  // namespace kivra::web
