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
// The precedence of the entry on top of the operator stack.
int top_precedence() { return stack_precedences.of[static_cast<unsigned char>(expr_op_stack[expr_op_top - 1])]; }
bool is_ident(char c) { return ident_char_class[static_cast<unsigned char>(c)] != 0; }

int32_t negate(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

// Pushes code (a row of operators, or paren_code) on the operator stack.
ErrorCode push_operator(char code, ErrorCode rc)
{
    expr_op_stack[expr_op_top++] = code;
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
    const char* c = text + start + 1;
    while (number_chars.of[static_cast<unsigned char>(*c)])
        ++c;
    return static_cast<int>(c - text);
}

// The value of the number text[start..end); value is written only when
// the digits fit the radix.
[[gnu::always_inline]] inline ErrorCode number_value(const char* text, int start, int end, int32_t& value)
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
    for (const char *c = text + first, *end_of_digits = text + last; c < end_of_digits; ++c) {
        uint32_t d = digit_values.of[static_cast<unsigned char>(*c)];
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
    const char* c = text + start;
    while (is_ident(*c))
        ++c;
    return static_cast<int>(c - text);
}

// Looks up the label reference text[start..end) where it stands, ended for
// the lookup by a NUL that then gives way to its follower again. Sets
// expr_self_ref for the line's own label. value is written whatever the
// code.
[[gnu::always_inline]] inline ErrorCode find_reference(char* text, int start, int end, int32_t& value)
{
    char follower = text[end];
    text[end] = '\0';
    LabelTable* table = nullptr;
    ErrorCode rc = find_label(text + start, value, table);
    text[end] = follower;
    if (rc == ErrorCode::none && cur_label != nullptr && found_label == cur_label)
        expr_self_ref = 1;
    return rc;
}

// The reference text[start..end) that the code pass could not take: the
// culprit of the report.
[[gnu::cold]] void blame_reference(const char* text, int start, int end, ErrorCode rc)
{
    blame_word(rc, text + start, static_cast<size_t>(end - start), rc == ErrorCode::label_format ? "bad qualifier" : nullptr);
}

// A reference that was not found, made again for a name before "!=" that
// ends in the qualifier: A!=B is A != B. A name that ends in the
// qualifier names what it names without it, so only a search that did
// not find it needs to be made again (with SCOPE_ON, A is searched in the
// enclosing levels, A! is not).
[[gnu::cold]] ErrorCode label_before_not_equal(char* text, int start, int end, int32_t& value)
{
    if (text[end] != '=' || text[end - 1] != qualifier_char || end - 1 == start)
        return ErrorCode::label_not_found;
    return find_reference(text, start, end - 1, value);
}

// The value of the label reference text[start..end): before the code pass
// a label not found or not yet resolved counts as 0 and sets
// expr_undefined (but not in an operand that is not evaluated).
[[gnu::always_inline]] inline ErrorCode label_value(char* text, int start, int end, int32_t& value)
{
    int32_t v = 0;
    ErrorCode rc = find_reference(text, start, end, v);
    if (pass != Pass::code && (rc == ErrorCode::label_not_found || (rc == ErrorCode::none && v == undefined_value))) {
        if (rc == ErrorCode::label_not_found)
            rc = label_before_not_equal(text, start, end, v);
        if (rc == ErrorCode::label_not_found || v == undefined_value) {
            v = 0;
            if (expr_skip_from == 0)
                expr_undefined = 1;
        }
        rc = ErrorCode::none;
    }
    value = v;
    return rc;
}

}  // namespace

// The operators whose apply step goes beyond left op right: the divisions,
// which refuse a right operand of 0 (where it is evaluated); the prefix
// operators and functions, whose left operand tells whether a minus came
// before them; and the logical operators, whose right operand is
// evaluated again from here on when they decided without it.
[[gnu::cold]] static ErrorCode apply_irregular(const Operator& op, int32_t left, int32_t& value)
{
    switch (op.kind) {
    case OperatorKind::refuses_zero:
        if (value == 0) {
            if (expr_skip_from == 0)
                return ErrorCode::division_by_zero;
            return ErrorCode::none;
        }
        break;
    case OperatorKind::prefix:
        value = wrap20(static_cast<int32_t>(op.compute(0, value)));
        if (left != 0)
            value = wrap20(negate(value));
        return ErrorCode::none;
    case OperatorKind::logical_and:
    case OperatorKind::logical_or:
        if (expr_op_top == expr_skip_from)
            expr_skip_from = 0;
        break;
    case OperatorKind::plain:
    case OperatorKind::defined: break;
    }
    value = wrap20(static_cast<int32_t>(op.compute(left, value)));
    return ErrorCode::none;
}

// Applies the top operator to its left operand and value; the result goes
// through the 20-bit rule. The bottom mark and '(' are refused.
static ErrorCode apply_operator(int32_t& value)
{
    unsigned row = static_cast<unsigned char>(expr_op_stack[expr_op_top - 1]);
    if (row >= static_cast<unsigned>(operator_count))
        return ErrorCode::operator_error;
    const Operator& op = operators[row];
    // An operator is pushed with its left operand.
    --expr_op_top;
    int32_t left = expr_value_stack[--expr_value_top];
    if (op.kind != OperatorKind::plain) [[unlikely]]
        return apply_irregular(op, left, value);
    value = wrap20(static_cast<int32_t>(op.compute(left, value)));
    return ErrorCode::none;
}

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

// The label name of DEFINED(name), whose '(' stands at copy[i]: 1 when
// the label is defined, 0 when not, with i moved past the ')'. Blanks may
// stand around the name.
[[gnu::cold]] static ErrorCode defined_value(char* copy, int& i, int32_t& value)
{
    int k = i + 1;
    while (is_blank(copy[k]))
        ++k;
    int start = k;
    k = name_end(copy, start);
    int end = k;
    while (is_blank(copy[k]))
        ++k;
    if (end == start || copy[k] != ')')
        return ErrorCode::defined_needs_name;
    char follower = copy[end];
    copy[end] = '\0';
    bool defined = false;
    ErrorCode rc = label_defined(copy + start, defined);
    copy[end] = follower;
    value = defined ? 1 : 0;
    i = k + 1;
    return rc;
}

// The row of the function named by the length characters at name, or -1.
static int function_row(const char* name, int length)
{
    for (int row = 0; row < operator_count; ++row) {
        const char* word = operators[row].spelling;
        if (is_function(operators[row]) && length_of(word) == length &&
            std::memcmp(word, name, static_cast<size_t>(length)) == 0)
            return row;
    }
    return -1;
}

// A binary operator, once the operators waiting that bind at least as
// tightly have been applied, waits with value as its left operand.
[[gnu::always_inline]] static inline ErrorCode push_binary(int row, int precedence, int32_t& value, ErrorCode rc)
{
    while (rc == ErrorCode::none && top_precedence() >= precedence)
        rc = apply_operator(value);
    expr_value_stack[expr_value_top++] = value;
    return push_operator(static_cast<char>(row), rc);
}

// A prefix operator or function waits for its operand; a minus before it
// applies to its result, and its left operand says so.
static ErrorCode push_prefix(int row, bool minus, ErrorCode rc)
{
    expr_value_stack[expr_value_top++] = minus ? 1 : 0;
    return push_operator(static_cast<char>(row), rc);
}

// Where the parse stands after one of its rarer steps, which stand apart
// from its loop.
struct Step {
    int i;  // where the parse goes on
    int32_t value;
    bool operand;
    bool minus;
    bool taken;  // for function_or_not: read as more than a name
    ErrorCode rc;
};

// An operator character that also begins a two-character spelling, or
// that spells a prefix operator only, at copy[i]: the longest spelling
// there, with i moved past it. A && or || whose left operand decides the
// result has its right operand read without being evaluated.
[[gnu::cold]] static Step closer_operator(const char* copy, int i, int32_t value, bool operand, bool minus, ErrorCode rc)
{
    Step at{i, value, operand, minus, false, rc};
    int row = operator_chars.of[static_cast<unsigned char>(copy[i])].row;
    int length = 1;
    for (const auto& pair : operator_pairs.of[static_cast<unsigned char>(copy[i])]) {
        if (pair.second != '\0' && pair.second == copy[i + 1]) {
            row = pair.row;
            length = 2;
            break;
        }
    }
    // A!=B: the name A! stands for A, and its qualifier begins the "!=".
    if (at.operand && copy[i] == '=' && copy[i - 1] == qualifier_char) {
        row = not_equal_row;
        length = 1;
    }
    const Operator& op = operators[row];
    if (op.spelling[length] != '\0' && row != not_equal_row) {
        at.rc = ErrorCode::unevaluable_operand;
        return at;
    }
    at.i = i + length;
    if (!at.operand) {
        if (op.prefix == PrefixUse::apply) {
            at.rc = push_prefix(row, at.minus, at.rc);
            at.minus = false;
        } else {
            at.rc = ErrorCode::missing_numeric;
        }
        return at;
    }
    if (op.kind == OperatorKind::prefix) {
        at.rc = ErrorCode::missing_operator;
        return at;
    }
    at.rc = push_binary(row, op.precedence, at.value, at.rc);
    at.operand = false;
    bool decided = op.kind == OperatorKind::logical_and ? at.value == 0 : op.kind == OperatorKind::logical_or && at.value != 0;
    if (decided && expr_skip_from == 0)
        expr_skip_from = expr_op_top - 1;
    return at;
}

// The second character of a two-character spelling whose first one has
// been read as an operator alone, right before copy[i] (see
// OperatorChar): that operator gives way to the longer one, which is
// pushed in its place. Any other operator character where an operand is
// expected is missing_numeric.
[[gnu::cold]] static Step second_of_pair(const char* copy, int i, int32_t value, ErrorCode rc)
{
    Step at{i, value, false, false, false, ErrorCode::missing_numeric};
    if (i == 0)
        return at;
    unsigned char first = static_cast<unsigned char>(copy[i - 1]);
    int alone = operator_chars.of[first].row;
    if (alone < 0 || static_cast<unsigned char>(expr_op_stack[expr_op_top - 1]) != alone)
        return at;
    for (const auto& pair : operator_pairs.of[first]) {
        if (pair.second == '\0' || pair.second != copy[i])
            continue;
        // Back to the left operand of the first character's operator.
        --expr_op_top;
        at.value = expr_value_stack[--expr_value_top];
        const Operator& op = operators[pair.row];
        at.rc = push_binary(pair.row, op.precedence, at.value, rc);
        bool decided = op.kind == OperatorKind::logical_and ? at.value == 0 : op.kind == OperatorKind::logical_or && at.value != 0;
        if (decided && expr_skip_from == 0)
            expr_skip_from = expr_op_top - 1;
        at.i = i + 1;
        return at;
    }
    return at;
}

// The name at copy[start..at.i), right before '(': a function (perhaps
// after the logical not '!'), or the logical not of a parenthesis. Taken
// when it was read as one: the parse goes on at the '(' after it, or past
// the ')' of DEFINED with its answer as the value; before the operator
// stack is set up, it goes back to start, for the loop of the parse to
// read the name again. Not taken for a plain name.
[[gnu::cold]] static Step function_or_not(char* copy, int start, int i, int32_t value, bool minus, ErrorCode rc)
{
    Step at{i, value, false, minus, false, rc};
    bool negated = copy[start] == qualifier_char;
    int word = negated ? start + 1 : start;
    int row = function_row(copy + word, at.i - word);
    at.taken = row >= 0 || (negated && word == at.i);
    if (!at.taken)
        return at;
    if (expr_op_top == 0) {
        at.i = start;
        return at;
    }
    if (negated) {
        at.rc = push_prefix(not_row, at.minus, at.rc);
        at.minus = false;
    }
    if (row < 0 || at.rc != ErrorCode::none)
        return at;
    if (operators[row].kind != OperatorKind::defined) {
        at.rc = push_prefix(row, at.minus, at.rc);
        at.minus = false;
        return at;
    }
    at.rc = defined_value(copy, at.i, at.value);
    if (at.rc == ErrorCode::none) {
        at.operand = true;
        if (at.minus)
            at.value = wrap20(negate(at.value));
        at.minus = false;
    }
    return at;
}

// Where the parse of a text stands: the text, the index of the next
// character, the value read last, whether it is an operand (else an
// operator or '(' came last), a minus waiting for the next operand, and
// the code of the first fault. The steps are inlined into the parse,
// which keeps these in registers.
struct Parse {
    char* copy;
    int i;
    int32_t value;
    bool operand;
    bool minus;
    ErrorCode rc;

    // Where one of the rarer steps, which stand apart, left the parse.
    [[gnu::always_inline]] void take(const Step& next)
    {
        i = next.i;
        value = next.value;
        operand = next.operand;
        minus = next.minus;
        rc = next.rc;
    }
    // An operand read as it is (location counter, character constant,
    // INCLUDE argument) takes a pending minus through the 20-bit rule.
    [[gnu::always_inline]] void plain_operand()
    {
        operand = true;
        if (minus) {
            value = wrap20(negate(value));
            minus = false;
        }
    }
    // Numbers and label values always go through the 20-bit rule.
    [[gnu::always_inline]] void wrapped_operand()
    {
        operand = true;
        if (minus) {
            value = negate(value);
            minus = false;
        }
        value = wrap20(value);
    }
    // The number that starts at copy[i].
    [[gnu::always_inline]] void read_number()
    {
        int end = number_end(copy, i);
        rc = number_value(copy, i, end, value);
        i = end;
        if (rc == ErrorCode::none)
            wrapped_operand();
    }
    // The label reference that starts at copy[i]; a name right before '('
    // may be a function or the logical not.
    [[gnu::always_inline]] void read_name()
    {
        int start = i;
        i = name_end(copy, start);
        if (copy[i] == '(') [[unlikely]] {
            Step next = function_or_not(copy, start, i, value, minus, rc);
            if (next.taken) {
                take(next);
                return;
            }
        }
        rc = label_value(copy, start, i, value);
        if (rc == ErrorCode::none) {
            wrapped_operand();
            return;
        }
        if (rc == ErrorCode::label_not_found) {
            rc = label_before_not_equal(copy, start, i, value);
            // An operand that is not evaluated needs no label.
            if (rc == ErrorCode::label_not_found && expr_skip_from != 0) {
                rc = ErrorCode::none;
                value = 0;
            }
            if (rc == ErrorCode::none)
                wrapped_operand();
        }
        if (rc != ErrorCode::none && pass == Pass::code)
            blame_reference(copy, start, i, rc);
    }
    // The operator character c, spelled: after an operand a binary
    // operator, where an operand is expected a sign, the location counter
    // or a prefix operator.
    [[gnu::always_inline]] void read_operator(const OperatorChar& spelled)
    {
        if (spelled.closer_look) [[unlikely]] {
            take(closer_operator(copy, i, value, operand, minus, rc));
            return;
        }
        ++i;
        if (operand) {
            rc = push_binary(spelled.row, spelled.precedence, value, rc);
            operand = false;
            return;
        }
        switch (spelled.prefix) {
        case PrefixUse::location:
            value = loc;
            plain_operand();
            break;
        case PrefixUse::minus: minus = !minus; break;
        case PrefixUse::plus: break;
        case PrefixUse::apply:
            rc = push_prefix(spelled.row, minus, rc);
            minus = false;
            break;
        case PrefixUse::none: {
            Step next = second_of_pair(copy, i - 1, value, rc);
            i = next.i;
            value = next.value;
            rc = next.rc;
            break;
        }
        }
    }
    // A ')' after an operand applies the operators waiting since its '('.
    [[gnu::always_inline]] void close_parenthesis()
    {
        if (!operand) {
            rc = ErrorCode::missing_numeric;
            return;
        }
        ++i;
        while (rc == ErrorCode::none && expr_op_stack[expr_op_top - 1] != paren_code)
            rc = apply_operator(value);
        if (rc == ErrorCode::none)
            --expr_op_top;
    }
    // A character constant (c is the quote) or an INCLUDE argument ('@').
    [[gnu::always_inline]] void read_quoted_or_argument(char c)
    {
        if (operand) {
            rc = ErrorCode::missing_operator;
            return;
        }
        rc = c == '\'' ? char_constant(copy, i, value) : include_argument(copy, i, value);
        if (rc == ErrorCode::none)
            plain_operand();
    }
};

// The operator-precedence parse of copy, which ends with the end marker
// and has no blank or TAB at either end.
static ErrorCode parse_marked(char* copy, int32_t& result)
{
    Parse p{copy, 0, 0, false, false, ErrorCode::none};

    // Most texts are one number or one label reference, perhaps after
    // unary signs, so the parse starts with that case: the signs and such
    // an operand are read as the loop below reads them, and when the end
    // marker follows, that operand is the result, with no operator to
    // apply. Any other text goes on in the loop from where this stopped.
    for (PrefixUse sign; (sign = operator_char(copy[p.i]).prefix) == PrefixUse::plus || sign == PrefixUse::minus; ++p.i)
        p.minus = p.minus != (sign == PrefixUse::minus);
    if (is_digit(copy[p.i]) || copy[p.i] == '$')
        p.read_number();
    else if (is_ident(copy[p.i]))
        p.read_name();
    if (p.rc != ErrorCode::none || (p.operand && copy[p.i] == end_marker)) {
        result = p.value;
        return p.rc;
    }

    expr_op_stack[1] = bottom_code;
    expr_op_top = 2;
    expr_value_top = 0;
    for (bool done = false; p.rc == ErrorCode::none && !done;) {
        char c = copy[p.i];
        const OperatorChar& spelled = operator_char(c);
        if (is_blank(c)) {
            ++p.i;
        } else if (is_digit(c) || c == '$') {
            if (p.operand)
                p.rc = ErrorCode::missing_operator;
            else
                p.read_number();
        } else if (is_ident(c)) {
            // A name: its characters are no operator, parenthesis, quote
            // or '@', and a digit has started a number above. After an
            // operand only "!=" may begin with one.
            if (!p.operand) {
                p.read_name();
            } else if (c == qualifier_char && copy[p.i + 1] == '=') {
                p.i += 2;
                p.rc = push_binary(not_equal_row, operators[not_equal_row].precedence, p.value, p.rc);
                p.operand = false;
            } else {
                p.rc = ErrorCode::missing_operator;
            }
        } else if (spelled.row >= 0) {
            p.read_operator(spelled);
        } else if (c == '(') {
            if (p.operand) {
                p.rc = ErrorCode::missing_operator;
            } else {
                ++p.i;
                p.rc = push_operator(paren_code, p.rc);
            }
        } else if (c == ')') {
            p.close_parenthesis();
        } else if (c == '\'' || c == '@') {
            p.read_quoted_or_argument(c);
        } else if (c == end_marker) {
            if (!p.operand) {
                p.rc = ErrorCode::missing_operator;
            } else {
                while (p.rc == ErrorCode::none && expr_op_top > 2)
                    p.rc = apply_operator(p.value);
                done = true;
            }
        } else {
            p.rc = ErrorCode::unevaluable_operand;
        }
    }
    // The stacks are left empty: the next parse sets them up when it gets
    // past a lone operand, and a function before that waits for it. An
    // evaluation stopped by an error may leave an operand unevaluated.
    expr_op_top = 0;
    expr_skip_from = 0;
    result = p.value;
    return p.rc;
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
