// The demo guide of the golden runs: a small guide with every kind of link a source file
// holds, its layout worked out by hand.
//
// DEMO.NG: title "Demo Guide", credits "Demo Guide 1.0", "Written for testing" and three
// empty ones. Menus: Topics (Overview -> S1, Commands -> S2) and Index (All entries -> L1,
// a long structure inside file 1, so it opens no source file). Then:
//   S1  Getting started -> L1, Commands -> S2, Notes -> none, Limits -> L2
//   L1  (parent S1) "Welcome.", "" / see also Limits -> L2, Copy -> LC (in file 2)
//   L2  (parent S1) "At most ten menus."
//   S2  Copy -> LC
//   LC  (parent S2) "Copy", 4 coded blanks, "a block." / see also Limits -> L2 (in file 1)
//   L3  (no parent) "Appendix" / see also Missing -> offset 100, which no file holds
//   LX  (parent at offset 10 hex, which is no structure) "Old": in no file, a warning
// The file ends right after LX.
//
// Layout, worked out by hand (header 378 bytes, every structure 26 + body):
//   Topics  at 378: 2 targets 8 + 3 records 24 + "Topics" 7 + "Overview" 9 + "Commands" 9 = 57
//   Index   at 461: 4 + 16 + "Index" 6 + "All entries" 12 = 38
//   S1      at 525 (20D): 4 entries 24 + 16 + 9 + 6 + 7 = 62
//   L1      at 613 (265): 9 + 1, see-also at 10: 2 + 8 + 7 + 5 = 32
//   L2      at 671 (29F): 19
//   S2      at 716 (2CC): 6 + 5 = 11
//   LC      at 753 (2F1): 4 + 2 + 8 + 1 = 15, see-also at 15: 2 + 4 + 7 = 28
//   L3      at 807 (327): 9, see-also at 9: 2 + 4 + 8 = 23
//   LX      at 856 (358): 4
//   end     at 886 (376)
#pragma once

#include "expected_texts.h"
#include "ngbuilder.h"

namespace kivra::testkit {

inline fixture::NgBuilder DemoGuide() {
  using namespace fixture;
  NgBuilder b;
  b.Title("Demo Guide").Credit(0, "Demo Guide 1.0").Credit(1, "Written for testing");
  b.Menu("TOPICS", "Topics").Item("Overview", Lbl("S1")).Item("Commands", Lbl("S2"));
  b.Menu("INDEX", "Index").Item("All entries", Lbl("L1"));
  b.Short("S1")
      .Entry("Getting started", Lbl("L1"))
      .Entry("Commands", Lbl("S2"))
      .Entry("Notes", NoTarget)
      .Entry("Limits", Lbl("L2"));
  b.Long("L1").Parent(Lbl("S1")).Line("Welcome.").Line("").SeeAlso("Limits", Lbl("L2")).SeeAlso("Copy", Lbl("LC"));
  b.Long("L2").Parent(Lbl("S1")).Line("At most ten menus.");
  b.Short("S2").Entry("Copy", Lbl("LC"));
  b.Long("LC").Parent(Lbl("S2")).Line("Copy" + Blanks(4) + "a block.").SeeAlso("Limits", Lbl("L2"));
  b.Long("L3").Line("Appendix").SeeAlso("Missing", Off(100));
  b.Long("LX").Parent(Off(0x10)).Line("Old");
  return b;
}

// The source files a full run of the demo guide writes under the name DEMO.NG. File 1 shows
// L1 and L2 where S1's entries lead to them, a !File: line for S2 and nothing but its
// !Short: line for Notes; each see-also entry names the file it lies in unless it is this
// one, and DEMO999 for none.
inline const Files kDemoSources = {
    {"DEMO001.ASC",
     "!Short:Getting started\r\n"
     "Welcome.\r\n"
     "\r\n"
     "!Seealso:\"Limits\"  DEMO002.NGO:\"Copy\"  \r\n"
     "!Short:Commands\r\n"
     "!File:DEMO002.NGO\r\n"
     "!Short:Notes\r\n"
     "!Short:Limits\r\n"
     "At most ten menus.\r\n"},
    {"DEMO002.ASC",
     "!Short:Copy\r\n"
     "Copy    a block.\r\n"
     "!Seealso:DEMO001.NGO:\"Limits\"  \r\n"},
    {"DEMO003.ASC",
     "Appendix\r\n"
     "!Seealso:DEMO999.NGO:\"Missing\"  \r\n"},
};

}  // namespace kivra::testkit
