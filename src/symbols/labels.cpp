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

LabelTable* new_label_table()
{
    auto* table = static_cast<LabelTable*>(std::malloc(sizeof(LabelTable)));
    auto** heads = static_cast<LabelRecord**>(std::calloc(static_cast<size_t>(hash_size) * 2, sizeof(LabelRecord*)));
    if (table == nullptr || heads == nullptr) {
        std::free(table);
        std::free(heads);
        std::printf("Out of memory\n");
        return nullptr;
    }
    table->heads = heads;
    table->tails = heads + hash_size;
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

// Looks up the component name[0..length), whose byte sum is sum, in table.
static LabelRecord* lookup_component(LabelTable* table, const char* name, size_t length, unsigned sum)
{
    if (table == nullptr)
        return nullptr;
    for (LabelRecord* p = table->heads[sum % static_cast<unsigned>(hash_size)]; p != nullptr; p = p->next)
        if (p->name_length == length && std::memcmp(p->name, name, length) == 0 && p->name[length] == '\0')
            return p;
    return nullptr;
}

LabelRecord* lookup_in_table(LabelTable* table, const char* name, int32_t& value)
{
    size_t length = std::strlen(name);
    LabelRecord* record = lookup_component(table, name, length, byte_sum(name, length));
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
    if (!qualified && std::strchr(p, '!') != nullptr)
        qualified = true;

    // With SCOPE_ON a plain reference is searched from the innermost level
    // outward; the label field of a line never is.
    if (scope_on && !qualified && !label_def_lookup) {
        size_t length = std::strlen(p);
        if (length > static_cast<size_t>(max_label_length))
            return ErrorCode::label_not_found;
        unsigned sum = byte_sum(p, length);
        for (int l = local_level; l >= 1; --l) {
            LabelTable* t = block_stack[l]->child;
            if (LabelRecord* record = lookup_component(t, p, length, sum); record != nullptr) {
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
        const char* bang = std::strchr(p, '!');
        size_t length = bang != nullptr ? static_cast<size_t>(bang - p) : std::strlen(p);
        LabelRecord* record = nullptr;
        if (length <= static_cast<size_t>(max_label_length))
            record = lookup_component(search, p, length, byte_sum(p, length));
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
