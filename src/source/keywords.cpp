// The keyword table: 256 buckets by byte sum, each chain ended by a
// sentinel, and beside it an index that keyword_id reads; and the reader
// of a line's operation field, which looks its keyword up as it copies it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "source/source.h"

const char* const keyword_names[keyword_count] = {
    "MV",     "MVW",     "MVP",     "MVL",      "MVLD",    "EX",       "EXW",       "EXP",   "EXL",  "SWAP",
    "ADD",    "SUB",     "ADC",     "SBC",      "AND",     "OR",       "XOR",       "CMP",   "TEST", "ADCL",
    "SBCL",   "DADL",    "DSBL",    "INC",      "DEC",     "ROR",      "ROL",       "SHR",   "SHL",  "DSRL",
    "DSLL",   "PMDF",    "CMPW",    "CMPP",     "JP",      "JPF",      "JPZ",       "JPNZ",  "JPC",  "JPNC",
    "CALL",   "CALLF",   "PUSHS",   "PUSHU",    "POPS",    "POPU",     "JR",        "JRZ",   "JRNZ", "JRC",
    "JRNC",   "RET",     "RETF",    "RETI",     "WAIT",    "NOP",      "TCP",       "HALT",  "OFF",  "IR",
    "RESET",  "SC",      "RC",      "END",      "ORG",     "EQU",      "LOCAL",     "ENDL",  "DB",   "DM",
    "PRE",    "DW",      "DP",      "DS",       "PRE_ON",  "PRE_OFF",  "INCLUDE",   "PRE_PUSH", "PRE_POP", "ADDB",
    "ADDW",   "ADDP",    "SUBB",    "SUBW",     "SUBP",    "SCOPE_ON", "SCOPE_OFF", "MACRO", "ENDM",
};

static unsigned keyword_hash(const char* name)
{
    unsigned sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        sum += *p;
    return sum % 256;
}

namespace {

// A name of up to 9 characters packed into two words: its first eight
// bytes in low, as they lie in memory, and the ninth in high; the bytes
// after its end are 0. Two names are equal exactly when their keys are.
struct KeywordKey {
    uint64_t low;
    uint8_t high;
};

// The longest name a key holds; an entry holds no longer name.
constexpr size_t max_key_length = 9;
static_assert(sizeof(KeywordEntry::name) == max_key_length + 1);

// The key of a name that stands at the start of room, the bytes after it
// up to room[max_key_length - 1] being 0.
KeywordKey key_of_room(const char* room)
{
    KeywordKey key;
    std::memcpy(&key.low, room, sizeof key.low);
    key.high = static_cast<unsigned char>(room[8]);
    return key;
}

// Packs name into key; false when it is longer than any entry's name can
// be, so that it is no keyword.
bool pack_name(const char* name, KeywordKey& key)
{
    char room[max_key_length + 1] = {};
    for (size_t i = 0; name[i] != '\0'; ++i) {
        if (i == max_key_length)
            return false;
        room[i] = name[i];
    }
    key = key_of_room(room);
    return true;
}

// The index: open addressing with linear probing over the packed names,
// so that a lookup reads the name once and compares whole keys. A slot
// with id -1 is empty. It is kept at most three quarters full; a table
// that grows past that (only tests add names) is searched by its chains.
struct IndexSlot {
    uint64_t low;
    uint8_t high;
    int16_t id;
};
constexpr unsigned index_size = 256;
constexpr unsigned index_limit = index_size / 4 * 3;
IndexSlot keyword_index[index_size];
unsigned index_count;
bool index_usable;

unsigned index_hash(const KeywordKey& key)
{
    return static_cast<unsigned>(((key.low + key.high) * 0x9E3779B97F4A7C15u) >> 56) % index_size;
}

void clear_index()
{
    for (IndexSlot& slot : keyword_index)
        slot = {0, 0, -1};
    index_count = 0;
    index_usable = true;
}

// Enters name with id; a name entered again takes the new id, as the
// chains find the entry added last.
void index_keyword(const char* name, int id)
{
    KeywordKey key;
    if (!index_usable)
        return;
    // An id that reads as -1 (or any negative number) would mark its slot
    // as empty.
    if (static_cast<int16_t>(id) < 0 || !pack_name(name, key)) {
        index_usable = false;
        return;
    }
    unsigned h = index_hash(key);
    while (keyword_index[h].id >= 0) {
        if (keyword_index[h].low == key.low && keyword_index[h].high == key.high) {
            keyword_index[h].id = static_cast<int16_t>(id);
            return;
        }
        h = (h + 1) % index_size;
    }
    if (index_count == index_limit) {
        index_usable = false;
        return;
    }
    keyword_index[h] = {key.low, key.high, static_cast<int16_t>(id)};
    ++index_count;
}

}  // namespace

static KeywordEntry* new_entry()
{
    auto* entry = static_cast<KeywordEntry*>(std::calloc(1, sizeof(KeywordEntry)));
    if (entry == nullptr)
        out_of_memory();
    return entry;
}

void init_keyword_table()
{
    for (KeywordEntry*& head : keyword_table) {
        head = new_entry();
        head->id = -1;
    }
    clear_index();
}

void add_keyword(const char* name, int id)
{
    KeywordEntry* entry = new_entry();
    std::strncpy(entry->name, name, sizeof entry->name - 1);
    entry->id = static_cast<int16_t>(id);
    unsigned h = keyword_hash(entry->name);
    entry->next = keyword_table[h];
    keyword_table[h] = entry;
    index_keyword(entry->name, id);
}

void register_keywords()
{
    for (int id = 0; id < keyword_count; ++id)
        add_keyword(keyword_names[id], id);
}

// Keywords are a few characters long: compared here, not through a call.
static bool same_name(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

namespace {

// The id that the index holds for key, or -1.
int indexed_id(const KeywordKey& key)
{
    // The key is compared first, as most lookups are of a keyword. An
    // empty slot ends the search with its id -1, even where its key {0, 0}
    // is that of the empty name; the index is never full, so one is met.
    for (unsigned h = index_hash(key);; h = (h + 1) % index_size) {
        const IndexSlot& slot = keyword_index[h];
        if ((slot.low == key.low && slot.high == key.high) || slot.id < 0)
            return slot.id;
    }
}

// The id that the chains give name, for a table too full for its index.
int chained_id(const char* name)
{
    for (const KeywordEntry* p = keyword_table[keyword_hash(name)]; p->next != nullptr; p = p->next)
        if (same_name(p->name, name))
            return p->id;
    return -1;
}

}  // namespace

int keyword_id(const char* name)
{
    if (!index_usable)
        return chained_id(name);
    KeywordKey key;
    return pack_name(name, key) ? indexed_id(key) : -1;
}

namespace {

// The operation field's characters in upper case, and 0 for those that end
// it: the separators (blank, TAB, ';', the end marker) and NUL.
constexpr auto make_operation_chars()
{
    struct Table {
        char of[256];
    } t{};
    for (int c = 0; c < 256; ++c)
        t.of[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    t.of[static_cast<unsigned char>(' ')] = 0;
    t.of[static_cast<unsigned char>('\t')] = 0;
    t.of[static_cast<unsigned char>(';')] = 0;
    t.of[static_cast<unsigned char>(end_marker)] = 0;
    return t;
}
constexpr auto operation_chars = make_operation_chars();
static_assert(operation_chars.of[0] == 0 && operation_chars.of['m'] == 'M' && operation_chars.of['!'] == '!');

}  // namespace

size_t read_operation(const char* text, char* out, int& id)
{
    // The bytes a key is read from are cleared before the copy, so that a
    // short name leaves the zeros its key needs after it.
    std::memset(out, 0, max_key_length + 1);
    size_t n = 0;
    for (char c; (c = operation_chars.of[static_cast<unsigned char>(text[n])]) != 0;)
        out[n++] = c;
    out[n] = '\0';
    if (!index_usable)
        id = chained_id(out);
    else
        id = n <= max_key_length ? indexed_id(key_of_room(out)) : -1;
    return n;
}
