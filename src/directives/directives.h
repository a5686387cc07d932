// The directives and the macros.
#pragma once

#include "state.h"

void do_end();
void do_org();
void do_equ();
void do_local();
void do_endl();
void data_list();
void do_ds();
void do_pre_on();
void do_pre_off();
void do_include();
void do_pre_push();
void do_pre_pop();
void do_scope_on();
void do_scope_off();

// ---------------------------------------------------------------- macros

void define_macro();
MacroRecord* find_macro(const char* name);
MacroRecord* new_macro();
void start_macro_call(MacroRecord* m);
// The expansion feed: puts the next body line of cur_macro into line with
// its parameters replaced and returns true, or ends the expansion and
// returns false when the body is used up. May set line_err.
bool macro_feed_line();
// Replaces, in the length characters of line, every occurrence of each
// parameter name of m from parameter first on by the argument of the same
// position (the empty text when the call had fewer), parameter after
// parameter in definition order; first is 0 unless the names before it
// are known not to stand in the line.
// The search for a name goes on right after the text inserted for it, so
// an argument is never searched again for the same name, but the later
// names search the whole line. A replacement that would make the line
// longer than max_line_length is not made: the line gets error 25 and the
// substitution ends there.
void substitute_params(const MacroRecord* m, int first, int length);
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
