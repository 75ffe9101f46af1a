#include "damaged_guides.h"

#include <functional>
#include <initializer_list>

#include "ngbuilder.h"
#include "tiny_guide.h"

namespace kivra::testkit::damaged {

namespace {

using fixture::Lbl;
using fixture::NgBuilder;
using fixture::NoTarget;
using fixture::Off;

// The hardening guide: M (the menu "Topics", its item "Start" leading to S), S (the short
// with the entry "Hello" leading to L), L (the long "Hello world", parent S); nothing after L.
NgBuilder Guide() { return kHardeningGuide.Builder(); }

// The hardening guide, harmed by change.
std::string Guided(const std::function<void(NgBuilder&)>& change) {
  NgBuilder b = Guide();
  change(b);
  return b.Build();
}

const std::string kEmptyTable = FileTable({});

}  // namespace

std::string HexArg(std::uint32_t v) { return "/P" + H8(v); }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const NgBuilder g = Guide();
  const std::string guide = g.Build();
  const auto at = [&g](const std::string& label, std::int32_t delta = 0) {
    return static_cast<std::size_t>(g.OffsetOf(label) + delta);
  };

  // ---- cut short ----
  // A header that can't be read whole leaves no report.
  cases.push_back({.what = "cut inside the guide header", .db = g.Truncated(200), .status = 100,
                   .out = "Runtime error 100 at read HELP.NG (Read past end of file).\r\n", .files = {},
                   .allFiles = true});
  cases.push_back({.what = "cut right after the guide header", .db = g.Truncated(at("M")), .status = 9,
                   .out = kBadMenu, .files = {{"HELP.RPT", ""}}, .allFiles = true});
  cases.push_back({.what = "cut inside the menu's header", .db = g.Truncated(at("M", 12)), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  cases.push_back({.what = "cut inside the menu's body", .db = g.Truncated(at("M", 26 + 20)), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  cases.push_back({.what = "cut inside the short's header", .db = g.Truncated(at("S", 10)), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  cases.push_back({.what = "the last body one byte short", .db = g.Truncated(g.Size() - 1), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  cases.push_back({.what = "the last body two bytes short", .db = g.Truncated(g.Size() - 2), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", "!Short:Hello\r\nHello worl\r\n"}}, .allFiles = false});
  cases.push_back({.what = "the last body three bytes short", .db = g.Truncated(g.Size() - 3), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", TinyFileTable()}, {"HELP001.ASC", "!Short:Hello\r\n"}},
                   .allFiles = true});
  cases.push_back({.what = "the file ends right after the last header", .db = g.Truncated(at("L", 26)), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", TinyFileTable()}, {"HELP001.ASC", "!Short:Hello\r\n"}},
                   .allFiles = true});
  {
    // The source pass stops in the second file, after the first: a second file is the part
    // that is cut.
    NgBuilder b = Guide();
    b.Short("S2").Entry("Next", Lbl("L2"));
    b.Long("L2").Parent(Lbl("S2")).Line("Second page");
    cases.push_back({.what = "the second file's long three bytes short", .db = b.Truncated(b.Size() - 3), .status = 8,
                     .out = kUnexpectedEof,
                     .files = {{"HELP001.ASC", kTinySource}, {"HELP002.ASC", "!Short:Next\r\n"}},
                     .allFiles = false});
  }
  {
    // The body of the second file's long is cut short where the file holds zero fill, which
    // ends the data there: no file can be written of it.
    NgBuilder b = Guide();
    b.Long("L2").Line("x").RawBody(std::string(40, '\0'));
    cases.push_back({.what = "the second file's body cut short in zero fill", .db = b.Truncated(b.Size() - 10),
                     .status = 12, .out = UnknownId(99), .files = {{"HELP001.ASC", kTinySource}, {"HELP002.ASC", ""}},
                     .allFiles = false});
  }
  cases.push_back({.what = "zero fill shorter than a header ends the data",
                   .db = Guided([](NgBuilder& b) { b.ZeroFill(7); }), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});

  // ---- body length 0 ----
  cases.push_back({.what = "a short with body length 0 and its data after it",
                   .db = Guided([](NgBuilder& b) { b.Short("S2").Entry("x", NoTarget).BodyLength(0); }), .status = 8,
                   .out = kUnexpectedEof, .files = {{"HELP.RPT", TinyFileTable()}}, .allFiles = true});
  cases.push_back({.what = "a menu with body length 0", .db = Guided([](NgBuilder& b) { b.Part("M").BodyLength(0); }),
                   .status = 8, .out = kUnexpectedEof, .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});

  // ---- unknown ids, in each pass ----
  for (const std::uint16_t id : std::initializer_list<std::uint16_t>{3, 99, 256, 65535}) {
    const std::string n = std::to_string(id);
    // The menu pass, no menus announced: the first structure decides.
    cases.push_back({.what = "id " + n + " first, no menus", .db = Guided([id](NgBuilder& b) {
                       b.MenuCount(0);
                       b.Part("M").Id(id);
                     }),
                     .status = 12, .out = UnknownId(id), .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
    // The menu pass, one menu announced.
    cases.push_back({.what = "id " + n + " in place of the menu",
                     .db = Guided([id](NgBuilder& b) { b.Part("M").Id(id); }),
                     .status = 9, .out = kBadMenu, .files = {{"HELP.RPT", ""}}, .allFiles = true});
    NgBuilder indexed = Guide();
    indexed.RawStruc("X", id, "body");
    if (id == 99) {
      // The index pass takes the id 99 for the end of the data, as it reads it.
      cases.push_back({.what = "id 99 in the index pass ends the data", .db = indexed.Build(), .status = 0,
                       .out = kDone, .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
    } else {
      cases.push_back({.what = "id " + n + " in the index pass", .db = indexed.Build(), .status = 12,
                       .out = UnknownId(id), .files = {{"HELP.RPT", TinyFileTable()}}, .allFiles = true});
    }
    cases.push_back({.what = "id " + n + " at the offset of a partial run", .db = indexed.Build(),
                     .args = {HexArg(static_cast<std::uint32_t>(indexed.OffsetOf("X")))}, .status = 12,
                     .out = UnknownId(id), .files = {{"HELP112.ASC", ""}}, .allFiles = true});
    // Before the indexed area, so only the source pass reads it: an entry's target is
    // written as a long structure whatever its id; this header counts no lines.
    cases.push_back({.what = "id " + n + " reached by an entry in the source pass", .db = Guided([id](NgBuilder& b) {
                       b.InsertBefore("S").RawStruc("X", id, "body");
                       b.Part("S").Entry("Odd", Lbl("X"));
                     }),
                     .status = 0, .out = kDone, .files = {{"HELP001.ASC", kTinySource + "!Short:Odd\r\n"}},
                     .allFiles = false});
  }
  cases.push_back({.what = "a menu among the shorts",
                   .db = Guided([](NgBuilder& b) {
                     b.MenuCount(1);
                     b.Menu("X", "Late").Item("j", Lbl("S"));
                   }),
                   .status = 9, .out = kBadMenu, .files = {{"HELP.RPT", ""}}, .allFiles = true});
  cases.push_back({.what = "signature in lower case", .db = Guided([](NgBuilder& b) { b.Signature("ng"); }),
                   .status = 5, .out = kNotDatabase, .files = {}, .allFiles = true});

  // ---- counts and positions beyond the body ----
  cases.push_back({.what = "a menu whose count word is 0", .db = Guided([](NgBuilder& b) { b.Part("M").Count(0); }),
                   .status = 9, .out = kBadMenu, .files = {{"HELP.RPT", ""}}, .allFiles = true});
  cases.push_back({.what = "a menu counting more items than its body holds",
                   .db = Guided([](NgBuilder& b) { b.Part("M").Count(200); }), .status = 9, .out = kBadMenu,
                   .files = {{"HELP.RPT", ""}}, .allFiles = true});
  {
    // The item's text position points far beyond the body: an empty text.
    const std::string lcf = "\r\n!Name:      Hardening\r\n\r\n!Credits:\r\n\r\n!Menu:      Topics\r\n" +
                            std::string(53, ' ') + "HELP001.NGO\r\n\r\n";
    cases.push_back({.what = "a menu item's text beyond the body",
                     .db = Guided([](NgBuilder& b) { b.Part("M").Patch(4, Le16(0xFFF0)); }), .status = 0,
                     .out = kDone, .files = {{"HELP001.ASC", kTinySource}, {"HELP.LCF", lcf}}, .allFiles = false});
  }
  cases.push_back({.what = "a long counting 65535 lines", .db = Guided([](NgBuilder& b) { b.Part("L").Count(65535); }),
                   .status = 0, .out = kDone, .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  // Two entries fit the 12-byte body; the second is made of the first one's text bytes: text
  // position 6548 hex (an empty text there) and target 006F6C6C, past the end of the file,
  // where nothing is read, so the long read last is written again.
  cases.push_back({.what = "a short counting 60000 entries",
                   .db = Guided([](NgBuilder& b) { b.Part("S").Count(60000); }), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", kTinySource + "!Short:\r\nHello world\r\n"}}, .allFiles = false});
  cases.push_back({.what = "an entry's text position beyond the buffer",
                   .db = Guided([](NgBuilder& b) { b.Part("S").Patch(0, Le16(0xFFFF)); }), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", "!Short:\r\nHello world\r\n"}}, .allFiles = false});
  cases.push_back({.what = "a see-also block beyond the body",
                   .db = Guided([](NgBuilder& b) { b.Part("L").SeeAlso("Self", Lbl("L")).SeeAlsoPos(60000); }),
                   .status = 0, .out = kDone, .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  // Count 40000 in a block of 11 bytes at 12: room for two targets, the second made of the
  // text "Self" (666C6553, in no file); the texts would start far beyond the buffer.
  cases.push_back({.what = "a see-also count beyond the body",
                   .db = Guided([](NgBuilder& b) { b.Part("L").SeeAlso("Self", Lbl("L")).SeeAlsoCount(40000); }),
                   .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", kTinySource + "!Seealso:\"\"  HELP999.NGO:\"\"  \r\n"}},
                   .allFiles = false});
  cases.push_back({.what = "a see-also count at the very end of the body",
                   .db = Guided([](NgBuilder& b) { b.Part("L").SeeAlsoAt(12).SeeAlsoCount(5); }), .status = 0,
                   .out = kDone, .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});

  // ---- texts without NUL ----
  // The line runs to the end of the file; the buffer byte after it is the NUL that ended the
  // short's text, read just before.
  cases.push_back({.what = "a long line without NUL up to the end of the file",
                   .db = Guided([](NgBuilder& b) { b.Part("L").RawBody("Hello world"); }), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", kTinySource}}, .allFiles = false});
  {
    // The short's only entry, without target, has a text without NUL. For that text to run
    // to the end of the file the short must end it: the file is cut where L begins.
    NgBuilder b = Guide();
    b.Part("S").RawBody(Le16(6) + Le32(-1) + "Hi");
    cases.push_back({.what = "an entry text without NUL up to the end of the file",
                     .db = b.Truncated(static_cast<std::size_t>(b.OffsetOf("L"))), .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", "!Short:Hi\r\n"}}, .allFiles = false});
  }
  // 65,535 bytes without a NUL fill the buffer to its end: the first line is cut at 140
  // characters, and no second line starts inside the body.
  cases.push_back({.what = "a body of 65,535 bytes without any NUL",
                   .db = Guided([](NgBuilder& b) { b.Part("L").RawBody(std::string(65535, 'x')).Count(2); }),
                   .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", "!Short:Hello\r\n" + std::string(140, 'x') + "\r\n"}},
                   .allFiles = false});

  // ---- a body of 65,535 bytes ----
  {
    // L's text becomes 655 lines of 99 characters and one of 34: 65,500 + 35 bytes. A long
    // that the short's second entry shows follows it, so the index pass must skip the whole
    // body.
    std::string body, text;
    for (int i = 0; i < 655; ++i) {
      const std::string line(99, static_cast<char>('a' + i % 26));
      body += line + '\0';
      text += line + "\r\n";
    }
    body += std::string(34, 'Z') + '\0';
    text += std::string(34, 'Z') + "\r\n";
    cases.push_back({.what = "a body of 65,535 bytes", .db = Guided([&body](NgBuilder& b) {
                       b.Part("L").RawBody(body).Count(656);
                       b.Part("S").Entry("Next", Lbl("L2"));
                       b.Long("L2").Parent(Lbl("S")).Line("after");
                     }),
                     .status = 0, .out = kDone,
                     .files = {{"HELP001.ASC", "!Short:Hello\r\n" + text + "!Short:Next\r\nafter\r\n"}},
                     .allFiles = false});
  }

  // ---- targets that lead nowhere ----
  // Two bytes into L: the header read there has L's body length 12 as its id and L's
  // see-also word (0) as its count, so nothing is written for it.
  cases.push_back({.what = "an entry's target inside a structure",
                   .db = Guided([](NgBuilder& b) { b.Part("S").Retarget(0, Lbl("L", 2)); }), .status = 0,
                   .out = kDone, .files = {{"HELP001.ASC", "!Short:Hello\r\n"}}, .allFiles = false});
  cases.push_back({.what = "a partial run two bytes into a structure", .db = guide,
                   .args = {HexArg(static_cast<std::uint32_t>(at("L", 2)))}, .status = 12, .out = UnknownId(12),
                   .files = {{"HELP112.ASC", ""}}, .allFiles = true});
  // The guide header read as a structure: id 5D54 ("NG" descrambled), count 1A1A; the body
  // is still the short's (12 bytes: 06 00, a zero target, "Hello"), read as lines.
  cases.push_back({.what = "an entry's target at the guide header",
                   .db = Guided([](NgBuilder& b) { b.Part("S").Retarget(0, Off(0)); }), .status = 0, .out = kDone,
                   .files = {{"HELP001.ASC", "!Short:Hello\r\n\x06\r\n\r\n\r\n\r\n\r\nHello\r\n"}}, .allFiles = false});
  cases.push_back({.what = "the first item's target at the guide header",
                   .db = Guided([](NgBuilder& b) { b.Part("M").Retarget(0, Off(0)); }), .status = 12,
                   .out = UnknownId(0x5D54), .files = {{"HELP.RPT", kEmptyTable}}, .allFiles = true});
  cases.push_back({.what = "an entry's target past the end",
                   .db = Guided([](NgBuilder& b) { b.Part("S").Entry("Past", Off(100000)); }), .status = 0,
                   .out = kDone, .files = {{"HELP001.ASC", kTinySource + "!Short:Past\r\nHello world\r\n"}},
                   .allFiles = false});
  cases.push_back({.what = "the first item's target past the end",
                   .db = Guided([](NgBuilder& b) { b.Part("M").Retarget(0, Off(100000)); }), .status = 9,
                   .out = kBadMenu, .files = {{"HELP.RPT", ""}}, .allFiles = true});
  cases.push_back({.what = "a partial run past the end", .db = guide, .args = {HexArg(100000)}, .status = 0,
                   .out = kDone, .files = {{"HELP112.ASC", ""}}, .allFiles = true});
  cases.push_back({.what = "an entry's target negative",
                   .db = Guided([](NgBuilder& b) { b.Part("S").Retarget(0, Off(-2)); }), .status = 162,
                   .out = "Runtime error 162 at seek HELP.NG (Invalid argument).\r\n",
                   .files = {{"HELP.RPT", ""}, {"HELP001.ASC", "!Short:Hello\r\n"}}, .allFiles = true});
  cases.push_back({.what = "the first item's target negative",
                   .db = Guided([](NgBuilder& b) { b.Part("M").Retarget(0, Off(-5)); }), .status = 13,
                   .out = kBadSeek, .files = {{"HELP.RPT", ""}}, .allFiles = true});
  cases.push_back({.what = "a see-also target negative",
                   .db = Guided([](NgBuilder& b) { b.Part("L").SeeAlso("Neg", Off(-100)); }), .status = 0,
                   .out = kDone, .files = {{"HELP001.ASC", kTinySource + "!Seealso:HELP999.NGO:\"Neg\"  \r\n"}},
                   .allFiles = false});
  return cases;
}

}  // namespace kivra::testkit::damaged
