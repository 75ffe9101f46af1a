// The damaged databases: one row per kind of damage, each the hardening guide (tiny_guide.h,
// kHardeningGuide) with one labelled part harmed, with what a run of it must show and leave.
// The databases are run as HELP.NG, so the rows name HELP.RPT, HELP001.ASC and HELP112.ASC.
// tests/hardening/damaged_test.cpp runs every row through every mode; the guide writer
// (write_guides.cpp) writes every database for the comparison of two builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expected_texts.h"

namespace kivra::testkit::damaged {

struct Case {
  std::string what;
  std::string db;
  std::vector<std::string> args = {};  // after the database name; /Q is added
  int status;
  std::string out;
  Files files;    // files the run writes (besides the database), with their bytes
  bool allFiles;  // true: exactly these files; false: at least these
};

// Every row, in a fixed order.
std::vector<Case> Cases();

// The switch of a partial run at offset v: /P and eight hex digits.
std::string HexArg(std::uint32_t v);

}  // namespace kivra::testkit::damaged
