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
constexpr size_t path_capacity = max_path_names * (max_name_length + separator_length);

// One symbol line is put together in symbol_line and written in one call:
// "VVVVVV : ", then the path of the enclosing blocks ("SUB1 ! INNER ! "
// while the walk is inside block INNER of SUB1), the name and the line end.
constexpr size_t value_field = 9;
char symbol_line[value_field + path_capacity + max_name_length + 1];
size_t path_length;

void write_symbol_line(const LabelRecord* record)
{
    put_hex_digits<6>(symbol_line, shown_address(record->value));
    size_t n = value_field + path_length;
    std::memcpy(symbol_line + n, record->name, record->name_length);
    n += record->name_length;
    symbol_line[n++] = '\n';
    fwrite_unlocked(symbol_line, 1, n, listing_file);
    check_listing_io();
}

void write_table(LabelTable* table, int depth)
{
    for (uint32_t c = 0; c < table->chain_count; ++c) {
        for (LabelRecord* record = table->chains[c].head; record != nullptr; record = record->next) {
            write_symbol_line(record);
            if (record->child == nullptr || depth >= max_path_names)
                continue;
            size_t saved = path_length;
            char* end = symbol_line + value_field + path_length;
            std::memcpy(end, record->name, record->name_length);
            std::memcpy(end + record->name_length, path_separator, separator_length);
            path_length += record->name_length + separator_length;
            write_table(record->child, depth + 1);
            path_length = saved;
        }
    }
}

}  // namespace

void write_symbol_list(LabelTable* table)
{
    std::memcpy(symbol_line, "000000 : ", value_field);
    path_length = 0;
    if (table != nullptr)
        write_table(table, 0);
}
