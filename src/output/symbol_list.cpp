// The symbol list at the end of the listing: every label with its value,
// in a depth-first walk of the label tree, so that the labels of a LOCAL
// block follow the label that opened it, named with their block path.
#include <cstdio>
#include <cstring>

#include "expr/expr.h"
#include "output/output.h"
#include "report/report.h"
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

// One symbol line is put together in text and written in one call:
// "VVVVVV : ", then the path of the enclosing blocks ("SUB1 ! INNER ! "
// while the walk is inside block INNER of SUB1), the name and the line end.
constexpr size_t value_field = 9;
struct SymbolLine {
    char text[value_field + path_capacity + max_name_length + 1];
    size_t path_length;
};

// -H makes one bucket; otherwise there are 64.
constexpr int most_buckets = 64;

void write_symbol_line(SymbolLine& line, const LabelRecord* record)
{
    char* text = line.text;
    put_hex_digits<6>(text, shown_address(record->value));
    size_t n = value_field + line.path_length;
    std::memcpy(text + n, record->name, record->name_length);
    n += record->name_length;
    text[n++] = '\n';
    write_bytes(text, n, listing_file);
    check_listing_io();
}

// Relinks the records of table in bucket order, those of one bucket in
// the order they were defined.
void sort_into_buckets(LabelTable* table)
{
    // Most tables, those of the LOCAL blocks, hold a few records: these
    // are sorted in place by an insertion sort that moves a record only
    // past those of higher buckets, which keeps the order of definition
    // within a bucket, without a walk over all the buckets.
    constexpr int few_records = 32;
    struct Entry {
        unsigned bucket;
        LabelRecord* record;
    };
    Entry entries[few_records];
    int count = 0;
    LabelRecord* next = table->first;
    for (; next != nullptr && count < few_records; next = next->next) {
        unsigned b = label_hash(next->name);
        int i = count++;
        for (; i > 0 && entries[i - 1].bucket > b; --i)
            entries[i] = entries[i - 1];
        entries[i] = {b, next};
    }
    if (next == nullptr) {
        if (count == 0) {
            table->last = nullptr;
            return;
        }
        table->first = entries[0].record;
        for (int i = 1; i < count; ++i)
            entries[i - 1].record->next = entries[i].record;
        table->last = entries[count - 1].record;
        table->last->next = nullptr;
        return;
    }
    LabelRecord* heads[most_buckets] = {};
    LabelRecord* tails[most_buckets] = {};
    for (LabelRecord* record = table->first; record != nullptr; record = record->next) {
        unsigned b = label_hash(record->name);
        if (tails[b] != nullptr)
            tails[b]->next = record;
        else
            heads[b] = record;
        tails[b] = record;
    }
    table->first = table->last = nullptr;
    for (int b = 0; b < hash_size; ++b) {
        if (heads[b] == nullptr)
            continue;
        if (table->last != nullptr)
            table->last->next = heads[b];
        else
            table->first = heads[b];
        table->last = tails[b];
    }
    if (table->last != nullptr)
        table->last->next = nullptr;
}

void write_table(SymbolLine& line, LabelTable* table, int depth)
{
    sort_into_buckets(table);
    for (LabelRecord* record = table->first; record != nullptr; record = record->next) {
        write_symbol_line(line, record);
        if (record->child == nullptr || depth >= max_path_names)
            continue;
        size_t saved = line.path_length;
        char* end = line.text + value_field + line.path_length;
        std::memcpy(end, record->name, record->name_length);
        std::memcpy(end + record->name_length, path_separator, separator_length);
        line.path_length += record->name_length + separator_length;
        write_table(line, record->child, depth + 1);
        line.path_length = saved;
    }
}

}  // namespace

void write_symbol_list(LabelTable* table)
{
    SymbolLine line;
    std::memcpy(line.text, "000000 : ", value_field);
    line.path_length = 0;
    if (table != nullptr)
        write_table(line, table, 0);
}
