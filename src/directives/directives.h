// The directives and the macros.
#pragma once

#include <string>

#include "state.h"

// Runs the operation whose KeywordId is id (-1 for an operation that is no
// keyword): its class, base opcode, single opcode or directive action,
// then its encoder; an operation that is no keyword is an undefined
// instruction. col is on the separator that ended the operation.
void dispatch_statement(int id);

// Whether a MACRO of that name is refused as a keyword's: every keyword,
// except a directive that yields to a macro (yields_to_macro) and whose
// line has not run as the directive in the label pass so far, so that a
// line of that name means the same in every pass.
bool name_is_taken_by_keyword(const char* name);

// Each directive's action reads its operands from line at col and returns
// the code the line gets (none for none).
ErrorCode do_end();
ErrorCode do_org();
ErrorCode do_equ();
ErrorCode do_local();
ErrorCode do_endl();
void data_list();
ErrorCode do_ds();
ErrorCode do_pre_on();
ErrorCode do_pre_off();
ErrorCode do_include();
ErrorCode do_pre_push();
ErrorCode do_pre_pop();
ErrorCode do_scope_on();
ErrorCode do_scope_off();
ErrorCode do_incbin();
ErrorCode do_align();
// Reads a text in single or double quotes from col on, in which the quote
// written twice stands for one, into text; col is left on the character
// after it and the blanks that follow, which must end the field. A field
// that is empty is error 21, one that is no quoted text error 70.
ErrorCode read_quoted_text(std::string& text);
// ERROR, WARNING and ASSERT act in the code pass only, so that each
// message comes once.
ErrorCode do_error();
ErrorCode do_warning();
ErrorCode do_assert();

// ---------------------------------------------------------------- conditional assembly

ErrorCode do_if();
ErrorCode do_ifdef();
ErrorCode do_ifndef();
ErrorCode do_else();
ErrorCode do_endif();
// The statement of KeywordId id (or -1) in a branch not taken (while
// if_skip_from is set): its IF, ELSE and ENDIF keep count of the levels,
// a MACRO starts the skipping of its body; marks the line as skipped and
// returns true, except for the ELSE or ENDIF of the level not taken,
// which is then run as a statement.
bool skip_statement(int id);
// A line of a MACRO body in a branch not taken: skipped, and its ENDM
// (found as the MACRO reader finds it) ends the body.
void skip_macro_body_line();
// The IFs still open at an END, down to saved_depth (0 for the main
// file's END, the depth at its INCLUDE for an INCLUDE file's): they are
// closed, and the END gets error 47; none when there are none.
ErrorCode close_ifs(int saved_depth);

// ---------------------------------------------------------------- repeat blocks

ErrorCode do_rept();
// A line of the REPT body being read: recorded, or, for its ENDR, the
// end of the body, which starts the block. True when the line is taken;
// false, with error 56 reported, when it comes from elsewhere than the
// REPT line: the body's source ended before its ENDR, and the line is
// then assembled.
bool collect_rept_line();
// The repeat feed: puts the next line of the innermost REPT block into
// line, with @@ replaced by the number of the repetition, and returns
// true; or ends the block and returns false when it is done.
bool rept_feed_line();
// Whether the next line comes from a REPT block rather than from a macro
// expansion or the file; the same tells where the line being assembled
// came from, since a block and an expansion end only when the line after
// their last one is asked for.
// A file included by a line of the innermost block is read to its end
// before the block's next line.
inline bool rept_feeds_next_line()
{
    return rept_depth > 0 && (macro_depth == 0 || macro_calls[macro_depth].rept_base < rept_depth) &&
           cur_file->rept_level < rept_depth;
}
inline LineSource current_line_source()
{
    if (rept_feeds_next_line())
        return LineSource::rept;
    return macro_depth > 0 ? LineSource::macro : LineSource::file;
}

// ---------------------------------------------------------------- macros

ErrorCode define_macro();
// The operation word of a definition's line as the MACRO and REPT readers
// see it (which finds their ENDM and ENDR): a line that starts with a
// letter begins with a label up to its first ':' (the whole line when
// there is none); the word follows after blanks and TABs and runs to the
// next blank or TAB, in upper case.
void operation_word(const char* text, char* word);
// The operation word of line as the line loop holds it, ended by the end
// marker.
void line_operation_word(char* word);
MacroRecord* find_macro(const char* name);
MacroRecord* new_macro();
// Frees every macro and its body, and resets the macro state: for a
// program that assembles again in the same process.
void release_macros();
// A line whose operation names the macro m: binds the arguments that
// follow col and starts an expansion of m, on top of those under way.
// A call past max_macro_depth levels, or one that takes the body lines of
// the calls inside the outermost expansion past max_nested_macro_lines,
// starts none and ends every expansion under way: the line gets the
// error, which names m.
ErrorCode start_macro_call(MacroRecord* m);
// The expansion feed: puts the next body line of the innermost expansion
// into line with its parameters replaced, sets length to the length of
// its text and returns true, or ends that expansion and returns false
// when its body is used up. May set line_err.
bool macro_feed_line(size_t& length);
// The file is about to end (its END): the records of the expansions
// called from it take a copy of its name.
void keep_call_file_names(const SourceFile* file);
// Replaces, in the length characters of line, every occurrence of each
// parameter name of the macro of call from parameter first on by the
// call's argument of the same position (the empty text when the call had
// fewer), parameter after
// parameter in definition order; first is 0 unless the names before it
// are known not to stand in the line.
// The search for a name goes on right after the text inserted for it, so
// an argument is never searched again for the same name, but the later
// names search the whole line. A replacement that would make the line
// longer than max_line_length is not made: the line gets error 25 and the
// substitution ends there. Returns the length of the line that results.
int substitute_params(const MacroCall& call, int first, int length);
// The 0-based index of the first occurrence of the m characters of
// pattern (1 to max_macro_name of them, as a parameter name has) in the n
// characters of text, searching from index from on; -1 when there is none.
int kmp_find(const char* text, int n, int from, const char* pattern, int m);
// Fills next[1..m] for the m characters of pattern: where kmp_find goes on
// in the pattern after a mismatch at each of its positions.
void kmp_next_table(const char* pattern, int m, int* next);
// Replaces length characters of line, which is line_length characters
// long, from index start by the text_length characters of text, and
// updates line_length. When the line would grow past max_line_length it
// is left as it is, the line gets error 25 and the result is false.
bool replace_at(int start, int length, const char* text, int text_length, int& line_length);
