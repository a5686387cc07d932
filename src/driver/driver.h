// The driver: command line, output files, passes, the line loop and the
// reporting of errors and warnings.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "report/report.h"
#include "source/source.h"
#include "state.h"

// Runs the whole assembler for a command line; returns the exit status
// of a successful run (every abort leaves through abort_run instead).
int mirk_main(int argc, char** argv);

// Reads the options into the option state and creates the output files.
void read_command_line(int argc, char** argv);
// Derived file names for a source argument, as the command line gives them.
void derive_file_names(const char* argument, char** source, char** object, char** listing);
// Length of name up to and including its extension dot, or 0.
int find_extension(const char* name);

void print_banner();
// The usage text: the lines of the first options, then those of the later ones.
void print_usage_text();
// The usage text, then the end of the run with exit status 1.
[[noreturn]] void print_usage();
// With --help, -h or -? as the first argument prints the banner and the
// usage text, with --version the version line; true when it did.
bool answer_help_or_version(int argc, char** argv);
// Whether an option from the second argument on is -Q.
bool quiet_requested(int argc, char** argv);
// Sends the console text to standard error when an output of the command
// line goes to standard output; read before the banner.
void choose_console(int argc, char** argv);

// Builds the root label, the character tables and the keyword table.
void initialise_assembler();
void run_passes();
void start_pass();
// Fills line with the next line of the pass; returns the length of its
// text up to its first NUL.
size_t read_source_line();
// Reads and assembles the lines of the pass that start_pass began, up to
// END or the end of the source.
void assemble_lines();
void process_line();
void print_summary(FILE* out);

