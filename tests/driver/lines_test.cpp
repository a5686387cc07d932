// One source line through the driver: the label field, the operation
// field, and what reaches statement dispatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// Runs single source lines through process_line() and judges each by the driver's global state:
// line_err, label_on_line, cur_label and loc. SetUp() puts that state into a known start before
// each test, and run_line() resets only the per-line part. Labels therefore pile up from line to
// line within one test, and a table of cases must not define the same name twice.
class Lines : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        create_root_label();
        init_char_tables();
        register_keywords();
        pass = Pass::labels;
        loc = 0x100;
    }
    // The line as the loop hands it over: text, end marker, cursor at 1.
    static void run_line(const std::string& text)
    {
        // The end marker is written last, so a text that fills the buffer would lose it. A text
        // also ends at its first NUL.
        std::snprintf(line, sizeof line, "%s%c", text.c_str(), end_marker);
        col = 1;
        // Cleared here so that an error or label left by the previous case cannot be taken for
        // this line's result.
        line_err = ErrorCode::none;
        label_on_line = 0;
        process_line();
    }
    static bool defined(const char* name, int32_t& value)
    {
        // find_label() also hands back a table, which the tests have no use for. Names are passed
        // in upper case, the form in which "abc:" is found again.
        LabelTable* table = nullptr;
        return find_label(name, value, table) == ErrorCode::none;
    }
};

TEST_F(Lines, LabelFields)
{
    struct Case {
        const char* text;
        const char* label;  // the name defined, or none
        ErrorCode error;
        // How far loc moves, which is 1 for NOP and 0 for a line with only a label or comment.
        int32_t bytes;
    };
    // The length limit is tested from both sides: 16 characters pass, 17 fail. NOP in the first
    // column is read as a label field and fails for want of a colon, while " NOP" is an operation.
    const Case cases[] = {
        {"1ABC:", "1ABC", ErrorCode::none, 0},
        {"abc:", "ABC", ErrorCode::none, 0},
        {"Mixed_9: NOP", "MIXED_9", ErrorCode::none, 1},
        {"L1:NOP", "L1", ErrorCode::none, 1},
        {"L2: ; a comment", "L2", ErrorCode::none, 0},
        {"L3:\t", "L3", ErrorCode::none, 0},
        {"ABCDEFGHIJKLMNOP:", "ABCDEFGHIJKLMNOP", ErrorCode::none, 0},
        {"ABCDEFGHIJKLMNOPQ:", nullptr, ErrorCode::label_format, 0},
        {"AB :", nullptr, ErrorCode::label_format, 0},
        {"AB", nullptr, ErrorCode::label_format, 0},
        {"NOP", nullptr, ErrorCode::label_format, 0},
        {":", nullptr, ErrorCode::label_format, 0},
        {": NOP", nullptr, ErrorCode::label_format, 0},
        {"*comment", nullptr, ErrorCode::label_format, 0},
        {"A.B:", nullptr, ErrorCode::label_format, 0},
        // Letters, digits and '_' only: the characters of qualified names
        // and of expressions end the field short of its colon.
        {"A!B:", nullptr, ErrorCode::label_format, 0},
        {"A$:", nullptr, ErrorCode::label_format, 0},
        {"A-B:", nullptr, ErrorCode::label_format, 0},
        {"A@1:", nullptr, ErrorCode::label_format, 0},
        {"(A):", nullptr, ErrorCode::label_format, 0},
        {"\xE9t\xE9:", nullptr, ErrorCode::label_format, 0},
        {"\x1A"
         "A:",
         nullptr, ErrorCode::label_format, 0},
        {"; only a comment", nullptr, ErrorCode::none, 0},
        {";", nullptr, ErrorCode::none, 0},
        {" NOP", nullptr, ErrorCode::none, 1},
        {"\tnop", nullptr, ErrorCode::none, 1},
        {"   ", nullptr, ErrorCode::none, 0},
        {" ; indented comment", nullptr, ErrorCode::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        loc = 0x100;
        run_line(c.text);
        EXPECT_EQ(line_err, c.error);
        EXPECT_EQ(label_on_line, c.label != nullptr ? 1 : 0);
        EXPECT_EQ(loc, 0x100 + c.bytes);
        if (c.label != nullptr) {
            // A start value that no case expects, so a lookup that leaves it untouched fails the
            // next check.
            int32_t value = -1;
            EXPECT_TRUE(defined(c.label, value));
            // The label takes the address before the operation: "Mixed_9: NOP" defines 0x100
            // although loc ends at 0x101.
            EXPECT_EQ(value, 0x100);
        }
    }
}

TEST_F(Lines, SecondDefinitionIsADuplicateInTheLabelPassOnly)
{
    run_line("TWICE: NOP");
    EXPECT_EQ(line_err, ErrorCode::none);
    // A different address from the first definition, so the value checked in the code pass shows
    // which of the two was kept.
    loc = 0x200;
    run_line("twice: NOP");
    EXPECT_EQ(line_err, ErrorCode::duplicate_label);
    // The line is done: nothing emitted.
    EXPECT_EQ(loc, 0x200);

    // In the code pass the label is only looked up, never compared.
    pass = Pass::code;
    // Emptied so that a non-null pointer afterwards can only come from the lookup in this line.
    cur_label = nullptr;
    loc = 0x300;
    run_line("TWICE: NOP");
    EXPECT_EQ(line_err, ErrorCode::none);
    ASSERT_NE(cur_label, nullptr);
    EXPECT_STREQ(cur_label->name, "TWICE");
    EXPECT_EQ(cur_label->value, 0x100);
    EXPECT_EQ(loc, 0x301);
}

TEST_F(Lines, OperationFieldEndsAtASeparator)
{
    struct Case {
        const char* text;
        ErrorCode error;
        int32_t bytes;
    };
    // " NOP A" reports a bad separator but still counts one byte, as the instruction is emitted
    // all the same. In " NOP,1" the comma does not end the field, so no instruction is found and
    // loc stays at 0x100.
    const Case cases[] = {
        {" NOP", ErrorCode::none, 1},
        {" NOP ;comment", ErrorCode::none, 1},
        {" NOP;comment", ErrorCode::none, 1},
        {" NOP\t", ErrorCode::none, 1},
        {" NOP A", ErrorCode::bad_separator, 1},
        {" NOP ,1", ErrorCode::bad_separator, 1},
        {" NOP,1", ErrorCode::undefined_instruction, 0},
        {" NOP\x1A junk", ErrorCode::none, 1},
        {" MOV", ErrorCode::undefined_instruction, 0},
        {" N\xC3\x96P", ErrorCode::undefined_instruction, 0},
        {" ENDM", ErrorCode::endm_without_macro, 0},
        {" rEt", ErrorCode::none, 1},
        {"X: HALT", ErrorCode::none, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        loc = 0x100;
        run_line(c.text);
        EXPECT_EQ(line_err, c.error);
        // Checked after errors too, since this tells a line rejected before emission from one
        // rejected after it.
        EXPECT_EQ(loc, 0x100 + c.bytes);
    }
}

}  // namespace
