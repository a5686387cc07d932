// The expression evaluator: precedence, the 20-bit rule on every value,
// numbers, character constants, '*', '@' references, labels in the label
// and code passes, and every error it returns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "expr/expr.h"
#include "expr/internal.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

constexpr ErrorCode ok = ErrorCode::none;

constexpr int32_t u32(uint32_t v) { return static_cast<int32_t>(v); }

// evaluate of text as the line loop hands it over: a field in a buffer of
// a line's size, ended by a NUL. The buffer must come back as it was.
ErrorCode evaluate_text(const char* text, int32_t& value)
{
    char field[line_buffer_size];
    size_t length = std::strlen(text);
    EXPECT_LT(length, sizeof field);
    std::memcpy(field, text, length + 1);
    ErrorCode code = evaluate(field, length, value);
    EXPECT_STREQ(field, text);
    return code;
}

class Evaluate : public ::testing::Test {
protected:
    // Labels: TEN 0Ah, B 22h, S 7, NEG the undefined-EQU marker, BLK 40h
    // with IN 3 in its block. loc is 1000h. The line is in the main file.
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        create_root_label();
        define_label("TEN", 0x0A);
        ten = cur_label;
        define_label("B", 0x22);
        define_label("S", 7);
        define_label("NEG", undefined_value);
        define_label("BLK", 0x40);
        cur_label->child = new_label_table();
        ASSERT_NE(cur_label->child, nullptr);
        block_stack[++local_level] = cur_label;
        define_label("IN", 3);
        --local_level;
        cur_label = nullptr;
        loc = 0x1000;

        main_file = static_cast<SourceFile*>(std::calloc(1, sizeof(SourceFile)));
        ASSERT_NE(main_file, nullptr);
        main_file->next_arg = 1;
        cur_file = main_file;
    }
    void TearDown() override { std::free(main_file); }

    LabelRecord* ten = nullptr;
    SourceFile* main_file = nullptr;
};

struct Case {
    const char* text;
    ErrorCode code;
    int32_t value;  // when code is none
};

// Texts whose result is the same in the label pass and in the code pass.
const Case pass_independent[] = {
    // Precedence and left-to-right order.
    {"2+3*4", ok, 14},
    {"8-2-2", ok, 4},
    {"8/2/2", ok, 2},
    {"1|2&3", ok, 3},
    {"6&3+1", ok, 4},
    {"(1+2)*3", ok, 9},
    {"7%3", ok, 1},
    {"7%3+1", ok, 3},
    {"1+7%3", ok, 2},
    {"3%2&1", ok, 1},  // '&' binds less than '%'
    // Each precedence against the next: '|' below '&' below '%' below '+'
    // and '-' below '*' and '/', and one precedence from left to right.
    {"12&10|1", ok, 9},
    {"4|3%2", ok, 5},
    {"2*3%4", ok, 2},
    {"7%2*2", ok, 3},
    {"8-2+2", ok, 8},
    {"8/2*2", ok, 8},
    {"7/2*2", ok, 6},
    {"8000H&0FFFFH", ok, 0x8000},
    {"8000H|1", ok, 0x8001},
    {" \t2 * ( 3 + 4 ) ", ok, 14},
    // The 20-bit rule on every operand and every result.
    {"-1", ok, 0xFFFFF},
    {"--1", ok, 1},
    {"+-+1", ok, 0xFFFFF},
    {"-100000H", ok, 0},
    {"100000H", ok, 0x100000},
    {"-200000H", ok, -0x100000},
    {"0-1+1", ok, 0x100000},
    {"5-10", ok, 0xFFFFB},
    {"2*-3", ok, 0x1FFFFA},
    {"1--1", ok, 2},
    {"10000H*10H", ok, 0x100000},
    {"-7%2", ok, 1},
    // Signs before a lone number or name, and a lone operand that the
    // text goes on after.
    {"-+-TEN", ok, 0x0A},
    {"+$", ok, 0},
    {"-$10", ok, 0xFFFF0},
    {"- 1", ok, 0xFFFFF},
    {"-1F", ErrorCode::numeric_format, 0},
    {"TEN)", ErrorCode::operator_error, 0},
    {"-TEN 1", ErrorCode::missing_operator, 0},
    {"2\x1A+1", ok, 2},
    {"TEN\x1A+1", ok, 0x0A},
    // The minus belongs to the operand after it, not to a parenthesis.
    {"-(1+2)", ok, 0x100001},
    {"-(1)", ok, 0xFFFFF},
    // Wrap-around of 32-bit arithmetic, and signed division.
    {"7FFFFFFFH+1", ok, u32(0x80100000)},
    {"0FFFFFFFFH", ok, 0xFFFFF},
    {"4294967295", ok, 0xFFFFF},
    {"100000000H", ok, 0},
    {"4294967296", ok, 0},
    {"0FFFFFFFFH*0FFFFFFFFH", ok, u32(0xFFF00001)},
    {"80000000H/2", ok, u32(0xC0180000)},
    {"80000003H/2", ok, u32(0xC0180002)},
    {"80000001H%2", ok, 0xFFFFF},
    {"80000000H%7FFFFFFFH", ok, u32(0x80200000)},
    // Numbers in four radixes.
    {"1010B", ok, 10},
    {"17O", ok, 15},
    {"255D", ok, 255},
    {"0FFH", ok, 255},
    {"$FF", ok, 255},
    {"$", ok, 0},
    {"$10", ok, 16},
    {"$A", ok, 10},
    {"1_0_0", ok, 100},
    {"1_000", ok, 1000},
    {"0B", ok, 0},
    {"1B", ok, 1},
    {"0DH", ok, 13},
    {"10D", ok, 10},
    {"1O", ok, 1},
    {"0", ok, 0},
    {"1F", ErrorCode::numeric_format, 0},
    {"12AB", ErrorCode::numeric_format, 0},
    {"2B", ErrorCode::numeric_format, 0},
    {"8O", ErrorCode::numeric_format, 0},
    {"1ABC", ErrorCode::numeric_format, 0},
    {"$1FH", ErrorCode::numeric_format, 0},
    {"0ffh", ErrorCode::numeric_format, 0},
    {"1H_", ErrorCode::numeric_format, 0},
    // Character constants keep their case; the last character counts.
    {"'A'+1", ok, 0x42},
    {"'AB'", ok, 0x42},
    {"'a'", ok, 0x61},
    {"''", ok, 0},
    {"''''", ok, 0x27},
    {"'A''B'", ok, 0x42},
    {"' '", ok, 0x20},
    {"-'A'", ok, 0xFFFBF},
    {"-'A'+1", ok, 0xFFFC0},
    {"'A", ErrorCode::quote_unmatched, 0},
    {"'''", ErrorCode::quote_unmatched, 0},
    {"'ab\x1A", ErrorCode::quote_unmatched, 0},
    // The location counter.
    {"*", ok, 0x1000},
    {"-*", ok, 0xFF000},
    {"*+2", ok, 0x1002},
    {"**2", ok, 0x2000},
    {"-*+*", ok, 0x100000},
    // Labels: plain, qualified, named like a digit suffix or the bottom mark.
    {"TEN", ok, 0x0A},
    {"B", ok, 0x22},
    {"S", ok, 7},
    {"S+S", ok, 14},
    {"-TEN", ok, 0xFFFF6},
    {"BLK!IN", ok, 3},
    {"!TEN*2", ok, 0x14},
    {".!TEN", ok, 0x0A},
    // No operator between two operands.
    {"1 2", ErrorCode::missing_operator, 0},
    {"1(2)", ErrorCode::missing_operator, 0},
    {"1'A'", ErrorCode::missing_operator, 0},
    {"TEN TEN", ErrorCode::missing_operator, 0},
    {"0FFHX", ErrorCode::missing_operator, 0},
    {"(1)2", ErrorCode::missing_operator, 0},
    {"1@0", ErrorCode::missing_operator, 0},
    // The text ends where an operand is expected.
    {"1+", ErrorCode::missing_operator, 0},
    {"-", ErrorCode::missing_operator, 0},
    {"(", ErrorCode::missing_operator, 0},
    {"2*-", ErrorCode::missing_operator, 0},
    // ')' or a binary-only operator where an operand is expected.
    {"()", ErrorCode::missing_numeric, 0},
    {"(1+)", ErrorCode::missing_numeric, 0},
    {"/2", ErrorCode::missing_numeric, 0},
    {"%2", ErrorCode::missing_numeric, 0},
    {"&2", ErrorCode::missing_numeric, 0},
    {"|2", ErrorCode::missing_numeric, 0},
    {"1*/2", ErrorCode::missing_numeric, 0},
    // Unbalanced parentheses.
    {"(1", ErrorCode::operator_error, 0},
    {"1)", ErrorCode::operator_error, 0},
    {"((1)", ErrorCode::operator_error, 0},
    {"(1))", ErrorCode::operator_error, 0},
    {"2*(3+4", ErrorCode::operator_error, 0},
    // Division by zero, also behind a wrapped zero.
    {"5/0", ErrorCode::division_by_zero, 0},
    {"5%0", ErrorCode::division_by_zero, 0},
    {"5/(1-1)", ErrorCode::division_by_zero, 0},
    {"5/-100000H", ErrorCode::division_by_zero, 0},
    // Characters that begin no token.
    {"#5", ErrorCode::unevaluable_operand, 0},
    {",", ErrorCode::unevaluable_operand, 0},
    {"[1]", ErrorCode::unevaluable_operand, 0},
    {"\"A\"", ErrorCode::unevaluable_operand, 0},
    {"a", ErrorCode::unevaluable_operand, 0},
    {"1+b", ErrorCode::unevaluable_operand, 0},
    {"\xE9", ErrorCode::unevaluable_operand, 0},
    // Malformed level qualifiers are errors in every pass.
    {"..!TEN", ErrorCode::label_format, 0},
    {".TEN", ErrorCode::label_format, 0},
    {"1+..TEN", ErrorCode::label_format, 0},
    // An '@' in the main file.
    {"@0", ErrorCode::bad_argument_number, 0},
    {"@", ErrorCode::bad_argument_number, 0},
    // Empty texts.
    {"", ErrorCode::missing_operand, 0},
    {" \t ", ErrorCode::missing_operand, 0},
};

void run_cases(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE("[" + std::string(c->text) + "] in pass " + std::to_string(static_cast<int>(pass)));
        int32_t value = 0x5A5A5;
        ErrorCode code = evaluate_text(c->text, value);
        EXPECT_EQ(code, c->code);
        if (c->code == ErrorCode::none) {
            EXPECT_EQ(value, c->value);
        }
        EXPECT_EQ(expr_undefined, 0);
    }
}

}  // namespace

TEST_F(Evaluate, SameResultsInTheLabelPassTheEquPassAndTheCodePass)
{
    for (Pass p : {Pass::labels, Pass::equ, Pass::code}) {
        pass = p;
        run_cases(std::begin(pass_independent), std::end(pass_independent));
    }
}

TEST_F(Evaluate, UndefinedLabelsCountAsZeroBeforeTheCodePass)
{
    struct PassCase {
        const char* text;
        ErrorCode code_before;  // passes 1 and 2
        int32_t value_before;
        ErrorCode code_in_3;  // the code pass
        int32_t value_in_3;
    };
    const PassCase cases[] = {
        {"X+2", ok, 2, ErrorCode::label_not_found, 0},
        {"X", ok, 0, ErrorCode::label_not_found, 0},
        {"-X", ok, 0, ErrorCode::label_not_found, 0},
        {"FFH", ok, 0, ErrorCode::label_not_found, 0},
        {"BLK!NOPE+1", ok, 1, ErrorCode::label_not_found, 0},
        {"TEN!IN", ok, 0, ErrorCode::label_not_found, 0},
        {"ABCDEFGHIJKLMNOPQ", ok, 0, ErrorCode::label_not_found, 0},
        // The undefined-EQU marker: zero before, used as -1 in the code pass.
        {"NEG", ok, 0, ok, 0xFFFFF},
        {"NEG+1", ok, 1, ok, 0x100000},
        {"-NEG", ok, 0, ok, 1},
        // An error after an undefined label still stops the evaluation.
        {"X/0", ErrorCode::division_by_zero, 0, ErrorCode::label_not_found, 0},
    };
    for (Pass p : {Pass::labels, Pass::equ, Pass::code}) {
        pass = p;
        for (const PassCase& c : cases) {
            SCOPED_TRACE("[" + std::string(c.text) + "] in pass " + std::to_string(static_cast<int>(p)));
            int32_t value = 0x5A5A5;
            ErrorCode code = evaluate_text(c.text, value);
            if (p == Pass::code) {
                EXPECT_EQ(code, c.code_in_3);
                if (c.code_in_3 == ErrorCode::none) {
                    EXPECT_EQ(value, c.value_in_3);
                    EXPECT_EQ(expr_undefined, 0);
                }
            } else {
                EXPECT_EQ(code, c.code_before);
                if (c.code_before == ErrorCode::none) {
                    EXPECT_EQ(value, c.value_before);
                }
                EXPECT_EQ(expr_undefined, 1);
            }
        }
    }
    // The flag is reset by the next evaluation.
    pass = Pass::labels;
    int32_t value = 0;
    ASSERT_EQ(evaluate_text("X", value), ok);
    ASSERT_EQ(expr_undefined, 1);
    ASSERT_EQ(evaluate_text("TEN", value), ok);
    EXPECT_EQ(expr_undefined, 0);
}

// The right operand of a && or || whose left operand decides is read but
// not evaluated: its labels need not exist (and leave nothing undefined
// before the code pass), a division by zero in it is none; anything that
// cannot be read is still an error.
TEST_F(Evaluate, DecidedLogicalOperatorsSkipTheirRightOperand)
{
    struct SkipCase {
        const char* text;
        ErrorCode code_before;
        int32_t value_before;
        int undefined_before;
        ErrorCode code_in_3;
        int32_t value_in_3;
    };
    const SkipCase cases[] = {
        {"0&&X", ok, 0, 0, ok, 0},
        {"1||X+1", ok, 1, 0, ok, 1},
        {"0&&(X||5/0)", ok, 0, 0, ok, 0},
        {"0&&X||TEN", ok, 1, 0, ok, 1},  // the || is evaluated again
        {"1&&X", ok, 0, 1, ErrorCode::label_not_found, 0},
        {"0||X", ok, 0, 1, ErrorCode::label_not_found, 0},
        {"0&&X||X", ok, 0, 1, ErrorCode::label_not_found, 0},
        {"1||5/0", ok, 1, 0, ok, 1},
        {"0||5/0", ErrorCode::division_by_zero, 0, 0, ErrorCode::division_by_zero, 0},
        {"0&&1F", ErrorCode::numeric_format, 0, 0, ErrorCode::numeric_format, 0},
        {"0&&#", ErrorCode::unevaluable_operand, 0, 0, ErrorCode::unevaluable_operand, 0},
    };
    for (Pass p : {Pass::labels, Pass::code}) {
        pass = p;
        for (const SkipCase& c : cases) {
            SCOPED_TRACE("[" + std::string(c.text) + "] in pass " + std::to_string(static_cast<int>(p)));
            int32_t value = 0x5A5A5;
            ErrorCode code = evaluate_text(c.text, value);
            bool code_pass = p == Pass::code;
            EXPECT_EQ(code, code_pass ? c.code_in_3 : c.code_before);
            if (code == ok) {
                EXPECT_EQ(value, code_pass ? c.value_in_3 : c.value_before);
                EXPECT_EQ(expr_undefined, code_pass ? 0 : c.undefined_before);
            }
            // Nothing is left skipped for the next evaluation.
            EXPECT_EQ(evaluate_text("X", value), code_pass ? ErrorCode::label_not_found : ok);
            if (!code_pass) {
                EXPECT_EQ(expr_undefined, 1);
            }
        }
    }
}

// A name before "!=" is read without the qualifier that begins it, and a
// name that ends in the qualifier names what it names without it.
TEST_F(Evaluate, NotEqualAfterAQualifiedName)
{
    pass = Pass::code;
    const Case cases[] = {
        {"TEN!=10", ok, 0},
        {"TEN!=11", ok, 1},
        {"BLK!IN!=3", ok, 0},
        {"!TEN!=TEN", ok, 0},
        {"(TEN)!=1", ok, 1},
        {"1!=1", ok, 0},
        {"TEN! = 10", ok, 1},  // TEN! is TEN, and = compares
        {"NOPE!=1", ErrorCode::label_not_found, 0},
    };
    run_cases(std::begin(cases), std::end(cases));
}

TEST_F(Evaluate, SelfReferenceIsFlaggedForTheLineLabel)
{
    cur_label = ten;
    const struct {
        const char* text;
        int self;
    } cases[] = {
        {"TEN", 1},
        {"1+TEN*2", 1},
        {"!TEN", 1},
        {"B+S", 0},
        {"1", 0},
        {"'TEN'", 0},
    };
    for (Pass p : {Pass::labels, Pass::code}) {
        pass = p;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            int32_t value = 0;
            ASSERT_EQ(evaluate_text(c.text, value), ok);
            EXPECT_EQ(expr_self_ref, c.self);
        }
    }
    // A reference that is not found leaves found_label alone and flags nothing.
    found_label = ten;
    pass = Pass::labels;
    int32_t value = 0;
    ASSERT_EQ(evaluate_text("X", value), ok);
    EXPECT_EQ(expr_self_ref, 0);
}

TEST_F(Evaluate, NestingLimitIsFourteenWaitingEntries)
{
    struct NestCase {
        std::string text;
        ErrorCode code;
        int32_t value;
    };
    const NestCase cases[] = {
        {std::string(14, '(') + "5" + std::string(14, ')'), ok, 5},
        {std::string(15, '(') + "5" + std::string(15, ')'), ErrorCode::too_complex, 0},
        {std::string(16, '(') + "5" + std::string(16, ')'), ErrorCode::too_complex, 0},
        // Operators and open parentheses wait on the same stack: seven of
        // each are accepted, one more operator is too many.
        {"1+(1+(1+(1+(1+(1+(1+(1)))))))", ok, 8},
        {"1+(1+(1+(1+(1+(1+(1+(1+1)))))))", ErrorCode::too_complex, 0},
        // An operator that is applied at once never waits.
        {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", ok, 18},
        {std::string(14, '(') + "1+" + std::string(14, ')'), ErrorCode::too_complex, 0},
    };
    for (const NestCase& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 0;
        EXPECT_EQ(evaluate_text(c.text.c_str(), value), c.code);
        if (c.code == ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(Evaluate, IncludeArgumentsAreReadFromTheCurrentFile)
{
    SourceFile* inc = static_cast<SourceFile*>(std::calloc(1, sizeof(SourceFile)));
    ASSERT_NE(inc, nullptr);
    inc->parent = main_file;
    inc->args[0] = 0x12;
    inc->args[1] = -5;
    inc->next_arg = 3;  // two arguments
    cur_file = inc;

    const Case cases[] = {
        {"@0", ok, 0x12},
        {"@1", ok, -5},  // used as it is, without the 20-bit rule
        {"-@1", ok, 5},
        {"-@0", ok, 0xFFFEE},
        {"@1+0", ok, 0xFFFFB},  // the sum goes through the rule
        {"@0*2+@0", ok, 0x36},
        {" @0 ", ok, 0x12},
        {"@2", ErrorCode::bad_argument_number, 0},
        {"@9", ErrorCode::bad_argument_number, 0},
        {"@", ErrorCode::bad_argument_number, 0},
        {"1+@", ErrorCode::bad_argument_number, 0},
        {"@/", ErrorCode::bad_argument_number, 0},
        {"@A", ErrorCode::bad_argument_number, 0},
        {"@12", ErrorCode::missing_operator, 0},
        {"@0@1", ErrorCode::missing_operator, 0},
    };
    for (Pass p : {Pass::labels, Pass::code}) {
        pass = p;
        run_cases(std::begin(cases), std::end(cases));
    }

    // Ten arguments reach @9; no digit goes further.
    for (int k = 0; k < 10; ++k)
        inc->args[k] = 0x100 + k;
    inc->next_arg = 11;
    const Case ten_args[] = {
        {"@9", ok, 0x109},
        {"@0+@9", ok, 0x209},
        {"@:", ErrorCode::bad_argument_number, 0},
    };
    run_cases(std::begin(ten_args), std::end(ten_args));
    cur_file = main_file;
    std::free(inc);
}

TEST_F(Evaluate, ExtremeValuesWrapWithoutUndefinedBehaviour)
{
    // Operands that are used without the 20-bit rule can hold INT32_MIN
    // and -1, the one signed division that overflows.
    SourceFile* inc = static_cast<SourceFile*>(std::calloc(1, sizeof(SourceFile)));
    ASSERT_NE(inc, nullptr);
    inc->args[0] = INT32_MIN;
    inc->args[1] = -1;
    inc->args[2] = INT32_MAX;
    inc->next_arg = 4;
    cur_file = inc;
    const Case cases[] = {
        {"@0/@1", ok, u32(0x80100000)},  // the quotient wraps to INT32_MIN
        {"@0%@1", ok, 0},
        {"-@0", ok, u32(0x80100000)},  // negating INT32_MIN gives it back
        {"@0-1", ok, INT32_MAX},
        {"@2+1", ok, u32(0x80100000)},
        {"@2*@2", ok, 1},
        {"@0*@1", ok, u32(0x80100000)},
        {"@1/@1", ok, 1},
        {"@0/@0", ok, 1},
        {"@1%@0", ok, 0xFFFFF},
    };
    run_cases(std::begin(cases), std::end(cases));

    loc = INT32_MIN;
    const Case at_min[] = {
        {"*", ok, INT32_MIN},
        {"-*", ok, u32(0x80100000)},
        {"*/@1", ok, u32(0x80100000)},
        {"*-1", ok, INT32_MAX},
    };
    run_cases(std::begin(at_min), std::end(at_min));
    cur_file = main_file;
    std::free(inc);
}

TEST_F(Evaluate, EmptyTextLeavesTheValueAlone)
{
    int32_t value = 0x1234;
    EXPECT_EQ(evaluate_text("   ", value), ErrorCode::missing_operand);
    EXPECT_EQ(value, 0x1234);
    // The caller's text is left as it was.
    char text[line_buffer_size] = "  1 + 2  ";
    EXPECT_EQ(evaluate(text, std::strlen(text), value), ok);
    EXPECT_EQ(value, 3);
    EXPECT_STREQ(text, "  1 + 2  ");
}

TEST_F(Evaluate, LongestTextsAreRead)
{
    // A source line holds up to 254 characters.
    std::string sum = "1";
    while (sum.size() + 2 <= 254)
        sum += "+1";
    int32_t value = 0;
    ASSERT_EQ(sum.size(), 253u);
    EXPECT_EQ(evaluate_text(sum.c_str(), value), ok);
    EXPECT_EQ(value, 127);
    std::string digits(254, '7');
    EXPECT_EQ(evaluate_text(digits.c_str(), value), ok);
    std::string name = std::string(254, 'Q');
    pass = Pass::labels;
    EXPECT_EQ(evaluate_text(name.c_str(), value), ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(expr_undefined, 1);
    std::string quoted = "'" + std::string(252, 'x') + "'";
    EXPECT_EQ(evaluate_text(quoted.c_str(), value), ok);
    EXPECT_EQ(value, 'x');
}

TEST(ByteSplit, BytesOfNonNegativeAndNegativeValues)
{
    struct Case {
        int32_t v;
        uint8_t low, mid, high;
    };
    const Case cases[] = {
        {0, 0x00, 0x00, 0x00},
        {0x123456, 0x56, 0x34, 0x12},
        {0xFFFFF, 0xFF, 0xFF, 0x0F},
        {0x1ABCDEF, 0xEF, 0xCD, 0xAB},
        {-1, 0xFF, 0x00, 0x00},
        {-256, 0x00, 0xFF, 0x00},
        {-0x10000, 0x00, 0x00, 0xFF},
        {-0x1234, 0xCC, 0xEE, 0x00},  // -1234h rem 256 is -34h; -1234h / 256 is -12h
        {INT32_MIN, 0x00, 0x00, 0x00},
        {INT32_MAX, 0xFF, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(low_byte(c.v), c.low);
        EXPECT_EQ(mid_byte(c.v), c.mid);
        EXPECT_EQ(high_byte(c.v), c.high);
    }
}

TEST(Wrap20, NegativeValuesGetOneMegabyteAddedOnce)
{
    const int32_t cases[][2] = {
        // clang-format off
        {-1, 0xFFFFF},      {0, 0},          {0xFFFFF, 0xFFFFF},   {0x100000, 0x100000},
        {-0x100000, 0},     {-0x100001, -1}, {-0x200000, -0x100000},
        {INT32_MIN, u32(0x80100000)},        {INT32_MAX, INT32_MAX},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrap20(c[0]), c[1]) << c[0];
}

// A part of a field is read up to its given length, whatever follows it
// in the buffer, and the buffer is left as it was.
TEST_F(Evaluate, ReadsUpToItsLengthAndPutsItsBufferBack)
{
    pass = Pass::code;
    const struct {
        const char* buffer;
        size_t length;
        ErrorCode code;
        int32_t value;
    } cases[] = {
        {"123", 2, ok, 12},
        {"0FFH)", 4, ok, 0xFF},
        {"TEN+1", 3, ok, 0x0A},
        {"-TEN*2", 4, ok, 0xFFFF6},
        {"TENX", 3, ok, 0x0A},
        {" 7 ,", 3, ok, 7},
        {"1+2)", 3, ok, 3},
        {"(5)", 2, ErrorCode::operator_error, 0},
        {"'A')", 2, ErrorCode::quote_unmatched, 0},
        {"@0", 1, ErrorCode::bad_argument_number, 0},
        {"  ]", 2, ErrorCode::missing_operand, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        char buffer[line_buffer_size];
        std::strcpy(buffer, c.buffer);
        int32_t value = 0;
        EXPECT_EQ(evaluate(buffer, c.length, value), c.code);
        if (c.code == ok) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_STREQ(buffer, c.buffer);
    }
}

// The text is read where it stands; nothing past the character after it
// is touched, down to a text that fills its buffer.
TEST_F(Evaluate, WorksInPlaceUpToATextThatFillsItsBuffer)
{
    pass = Pass::code;
    for (const Case& c : pass_independent) {
        SCOPED_TRACE(c.text);
        char buffer[line_buffer_size];
        std::memset(buffer, '#', sizeof buffer);
        size_t length = std::strlen(c.text);
        std::memcpy(buffer, c.text, length + 1);
        int32_t value = 0;
        EXPECT_EQ(evaluate(buffer, length, value), c.code);
        if (c.code == ok) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[length + 1], '#');
    }
    // Sums of 127 and of 128 ones, 253 and 255 characters: the second fills
    // its buffer, and the end marker stands in for its NUL while it is read.
    for (size_t n : {253u, 255u}) {
        SCOPED_TRACE(n);
        char buffer[line_buffer_size];
        for (size_t i = 0; i < n; ++i)
            buffer[i] = i % 2 == 0 ? '1' : '+';
        buffer[n] = '\0';
        int32_t value = 0;
        EXPECT_EQ(evaluate(buffer, n, value), ok);
        EXPECT_EQ(value, static_cast<int32_t>((n + 1) / 2));
        EXPECT_EQ(std::strlen(buffer), n);
    }
}
