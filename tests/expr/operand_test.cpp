// The operand classifier: kinds, modes and operand bytes, the texts that
// look like one kind but are another, and the classifier's own errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "expr/expr.h"
#include "expr/internal.h"
#include "source/source.h"
#include "source/text.h"
#include "symbols/symbols.h"

namespace {

// Drives the classifier through a table of texts and expected results, then calls its helpers
// register_code, find_sign and parse_internal directly. SetUp gives each test a fresh state in the
// code pass with a fixed set of labels. Table texts pass through classify, which copies and trims
// them before classify_operand sees them. Results are prefilled with marker values, so the tests
// can tell a byte that was written from one left alone.
class Operand : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        create_root_label();
        // In this pass an undefined label is an error, which the UNDEF rows rely on. The test of
        // the earlier pass overrides it.
        pass = Pass::code;
        // Labels whose names look like registers and pointers.
        for (auto [name, value] : {std::pair{"A", 0x1234}, std::pair{"PX", 7}, std::pair{"BPX", 0x42},
                                   std::pair{"LABEL", 0x12345}, std::pair{"IMR", 0x345}, std::pair{"B", 0x77}}) {
            // The clashing names show which meaning wins: IMR alone is the register, while [IMR]
            // is the address 0x345 of the label and gives 45, 03, 00.
            define_label(name, value);
        }
        cur_label = nullptr;
    }
};

// classify_operand of text as the field scanner hands it over: trimmed,
// in a line-sized buffer of its own.
ErrorCode classify(const char* text, OperandInfo& info)
{
    size_t first = 0;
    size_t last = std::strlen(text);
    trim(text, first, last);
    char field[line_buffer_size];
    std::memcpy(field, text + first, last - first);
    field[last - first] = '\0';
    return classify_operand(field, last - first, info);
}

// It lies outside 0 to 255, so it cannot be confused with a real byte; the columns of Row are int
// to hold it.
constexpr int unset = -1;  // a byte the classifier leaves as it was

// An error row can still name a kind, because the classifier may have settled it before failing:
// "()" reports bad_internal_ram with kind_internal.
struct Row {
    const char* text;
    ErrorCode error;
    int kind, sub, b0, b1, b2;
};

constexpr ErrorCode ok = ErrorCode::none;

// Bytes are low first. A negative value keeps 20 bits, so -1 gives FF FF 0F, yet 12345678H gives
// 78 56 34 with the third byte whole. Internal offsets keep one byte: 300 is 0x12C and gives 2C.
// For a pointer, b0 is the register and b1 the displacement; for a cell, b0 is the internal mode,
// b1 its byte and b2 the displacement. The first sign selects the mode and the rest is evaluated
// as one expression, so [X+1-2] is plus with 1-2 = -1, stored as FF.
const Row rows[] = {
    // registers, alone and trimmed
    {"A", ok, kind_register, reg_a, unset, unset, unset},
    {" IMR\t", ok, kind_register, reg_imr, unset, unset, unset},
    {"S", ok, kind_register, reg_s, unset, unset, unset},
    {"BA", ok, kind_register, reg_ba, unset, unset, unset},
    {"F", ok, kind_register, reg_f, unset, unset, unset},
    // values; a register name counts only alone
    {"A+0", ok, kind_value, 0xFF, 0x34, 0x12, 0x00},
    {"1234H", ok, kind_value, 0xFF, 0x34, 0x12, 0x00},
    {"(1+2)*3", ok, kind_value, 0xFF, 9, 0, 0},
    {"(1+2)*(3+4)", ok, kind_value, 0xFF, 21, 0, 0},
    {"-1", ok, kind_value, 0xFF, 0xFF, 0xFF, 0x0F},
    {"12345678H", ok, kind_value, 0xFF, 0x78, 0x56, 0x34},
    {"LABEL+1", ok, kind_value, 0xFF, 0x46, 0x23, 0x01},
    // internal RAM
    {"(BP)", ok, kind_internal, im_bp_n, 0, unset, unset},
    {"( BP )", ok, kind_internal, im_bp_n, 0, unset, unset},
    {"(BP+5)", ok, kind_internal, im_bp_n, 5, unset, unset},
    {"(BP-1)", ok, kind_internal, im_bp_n, 0xFF, unset, unset},
    {"(PX)", ok, kind_internal, im_px_n, 0, unset, unset},
    {"(PX-2)", ok, kind_internal, im_px_n, 0xFE, unset, unset},
    {"(PY)", ok, kind_internal, im_py_n, 0, unset, unset},
    {"(PY+3)", ok, kind_internal, im_py_n, 3, unset, unset},
    {"(PY +3)", ok, kind_internal, im_py_n, 3, unset, unset},
    {"(BP+PX)", ok, kind_internal, im_bp_px, 0, unset, unset},
    {"(BP+PY)", ok, kind_internal, im_bp_py, 0, unset, unset},
    {"(BP + PX)", ok, kind_internal, im_bp_n, 7, unset, unset},  // offset from the label PX
    {"(20H)", ok, kind_internal, im_n, 0x20, unset, unset},
    {"(300)", ok, kind_internal, im_n, 0x2C, unset, unset},
    {"(BPX)", ok, kind_internal, im_n, 0x42, unset, unset},  // the label BPX
    {"('(')", ok, kind_internal, im_n, 0x28, unset, unset},
    {"(#20H)", ok, kind_internal, im_hash_n, 0x20, unset, unset},
    {"(# 20H)", ok, kind_internal, im_hash_n, 0x20, unset, unset},
    {"()", ErrorCode::bad_internal_ram, kind_internal, unset, unset, unset, unset},
    {"(#)", ErrorCode::bad_internal_ram, kind_internal, unset, unset, unset, unset},
    {"(1+)", ErrorCode::bad_internal_ram, kind_internal, unset, unset, unset, unset},
    {"(UNDEF)", ErrorCode::bad_internal_ram, kind_internal, unset, unset, unset, unset},
    // external memory: pointers
    {"[X]", ok, kind_external, em_p, reg_x, unset, unset},
    {"[ S ]", ok, kind_external, em_p, reg_s, unset, unset},
    {"[ Y ]", ok, kind_external, em_p, reg_y, unset, unset},
    {"[X++]", ok, kind_external, em_p_inc, reg_x, unset, unset},
    {"[X ++]", ok, kind_external, em_p_inc, reg_x, unset, unset},
    {"[--U]", ok, kind_external, em_p_dec, reg_u, unset, unset},
    {"[-- A]", ok, kind_external, em_p_dec, reg_a, unset, unset},
    {"[X+5]", ok, kind_external, em_p_plus_d, reg_x, 5, unset},
    {"[Y-2]", ok, kind_external, em_p_minus_d, reg_y, 2, unset},
    {"[IL+1]", ok, kind_external, em_p_plus_d, reg_il, 1, unset},
    {"[S+0FFH]", ok, kind_external, em_p_plus_d, reg_s, 0xFF, unset},
    {"[X+1-2]", ok, kind_external, em_p_plus_d, reg_x, 0xFF, unset},
    {"[Q++]", ErrorCode::unevaluable_operand, kind_external, unset, unset, unset, unset},
    {"[B++]", ErrorCode::unevaluable_operand, kind_external, unset, unset, unset, unset},
    {"[X+]", ErrorCode::missing_operand, kind_external, unset, unset, unset, unset},
    // external memory: absolute addresses
    {"[1000H]", ok, kind_external, em_abs, 0x00, 0x10, 0x00},
    {"[LABEL+2]", ok, kind_external, em_abs, 0x47, 0x23, 0x01},
    {"[IMR]", ok, kind_external, em_abs, 0x45, 0x03, 0x00},  // the label IMR
    {"[B]", ok, kind_external, em_abs, 0x77, 0x00, 0x00},    // B is no pointer
    {"[--1000H]", ok, kind_external, em_abs, 0x00, 0x10, 0x00},
    {"[-5]", ok, kind_external, em_abs, 0xFB, 0xFF, 0x0F},
    {"[12345678H]", ok, kind_external, em_abs, 0x78, 0x56, 0x34},
    {"[(1+2)*4]", ok, kind_external, em_abs, 12, 0, 0},
    {"[]", ErrorCode::missing_operand, kind_external, unset, unset, unset, unset},
    {"[UNDEF]", ErrorCode::label_not_found, kind_external, unset, unset, unset, unset},
    // external memory: pointer cells
    {"[(20H)]", ok, kind_external, em_cell, im_n, 0x20, unset},
    {"[(BP+1)+3]", ok, kind_external, em_cell_plus_d, im_bp_n, 1, 3},
    {"[(PX) - 4]", ok, kind_external, em_cell_minus_d, im_px_n, 0, 4},
    {"[(#10H)-1]", ok, kind_external, em_cell_minus_d, im_hash_n, 0x10, 1},
    {"[(20H]", ErrorCode::bad_external_memory, kind_external, unset, unset, unset, unset},
    {"[(UNDEF)+1]", ErrorCode::bad_internal_ram, kind_external, unset, unset, unset, unset},
    {"[(20H)+UNDEF]", ErrorCode::label_not_found, kind_external, unset, unset, unset, unset},
    {"[(20H)+]", ErrorCode::missing_operand, kind_external, unset, unset, unset, unset},
    // empty and unevaluable
    {"", ErrorCode::missing_operand, unset, unset, unset, unset, unset},
    {"  \t ", ErrorCode::missing_operand, unset, unset, unset, unset, unset},
    {"#5", ErrorCode::unevaluable_operand, kind_value, unset, unset, unset, unset},
    {"UNDEF", ErrorCode::label_not_found, kind_value, unset, unset, unset, unset},
};

TEST_F(Operand, KindsModesAndBytes)
{
    for (const Row& r : rows) {
        // The quotes make blanks visible in a failure message, which the empty and blank-only rows
        // need.
        SCOPED_TRACE(std::string("\"") + r.text + "\"");
        // No row expects 0xEE, so finding it afterwards shows that the classifier did not write
        // that field.
        OperandInfo info{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0};
        EXPECT_EQ(static_cast<int>(classify(r.text, info)), static_cast<int>(r.error));
        const int got[] = {info.kind, info.sub, info.b0, info.b1, info.b2};
        // Both arrays must keep the same order, since the loop pairs them by index.
        const int want[] = {r.kind, r.sub, r.b0, r.b1, r.b2};
        for (int i = 0; i < 5; ++i) {
            // The index in the trace follows the arrays: 0 is kind, 1 is sub, and 2 to 4 are b0 to
            // b2.
            SCOPED_TRACE("field " + std::to_string(i));
            // A given value is compared even on an error row. An unset column is checked for the
            // marker only on success, so a failing call may leave partial results in it.
            if (want[i] != unset) {
                EXPECT_EQ(got[i], want[i]);
            } else if (r.error == ok) {
                EXPECT_EQ(got[i], 0xEE);  // not set means left as it was
            }
        }
    }
}

// Before the code pass an undefined label counts as 0 and is no error.
TEST_F(Operand, UndefinedLabelBeforeTheCodePass)
{
    pass = Pass::labels;
    OperandInfo info{};
    EXPECT_EQ(static_cast<int>(classify("(UNDEF)", info)), 0);
    EXPECT_EQ(info.kind, kind_internal);
    EXPECT_EQ(info.sub, im_n);
    EXPECT_EQ(info.b0, 0);
    // Both labels count as 0, but the plus sign still selects the displacement mode. In the code
    // pass the undefined label inside the parentheses would give bad_internal_ram.
    EXPECT_EQ(static_cast<int>(classify("[(UNDEF)+UNDEF]", info)), 0);
    EXPECT_EQ(info.sub, em_cell_plus_d);
}

// The match is exact: case counts, blanks are not skipped and a longer name does not match by its
// beginning. B has a register code here even though the classifier does not accept it as a
// pointer.
TEST_F(Operand, RegisterCodeOfTheTextAsWritten)
{
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        // clang-format off
        {"A", reg_a},     {"IL", reg_il},     {"BA", reg_ba}, {"I", reg_i},       {"X", reg_x},
        {"Y", reg_y},     {"U", reg_u},       {"S", reg_s},   {"B", reg_b},       {"F", reg_f},
        {"IMR", reg_imr}, {"", reg_none},     {" IL", reg_none}, {"a", reg_none}, {"IMRX", reg_none},
        {"P", reg_none},  {"AB", reg_none},   {"I L", reg_none},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(register_code(c.text, std::strlen(c.text)), c.code);
    }
    // Only the given length counts.
    EXPECT_EQ(register_code("IMR", 2), reg_none);
    // With length 2 the text reads as IL, so the X behind it does not spoil the match.
    EXPECT_EQ(register_code("ILX", 2), reg_il);
}

// The position is that of the character after the sign, where the displacement starts, and 0 means
// no sign. Mode becomes 2 for plus and 3 for minus.
TEST_F(Operand, FindSign)
{
    struct Case {
        const char* text;
        int pos;
        int mode;  // 9: left as it was
    };
    // In X+5 the sign has index 1, so the position is 2. In A+B-C the first sign decides, giving
    // position 2 and mode 2.
    const Case cases[] = {{"X+5", 2, 2}, {"Y-2", 2, 3}, {"-1", 1, 3}, {"A+B-C", 2, 2}, {"ABC", 0, 9}, {"", 0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t mode = 9;
        // Starting at -1 proves that pos is set to 0 when there is no sign, whereas mode must keep
        // its 9.
        int pos = -1;
        EXPECT_EQ(find_sign(c.text, mode, pos), c.pos);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST_F(Operand, ParseInternalTakesOuterBlanks)
{
    uint8_t mode = 0xEE, byte = 0xEE;
    // PX is also a label worth 7, but here it is taken as the pointer: the byte is the offset 1,
    // not 8.
    char text[line_buffer_size] = "  (PX+1) ";
    EXPECT_EQ(static_cast<int>(parse_internal(text, std::strlen(text), mode, byte)), 0);
    EXPECT_EQ(mode, im_px_n);
    EXPECT_EQ(byte, 1);
    // The byte is 0 when nothing could be evaluated.
    byte = 0xEE;
    // Division by zero makes the expression unevaluable. The byte was set back to 0xEE just
    // before, so the 0 must come from this call.
    std::strcpy(text, "(1/0)");
    EXPECT_EQ(static_cast<int>(parse_internal(text, std::strlen(text), mode, byte)),
              static_cast<int>(ErrorCode::bad_internal_ram));
    EXPECT_EQ(byte, 0);
    // Only the given length is read: the ')' after it belongs to no one.
    std::strcpy(text, "(BP+3))");
    // Length 6 covers exactly "(BP+3)", leaving the second parenthesis at index 6 outside the
    // field.
    EXPECT_EQ(static_cast<int>(parse_internal(text, 6, mode, byte)), 0);
    EXPECT_EQ(mode, im_bp_n);
    EXPECT_EQ(byte, 3);
    // The caller's text must come back unchanged, with no terminator left at the end of the given
    // length.
    EXPECT_STREQ(text, "(BP+3))");
}

}  // namespace
