// Label tables: a tree of hash tables, one for the root level and one for
// each label that opened a LOCAL block, and the qualified lookup.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "symbols/symbols.h"

namespace {

// The bucket of name[0..length): the sum of its byte values modulo
// hash_size.
unsigned bucket_of(const char* name, size_t length)
{
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(name[i]);
    return sum % static_cast<unsigned>(hash_size);
}

}  // namespace

unsigned label_hash(const char* name) { return bucket_of(name, std::strlen(name)); }

namespace {

// Records, tables and bucket chains are never freed, so they are cut from
// chunks of the heap one after another: no allocation call or header per
// label, and a block's table, chains and labels lie side by side. The root
// table's records and chains have an arena of their own, so that they do
// not come between those of the blocks.
constexpr size_t arena_chunk_size = 16 * 1024;

struct Arena {
    char* next;
    size_t left;
};
Arena block_arena;
Arena root_arena;

// size bytes of arena aligned for the pointers in a record, or none when
// the heap is exhausted.
void* arena_take(Arena& arena, size_t size)
{
    constexpr size_t align = alignof(void*);
    size = (size + align - 1) & ~(align - 1);
    if (size > arena.left) {
        size_t chunk = size > arena_chunk_size ? size : arena_chunk_size;
        auto* fresh = static_cast<char*>(std::malloc(chunk));
        if (fresh == nullptr)
            return nullptr;
        arena.next = fresh;
        arena.left = chunk;
    }
    void* taken = arena.next;
    arena.next += size;
    arena.left -= size;
    return taken;
}

// The arena of the records and chains of table.
Arena& arena_of(const LabelTable* table)
{
    return root_label != nullptr && table == root_label->child ? root_arena : block_arena;
}

// A table gets its index when it comes to hold index_threshold records;
// smaller ones are searched along their chains, which lie beside their
// records. The index doubles whenever it is half full.
constexpr uint32_t index_threshold = 8;
constexpr uint32_t first_index_slots = 32;
static_assert(first_index_slots >= 2 * (index_threshold + 1));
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

// Gives up the index of table for good.
void give_up_index(LabelTable* table)
{
    std::free(table->index);
    table->index = nullptr;
    table->index_given_up = true;
}

// Places record in the empty slots of an index of mask + 1 slots, unless
// its name is there already: a lookup finds the first record of a name,
// as the walk of its chain does.
bool index_place(IndexSlot* slots, uint32_t mask, LabelRecord* record)
{
    LookupKey key = lookup_key(record->name, record->name_length);
    IndexSlot* slot = index_probe(slots, mask, key);
    if (slot->record != nullptr)
        return false;
    *slot = {record, key.hash};
    return true;
}

// Makes the index of table from its chains; gives it up when there is no
// memory for it.
void build_index(LabelTable* table)
{
    auto* slots = static_cast<IndexSlot*>(std::calloc(first_index_slots, sizeof(IndexSlot)));
    if (slots == nullptr) {
        give_up_index(table);
        return;
    }
    table->index = slots;
    table->index_mask = first_index_slots - 1;
    table->index_count = 0;
    for (uint32_t c = 0; c < table->chain_count; ++c)
        for (LabelRecord* p = table->chains[c].head; p != nullptr; p = p->next)
            if (index_place(slots, table->index_mask, p))
                ++table->index_count;
}

// Moves the index of table to one of twice the slots; false, the index
// given up, when there is no memory for it.
bool grow_index(LabelTable* table)
{
    uint32_t slots = (table->index_mask + 1) * 2;
    auto* grown = static_cast<IndexSlot*>(std::calloc(slots, sizeof(IndexSlot)));
    if (grown == nullptr) {
        give_up_index(table);
        return false;
    }
    // The names are all different: each goes to the first empty slot from
    // its hash on.
    for (uint32_t i = 0; i <= table->index_mask; ++i) {
        const IndexSlot& old = table->index[i];
        if (old.record == nullptr)
            continue;
        uint32_t j = old.hash & (slots - 1);
        while (grown[j].record != nullptr)
            j = (j + 1) & (slots - 1);
        grown[j] = old;
    }
    std::free(table->index);
    table->index = grown;
    table->index_mask = slots - 1;
    return true;
}

// Enters a new record of table in its index, which is made once the table
// is no longer small and doubles when it is half full.
void index_add(LabelTable* table, LabelRecord* record)
{
    if (table->index_given_up)
        return;
    if (table->index == nullptr) {
        if (table->record_count >= index_threshold)
            build_index(table);
        return;
    }
    if ((table->index_count + 1) * 2 > table->index_mask + 1 && !grow_index(table))
        return;
    if (index_place(table->index, table->index_mask, record))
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

// The chain of bucket in table, or none when the bucket is empty.
BucketChain* find_chain(const LabelTable* table, unsigned bucket)
{
    BucketChain* chain = lower_chain(table, bucket);
    return chain != table->chains + table->chain_count && chain->bucket == bucket ? chain : nullptr;
}

// The chain of bucket in table, made (empty) when it has none yet; none
// when there is no memory for it.
BucketChain* chain_for(LabelTable* table, unsigned bucket)
{
    if (BucketChain* chain = find_chain(table, bucket); chain != nullptr)
        return chain;
    BucketChain* chain = lower_chain(table, bucket);
    size_t at = static_cast<size_t>(chain - table->chains);
    if (table->chain_count == table->chain_capacity) {
        // The chains move to a block twice the size; the old one stays
        // behind in the arena (the blocks of a table add up to less than
        // twice its last one).
        uint32_t capacity = table->chain_capacity == 0 ? first_chain_capacity : table->chain_capacity * 2;
        auto* grown = static_cast<BucketChain*>(arena_take(arena_of(table), capacity * sizeof(BucketChain)));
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
    auto* table = static_cast<LabelTable*>(arena_take(block_arena, sizeof(LabelTable)));
    if (table == nullptr) {
        std::printf("Out of memory\n");
        return nullptr;
    }
    *table = {};
    return table;
}

LabelRecord* bucket_head(const LabelTable* table, unsigned bucket)
{
    const BucketChain* chain = find_chain(table, bucket);
    return chain != nullptr ? chain->head : nullptr;
}

LabelRecord* insert_label(LabelTable* table, const char* name, int32_t value)
{
    size_t length = std::strlen(name);
    BucketChain* chain = chain_for(table, label_hash(name));
    auto* record = chain != nullptr ? static_cast<LabelRecord*>(arena_take(arena_of(table), offsetof(LabelRecord, name) + length + 1)) : nullptr;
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
    ++table->record_count;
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
    for (LabelRecord* p = bucket_head(table, bucket_of(key.name, key.length)); p != nullptr; p = p->next)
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

void prefetch_block(const LabelTable* table)
{
    // The table, its chains and its first labels follow each other in the
    // arena; bringing them in when the block opens overlaps their loads
    // with the work of the lines before the first reference.
    constexpr size_t window = 512;
    const char* p = reinterpret_cast<const char*>(table);
    for (size_t offset = 0; offset < window; offset += 64)
        __builtin_prefetch(p + offset);
}
