// The symbol list at the end of the listing, and the symbol files of
// --sym and --bnida: every label with its value, in a depth-first walk of
// the label tree, so that the labels of a LOCAL block follow the label
// that opened it, named with their block path.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "expr/expr.h"
#include "output/output.h"
#include "report/report.h"
#include "symbols/symbols.h"

namespace {

// The root is level 1 and a block cannot open a seventeenth level, so a
// path holds at most 15 block names.
constexpr int max_path_names = max_block_levels - 1;
// Between the names of a path: in the symbol list, and in the qualified
// names of the symbol files, which are written as a source refers to a
// label inside a block (OWNER!NAME).
constexpr const char path_separator[] = " ! ";
constexpr const char qualified_separator[] = "!";
constexpr size_t separator_length = sizeof path_separator - 1;
// A record's name length is held in 8 bits, so every name fits.
constexpr size_t max_name_length = 255;
constexpr size_t path_capacity = max_path_names * (max_name_length + separator_length);

// One symbol line of the listing: "VVVVVV : ", the path, the name and
// the line end.
constexpr size_t value_field = 9;
constexpr size_t symbol_line_size = value_field + path_capacity + max_name_length + 1;

// The path of the enclosing blocks while the walk is inside a block: the
// name of each block label, outermost first, each followed by the
// separator ("SUB1 ! INNER ! " in the symbol list, "SUB1!INNER!" in the
// symbol file). It stands in a symbol line of the listing, after the
// value field, so that each line is put together around it where it is.
struct SymbolPath {
    char line[symbol_line_size];
    size_t length;
    const char* separator;
    char* text() { return line + value_field; }
    const char* text() const { return line + value_field; }
};

// -H makes one bucket; otherwise there are 64.
constexpr int most_buckets = 64;

void write_symbol_line(SymbolPath& path, const LabelRecord* record)
{
    char* text = path.line;
    put_hex_digits<6>(text, shown_address(record->value));
    size_t n = value_field + path.length;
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

// Calls visit(path, record) for every record of table and, right after
// each record that opened a block, for those of its block: the one walk of
// the label tree that every list of symbols takes.
template <typename Visit>
void walk_table(SymbolPath& path, LabelTable* table, int depth, Visit& visit)
{
    sort_into_buckets(table);
    size_t separator_length = std::strlen(path.separator);
    for (LabelRecord* record = table->first; record != nullptr; record = record->next) {
        visit(path, static_cast<const LabelRecord*>(record));
        if (record->child == nullptr || depth >= max_path_names)
            continue;
        size_t saved = path.length;
        char* end = path.text() + path.length;
        std::memcpy(end, record->name, record->name_length);
        std::memcpy(end + record->name_length, path.separator, separator_length);
        path.length += record->name_length + separator_length;
        walk_table(path, record->child, depth + 1, visit);
        path.length = saved;
    }
}

template <typename Visit>
void walk_symbols(LabelTable* table, const char* separator, Visit visit)
{
    SymbolPath path;
    std::memcpy(path.line, "000000 : ", value_field);
    path.length = 0;
    path.separator = separator;
    if (table != nullptr)
        walk_table(path, table, 0, visit);
}

// The path and the name of record, as the symbol file spells them.
std::string qualified_name(const SymbolPath& path, const LabelRecord* record)
{
    return std::string(path.text(), path.length) + std::string(record->name, record->name_length);
}

// The text of name in a JSON string, quotes included.
std::string json_string(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

void write_symbol_list(LabelTable* table)
{
    walk_symbols(table, path_separator, [](SymbolPath& path, const LabelRecord* record) { write_symbol_line(path, record); });
}

void write_symbol_file(FILE* file, LabelTable* table)
{
    // "NAME 0xVVVVVV", a line for each label.
    walk_symbols(table, qualified_separator, [file](const SymbolPath& path, const LabelRecord* record) {
        std::string text = qualified_name(path, record);
        char value[12] = " 0x";
        put_hex_digits<6>(value + 3, shown_address(record->value));
        value[9] = '\n';
        text.append(value, 10);
        write_bytes(text.data(), text.size(), file);
    });
}

void write_bnida_file(FILE* file, LabelTable* table, const std::vector<uint32_t>& functions)
{
    // One name for each address: the first that the walk meets.
    std::map<uint32_t, std::string> names;
    walk_symbols(table, qualified_separator, [&names](const SymbolPath& path, const LabelRecord* record) {
        names.try_emplace(shown_address(record->value), qualified_name(path, record));
    });
    std::set<uint32_t> targets(functions.begin(), functions.end());
    std::fputs("{\n  \"names\": {", file);
    const char* comma = "";
    for (const auto& [address, name] : names) {
        std::fprintf(file, "%s\n    \"%lu\": %s", comma, static_cast<unsigned long>(address), json_string(name).c_str());
        comma = ",";
    }
    std::fputs(names.empty() ? "},\n  \"functions\": [" : "\n  },\n  \"functions\": [", file);
    comma = "";
    for (uint32_t address : targets) {
        std::fprintf(file, "%s%lu", comma, static_cast<unsigned long>(address));
        comma = ", ";
    }
    std::fputs("]\n}\n", file);
}
