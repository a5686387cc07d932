// The classifier works in place on a field the scanner has trimmed, and
// reads the field up to its given length.
#include <gtest/gtest.h>

#include <cstring>

#include "expr/expr.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// Checks classify_operand on one small sample per kind of operand, comparing the error code first
// and then the kind, mode and bytes. SetUp rebuilds the global state and defines LABEL before each
// test. Each row's text goes into a buffer of its own, and its length is passed separately.
class OperandField : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        create_root_label();
        pass = 3;
        // LABEL+1 evaluates to 0x12346, which the table expects low byte first as 46, 23, 01.
        define_label("LABEL", 0x12345);
        cur_label = nullptr;
    }
};

TEST_F(OperandField, ClassifiesEachKindFromTheGivenLength)
{
    struct Case {
        const char* text;
        ErrorCode rc;
        uint8_t kind, sub, b0, b1, b2;
    };
    const Case cases[] = {
        {"12345H", ErrorCode::none, kind_value, reg_none, 0x45, 0x23, 0x01},
        {"LABEL+1", ErrorCode::none, kind_value, reg_none, 0x46, 0x23, 0x01},
        {"(1+2)*(3+4)", ErrorCode::none, kind_value, reg_none, 21, 0, 0},
        {"X", ErrorCode::none, kind_register, reg_x, 0, 0, 0},
        {"(BP+2)", ErrorCode::none, kind_internal, im_bp_n, 2, 0, 0},
        {"[X++]", ErrorCode::none, kind_external, em_p_inc, reg_x, 0, 0},
        {"[ Y ]", ErrorCode::none, kind_external, em_p, reg_y, 0, 0},
        {"", ErrorCode::missing_operand, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char field[line_buffer_size];
        std::strcpy(field, c.text);
        // Zeroing matters: the X row expects b0 to be 0, though a register operand stores no byte
        // there.
        OperandInfo info{};
        EXPECT_EQ(classify_operand(field, std::strlen(c.text), info), c.rc);
        // After an error the other columns are only fillers.
        if (c.rc != ErrorCode::none)
            continue;
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.sub, c.sub);
        EXPECT_EQ(info.b0, c.b0);
        if (c.kind != kind_register && c.kind != kind_internal) {
            EXPECT_EQ(info.b1, c.b1);
            EXPECT_EQ(info.b2, c.b2);
        }
    }
}

}  // namespace
