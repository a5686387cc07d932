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
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int precedence(char c) { return op_precedence[static_cast<unsigned char>(c)]; }

int32_t negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

ErrorCode push_operator(char c, ErrorCode rc)
{
    op_stack[sp++] = c;
    if (sp - 2 >= max_waiting && rc == ErrorCode::none)
        return ErrorCode::too_complex;
    return rc;
}

// Reads a number starting at text[i]; advances i past it.
ErrorCode read_number(const char* text, int& i, int32_t& value)
{
    int start = i;
    ++i;
    while (is_hex_digit(text[i]) || text[i] == '_' || text[i] == 'O' || text[i] == 'H')
        ++i;
    // The digits are text[first..last). $1F reads as 01FH: after a '$' they
    // are hexadecimal (a lone $ is 0H). Otherwise the last character may
    // name the radix and is then no digit.
    int first = start;
    int last = i;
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
        char c = text[k];
        uint32_t d;
        if (c == '_')
            continue;
        if (is_digit(c))
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return ErrorCode::numeric_format;
        if (d >= radix)
            return ErrorCode::numeric_format;
        v = v * radix + d;
    }
    value = static_cast<int32_t>(v);
    return ErrorCode::none;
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

static ErrorCode evaluate_marked(char* copy, int32_t& result);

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
    copy[length + 1] = '\0';
    return evaluate_marked(copy, result);
}

ErrorCode evaluate_field(char* text, size_t length, int32_t& result)
{
    // A text that fills its buffer leaves no room for the end marker.
    if (length + 2 > static_cast<size_t>(line_buffer_size))
        return evaluate(text, result);
    expr_undefined = 0;
    expr_self_ref = 0;
    size_t first = strip_blanks(text, length);
    if (length == first)
        return ErrorCode::missing_operand;
    // The end marker and a NUL go in after the text for the parse, and
    // the two characters they cover are put back after it.
    char saved[2] = {text[length], text[length + 1]};
    text[length] = end_marker;
    text[length + 1] = '\0';
    ErrorCode rc = evaluate_marked(text + first, result);
    text[length] = saved[0];
    text[length + 1] = saved[1];
    return rc;
}

// Parses text, which ends with the end marker, and has no blank or TAB at
// either end.
static ErrorCode evaluate_marked(char* copy, int32_t& result)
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
            } else if ((rc = read_number(copy, i, value)) == ErrorCode::none) {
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
        } else if (ident_char_class[static_cast<unsigned char>(c)]) {
            if (operand) {
                rc = ErrorCode::missing_operator;
                continue;
            }
            // The name is looked up where it stands in the copy, ended for
            // the lookup by a NUL that then gives way to its follower again.
            int start = i;
            while (ident_char_class[static_cast<unsigned char>(copy[i])])
                ++i;
            char follower = copy[i];
            copy[i] = '\0';
            int32_t v = 0;
            LabelTable* table = nullptr;
            rc = find_label(copy + start, v, table);
            copy[i] = follower;
            if (rc == ErrorCode::none && cur_label != nullptr && found_label == cur_label)
                expr_self_ref = 1;
            if (pass != 3 && (rc == ErrorCode::label_not_found || (rc == ErrorCode::none && v == undefined_value))) {
                v = 0;
                rc = ErrorCode::none;
                expr_undefined = 1;
            }
            value = v;
            if (rc == ErrorCode::none)
                wrapped_operand();
        } else {
            rc = ErrorCode::unevaluable_operand;
        }
    }
    result = value;
    return rc;
}
