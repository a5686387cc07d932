// Test files: one case a line, "NAME: OPTIONS", where OPTIONS are the
// options of a run (--reg, --iram, --mem, --entry, --call, --until,
// --steps, --stub, --expect, --expect-mem, --expect-iram) separated by
// blanks. Blank lines and lines that start with '#' are passed over. Each
// case starts from the machine as the command line set it up and runs
// alone.
#pragma once

#include <string>

#include "sim/session.h"

// Runs the cases of the test file name, whose text is given; prints one
// line per case and a count at the end (TAP with tap). Returns the exit
// status: 0 when every case passed, 1 when one failed, 2 for a malformed
// file (nothing is run then). With a trace, each case's lines follow a
// line with its name.
int run_test_file(const std::string& name, const std::string& text, const Machine& base, const PatternTable& patterns,
                  const Symbols& symbols, const Settings& common, bool tap, Trace* trace = nullptr);
