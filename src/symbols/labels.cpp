// Label tables: one table for the root level and one for each label that
// opened a LOCAL block, all found through one index by table and name, and
// the qualified lookup.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "report/report.h"
#include "source/source.h"
#include "symbols/symbols.h"

unsigned label_hash(const char* name)
{
    unsigned sum = 0;
    for (const char* p = name; *p != '\0'; ++p)
        sum += static_cast<unsigned char>(*p);
    return sum % static_cast<unsigned>(hash_size);
}

namespace {

// Tables and records live until the run's label tables are released,
// so they are cut one after another from chunks of the heap: a record
// takes the room of its name and no more (a heap block per record would
// take up to half as much again). Each chunk begins with the address of
// the chunk taken before it, so that releasing them needs no list of its
// own.
constexpr size_t arena_chunk_size = 16 * 1024;
constexpr size_t arena_link_size = alignof(std::max_align_t) > sizeof(void*) ? alignof(std::max_align_t) : sizeof(void*);

// A new chunk, linked to those before it; false when the heap is
// exhausted.
[[gnu::noinline]] bool new_arena_chunk()
{
    auto* chunk = static_cast<char*>(std::malloc(arena_chunk_size));
    if (chunk == nullptr)
        return false;
    std::memcpy(chunk, &label_arena_chunks, sizeof label_arena_chunks);
    label_arena_chunks = chunk;
    label_arena_next = chunk + arena_link_size;
    label_arena_left = arena_chunk_size - arena_link_size;
    return true;
}

// size bytes aligned for the pointers in a record, or none when the heap
// is exhausted.
void* arena_take(size_t size)
{
    constexpr size_t align = alignof(void*);
    size = (size + align - 1) & ~(align - 1);
    if (size > label_arena_left && !new_arena_chunk())
        return nullptr;
    void* taken = label_arena_next;
    label_arena_next += size;
    label_arena_left -= size;
    return taken;
}

// The index holds the first record of each name of each table; a name
// defined again in the same table keeps the record found first. It is
// kept at most three quarters full: a probe still soon meets the record
// or an empty slot, and a program of many labels needs half the slots
// that a half-full index would.
constexpr uint32_t first_index_slots = 1024;

// Where a name of a table starts its probe: the hash of the name mixed
// with the table's number, so that the same name in many blocks is spread
// over the index.
uint32_t slot_key(uint32_t hash, uint32_t table_id) { return hash ^ (table_id * 0x9E3779B9u); }

bool has_name(const LabelRecord* record, const char* name, size_t length)
{
    return record->name_length == length && std::memcmp(record->name, name, length) == 0 && record->name[length] == '\0';
}

// The slot of the record named name[0..length) in table, or the empty slot
// where it would go.
LabelSlot* probe(uint32_t table_id, const char* name, size_t length, uint32_t hash)
{
    for (uint32_t i = slot_key(hash, table_id) & label_index_mask;; i = (i + 1) & label_index_mask) {
        LabelSlot* slot = &label_index[i];
        if (slot->record == nullptr ||
            (slot->hash == hash && slot->table_id == table_id && has_name(slot->record, name, length)))
            return slot;
    }
}

// Makes room in the index for one more record: made with the root label,
// doubled when it would be more than three quarters full. False when
// there is no memory for it.
bool make_index_room()
{
    if (label_index != nullptr && (label_index_count + 1) * 4 <= (label_index_mask + 1) * 3)
        return true;
    uint32_t slots = label_index == nullptr ? first_index_slots : (label_index_mask + 1) * 2;
    auto* grown = static_cast<LabelSlot*>(std::calloc(slots, sizeof(LabelSlot)));
    if (grown == nullptr)
        return false;
    // The entries are all different: each goes to the first empty slot
    // from its key on.
    for (uint32_t i = 0; label_index != nullptr && i <= label_index_mask; ++i) {
        const LabelSlot& old = label_index[i];
        if (old.record == nullptr)
            continue;
        uint32_t j = slot_key(old.hash, old.table_id) & (slots - 1);
        while (grown[j].record != nullptr)
            j = (j + 1) & (slots - 1);
        grown[j] = old;
    }
    std::free(label_index);
    label_index = grown;
    label_index_mask = slots - 1;
    return true;
}

}  // namespace

LabelTable* new_label_table()
{
    auto* table = static_cast<LabelTable*>(arena_take(sizeof(LabelTable)));
    if (table == nullptr)
        return nullptr;
    *table = {nullptr, nullptr, ++label_table_count};
    return table;
}

LabelRecord* insert_label(LabelTable* table, const char* name, int32_t value)
{
    size_t length = std::strlen(name);
    auto* record = static_cast<LabelRecord*>(arena_take(offsetof(LabelRecord, name) + length + 1));
    if (record == nullptr || !make_index_room())
        return nullptr;
    record->value = value;
    record->child = nullptr;
    record->next = nullptr;
    record->read_in_pass = 0;
    if (keep_places) {
        SourcePlace place = line_place();
        record->def_file = place.file;
        record->def_line = place.line;
    } else {
        record->def_file = nullptr;
        record->def_line = 0;
    }
    record->name_length = static_cast<uint8_t>(length);
    std::memcpy(record->name, name, length + 1);

    if (table->last != nullptr)
        table->last->next = record;
    else
        table->first = record;
    table->last = record;

    uint32_t hash = name_hash(name, length);
    LabelSlot* slot = probe(table->id, name, length, hash);
    if (slot->record == nullptr) {
        *slot = {record, hash, table->id};
        ++label_index_count;
    }
    return record;
}

LabelRecord* lookup_in_table(const LabelTable* table, const char* name, size_t length)
{
    // A block whose name a later pass did not find has no table.
    if (table == nullptr)
        return nullptr;
    return probe(table->id, name, length, name_hash(name, length))->record;
}

void define_label(const char* name, int32_t value)
{
    LabelRecord* record = insert_label(block_stack[local_level]->child, name, value);
    if (record == nullptr)
        cannot_make_label(name);
    cur_label = record;
}

// The length of the first component of text: its characters before the
// first '!' or its end.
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
        for (int l = local_level; l >= 1; --l) {
            LabelTable* t = block_stack[l]->child;
            if (LabelRecord* record = lookup_in_table(t, p, length); record != nullptr) {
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
            record = lookup_in_table(search, p, length);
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

ErrorCode label_defined(const char* name, bool& defined)
{
    int32_t value = 0;
    LabelTable* table = nullptr;
    ErrorCode found = find_label(name, value, table);
    defined = found == ErrorCode::none && found_label->read_in_pass == pass_serial;
    return found == ErrorCode::label_not_found ? ErrorCode::none : found;
}

void create_root_label()
{
    auto* root = static_cast<LabelRecord*>(std::calloc(1, sizeof(LabelRecord)));
    if (root == nullptr)
        out_of_memory();
    root->child = new_label_table();
    if (root->child == nullptr)
        out_of_memory();
    // Every lookup finds an index, even before the first label.
    if (!make_index_room())
        out_of_memory();
    root_label = root;
    block_stack[1] = root;
    local_level = 1;
}

void release_label_tables()
{
    for (char* chunk = label_arena_chunks; chunk != nullptr;) {
        char* before = nullptr;
        std::memcpy(&before, chunk, sizeof before);
        std::free(chunk);
        chunk = before;
    }
    std::free(root_label);
    reset_label_state();
}
