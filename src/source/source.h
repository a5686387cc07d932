// Character classes, field scanners, the source line reader and the
// keyword table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report.h"
#include "state.h"

// ---------------------------------------------------------------- character classes

void init_char_tables();

// Copies the field under the cursor into out (at least line_buffer_size
// bytes) up to a ',', ';', the end marker or NUL outside quotes, and leaves
// col on the character that ended it. The _upper variant takes a..z outside
// single quotes in upper case.
void next_field_upper(int& col, char* out);
void next_field(int& col, char* out);
// next_field_upper without the blanks and TABs at either end of the field
// (next_field_upper and then trim, in one step); returns its length.
size_t next_field_upper_trimmed(int& col, char* out);

// For s starting with '(': the 1-based position of the ')' that closes it,
// or 0 when there is none. Parentheses inside quotes do not count.
int matching_paren(const char* s);
// The same within the first length characters of s.
int matching_paren(const char* s, size_t length);

// The hash of the name name[0..length) by which the label index finds it
// (FNV-1a): names made of the same characters get different hashes.
uint32_t name_hash(const char* name, size_t length);

// ---------------------------------------------------------------- line reader

// Reads the next piece of a source line of file as a C stream's line
// reader with a 255-byte buffer would: at most max_line_length characters,
// up to and including a line feed. A carriage return right before a line
// feed is dropped, so CR LF counts as the one character LF. Stores the
// piece NUL-terminated in buf and returns its length (NUL bytes included),
// or -1 at the end of the file. The file is read ahead in large blocks
// into a buffer of its own, made at its first piece; the run ends when
// there is no memory for it.
int read_source_piece(SourceFile* file, char* buf);

// read_source_piece followed by strip_line_end, for the line loop: returns
// the length of the text in buf up to its first NUL (the whole text when
// it holds none), or -1 at the end of the file. buf holds line_buffer_size
// bytes; those after the text's terminator are left undefined.
int read_source_text(SourceFile* file, char* buf);

// After a piece of max_line_length characters: reads and drops the rest
// of its line, up to and including its line feed, and returns true when
// that was more than the line feed (the line was longer than a piece).
bool drop_rest_of_line(SourceFile* file);

// Removes a final line feed from the piece of length len in buf.
void strip_line_end(char* buf, int len);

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
    } else if (length == max_line_length && warn_extra && drop_rest_of_line(cur_file)) {
        // With -X a long line is one line, cut to its first characters.
        note_extra_warning(ErrorCode::line_too_long);
    }
    return length;
}

// After a line of length characters has been read into line: with -C
// shows the count of lines read so far on the console; with -X notes a
// NUL or an end marker inside the line, where its text ends.
void watch_line_read(size_t length);
inline void after_line_read(size_t length)
{
    if ((show_count | warn_extra) != 0)
        watch_line_read(length);
}

// ---------------------------------------------------------------- source files

// Opens a source file for reading and records its identity; false when it
// cannot be opened or is not a regular file.
bool open_source_file(SourceFile* file, const char* name, OpenFailure& why);
// Why a name opened no file: the places tried, in order, and the gravest
// reason one of them gave.
struct FileLookup {
    std::vector<std::string> places;
    OpenFailure why;
};
// The lookup of the file that an INCLUDE or INCBIN line of includer names:
// a new SourceFile, opened, with no parent, no arguments and saved levels
// 1, on the first of the places that opens (name as given, then the folder
// of includer, then each -I folder), under the name it was opened by; none
// when no place opens, with failure telling why. Ends the run when memory
// is exhausted.
SourceFile* open_included_file(const char* name, const SourceFile* includer, FileLookup& failure);
// The same for the main file (without includer), which is name itself,
// and for an INCLUDE; ends the run when the file cannot be opened.
SourceFile* new_source_file(const char* name, const SourceFile* includer = nullptr);
// Closes and releases a SourceFile record.
void release_source_file(SourceFile* file);
// The places where an INCLUDE or INCBIN of name in the file includer is
// looked for, in order: the name as given; unless it is absolute, then the
// name in the folder of includer and in each -I folder. A place that
// repeats the name as given is left out.
std::vector<std::string> include_places(const char* name, const char* includer);
// The full name of name (from the current folder when it is relative)
// with its "." parts, its empty parts and each "folder/.." taken out, and
// '/' between its parts: the key of an open document.
std::string normal_file_name(const char* name);

// ---------------------------------------------------------------- keywords

enum KeywordId : int {
    // clang-format off
    kw_mv, kw_mvw, kw_mvp, kw_mvl, kw_mvld, kw_ex, kw_exw, kw_exp, kw_exl, kw_swap,
    kw_add, kw_sub, kw_adc, kw_sbc, kw_and, kw_or, kw_xor, kw_cmp, kw_test, kw_adcl,
    kw_sbcl, kw_dadl, kw_dsbl, kw_inc, kw_dec, kw_ror, kw_rol, kw_shr, kw_shl, kw_dsrl,
    kw_dsll, kw_pmdf, kw_cmpw, kw_cmpp, kw_jp, kw_jpf, kw_jpz, kw_jpnz, kw_jpc, kw_jpnc,
    kw_call, kw_callf, kw_pushs, kw_pushu, kw_pops, kw_popu, kw_jr, kw_jrz, kw_jrnz, kw_jrc,
    kw_jrnc, kw_ret, kw_retf, kw_reti, kw_wait, kw_nop, kw_tcp, kw_halt, kw_off, kw_ir,
    kw_reset, kw_sc, kw_rc, kw_end, kw_org, kw_equ, kw_local, kw_endl, kw_db, kw_dm,
    kw_pre, kw_dw, kw_dp, kw_ds, kw_pre_on, kw_pre_off, kw_include, kw_pre_push, kw_pre_pop, kw_addb,
    kw_addw, kw_addp, kw_subb, kw_subw, kw_subp, kw_scope_on, kw_scope_off, kw_macro, kw_endm, kw_if,
    kw_else, kw_endif, kw_ifdef, kw_ifndef, kw_rept, kw_endr,
    kw_incbin, kw_align, kw_error, kw_warning, kw_assert,
    // clang-format on
    keyword_count
};
static_assert(keyword_count == 101);

// The directives from this one on came after macros could be given their
// names: a macro of such a name is called in place of the directive, so
// that a source that defines one keeps working.
constexpr int first_yielding_keyword = kw_incbin;
constexpr bool yields_to_macro(int id) { return id >= first_yielding_keyword; }

// The keyword texts in id order, one for each KeywordId: keywords.cpp
// checks that the table has a row for every id.
extern const char* const keyword_names[];

// Enters every keyword in the index, which reset_keyword_state empties.
void register_keywords();
// The KeywordId of name (exact, case-sensitive), or -1.
int keyword_id(const char* name);
// Copies the operation field at text, up to a blank, TAB, ';', the end
// marker or NUL, into out (at least line_buffer_size bytes) in upper case
// and NUL-terminated; sets id to the KeywordId of the copy, or -1, and
// returns its length.
size_t read_operation(const char* text, char* out, int& id);
