// The driver: command line, output files, passes, the line loop and the
// reporting of errors and warnings.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

// Builds the root label, the character tables and the keyword table.
void initialise_assembler();
void run_passes();
void start_pass();
// Fills line with the next line of the pass; returns the length of its
// text up to its first NUL.
size_t read_source_line();
void note_extra_warning(ErrorCode code);
// Reads the next line of cur_file into line, at most max_line_length
// characters without the line end, and counts it; returns the length of
// its text up to its first NUL. At the end of the file line is left empty,
// the line gets error 18, the pass ends and the result is -1.
inline int read_file_line()
{
    int length = read_source_text(cur_file, line);
    ++cur_file->line_count;
    ++total_lines;
    if (length < 0) {
        line[0] = '\0';
        line_err = ErrorCode::eof_before_end;
        end_reached = 1;
    } else if (length == max_line_length && opt_X && drop_rest_of_line(cur_file)) {
        // With -X a long line is one line, cut to its first characters.
        note_extra_warning(ErrorCode::line_too_long);
    }
    return length;
}
// The distance from org_start to loc, modulo 2^32.
inline uint32_t code_offset()
{
    return static_cast<uint32_t>(loc) - static_cast<uint32_t>(org_start);
}
// Moves loc on by count bytes, the one way it moves forward (a byte
// emitted, a DS, an ORG after the first), counting in loc_wraps each time
// the distance from org_start goes past 2^32 - 1.
inline void advance_loc(uint32_t count)
{
    // The distance has gone round when it ends below the count added.
    loc = static_cast<int32_t>(static_cast<uint32_t>(loc) + count);
    if (code_offset() < count)
        ++loc_wraps;
}
// With -C, shows the count of lines read so far on the console.
void show_line_count();
// Reads and assembles the lines of the pass that start_pass began, up to
// END or the end of the source.
void assemble_lines();
void process_line();
void print_summary(FILE* out);

// The one way out of an aborted run: closes the output files as they are,
// puts in place the listing of a run that got as far as assembling,
// removes the other temporary files and ends the process with exit
// status 1.
[[noreturn]] void abort_run();
// Prints "Out of memory" and aborts.
[[noreturn]] void out_of_memory();
// A copy of text in a block of its own; ends the run when there is no
// memory for it.
char* copy_text(const char* text);
// Prints the file-not-found lines for name, with the places tried when
// there were more than the name itself, and aborts.
[[noreturn]] void file_not_found(const char* name, const std::vector<std::string>& places);

// Opens a source file for reading and records its identity; false when it
// cannot be opened or is not a regular file.
bool open_source_file(SourceFile* file, const char* name);
// A new SourceFile, opened, with no parent, no arguments and saved levels
// 1; ends the run when memory is exhausted or the file cannot be opened.
// Without includer it is name itself; for an INCLUDE line of includer,
// the first of the places an INCLUDE name is looked for that opens (name
// as given, then the folder of includer, then each -I folder), under the
// name it was opened by.
SourceFile* new_source_file(const char* name, const SourceFile* includer = nullptr);
// ---------------------------------------------------------------- output files

// Prints " File cannot create." for name and aborts.
[[noreturn]] void cannot_create(const char* name);
// Has SIGTERM, SIGINT and SIGHUP remove the temporary files before they
// end the run.
void install_signal_cleanup();
// Opens the listing (listing true) or the object file under name: a
// temporary file beside the file that name leads to, or name itself when
// that is no regular file. Closes and discards the one opened before;
// ends the run with " File cannot create." when the file cannot be made.
void open_output(bool listing, const char* name);
// True when name is the file that the listing or the object file is to
// replace, by any spelling, link or hard link, whether it exists or not;
// that output is then never put in place.
bool names_output_file(const char* name);
// True when the file open in file is the listing or the object file
// itself (one written directly, or a temporary file).
bool is_output_file(const SourceFile* file);
// The end of a successful run: closes both output files and puts them in
// place; ends the run with the I/O error of a file that fails.
void finish_outputs();
// The end of an aborted run: closes the output files as they are, puts in
// place those kept on abort and removes the other temporary files.
void abandon_outputs();
// Closes and releases a SourceFile record.
void release_source_file(SourceFile* file);

// ---------------------------------------------------------------- reporting

const char* error_message(ErrorCode code);
bool is_warning(ErrorCode code);
void report_line_error();
void check_listing_io();
// Notes an extra warning for the line being read (with -X, in the code
// pass only, the first one of the line); it is reported after the line's
// own error or warning, with the line number it was noted at.
void note_extra_warning(ErrorCode code);
void report_extra_warning();
// With -X: reports the warning code for the current line at once, in
// whatever pass, for a fault that is found once.
void report_warning_now(ErrorCode code);
// With -X: notes error 59 when value fits a place of bits bits neither as
// an unsigned nor as a two's complement number.
void note_value_cut(int32_t value, int bits);
inline void check_value_fits(int32_t value, int bits)
{
    if (opt_X)
        note_value_cut(value, bits);
}
void check_object_io();
// Prints the I/O error of the listing or the object file and aborts.
[[noreturn]] void output_io_error(bool listing);
