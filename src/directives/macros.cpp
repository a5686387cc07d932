// Placeholder until macros land.
#include "directives/directives.h"

void define_macro() { line_err = ErrorCode::undefined_instruction; }
MacroRecord* find_macro(const char*) { return nullptr; }
MacroRecord* new_macro() { return nullptr; }
void start_macro_call(MacroRecord*) {}
bool macro_feed_line() { return macro_expanding = 0, false; }
void substitute_params(MacroRecord*) {}
int kmp_find(const char*, const char*) { return -1; }
void kmp_next_table(const char*, int*) {}
void replace_at(int, int, const char*) {}
