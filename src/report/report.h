// The reports and the ways out of a run: the error and warning of a line
// and the -X notes, the checks after writes to the output files, the
// fatal messages and the one exit of an aborted run, and the life of the
// output files from their temporary names to their places. Every folder
// may call these; they read only the shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state.h"

// ---------------------------------------------------------------- the reports of a line

const char* error_message(ErrorCode code);
bool is_warning(ErrorCode code);
// Reports line_err for the current line, if it has one.
void report_line_error();
// Notes an extra warning for the line being read (with -X, in the code
// pass only, the first one of the line); it is reported after the line's
// own error or warning, with the line number it was noted at.
void note_extra_warning(ErrorCode code);
void report_extra_warning();
// With -X: reports the warning code for the current line at once, in
// whatever pass, for a fault that is found once.
void report_warning_now(ErrorCode code);

// ---------------------------------------------------------------- places and culprits

// The line that a report of the line being assembled names: the -D
// argument being read (line 0), the body line of the macro that gave the
// line, or the line of the file being read.
inline SourcePlace line_place()
{
    if (define_being_read != nullptr)
        return {define_being_read, 0};
    if (line_fed_from == LineSource::rept && keep_places)
        return rept_line_place;
    if (macro_depth > 0 && line_fed_from == LineSource::macro) {
        const MacroCall& call = macro_calls[macro_depth];
        return {call.macro->def_file, call.macro->def_line + static_cast<long>(call.next_line)};
    }
    if (cur_file == nullptr)
        return {nullptr, 0};
    return {cur_file->lasting_name != nullptr ? cur_file->lasting_name : cur_file->name, cur_file->line_count};
}

// The fields of a line, and the 1-based column in line where the field
// starts: the operand field falls back on the operation field, and that
// on column 1, when the line has none.
enum class LineField : uint8_t { label,
                                 operation,
                                 operand };
int field_column(LineField field);

// Record the culprit of code for the line being assembled, when the fault
// is found. The texts are kept: the callers' buffers need not last.
// The text at a column (0: the column of the field the report is about).
[[gnu::cold]] void blame(ErrorCode code, const char* text, int column);
// The word of length characters that the line holds (in any case,
// outside quotes, after the operation field where it can), at its column;
// about, when given, follows it as the rule it breaks.
[[gnu::cold]] void blame_word(ErrorCode code, const char* word, size_t length, const char* about = nullptr);
// The operation field of the line, at its column.
[[gnu::cold]] void blame_operation(ErrorCode code);
// The label field of the line, whose label characters end at index stop
// of line: why it is no label field.
[[gnu::cold]] void blame_label_field(int stop);
// The value that a place of bits bits cuts (warning 59), at the operand.
[[gnu::cold]] void blame_value(int32_t value, int bits);
// The call of macro with arguments arguments, which differ in number from
// its parameters (error 43), at the macro's name in the call.
[[gnu::cold]] void blame_argument_count(const MacroRecord* macro, int arguments);

// The GNU form: one line "file:line:column: kind: text" on standard
// error (without the column for a -D argument, which has line 0, and
// without the line for a place with no file, named by the program), and
// the notes that follow a report of the line being assembled: one for
// each macro expansion that led to it, innermost first, from expansion
// skip on (0: all of them), then one for each INCLUDE line up the chain.
void write_gnu_line(SourcePlace place, int column, const char* kind, const char* text);
void write_context_notes(int skip);

// Whether value fits a place of bits bits neither as an unsigned nor as
// a two's complement number: the fault of warning 59. A value of the top
// half of the 20-bit range stands for a negative number too.
constexpr bool value_is_cut(int32_t value, int bits)
{
    int64_t v = value;
    if (bits < 20 && v >= 0x80000 && v <= 0xFFFFF)
        v -= 0x100000;
    int64_t room = int64_t{1} << bits;
    return v >= room || v < -room / 2;
}
// With -X: notes warning 59 when value_is_cut(value, bits).
inline void check_value_fits(int32_t value, int bits)
{
    if (warn_extra && value_is_cut(value, bits)) {
        blame_value(value, bits);
        note_extra_warning(ErrorCode::value_cut);
    }
}

// ---------------------------------------------------------------- the fatal messages

// The one way out of an aborted run: closes the output files as they are,
// puts in place the listing of a run that got as far as assembling,
// removes the other temporary files and ends the process with exit
// status 1; where abort_handler is set, leaves through it instead.
[[noreturn]] void abort_run();
// Each prints its message and aborts the run.
[[noreturn]] void out_of_memory();
// The file-not-found lines for name, with the places tried when there
// were more than the name itself.
[[noreturn]] void file_not_found(const char* name, const std::vector<std::string>& places);
// The same for a file that is there but cannot be read, and for a run
// that has no room for another open file.
[[noreturn]] void file_not_readable(const char* name, const std::vector<std::string>& places);
[[noreturn]] void too_many_open_files(const char* name, const std::vector<std::string>& places);
[[noreturn]] void cannot_create(const char* name);
// The I/O error of the listing or the object file.
[[noreturn]] void output_io_error(bool listing);
// The same for a file written whole at the end (the dependency or a
// symbol file), by its name.
[[noreturn]] void side_output_io_error(const char* name);
// An output that has no name to be derived from (standard input as the
// source) or to be named after (an object file on standard output): the
// option that asks for the name.
[[noreturn]] void output_needs_name(const char* option);
// An INCLUDE of a file that is one of the run's output files, or that is
// already open.
[[noreturn]] void include_is_output(const char* name);
[[noreturn]] void include_recursive(const char* name);
// A LOCAL block, label or macro for which no memory is left.
[[noreturn]] void cannot_create_block(const char* owner);
[[noreturn]] void cannot_make_label(const char* name);
[[noreturn]] void cannot_make_macro(const char* name);
// A source file that changed while the run read it; the earlier outputs
// are left as they were.
[[noreturn]] void source_changed(const char* name);
// The end of passes that reported an error.
[[noreturn]] void fatal_errors_seen();

// A copy of text in a block of its own; ends the run when there is no
// memory for it.
char* copy_text(const char* text);

// ---------------------------------------------------------------- the output files

// The name that stands for standard input as the source, and for standard
// output as an output file.
constexpr char standard_stream_name[] = "-";

// Has the signals that end a run remove the temporary files before they
// end it.
void install_signal_cleanup();
// Opens the listing (listing true) or the object file under name: a
// temporary file beside the file that name leads to, or name itself when
// that is no regular file. Closes and discards the one opened before;
// ends the run with " File cannot create." when the file cannot be made.
void open_output(bool listing, const char* name);
// Whether an output of that name goes to standard output: "-", or a
// stream name such as /dev/stdout that leads to it.
bool names_standard_output(const char* name);
// The file for an output of name: standard output for "-", else the file
// that create_output makes.
FILE* open_named_output(OutputPlace& place, const char* name);
// Makes the file of the side output id, which has a name, as open_output
// does; its text is written at the end of a successful run.
void open_side_output(SideOutputId id);
// Makes the file of place for name as open_output does, for a program
// that gives its own message (mirkdis): the file, or none when it cannot
// be made, with place then holding no names. The one exit and the signal
// handler remove a temporary file of listing_place or object_place.
FILE* create_output(OutputPlace& place, const char* name);
// Renames the temporary file of place, if it has one, over its target,
// or writes its bytes into the target where the rename is refused;
// false when neither works (the temporary file is then removed).
bool put_output_in_place(OutputPlace& place);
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
// Writes the address and bytes of a listing line not yet written out, so
// that a run ending within a line leaves them in the file; the write is
// not checked.
void list_write_pending();

// Called for every byte written: the program has a single thread, so the
// error flag is read without taking the stream's lock.
void check_listing_io();
void check_object_io();
