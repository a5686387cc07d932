// Label tables with nested LOCAL blocks, qualified lookup, and the symbol list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state.h"

// The bucket of a name in the symbol list: the sum of its byte values
// modulo hash_size.
unsigned label_hash(const char* name);

// An empty table; none when memory is exhausted.
LabelTable* new_label_table();
// Appends a new record to table; none when memory is exhausted.
LabelRecord* insert_label(LabelTable* table, const char* name, int32_t value);
// The first record of table named name[0..length); none when absent.
LabelRecord* lookup_in_table(const LabelTable* table, const char* name, size_t length);
// Defines name in the current block's table and makes it cur_label; ends
// the run when memory is exhausted.
void define_label(const char* name, int32_t value);
// Finds a label reference with its qualifiers: none (found, found_label
// set), label_format or label_not_found.
ErrorCode find_label(const char* name, int32_t& value, LabelTable*& table);
// Whether the label reference name is defined: found, and its label line
// read in this pass, so that every pass gives the same answer (IFDEF,
// IFNDEF and DEFINED). Returns none, or label_format for a malformed
// qualifier (defined is then false).
[[nodiscard]] ErrorCode label_defined(const char* name, bool& defined);

// Creates the root label with an empty table as block 1; ends the run
// when memory is exhausted.
void create_root_label();
// Frees every table and record and the root label, and resets the label
// state: for a program that assembles again in the same process.
void release_label_tables();
