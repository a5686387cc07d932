// Label tables: a tree of hash tables, one for the root level and one for
// each label that opened a LOCAL block, and the qualified lookup.
#include <cstddef>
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

// Records, tables and bucket chains are never freed, so they are cut from
// chunks of the heap one after another: no allocation call or header per
// label, and the labels of a block lie side by side.
constexpr size_t arena_chunk_size = 16 * 1024;
char* arena_next = nullptr;
size_t arena_left = 0;

// size bytes aligned for the pointers in a record, or none when the heap
// is exhausted.
void* arena_take(size_t size)
{
    constexpr size_t align = alignof(void*);
    size = (size + align - 1) & ~(align - 1);
    if (size > arena_left) {
        size_t chunk = size > arena_chunk_size ? size : arena_chunk_size;
        auto* fresh = static_cast<char*>(std::malloc(chunk));
        if (fresh == nullptr)
            return nullptr;
        arena_next = fresh;
        arena_left = chunk;
    }
    void* taken = arena_next;
    arena_next += size;
    arena_left -= size;
    return taken;
}

// Slots of a new table's index; it doubles whenever it is half full. The
// first index of a table is cut from the arena (most LOCAL tables never
// outgrow it); a grown one comes from the heap, which takes it back when
// it grows again and hands its block to the next table that grows.
constexpr uint32_t first_index_slots = 4;
// Bucket chains a table makes room for at its first record.
constexpr uint32_t first_chain_capacity = 2;

// The index's hash of name[0..length), FNV-1a: unlike the byte sum of the
// buckets it tells apart names made of the same characters.
constexpr uint32_t fnv_offset_basis = 2166136261u;
constexpr uint32_t fnv_prime = 16777619u;

uint32_t index_hash(const char* name, size_t length)
{
    uint32_t h = fnv_offset_basis;
    for (size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(name[i]);
        h *= fnv_prime;
    }
    return h;
}

// Whether record is named name[0..length), compared as the chains compare.
bool has_name(const LabelRecord* record, const char* name, size_t length)
{
    return record->name_length == length && std::memcmp(record->name, name, length) == 0 && record->name[length] == '\0';
}

// A name to look up, name[0..length), with its index hash; the byte sum
// of the buckets is taken only where a table has no index.
struct LookupKey {
    const char* name;
    size_t length;
    uint32_t hash;
};

LookupKey lookup_key(const char* name, size_t length) { return {name, length, index_hash(name, length)}; }

// The slot of the first record named by key, or the empty slot where it
// would go.
IndexSlot* index_probe(IndexSlot* slots, uint32_t mask, const LookupKey& key)
{
    for (uint32_t i = key.hash & mask;; i = (i + 1) & mask) {
        IndexSlot* slot = &slots[i];
        if (slot->record == nullptr || (slot->hash == key.hash && has_name(slot->record, key.name, key.length)))
            return slot;
    }
}

// An empty index of slots slots, or none when memory is exhausted.
IndexSlot* new_index(uint32_t slots)
{
    if (slots > first_index_slots)
        return static_cast<IndexSlot*>(std::calloc(slots, sizeof(IndexSlot)));
    auto* index = static_cast<IndexSlot*>(arena_take(slots * sizeof(IndexSlot)));
    if (index != nullptr)
        std::memset(index, 0, slots * sizeof(IndexSlot));
    return index;
}

// Gives up the index of table; the heap takes it back unless it lies in
// the arena.
void release_index(LabelTable* table)
{
    if (table->index_mask + 1 > first_index_slots)
        std::free(table->index);
    table->index = nullptr;
}

// Enters a new record, unless its name is there already: a lookup finds
// the first record of a name, as the walk of its chain does. When the
// index cannot grow it is given up, and lookups walk the chains.
void index_add(LabelTable* table, LabelRecord* record)
{
    if (table->index == nullptr)
        return;
    LookupKey key = lookup_key(record->name, record->name_length);
    IndexSlot* slot = index_probe(table->index, table->index_mask, key);
    if (slot->record != nullptr)
        return;
    if ((table->index_count + 1) * 2 > table->index_mask + 1) {
        uint32_t slots = (table->index_mask + 1) * 2;
        IndexSlot* grown = new_index(slots);
        if (grown == nullptr) {
            release_index(table);
            return;
        }
        for (uint32_t i = 0; i <= table->index_mask; ++i) {
            const IndexSlot& old = table->index[i];
            if (old.record == nullptr)
                continue;
            uint32_t j = old.hash & (slots - 1);
            while (grown[j].record != nullptr)
                j = (j + 1) & (slots - 1);
            grown[j] = old;
        }
        release_index(table);
        table->index = grown;
        table->index_mask = slots - 1;
        slot = index_probe(grown, slots - 1, key);
    }
    *slot = {record, key.hash};
    ++table->index_count;
}

// The first chain of table whose bucket is not below bucket.
BucketChain* lower_chain(const LabelTable* table, unsigned bucket)
{
    BucketChain* first = table->chains;
    uint32_t count = table->chain_count;
    while (count > 0) {
        uint32_t half = count / 2;
        if (first[half].bucket < bucket) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

// The chain of bucket in table, made (empty) when it has none yet; none
// when there is no memory for it.
BucketChain* chain_for(LabelTable* table, unsigned bucket)
{
    BucketChain* chain = lower_chain(table, bucket);
    if (chain != table->chains + table->chain_count && chain->bucket == bucket)
        return chain;
    size_t at = static_cast<size_t>(chain - table->chains);
    if (table->chain_count == table->chain_capacity) {
        // The chains move to a block twice the size; the old one stays
        // behind in the arena (the blocks of a table add up to less than
        // twice its last one).
        uint32_t capacity = table->chain_capacity == 0 ? first_chain_capacity : table->chain_capacity * 2;
        auto* grown = static_cast<BucketChain*>(arena_take(capacity * sizeof(BucketChain)));
        if (grown == nullptr)
            return nullptr;
        if (table->chain_count > 0)
            std::memcpy(grown, table->chains, table->chain_count * sizeof(BucketChain));
        table->chains = grown;
        table->chain_capacity = capacity;
    }
    std::memmove(table->chains + at + 1, table->chains + at, (table->chain_count - at) * sizeof(BucketChain));
    ++table->chain_count;
    table->chains[at] = {nullptr, nullptr, bucket};
    return &table->chains[at];
}

}  // namespace

LabelTable* new_label_table()
{
    auto* table = static_cast<LabelTable*>(arena_take(sizeof(LabelTable)));
    IndexSlot* index = table != nullptr ? new_index(first_index_slots) : nullptr;
    if (index == nullptr) {
        std::printf("Out of memory\n");
        return nullptr;
    }
    table->chains = nullptr;
    table->chain_count = 0;
    table->chain_capacity = 0;
    table->index = index;
    table->index_mask = first_index_slots - 1;
    table->index_count = 0;
    return table;
}

LabelRecord* bucket_head(const LabelTable* table, unsigned bucket)
{
    const BucketChain* chain = lower_chain(table, bucket);
    if (chain != table->chains + table->chain_count && chain->bucket == bucket)
        return chain->head;
    return nullptr;
}

LabelRecord* insert_label(LabelTable* table, const char* name, int32_t value)
{
    size_t length = std::strlen(name);
    BucketChain* chain = chain_for(table, label_hash(name));
    auto* record = chain != nullptr ? static_cast<LabelRecord*>(arena_take(offsetof(LabelRecord, name) + length + 1)) : nullptr;
    if (record == nullptr) {
        std::printf("Out of memory\n");
        return nullptr;
    }
    record->value = value;
    record->child = nullptr;
    record->next = nullptr;
    record->name_length = static_cast<uint8_t>(length);
    std::memcpy(record->name, name, length + 1);

    if (chain->tail != nullptr)
        chain->tail->next = record;
    else
        chain->head = record;
    chain->tail = record;
    index_add(table, record);
    return record;
}

// Looks up the first record named by key in table.
static LabelRecord* lookup_component(LabelTable* table, const LookupKey& key)
{
    if (table == nullptr)
        return nullptr;
    if (table->index != nullptr)
        return index_probe(table->index, table->index_mask, key)->record;
    unsigned sum = 0;
    for (size_t i = 0; i < key.length; ++i)
        sum += static_cast<unsigned char>(key.name[i]);
    for (LabelRecord* p = bucket_head(table, sum % static_cast<unsigned>(hash_size)); p != nullptr; p = p->next)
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

// The key of the characters of text before its first '!' or its end,
// hashed in the same scan that finds their end.
static LookupKey component_key(const char* text)
{
    uint32_t h = fnv_offset_basis;
    size_t n = 0;
    for (; text[n] != '\0' && text[n] != '!'; ++n) {
        h ^= static_cast<unsigned char>(text[n]);
        h *= fnv_prime;
    }
    return {text, n, h};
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
    LookupKey key = component_key(p);
    size_t length = key.length;
    const char* bang = p[length] == '!' ? p + length : nullptr;
    if (bang != nullptr)
        qualified = true;

    // With SCOPE_ON a plain reference is searched from the innermost level
    // outward; the label field of a line never is.
    if (scope_on && !qualified && !label_def_lookup) {
        // Unqualified, so the name has no '!': the component is all of it.
        if (length > static_cast<size_t>(max_label_length))
            return ErrorCode::label_not_found;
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
            record = lookup_component(search, key);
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
        key = component_key(p);
        length = key.length;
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
