// The symbol list at the end of the listing: every label with its value,
// in a depth-first walk of the label tree, so that the labels of a LOCAL
// block follow the label that opened it, named with their block path.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "expr/expr.h"
#include "output/output.h"
#include "symbols/symbols.h"

namespace {

// The root is level 1 and a block cannot open a seventeenth level, so a
// path holds at most 15 block names.
constexpr int max_path_names = max_block_levels - 1;
constexpr const char path_separator[] = " ! ";
constexpr size_t separator_length = sizeof path_separator - 1;
// A record's name length is held in 8 bits, so every name fits.
constexpr size_t max_name_length = 255;
constexpr size_t path_capacity = max_path_names * (max_name_length + separator_length) + 1;

// "SUB1 ! INNER ! " while the walk is inside block INNER of SUB1.
char path[path_capacity];
size_t path_length;

void write_table(LabelTable* table, int depth)
{
    for (uint32_t c = 0; c < table->chain_count; ++c) {
        for (LabelRecord* record = table->chains[c].head; record != nullptr; record = record->next) {
            write_hex_byte(listing_file, high_byte(record->value));
            write_hex_byte(listing_file, mid_byte(record->value));
            write_hex_byte(listing_file, low_byte(record->value));
            std::fputs(" : ", listing_file);
            std::fputs(path, listing_file);
            std::fputs(record->name, listing_file);
            std::putc('\n', listing_file);
            check_listing_io();

            if (record->child == nullptr || depth >= max_path_names)
                continue;
            size_t saved = path_length;
            std::memcpy(path + path_length, record->name, record->name_length);
            path_length += record->name_length;
            std::memcpy(path + path_length, path_separator, separator_length);
            path_length += separator_length;
            path[path_length] = '\0';
            write_table(record->child, depth + 1);
            path_length = saved;
            path[path_length] = '\0';
        }
    }
}

}  // namespace

void write_symbol_list(LabelTable* table)
{
    path_length = 0;
    path[0] = '\0';
    if (table != nullptr)
        write_table(table, 0);
}
