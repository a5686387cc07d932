// The expression evaluator: an operator-precedence parser with an operator
// stack and a value stack, and the 20-bit rule on every value.
#include <climits>
#include <cstring>

#include "expr/expr.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// Slot 1 holds the bottom mark 'S'; sp names the next free slot. 15
// entries above the mark make an expression too complex.
constexpr int operator_slots = 16;
constexpr int max_waiting = 15;
char op_stack[operator_slots + 1];
int32_t value_stack[operator_slots + 1];
int sp;
int vsp;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int precedence(char c) { return op_precedence[static_cast<unsigned char>(c)]; }
bool is_ident(char c) { return ident_char_class[static_cast<unsigned char>(c)] != 0; }

int32_t negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

ErrorCode push_operator(char c, ErrorCode rc)
{
    op_stack[sp++] = c;
    if (sp - 2 >= max_waiting && rc == ErrorCode::none)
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
// the digits fit the radix. Inline: the lone-operand path and the parser
// both take it in line.
inline ErrorCode number_value(const char* text, int start, int end, int32_t& value)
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
        case 'H': radix = 16; --last; break;
        case 'B': radix = 2; --last; break;
        case 'D': radix = 10; --last; break;
        case 'O': radix = 8; --last; break;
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

// Most operands are one number or one label reference, perhaps after
// unary signs. Such a text, ended by the end marker, is evaluated here
// without the operator stacks, to the value and code the full parse
// gives; returns false for any other text, having looked nothing up.
inline bool evaluate_single_operand(char* text, int32_t& result, ErrorCode& rc)
{
    int i = 0;
    bool minus = false;
    while (text[i] == '+' || text[i] == '-') {
        minus = minus != (text[i] == '-');
        ++i;
    }
    int32_t value = 0;
    if (is_digit(text[i]) || text[i] == '$') {
        int end = number_end(text, i);
        if (text[end] != end_marker)
            return false;
        rc = number_value(text, i, end, value);
    } else if (is_ident(text[i])) {
        int end = name_end(text, i);
        if (text[end] != end_marker)
            return false;
        rc = label_value(text, i, end, value);
    } else {
        return false;
    }
    if (rc == ErrorCode::none) {
        if (minus)
            value = negate(value);
        value = wrap20(value);
    }
    result = value;
    return true;
}

}  // namespace

// Applies the top operator to its left operand and value; the result goes
// through the 20-bit rule. The bottom mark and '(' are refused.
static ErrorCode apply_operator(int32_t& value)
{
    char op = op_stack[sp - 1];
    switch (op) {
    case '+': case '-': case '*': case '/': case '%': case '&': case '|': break;
    default: return ErrorCode::operator_error;
    }
    if (vsp == 0)
        return ErrorCode::operator_error;
    --sp;
    int32_t left = value_stack[--vsp];
    int32_t right = value;
    uint32_t l = static_cast<uint32_t>(left);
    uint32_t r = static_cast<uint32_t>(right);
    uint32_t result = 0;
    switch (op) {
    case '+': result = l + r; break;
    case '-': result = l - r; break;
    case '*': result = l * r; break;
    case '/':
    case '%':
        if (right == 0)
            return ErrorCode::division_by_zero;
        if (left == INT32_MIN && right == -1)
            result = op == '/' ? l : 0;   // the quotient wraps; nothing remains
        else
            result = static_cast<uint32_t>(op == '/' ? left / right : left % right);
        break;
    case '&': result = l & r; break;
    case '|': result = l | r; break;
    }
    value = wrap20(static_cast<int32_t>(result));
    return ErrorCode::none;
}

static ErrorCode parse_marked(char* copy, int32_t& result);

// Evaluates text, which ends with the end marker and has no blank or TAB
// at either end: a lone operand directly, anything else through the full
// parse. Both entry points take this in line; the full parse stays out of
// line, which keeps the common path short.
inline ErrorCode evaluate_marked(char* text, int32_t& result)
{
    ErrorCode rc = ErrorCode::none;
    if (evaluate_single_operand(text, result, rc))
        return rc;
    return parse_marked(text, result);
}

// Narrows text[0..length) to its part without outer blanks and TABs:
// returns the index of its first character and lowers length to the end.
static size_t strip_blanks(const char* text, size_t& length)
{
    size_t first = 0;
    while (first < length && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (length > first && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    return first;
}

ErrorCode evaluate(const char* text, int32_t& result)
{
    // The text comes from a source line; a longer one cannot be a valid
    // operand and is refused rather than cut.
    char copy[line_buffer_size + 4];
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(line_buffer_size))
        return ErrorCode::too_complex;
    expr_undefined = 0;
    expr_self_ref = 0;
    // The text without its outer blanks and TABs, copied once and ended by
    // the end marker.
    size_t first = strip_blanks(text, length);
    if (length == first)
        return ErrorCode::missing_operand;
    length -= first;
    std::memcpy(copy, text + first, length);
    copy[length] = end_marker;
    return evaluate_marked(copy, result);
}

ErrorCode evaluate_field(char* text, size_t length, int32_t& result)
{
    // A text that fills its buffer goes through evaluate, which refuses
    // or copies it as it does any other text.
    if (length + 2 > static_cast<size_t>(line_buffer_size))
        return evaluate(text, result);
    return evaluate_span(text, length, result);
}

ErrorCode evaluate_span(char* text, size_t length, int32_t& result)
{
    expr_undefined = 0;
    expr_self_ref = 0;
    size_t first = strip_blanks(text, length);
    if (length == first)
        return ErrorCode::missing_operand;
    // The end marker goes in after the text for the parse, and the
    // character it covers is put back after it. No scan reads past it.
    char saved = text[length];
    text[length] = end_marker;
    ErrorCode rc = evaluate_marked(text + first, result);
    text[length] = saved;
    return rc;
}

// The operator-precedence parse of text, which ends with the end marker
// and has no blank or TAB at either end.
static ErrorCode parse_marked(char* copy, int32_t& result)
{
    op_stack[1] = 'S';
    sp = 2;
    vsp = 0;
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

    for (bool done = false; rc == ErrorCode::none && !done;) {
        char c = copy[i];
        int p = precedence(c);
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (is_digit(c) || c == '$') {
            if (operand) {
                rc = ErrorCode::missing_operator;
            } else {
                int end = number_end(copy, i);
                rc = number_value(copy, i, end, value);
                i = end;
                if (rc == ErrorCode::none)
                    wrapped_operand();
            }
        } else if (p >= 3 && p <= 7) {
            ++i;
            if (!operand) {
                if (c == '*') {
                    value = loc;
                    plain_operand();
                } else if (c == '-') {
                    minus = !minus;
                } else if (c != '+') {
                    rc = ErrorCode::missing_numeric;
                }
            } else {
                while (rc == ErrorCode::none && precedence(op_stack[sp - 1]) >= p)
                    rc = apply_operator(value);
                value_stack[vsp++] = value;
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
                while (rc == ErrorCode::none && op_stack[sp - 1] != '(')
                    rc = apply_operator(value);
                if (rc == ErrorCode::none)
                    --sp;
            }
        } else if (c == '\'') {
            if (operand) {
                rc = ErrorCode::missing_operator;
                continue;
            }
            // A doubled quote stands for one quote; the last character counts.
            ++i;
            value = 0;
            for (;;) {
                char k = copy[i];
                if (k == end_marker || k == '\0') {
                    rc = ErrorCode::quote_unmatched;
                    break;
                }
                if (k == '\'') {
                    if (copy[i + 1] == '\'') {
                        value = '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value = static_cast<unsigned char>(k);
                ++i;
            }
            if (rc == ErrorCode::none)
                plain_operand();
        } else if (c == '@') {
            if (operand) {
                rc = ErrorCode::missing_operator;
                continue;
            }
            // @0..@9: the digit must be below the number of arguments.
            int n = static_cast<unsigned char>(copy[i + 1]) - '0';
            int next_arg = cur_file != nullptr ? cur_file->next_arg : 1;
            if (n < 0 || n + 1 >= next_arg || n >= max_include_args) {
                rc = ErrorCode::bad_argument_number;
            } else {
                value = cur_file->args[n];
                i += 2;
                plain_operand();
            }
        } else if (c == end_marker) {
            if (!operand) {
                rc = ErrorCode::missing_operator;
            } else {
                while (rc == ErrorCode::none && sp > 2)
                    rc = apply_operator(value);
                done = true;
            }
        } else if (is_ident(c)) {
            if (operand) {
                rc = ErrorCode::missing_operator;
                continue;
            }
            int start = i;
            i = name_end(copy, start);
            rc = label_value(copy, start, i, value);
            if (rc == ErrorCode::none)
                wrapped_operand();
        } else {
            rc = ErrorCode::unevaluable_operand;
        }
    }
    result = value;
    return rc;
}
