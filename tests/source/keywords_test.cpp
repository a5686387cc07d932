// The keyword table: what is no keyword, the operation field and its
// keyword, and names that hash alike. That every mnemonic and directive is
// a keyword is shown by the end-to-end case macros/keyword_names.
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
