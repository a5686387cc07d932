// Label tables with nested LOCAL blocks, qualified lookup, and the symbol list.
#pragma once

#include <cstdint>

#include "state.h"

unsigned label_hash(const char* name);

// A table of hash_size empty buckets; prints "Out of memory" and returns
// none when memory is exhausted.
LabelTable* new_label_table();
// The first record of the chain of bucket in table; none when it is empty.
LabelRecord* bucket_head(const LabelTable* table, unsigned bucket);
// Appends a new record to the end of its bucket; none when out of memory.
LabelRecord* insert_label(LabelTable* table, const char* name, int32_t value);
// The first record of that name in table, with its value; none when absent.
LabelRecord* lookup_in_table(LabelTable* table, const char* name, int32_t& value);
// Defines name in the current block's table and makes it cur_label; ends
// the run when memory is exhausted.
void define_label(const char* name, int32_t value);
// Finds a label reference with its qualifiers: none (found, found_label
// set), label_format or label_not_found.
ErrorCode find_label(const char* name, int32_t& value, LabelTable*& table);

// Starts loading the table of a block that opens again in a later pass.
void prefetch_block(const LabelTable* table);

// Creates the root label with an empty table as block 1; ends the run
// when memory is exhausted.
void create_root_label();

// Writes the symbol lines of table and its child tables to the listing.
void write_symbol_list(LabelTable* table);
