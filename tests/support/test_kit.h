// The kit that every test uses, in namespace kivra::testkit:
//   expected_texts.h  numbers and bytes formatted apart from the product, the fixed messages,
//                     the summary block, the file table, the warnings, the progress dots
//   tiny_guide.h      the tiny guide with every byte a run of it writes; a text file
//   demo_guide.h      the demo guide of the golden runs, laid out by hand
//   scratch_dir.h     a temporary directory to work in
//   capture.h         a standard descriptor caught in-process
//   in_process.h      a database opened in-process; a procedure run until the run stops
//   run_checks.h      checks of what a run of the binary shows and leaves
//   export_checks.h   checks of an exported site: its files, its links, its pages against
//                     the source files of a full run
//   guide_shapes.h    valid guides of many shapes, made from a seed
//   docset_checks.h   a docset's search index read back, and every row of it resolving
//   build_checks.h    builds from sources: a full run's sources in UTF-8, round trips, reports
//                     without their offsets
//   view_checks.h     the terminal reader without a terminal: its model, keys, composed screen
//   written_lists.h   the lists of written files: their first line, a file's line, their names
//   tmux_pane.h       a program in a real terminal (tmux), and the reader run in one
//   unicode_text.h    texts between UTF-8 and their characters
//   code_page_guides.h a guide for each code page, in its language, with a box-drawn table
// and the names of the database builder and the process runner, so that one using-directive
// brings a test all it needs. The table of damaged databases (damaged_guides.h, namespace
// kivra::testkit::damaged) is included on its own by the tests that run it.
#pragma once

#include "build_checks.h"
#include "capture.h"
#include "code_page_guides.h"
#include "demo_guide.h"
#include "docset_checks.h"
#include "expected_texts.h"
#include "export_checks.h"
#include "guide_shapes.h"
#include "in_process.h"
#include "ngbuilder.h"
#include "run_checks.h"
#include "runner.h"
#include "scratch_dir.h"
#include "round_guide.h"
#include "text_lines.h"
#include "tiny_guide.h"
#include "tmux_pane.h"
#include "unicode_text.h"
#include "view_checks.h"
#include "written_lists.h"

namespace kivra::testkit {

using fixture::Blanks;
using fixture::KivraBinary;
using fixture::Lbl;
using fixture::MakeShapedGuide;
using fixture::NgBuilder;
using fixture::NoTarget;
using fixture::Off;
using fixture::ReadFileBytes;
using fixture::RunKivra;
using fixture::RunResult;
using fixture::RunSetup;
using fixture::ShapedGuide;
using fixture::ShapeLimits;
using fixture::ShapeTally;
using fixture::Struc;
using fixture::Target;
using fixture::WriteFileBytes;

}  // namespace kivra::testkit
