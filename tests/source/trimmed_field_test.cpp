// The field scanner that drops the blanks and TABs around a field.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "source/source.h"

namespace {

// Each test starts from reset global state, because the scan takes its text from the shared line
// buffer and moves the shared col.
class TrimmedField : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
    }
};

TEST_F(TrimmedField, DropsOuterBlanksOnlyAndLeavesColOnTheFieldEnd)
{
    struct Case {
        const char* what;
        const char* text;  // the line before its end marker
        int start;         // col before the scan
        std::string field;
        // Columns count from 1: in " a ;x" the ';' has index 3, so the scan leaves col at 4.
        int end;  // col after the scan
    };
    // With the unclosed quote the end marker itself becomes the field's last character, yet col
    // stays on it, at 7.
    const Case cases[] = {
        {"blanks on both sides, ended by a comment", " a ;x", 1, "A", 4},
        {"TABs and blanks around parentheses", "\t (bp+2) \t,c", 1, "(BP+2)", 11},
        {"blanks inside quotes stay, with their case", "  'a b '  ,x", 1, "'a b '", 11},
        {"a field of blanks only is empty", "   ", 1, "", 4},
        {"an unclosed quote keeps its blanks before the end marker", " 'ab  ", 1, "'ab  \x1A", 7},
        {"from the middle of a line", "MV A , B", 7, "B", 9},
        {"blanks between words stay", "ld  a  b ,", 1, "LD  A  B", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker directly follows the text, so fields without a ',' or ';' after them still
        // end.
        std::snprintf(line, sizeof line, "%s%c", c.text, end_marker);
        col = c.start;
        char out[line_buffer_size];
        size_t length = next_field_upper_trimmed(col, out);
        EXPECT_EQ(std::string(out), c.field);
        EXPECT_EQ(length, c.field.size());
        EXPECT_EQ(col, c.end);
    }
}

}  // namespace
