// Label tables: a tree of hash tables, one for the root level and one for
// each label that opened a LOCAL block, and the qualified lookup.
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "symbols/symbols.h"

unsigned label_hash(const char* name)
{
    unsigned sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        sum += *p;
    return sum % static_cast<unsigned>(hash_size);
}

namespace {

// Slots of a new table's index; it doubles whenever it is half full.
constexpr uint32_t first_index_slots = 8;

// The index's hash of name[0..length), FNV-1a: unlike the byte sum of the
// buckets it tells apart names made of the same characters.
uint32_t index_hash(const char* name, size_t length)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(name[i]);
        h *= 16777619u;
    }
    return h;
}

// Whether record is named name[0..length), compared as the chains compare.
bool has_name(const LabelRecord* record, const char* name, size_t length)
{
    return record->name_length == length && std::memcmp(record->name, name, length) == 0 && record->name[length] == '\0';
}

void index_place(LabelRecord** slots, uint32_t mask, LabelRecord* record)
{
    uint32_t i = index_hash(record->name, record->name_length) & mask;
    while (slots[i] != nullptr)
        i = (i + 1) & mask;
    slots[i] = record;
}

// Enters a new record, unless its name is there already: a lookup finds
// the first record of a name, as the walk of its chain does. When the
// index cannot grow it is given up, and lookups walk the chains.
void index_add(LabelTable* table, LabelRecord* record)
{
    if (table->index == nullptr)
        return;
    uint32_t mask = table->index_mask;
    for (uint32_t i = index_hash(record->name, record->name_length) & mask; table->index[i] != nullptr; i = (i + 1) & mask)
        if (has_name(table->index[i], record->name, record->name_length))
            return;
    if ((table->index_count + 1) * 2 > mask + 1) {
        uint32_t slots = (mask + 1) * 2;
        auto** grown = static_cast<LabelRecord**>(std::calloc(slots, sizeof(LabelRecord*)));
        if (grown == nullptr) {
            std::free(table->index);
            table->index = nullptr;
            return;
        }
        for (uint32_t i = 0; i <= mask; ++i)
            if (table->index[i] != nullptr)
                index_place(grown, slots - 1, table->index[i]);
        std::free(table->index);
        table->index = grown;
        table->index_mask = slots - 1;
    }
    index_place(table->index, table->index_mask, record);
    ++table->index_count;
}

}  // namespace

LabelTable* new_label_table()
{
    auto* table = static_cast<LabelTable*>(std::malloc(sizeof(LabelTable)));
    auto** heads = static_cast<LabelRecord**>(std::calloc(static_cast<size_t>(hash_size) * 2, sizeof(LabelRecord*)));
    auto** index = static_cast<LabelRecord**>(std::calloc(first_index_slots, sizeof(LabelRecord*)));
    if (table == nullptr || heads == nullptr || index == nullptr) {
        std::free(table);
        std::free(heads);
        std::free(index);
        std::printf("Out of memory\n");
        return nullptr;
    }
    table->heads = heads;
    table->tails = heads + hash_size;
    table->index = index;
    table->index_mask = first_index_slots - 1;
    table->index_count = 0;
    return table;
}

LabelRecord* insert_label(LabelTable* table, const char* name, int32_t value)
{
    size_t length = std::strlen(name);
    auto* record = static_cast<LabelRecord*>(std::malloc(sizeof(LabelRecord) + length));
    if (record == nullptr) {
        std::printf("Out of memory\n");
        return nullptr;
    }
    record->value = value;
    record->child = nullptr;
    record->next = nullptr;
    record->name_length = static_cast<uint8_t>(length);
    std::memcpy(record->name, name, length + 1);

    unsigned h = label_hash(name);
    if (table->tails[h] != nullptr)
        table->tails[h]->next = record;
    else
        table->heads[h] = record;
    table->tails[h] = record;
    index_add(table, record);
    return record;
}

// Sum of the byte values of name[0..length), the hash before the modulo.
static unsigned byte_sum(const char* name, size_t length)
{
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(name[i]);
    return sum;
}

// A name to look up, name[0..length), with its index hash; the byte sum
// of the buckets is taken only where a table has no index.
struct LookupKey {
    const char* name;
    size_t length;
    uint32_t hash;
};

static LookupKey lookup_key(const char* name, size_t length) { return {name, length, index_hash(name, length)}; }

// Looks up the first record named by key in table.
static LabelRecord* lookup_component(LabelTable* table, const LookupKey& key)
{
    if (table == nullptr)
        return nullptr;
    if (table->index != nullptr) {
        uint32_t mask = table->index_mask;
        for (uint32_t i = key.hash & mask; table->index[i] != nullptr; i = (i + 1) & mask)
            if (has_name(table->index[i], key.name, key.length))
                return table->index[i];
        return nullptr;
    }
    unsigned sum = byte_sum(key.name, key.length);
    for (LabelRecord* p = table->heads[sum % static_cast<unsigned>(hash_size)]; p != nullptr; p = p->next)
        if (has_name(p, key.name, key.length))
            return p;
    return nullptr;
}

LabelRecord* lookup_in_table(LabelTable* table, const char* name, int32_t& value)
{
    LabelRecord* record = lookup_component(table, lookup_key(name, std::strlen(name)));
    if (record != nullptr)
        value = record->value;
    return record;
}

void define_label(const char* name, int32_t value)
{
    LabelRecord* record = insert_label(block_stack[local_level]->child, name, value);
    if (record == nullptr) {
        std::printf("Cannot make label(%s)\n", name);
        abort_run();
    }
    cur_label = record;
}

// The characters of text before its first '!' or its end.
static size_t component_length(const char* text)
{
    size_t n = 0;
    while (text[n] != '\0' && text[n] != '!')
        ++n;
    return n;
}

ErrorCode find_label(const char* name, int32_t& value, LabelTable*& table)
{
    int level = local_level;
    LabelTable* search = block_stack[level]->child;
    bool qualified = false;
    bool format_error = false;
    const char* p = name;

    // Leading qualifier: '!' for the root table, dots and '!' for the
    // current level or one further out per extra dot.
    if (*p == '!') {
        ++p;
        search = block_stack[1]->child;
        qualified = true;
    } else if (*p == '.') {
        ++p;
        qualified = true;
        while (*p == '.' && !format_error) {
            ++p;
            --level;
            if (level >= 1)
                search = block_stack[level]->child;
            else
                format_error = true;
        }
        if (!format_error) {
            if (*p == '!')
                ++p;
            else
                format_error = true;
        }
    }
    if (format_error)
        return ErrorCode::label_format;
    // The first component, up to a '!' or the end, in one scan.
    size_t length = component_length(p);
    const char* bang = p[length] == '!' ? p + length : nullptr;
    if (bang != nullptr)
        qualified = true;

    // With SCOPE_ON a plain reference is searched from the innermost level
    // outward; the label field of a line never is.
    if (scope_on && !qualified && !label_def_lookup) {
        // Unqualified, so the name has no '!': the component is all of it.
        if (length > static_cast<size_t>(max_label_length))
            return ErrorCode::label_not_found;
        LookupKey key = lookup_key(p, length);
        for (int l = local_level; l >= 1; --l) {
            LabelTable* t = block_stack[l]->child;
            if (LabelRecord* record = lookup_component(t, key); record != nullptr) {
                value = record->value;
                found_label = record;
                table = t;
                return ErrorCode::none;
            }
        }
        return ErrorCode::label_not_found;
    }

    // Walk the path A!B!C from the search table. A '!' with nothing after
    // it ends the path, so A! names A itself. No label has a name longer
    // than a label field allows, so a longer component is not searched for.
    for (;;) {
        LabelRecord* record = nullptr;
        if (length <= static_cast<size_t>(max_label_length))
            record = lookup_component(search, lookup_key(p, length));
        if (record == nullptr)
            return ErrorCode::label_not_found;
        if (bang == nullptr || bang[1] == '\0') {
            value = record->value;
            found_label = record;
            table = search;
            return ErrorCode::none;
        }
        if (record->child == nullptr)
            return ErrorCode::label_not_found;
        search = record->child;
        p = bang + 1;
        length = component_length(p);
        bang = p[length] == '!' ? p + length : nullptr;
    }
}

void create_root_label()
{
    auto* root = static_cast<LabelRecord*>(std::calloc(1, sizeof(LabelRecord)));
    if (root == nullptr)
        out_of_memory();
    root->child = new_label_table();
    if (root->child == nullptr)
        abort_run();
    root_label = root;
    block_stack[1] = root;
    local_level = 1;
}
