// The quoted texts of INCBIN, ERROR, WARNING and ASSERT: where each ends,
// what it holds, and what is no text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "directives/directives.h"
#include "source/source.h"

namespace {

TEST(QuotedText, WhatItHoldsAndWhereItEnds)
{
    struct Case {
        const char* operand;
        ErrorCode err;
        const char* text;  // for none
        char after;        // the character col is left on, for none
    };
    const Case cases[] = {
        {"\"abc\"", ErrorCode::none, "abc", end_marker},
        {"  'it''s' ;c", ErrorCode::none, "it's", ';'},
        {"\"a\"\"b\"", ErrorCode::none, "a\"b", end_marker},
        {"\"a'b\"", ErrorCode::none, "a'b", end_marker},
        {"'a\"b'", ErrorCode::none, "a\"b", end_marker},
        {"\"a;b,c\"\t, 1", ErrorCode::none, "a;b,c", ','},
        {"\"\"", ErrorCode::none, "", end_marker},
        {"\"Case Kept\"", ErrorCode::none, "Case Kept", end_marker},
        {"\"abc", ErrorCode::double_quote_unmatched, "", 0},
        {"'abc\"", ErrorCode::quote_unmatched, "", 0},
        {"abc", ErrorCode::text_not_quoted, "", 0},
        {"", ErrorCode::missing_operand, "", 0},
        {" ;\"x\"", ErrorCode::missing_operand, "", 0},
        {",\"x\"", ErrorCode::missing_operand, "", 0},
        {"\"a\" b", ErrorCode::bad_separator, "", 0},
        {"\"a\"'b'", ErrorCode::bad_separator, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operand);
        std::snprintf(line, sizeof line, " ERROR %s%c", c.operand, end_marker);
        col = 7;
        std::string text = "before";
        EXPECT_EQ(read_quoted_text(text), c.err);
        if (c.err == ErrorCode::none) {
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(line[col - 1], c.after);
        }
    }
}

}  // namespace
