// The kit that every test uses, in namespace kivra::testkit:
//   expected_texts.h  numbers and bytes formatted apart from the product, the fixed messages,
//                     the summary block, the file table, the warnings, the progress dots
//   tiny_guide.h      the tiny guide with every byte a run of it writes; a text file
//   scratch_dir.h     a temporary directory to work in
//   capture.h         a standard descriptor caught in-process
//   in_process.h      a database opened in-process; a procedure run until the run stops
//   run_checks.h      checks of what a run of the binary shows and leaves
#pragma once

#include "capture.h"
#include "expected_texts.h"
#include "in_process.h"
#include "run_checks.h"
#include "scratch_dir.h"
#include "tiny_guide.h"
