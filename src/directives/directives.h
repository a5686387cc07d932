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
void substitute_params(MacroRecord* m);
int kmp_find(const char* text, const char* pattern);
void kmp_next_table(const char* pattern, int* next);
void replace_at(int start, int length, const char* text);
