// The expression evaluator: an operator-precedence parser with an operator
// stack and a value stack, and the 20-bit rule on every value.
#include <cstring>

#include "expr/expr.h"
#include "expr/internal.h"
#include "expr/operators.h"
#include "source/source.h"
#include "source/text.h"
#include "symbols/symbols.h"

namespace {

// 15 entries above the bottom mark make an expression too complex.
constexpr int max_waiting = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
const OperatorChar& operator_char(char c) { return operator_chars.of[static_cast<unsigned char>(c)]; }
int precedence(char c) { return operator_char(c).precedence; }
bool is_ident(char c) { return ident_char_class[static_cast<unsigned char>(c)] != 0; }

int32_t negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

ErrorCode push_operator(char c, ErrorCode rc)
{
    expr_op_stack[expr_op_top++] = c;
    if (expr_op_top - 2 >= max_waiting && rc == ErrorCode::none)
        return ErrorCode::too_complex;
    return rc;
}

// The characters a number goes on with after its first: the hexadecimal
// digits in either case, the separator '_' and the radix letters O and H
// (B and D are hexadecimal digits already).
constexpr auto make_number_chars()
{
    struct Table {
        bool of[256];
    } t{};
    for (int c = '0'; c <= '9'; ++c)
        t.of[c] = true;
    for (int c = 'A'; c <= 'F'; ++c)
        t.of[c] = t.of[c - 'A' + 'a'] = true;
    t.of[static_cast<unsigned char>('_')] = true;
    t.of[static_cast<unsigned char>('O')] = true;
    t.of[static_cast<unsigned char>('H')] = true;
    return t;
}
constexpr auto number_chars = make_number_chars();

// The value of each digit of a number, 0 to 15 for 0-9 and A-F (only the
// uppercase letters count); digit_separator for '_', which is skipped;
// not_a_digit for any other character.
constexpr uint8_t digit_separator = 0xFE;
constexpr uint8_t not_a_digit = 0xFF;
constexpr auto make_digit_values()
{
    struct Table {
        uint8_t of[256];
    } t{};
    for (uint8_t& d : t.of)
        d = not_a_digit;
    for (int c = '0'; c <= '9'; ++c)
        t.of[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t.of[c] = static_cast<uint8_t>(c - 'A' + 10);
    t.of[static_cast<unsigned char>('_')] = digit_separator;
    return t;
}
constexpr auto digit_values = make_digit_values();

// The index just past the number that starts at text[start].
int number_end(const char* text, int start)
{
    int i = start + 1;
    while (number_chars.of[static_cast<unsigned char>(text[i])])
        ++i;
    return i;
}

// The value of the number text[start..end); value is written only when
// the digits fit the radix.
ErrorCode number_value(const char* text, int start, int end, int32_t& value)
{
    // The digits are text[first..last). $1F reads as 01FH: after a '$' they
    // are hexadecimal (a lone $ is 0H). Otherwise the last character may
    // name the radix and is then no digit.
    int first = start;
    int last = end;
    uint32_t radix = 10;
    if (text[start] == '$') {
        first = start + 1;
        radix = 16;
    } else {
        switch (text[last - 1]) {
        // clang-format off
        case 'H': radix = 16; --last; break;
        case 'B': radix = 2; --last; break;
        case 'D': radix = 10; --last; break;
        case 'O': radix = 8; --last; break;
        // clang-format on
        default: break;
        }
    }
    uint32_t v = 0;
    for (int k = first; k < last; ++k) {
        uint32_t d = digit_values.of[static_cast<unsigned char>(text[k])];
        if (d < radix)
            v = v * radix + d;
        else if (d != digit_separator)
            return ErrorCode::numeric_format;
    }
    value = static_cast<int32_t>(v);
    return ErrorCode::none;
}

// The index just past the name that starts at text[start].
int name_end(const char* text, int start)
{
    int i = start;
    while (is_ident(text[i]))
        ++i;
    return i;
}

// Looks up the label reference text[start..end) where it stands, ended for
// the lookup by a NUL that then gives way to its follower again. Sets
// expr_self_ref for the line's own label; before the code pass a label
// not found or not yet resolved counts as 0 and sets expr_undefined.
// value is written whatever the code.
ErrorCode label_value(char* text, int start, int end, int32_t& value)
{
    char follower = text[end];
    text[end] = '\0';
    int32_t v = 0;
    LabelTable* table = nullptr;
    ErrorCode rc = find_label(text + start, v, table);
    if (rc != ErrorCode::none && pass == Pass::code) [[unlikely]]
        blame_word(rc, text + start, static_cast<size_t>(end - start), rc == ErrorCode::label_format ? "bad qualifier" : nullptr);
    text[end] = follower;
    if (rc == ErrorCode::none && cur_label != nullptr && found_label == cur_label)
        expr_self_ref = 1;
    if (pass != Pass::code && (rc == ErrorCode::label_not_found || (rc == ErrorCode::none && v == undefined_value))) {
        v = 0;
        rc = ErrorCode::none;
        expr_undefined = 1;
    }
    value = v;
    return rc;
}

}  // namespace

// Applies the top operator to its left operand and value; the result goes
// through the 20-bit rule. The bottom mark and '(' are refused.
static ErrorCode apply_operator(int32_t& value)
{
    int row = operator_char(expr_op_stack[expr_op_top - 1]).row;
    if (row < 0)
        return ErrorCode::operator_error;
    const BinaryOperator& op = binary_operators[row];
    // An operator is pushed with its left operand.
    --expr_op_top;
    int32_t left = expr_value_stack[--expr_value_top];
    if (op.refuses_zero && value == 0)
        return ErrorCode::division_by_zero;
    value = wrap20(static_cast<int32_t>(op.compute(left, value)));
    return ErrorCode::none;
}

// The operator-precedence parse of text, which ends with the end marker
// and has no blank or TAB at either end.
// Character constants and INCLUDE arguments are rare in expressions, so
// their readers stand apart from the loop of the parse.

// The character constant whose opening quote stands at copy[i]: its
// value, with i moved past its closing quote. A doubled quote stands for
// one quote; the last character counts.
[[gnu::cold]] static ErrorCode char_constant(const char* copy, int& i, int32_t& value)
{
    ++i;
    value = 0;
    for (;;) {
        char k = copy[i];
        if (k == end_marker || k == '\0')
            return ErrorCode::quote_unmatched;
        if (k == '\'') {
            if (copy[i + 1] != '\'') {
                ++i;
                return ErrorCode::none;
            }
            value = '\'';
            i += 2;
            continue;
        }
        value = static_cast<unsigned char>(k);
        ++i;
    }
}

// The INCLUDE argument @0..@9 at copy[i]: the digit must be below the
// number of arguments of the file being read.
[[gnu::cold]] static ErrorCode include_argument(const char* copy, int& i, int32_t& value)
{
    int n = static_cast<unsigned char>(copy[i + 1]) - '0';
    int next_arg = cur_file != nullptr ? cur_file->next_arg : 1;
    if (n < 0 || n + 1 >= next_arg || n >= max_include_args)
        return ErrorCode::bad_argument_number;
    value = cur_file->args[n];
    i += 2;
    return ErrorCode::none;
}

static ErrorCode parse_marked(char* copy, int32_t& result)
{
    int32_t value = 0;
    bool operand = false;
    bool minus = false;
    ErrorCode rc = ErrorCode::none;
    int i = 0;

    // An operand read as it is (location counter, character constant,
    // INCLUDE argument) takes a pending minus through the 20-bit rule.
    auto plain_operand = [&] {
        operand = true;
        if (minus) {
            value = wrap20(negate(value));
            minus = false;
        }
    };
    // Numbers and label values always go through the 20-bit rule.
    auto wrapped_operand = [&] {
        operand = true;
        if (minus) {
            value = negate(value);
            minus = false;
        }
        value = wrap20(value);
    };
    // The number or the label reference that starts at copy[i].
    auto read_number = [&] {
        int end = number_end(copy, i);
        rc = number_value(copy, i, end, value);
        i = end;
        if (rc == ErrorCode::none)
            wrapped_operand();
    };
    auto read_name = [&] {
        int start = i;
        i = name_end(copy, start);
        rc = label_value(copy, start, i, value);
        if (rc == ErrorCode::none)
            wrapped_operand();
    };

    // Most texts are one number or one label reference, perhaps after
    // unary signs, so the parse starts with that case: the signs and such
    // an operand are read as the loop below reads them, and when the end
    // marker follows, that operand is the result, with no operator to
    // apply. Any other text goes on in the loop from where this stopped.
    for (PrefixUse sign; (sign = operator_char(copy[i]).prefix) == PrefixUse::plus || sign == PrefixUse::minus; ++i)
        minus = minus != (sign == PrefixUse::minus);
    if (is_digit(copy[i]) || copy[i] == '$')
        read_number();
    else if (is_ident(copy[i]))
        read_name();
    if (rc != ErrorCode::none || (operand && copy[i] == end_marker)) {
        result = value;
        return rc;
    }

    expr_op_stack[1] = bottom_mark;
    expr_op_top = 2;
    expr_value_top = 0;
    for (bool done = false; rc == ErrorCode::none && !done;) {
        char c = copy[i];
        const OperatorChar& spelled = operator_char(c);
        if (is_blank(c)) {
            ++i;
        } else if (is_digit(c) || c == '$') {
            if (operand)
                rc = ErrorCode::missing_operator;
            else
                read_number();
        } else if (is_ident(c)) {
            // A name: its characters are no operator, parenthesis, quote
            // or '@', and a digit has started a number above.
            if (operand)
                rc = ErrorCode::missing_operator;
            else
                read_name();
        } else if (spelled.row >= 0) {
            ++i;
            if (!operand) {
                switch (spelled.prefix) {
                case PrefixUse::location:
                    value = loc;
                    plain_operand();
                    break;
                case PrefixUse::minus: minus = !minus; break;
                case PrefixUse::plus: break;
                case PrefixUse::none: rc = ErrorCode::missing_numeric; break;
                }
            } else {
                while (rc == ErrorCode::none && precedence(expr_op_stack[expr_op_top - 1]) >= spelled.precedence)
                    rc = apply_operator(value);
                expr_value_stack[expr_value_top++] = value;
                rc = push_operator(c, rc);
                operand = false;
            }
        } else if (c == '(') {
            if (operand) {
                rc = ErrorCode::missing_operator;
            } else {
                ++i;
                rc = push_operator('(', rc);
            }
        } else if (c == ')') {
            if (!operand) {
                rc = ErrorCode::missing_numeric;
            } else {
                ++i;
                while (rc == ErrorCode::none && expr_op_stack[expr_op_top - 1] != '(')
                    rc = apply_operator(value);
                if (rc == ErrorCode::none)
                    --expr_op_top;
            }
        } else if (c == '\'') {
            if (operand) {
                rc = ErrorCode::missing_operator;
                continue;
            }
            rc = char_constant(copy, i, value);
            if (rc == ErrorCode::none)
                plain_operand();
        } else if (c == '@') {
            if (operand) {
                rc = ErrorCode::missing_operator;
                continue;
            }
            rc = include_argument(copy, i, value);
            if (rc == ErrorCode::none)
                plain_operand();
        } else if (c == end_marker) {
            if (!operand) {
                rc = ErrorCode::missing_operator;
            } else {
                while (rc == ErrorCode::none && expr_op_top > 2)
                    rc = apply_operator(value);
                done = true;
            }
        } else {
            rc = ErrorCode::unevaluable_operand;
        }
    }
    result = value;
    return rc;
}

ErrorCode evaluate(char* text, size_t length, int32_t& result)
{
    expr_undefined = 0;
    expr_self_ref = 0;
    size_t first = 0;
    trim(text, first, length);
    if (length == first)
        return ErrorCode::missing_operand;
    // The end marker goes in after the text for the parse, and the
    // character it covers is put back after it. No scan reads past it.
    char saved = text[length];
    text[length] = end_marker;
    ErrorCode rc = parse_marked(text + first, result);
    text[length] = saved;
    return rc;
}
