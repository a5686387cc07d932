// The keywords and their index, and the reader of a line's operation
// field, which looks its keyword up as it copies it.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "source/source.h"
#include "source/text.h"

const char* const keyword_names[] = {
    // clang-format off
    "MV",     "MVW",     "MVP",     "MVL",      "MVLD",    "EX",       "EXW",       "EXP",   "EXL",  "SWAP",
    "ADD",    "SUB",     "ADC",     "SBC",      "AND",     "OR",       "XOR",       "CMP",   "TEST", "ADCL",
    "SBCL",   "DADL",    "DSBL",    "INC",      "DEC",     "ROR",      "ROL",       "SHR",   "SHL",  "DSRL",
    "DSLL",   "PMDF",    "CMPW",    "CMPP",     "JP",      "JPF",      "JPZ",       "JPNZ",  "JPC",  "JPNC",
    "CALL",   "CALLF",   "PUSHS",   "PUSHU",    "POPS",    "POPU",     "JR",        "JRZ",   "JRNZ", "JRC",
    "JRNC",   "RET",     "RETF",    "RETI",     "WAIT",    "NOP",      "TCP",       "HALT",  "OFF",  "IR",
    "RESET",  "SC",      "RC",      "END",      "ORG",     "EQU",      "LOCAL",     "ENDL",  "DB",   "DM",
    "PRE",    "DW",      "DP",      "DS",       "PRE_ON",  "PRE_OFF",  "INCLUDE",   "PRE_PUSH", "PRE_POP", "ADDB",
    "ADDW",   "ADDP",    "SUBB",    "SUBW",     "SUBP",    "SCOPE_ON", "SCOPE_OFF", "MACRO", "ENDM", "IF",
    "ELSE",   "ENDIF",   "IFDEF",   "IFNDEF",   "REPT",    "ENDR",
    "INCBIN", "ALIGN",   "ERROR",   "WARNING",  "ASSERT",
    // clang-format on
};
// A name left out, or one too many, leaves the ids after it with the
// wrong names.
static_assert(std::size(keyword_names) == keyword_count, "one name for each KeywordId");

namespace {

// A name packed into the two words of a keyword slot.
struct KeywordKey {
    uint64_t low;
    uint8_t high;
};

// The longest keyword, and so the longest name a key holds.
constexpr size_t max_key_length = 9;

// The key of a name that stands at the start of room, the bytes after it
// up to room[max_key_length - 1] being 0.
KeywordKey key_of_room(const char* room)
{
    KeywordKey key;
    std::memcpy(&key.low, room, sizeof key.low);
    key.high = static_cast<unsigned char>(room[8]);
    return key;
}

// The slot where the probe for key starts: the top bits of its words
// multiplied by a large odd number, which spreads keywords that differ in
// one letter over the index.
unsigned slot_of(const KeywordKey& key)
{
    return static_cast<unsigned>(((key.low + key.high) * 0x9E3779B97F4A7C15u) >> 56) % keyword_index_size;
}

// The slot that holds key, or the empty slot where it would go. The index
// is never full, so one of the two is met.
static_assert(keyword_count < keyword_index_size);
KeywordSlot& slot_for(const KeywordKey& key)
{
    for (unsigned i = slot_of(key);; i = (i + 1) % keyword_index_size) {
        KeywordSlot& slot = keyword_index[i];
        if ((slot.low == key.low && slot.high == key.high) || slot.id < 0)
            return slot;
    }
}

}  // namespace

void register_keywords()
{
    for (int id = 0; id < keyword_count; ++id) {
        char room[max_key_length + 1] = {};
        std::strncpy(room, keyword_names[id], max_key_length);
        KeywordKey key = key_of_room(room);
        slot_for(key) = {key.low, key.high, static_cast<int16_t>(id)};
    }
}

int keyword_id(const char* name)
{
    char room[max_key_length + 1] = {};
    for (size_t i = 0; name[i] != '\0'; ++i) {
        if (i == max_key_length)
            return -1;
        room[i] = name[i];
    }
    // An empty slot's id is -1, even where its key {0, 0} is that of the
    // empty name.
    return slot_for(key_of_room(room)).id;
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
        t.of[c] = upper_case(static_cast<char>(c));
    t.of[static_cast<unsigned char>(' ')] = 0;
    t.of[static_cast<unsigned char>('\t')] = 0;
    t.of[static_cast<unsigned char>(';')] = 0;
    t.of[static_cast<unsigned char>(end_marker)] = 0;
    return t;
}
constexpr auto operation_chars = make_operation_chars();
static_assert(operation_chars.of[0] == 0 && operation_chars.of[static_cast<unsigned char>('m')] == 'M' &&
              operation_chars.of[static_cast<unsigned char>('!')] == '!');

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
    id = n <= max_key_length ? slot_for(key_of_room(out)).id : -1;
    return n;
}
