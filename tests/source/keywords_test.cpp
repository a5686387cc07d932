// The keyword table: every mnemonic and directive gives its id, and
// nothing else is a keyword.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "source/source.h"

namespace {

class Keywords : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        register_keywords();
    }
};

struct Keyword {
    const char* name;
    int id;
};

// Typed from the list of keywords, ten to a row as the ids run.
const Keyword all_keywords[] = {
    // clang-format off
    {"MV", 0}, {"MVW", 1}, {"MVP", 2}, {"MVL", 3}, {"MVLD", 4},
    {"EX", 5}, {"EXW", 6}, {"EXP", 7}, {"EXL", 8}, {"SWAP", 9},
    {"ADD", 10}, {"SUB", 11}, {"ADC", 12}, {"SBC", 13}, {"AND", 14},
    {"OR", 15}, {"XOR", 16}, {"CMP", 17}, {"TEST", 18}, {"ADCL", 19},
    {"SBCL", 20}, {"DADL", 21}, {"DSBL", 22}, {"INC", 23}, {"DEC", 24},
    {"ROR", 25}, {"ROL", 26}, {"SHR", 27}, {"SHL", 28}, {"DSRL", 29},
    {"DSLL", 30}, {"PMDF", 31}, {"CMPW", 32}, {"CMPP", 33}, {"JP", 34},
    {"JPF", 35}, {"JPZ", 36}, {"JPNZ", 37}, {"JPC", 38}, {"JPNC", 39},
    {"CALL", 40}, {"CALLF", 41}, {"PUSHS", 42}, {"PUSHU", 43}, {"POPS", 44},
    {"POPU", 45}, {"JR", 46}, {"JRZ", 47}, {"JRNZ", 48}, {"JRC", 49},
    {"JRNC", 50}, {"RET", 51}, {"RETF", 52}, {"RETI", 53}, {"WAIT", 54},
    {"NOP", 55}, {"TCP", 56}, {"HALT", 57}, {"OFF", 58}, {"IR", 59},
    {"RESET", 60}, {"SC", 61}, {"RC", 62}, {"END", 63}, {"ORG", 64},
    {"EQU", 65}, {"LOCAL", 66}, {"ENDL", 67}, {"DB", 68}, {"DM", 69},
    {"PRE", 70}, {"DW", 71}, {"DP", 72}, {"DS", 73}, {"PRE_ON", 74},
    {"PRE_OFF", 75}, {"INCLUDE", 76}, {"PRE_PUSH", 77}, {"PRE_POP", 78}, {"ADDB", 79},
    {"ADDW", 80}, {"ADDP", 81}, {"SUBB", 82}, {"SUBW", 83}, {"SUBP", 84},
    {"SCOPE_ON", 85}, {"SCOPE_OFF", 86}, {"MACRO", 87}, {"ENDM", 88},
    // conditional assembly and repeat blocks, after the first 89
    {"IF", 89}, {"ELSE", 90}, {"ENDIF", 91}, {"IFDEF", 92}, {"IFNDEF", 93},
    {"REPT", 94}, {"ENDR", 95},
    // clang-format on
};
static_assert(sizeof all_keywords / sizeof all_keywords[0] == 96);

TEST_F(Keywords, EveryKeywordGivesItsId)
{
    for (const Keyword& k : all_keywords) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(keyword_id(k.name), k.id);
    }
}

TEST_F(Keywords, OtherTextsAreNoKeywords)
{
    const char* texts[] = {
        // clang-format off
        "mv", "Nop", "", "MOV", "RO",   // "RO" shares the bucket of "OR"
        "M", "MVLDX", "SCOPE_OFFX", "SCOPE_OF", "PRE_PUSH ", " NOP", "NOP,1",
        "ENDM\x1A", "\xC3\x89", "DBB", "JRZZ",
        // clang-format on
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(keyword_id(text), -1);
    }
}

// The operation field as the line loop reads it: upper case up to a blank,
// TAB, ';', the end marker or NUL, and its keyword, up to the longest key.
TEST_F(Keywords, OperationFieldsAndTheirKeywords)
{
    struct Case {
        const char* text;
        const char* operation;
        int id;
    };
    const Case cases[] = {
        {"nop", "NOP", 55},
        {"Mv\tA,1", "MV", 0},
        {"RET;", "RET", 51},
        {"mvld\x1A", "MVLD", 4},
        {"PRE_PUSH ", "PRE_PUSH", 77},
        {"SCOPE_OFF\t", "SCOPE_OFF", 86},  // nine characters, the longest keyword
        {"scope_offx", "SCOPE_OFFX", -1},
        {"SCOPE_OF", "SCOPE_OF", -1},
        {"NOP,1", "NOP,1", -1},  // a comma does not end the field
        {"DB'x'", "DB'X'", -1},
        {"RO", "RO", -1},
        {"M", "M", -1},
        {"\xC3\x89 X", "\xC3\x89", -1},
        {"", "", -1},
        {";NOP", "", -1},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[line_buffer_size];
        std::memset(out, 'x', sizeof out);
        int id = 99;
        EXPECT_EQ(read_operation(c.text, out, id), std::strlen(c.operation));
        EXPECT_STREQ(out, c.operation);
        EXPECT_EQ(id, c.id);
    }
    // A NUL ends the field as the end marker does.
    const char with_nul[] = "JR\0Z";
    char out[line_buffer_size];
    int id = -1;
    EXPECT_EQ(read_operation(with_nul, out, id), 2u);
    EXPECT_EQ(id, 46);
}

TEST_F(Keywords, NamesOfOneByteSumAreToldApart)
{
    // "OR" and "RO" hash alike; so do the anagrams "DSRL"/"DSLR" and
    // "RET"/"TER", and "ADC"/"CAD": only the keyword is found.
    EXPECT_EQ(keyword_id("OR"), 15);
    EXPECT_EQ(keyword_id("DSRL"), 29);
    EXPECT_EQ(keyword_id("DSLR"), -1);
    EXPECT_EQ(keyword_id("RET"), 51);
    EXPECT_EQ(keyword_id("TER"), -1);
    EXPECT_EQ(keyword_id("ADC"), 12);
    EXPECT_EQ(keyword_id("CAD"), -1);
}

}  // namespace
