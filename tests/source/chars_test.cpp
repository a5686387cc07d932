// Field scanners, trim and matching_paren.
#include <gtest/gtest.h>

#include <cstring>

#include "source/source.h"

namespace {

class Scanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
    }
    // Puts text into line with the end marker, as the driver does.
    static void set_line(const char* text)
    {
        std::snprintf(line, sizeof line, "%s%c", text, end_marker);
        col = 1;
    }
};

TEST_F(Scanner, FieldsEndAtCommaAndKeepBlanks)
{
    set_line("A, (BP+2)");
    char out[line_buffer_size];
    next_field_upper(col, out);
    EXPECT_STREQ(out, "A");
    EXPECT_EQ(line[col - 1], ',');
    ++col;
    next_field_upper(col, out);
    EXPECT_STREQ(out, " (BP+2)");
    EXPECT_EQ(line[col - 1], end_marker);
}

TEST_F(Scanner, QuotesKeepCaseAndSeparators)
{
    struct Case {
        const char* text;
        const char* upper;
        const char* plain;
        char stop;
    };
    const Case cases[] = {
        {"'a;b',x", "'a;b'", "'a;b'", ','},
        {"a;b", "A", "a", ';'},
        {"'it''s' x", "'it''s' X", "'it''s' x", end_marker},
        {"'ab", "'ab\x1A", "'ab\x1A", end_marker},
        {",1", "", "", ','},
        {"mv a,'q'b", "MV A", "mv a", ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[line_buffer_size];
        set_line(c.text);
        next_field_upper(col, out);
        EXPECT_STREQ(out, c.upper);
        EXPECT_EQ(line[col - 1], c.stop);
        set_line(c.text);
        next_field(col, out);
        EXPECT_STREQ(out, c.plain);
    }
}

TEST(Trim, RemovesBlanksAndTabsAtBothEnds)
{
    const char* cases[][2] = {
        {"  \t ", ""}, {"\tX Y  ", "X Y"}, {"", ""}, {"abc", "abc"}, {" a\tb\t", "a\tb"},
    };
    for (auto& c : cases) {
        char buf[32];
        std::strcpy(buf, c[0]);
        trim(buf);
        EXPECT_STREQ(buf, c[1]) << "input [" << c[0] << "]";
    }
}

TEST(MatchingParen, FindsTheCloserOfTheFirstParenthesis)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"(BP+2)", 6}, {"(N)+X", 3}, {"((A)+1)", 7}, {"(')')", 5}, {"(A", 0}, {"('(", 0}, {"()", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matching_paren(c.text), c.expected) << c.text;
}

}  // namespace
