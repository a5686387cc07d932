// Field scanners, upper_case, trim and matching_paren.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "source/source.h"
#include "source/text.h"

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

TEST_F(Scanner, FieldEdges)
{
    struct Case {
        const char* what;
        const char* text;  // the line before its end marker
        int start;         // col before the scan
        const char* field;
        int end;  // col after the scan
    };
    const Case cases[] = {
        {"on the end marker", "NOP", 4, "", 4},
        {"on a semicolon", "A;B", 2, "", 2},
        {"a comment ends the operands", " a ;x,y", 1, " A ", 4},
        {"a quoted comma and a closing quote", "'x,'y", 1, "'x,'Y", 6},
        {"TAB and blanks are kept", "\ta b\t,c", 1, "\tA B\t", 6},
        {"bytes from 80h keep their value", "\xE9"
                                            "a\xFF",
         1, "\xE9"
            "A\xFF",
         4},
        {"a quote as the last character", "A'", 1, "A'\x1A", 3},
        {"from the middle", "MV A,B", 6, "B", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_line(c.text);
        col = c.start;
        char out[line_buffer_size];
        next_field_upper(col, out);
        EXPECT_STREQ(out, c.field);
        EXPECT_EQ(col, c.end);
    }
}

TEST_F(Scanner, NulEndsTheFieldLikeTheEndMarker)
{
    // The driver puts the end marker at the first NUL of a line; a scanner
    // that meets a NUL first stops there all the same, quoted or not.
    std::memcpy(line, "AB\0CD\x1A", 7);
    col = 1;
    char out[line_buffer_size];
    next_field_upper(col, out);
    EXPECT_STREQ(out, "AB");
    EXPECT_EQ(col, 3);

    std::memcpy(line, "'ab\0CD\x1A", 8);
    col = 1;
    next_field(col, out);
    EXPECT_STREQ(out, "'ab\x1A");
    EXPECT_EQ(col, 4);
}

TEST_F(Scanner, LongestFieldsFitTheBuffer)
{
    // 254 characters are the most a line holds; an unclosed quote adds
    // the end marker as one more character of the field.
    char out[line_buffer_size + 16];
    std::memset(out, '#', sizeof out);
    std::string text = "'" + std::string(max_line_length - 1, 'q');
    set_line(text.c_str());
    next_field_upper(col, out);
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(max_line_length + 1));
    EXPECT_EQ(out[max_line_length], end_marker);
    EXPECT_EQ(out[line_buffer_size], '#');
    EXPECT_EQ(col, max_line_length + 1);

    text.assign(max_line_length, 'z');
    set_line(text.c_str());
    next_field_upper(col, out);
    EXPECT_EQ(std::string(out), std::string(max_line_length, 'Z'));
}

TEST(UpperCase, OnlyTheLettersAToZ)
{
    const char cases[][2] = {
        {'a', 'A'},
        {'q', 'Q'},
        {'z', 'Z'},
        {'A', 'A'},
        {'Z', 'Z'},
        {'`', '`'},
        {'{', '{'},
        {'@', '@'},
        {'0', '0'},
        {'_', '_'},
        {'\xE9', '\xE9'},
        {'\xFA', '\xFA'},
        {'\0', '\0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upper_case(c[0]), c[1]) << static_cast<int>(c[0]);
}

TEST(Trim, RemovesBlanksAndTabsAtBothEnds)
{
    struct Case {
        const char* text;
        size_t first, last;  // the range given
        const char* trimmed;
    };
    const Case cases[] = {
        {"  \t ", 0, 4, ""},
        {"\tX Y  ", 0, 6, "X Y"},
        {"", 0, 0, ""},
        {"abc", 0, 3, "abc"},
        {" a\tb\t", 0, 5, "a\tb"},
        // Only the range given is looked at: blanks outside it stay.
        {"( A )", 1, 4, "A"},
        {"x  y", 1, 3, ""},
        {"ab  ", 0, 2, "ab"},
    };
    for (const Case& c : cases) {
        size_t first = c.first;
        size_t last = c.last;
        trim(c.text, first, last);
        ASSERT_LE(first, last) << "input [" << c.text << "]";
        EXPECT_GE(first, c.first);
        EXPECT_LE(last, c.last);
        EXPECT_EQ(std::string(c.text + first, last - first), c.trimmed) << "input [" << c.text << "]";
    }
}

TEST(MatchingParen, FindsTheCloserOfTheFirstParenthesis)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"(BP+2)", 6},
        {"(N)+X", 3},
        {"((A)+1)", 7},
        {"(')')", 5},
        {"(A", 0},
        {"('(", 0},
        {"()", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matching_paren(c.text), c.expected) << c.text;
        EXPECT_EQ(matching_paren(c.text, std::strlen(c.text)), c.expected) << c.text;
    }
    // With a length, nothing after it counts, a closing parenthesis or a quote.
    EXPECT_EQ(matching_paren("(A)", 2), 0);
    EXPECT_EQ(matching_paren("(A))", 3), 3);
    EXPECT_EQ(matching_paren("(B)'", 3), 3);
    EXPECT_EQ(matching_paren("('A)'", 4), 0);
}

}  // namespace
