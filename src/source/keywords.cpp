// The keyword table: 256 buckets by byte sum, each chain ended by a sentinel.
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
}

void add_keyword(const char* name, int id)
{
    KeywordEntry* entry = new_entry();
    std::strncpy(entry->name, name, sizeof entry->name - 1);
    entry->id = static_cast<int16_t>(id);
    unsigned h = keyword_hash(entry->name);
    entry->next = keyword_table[h];
    keyword_table[h] = entry;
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

int keyword_id(const char* name)
{
    for (const KeywordEntry* p = keyword_table[keyword_hash(name)]; p->next != nullptr; p = p->next)
        if (same_name(p->name, name))
            return p->id;
    return -1;
}
