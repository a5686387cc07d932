// The operators and functions of expressions, one row each: the spelling,
// how tightly it binds, what its first character stands for where an
// operand is expected, what kind of operator it is, and what it computes.
// The evaluator's character tables, its test of "is an operator" and its
// step that applies one are all built from these rows, so that a new
// operator is a new row.
#pragma once

#include <climits>
#include <cstdint>

// What an operator's character stands for where an operand is expected:
// before the first operand, after another operator or after '('.
enum class PrefixUse : uint8_t {
    none,      // nothing: the operand is missing (missing_numeric)
    plus,      // a sign that leaves the operand after it as it is
    minus,     // a sign that negates the operand after it
    location,  // the location counter, an operand itself
    apply,     // a prefix operator, applied to the operand after it
};

enum class OperatorKind : uint8_t {
    plain,         // left op right
    refuses_zero,  // left op right; a right operand of 0 is a division by zero
    // left op right, 1 or 0. The left operand alone decides when it is 0
    // (and) or not 0 (or): the right operand is then read but not
    // evaluated, so its labels need not exist and a division by zero in
    // it is none.
    logical_and,
    logical_or,
    prefix,   // op right: a prefix operator, or a function of the expression in the parentheses after its name
    defined,  // a function of the label name in the parentheses after its name
};

struct Operator {
    // One or two characters for an operator; a word for a function, which
    // is read as one where its name is followed by '(' at once.
    const char* spelling;
    // The higher, the tighter it binds; operators of one precedence are
    // applied from left to right. Every one is above open_paren_precedence.
    uint8_t precedence;
    PrefixUse prefix;
    OperatorKind kind;
    // left op right in 32 bits that wrap, before the 20-bit rule; a prefix
    // operator or function gets 0 as its left operand.
    uint32_t (*compute)(int32_t left, int32_t right);
};

// The precedences below every operator: the bottom mark of the operator
// stack (1) and an open parenthesis on it (2), at which the operators
// waiting above are applied and stop.
constexpr uint8_t bottom_mark_precedence = 1;
constexpr uint8_t open_paren_precedence = 2;

constexpr uint32_t bits_of(int32_t v) { return static_cast<uint32_t>(v); }
constexpr uint32_t truth(bool b) { return b ? 1u : 0u; }
// A shift by 32 places or more (a negative count is a large one) leaves
// nothing.
constexpr uint32_t shifted_left(int32_t v, int32_t n) { return bits_of(n) >= 32 ? 0u : bits_of(v) << bits_of(n); }
constexpr uint32_t shifted_right(int32_t v, int32_t n) { return bits_of(n) >= 32 ? 0u : bits_of(v) >> bits_of(n); }

// Tightest first: prefix operators and functions 14; * / 13; + - 12; % 11;
// << >> 10; & 9; ^ 8; | 7; < <= > >= 6; == = != <> 5; && 4; || 3. The
// seven operators * / + - % & | keep the order they have always had;
// & ^ | bind above the comparisons, so that FLAGS&1 == 1 tests a bit.
// Comparisons take the values as they are after the 20-bit rule (so -1,
// which is FFFFFh, is above 0), and they and the logical operators give
// 1 or 0.
inline constexpr Operator operators[] = {
    // clang-format off
    {"||", 3,  PrefixUse::none,     OperatorKind::logical_or,   [](int32_t l, int32_t r) { return truth(l != 0 || r != 0); }},
    {"&&", 4,  PrefixUse::none,     OperatorKind::logical_and,  [](int32_t l, int32_t r) { return truth(l != 0 && r != 0); }},
    {"==", 5,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l == r); }},
    {"=",  5,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l == r); }},
    {"!=", 5,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l != r); }},
    {"<>", 5,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l != r); }},
    {"<",  6,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l < r); }},
    {"<=", 6,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l <= r); }},
    {">",  6,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l > r); }},
    {">=", 6,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return truth(l >= r); }},
    {"|",  7,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return bits_of(l) | bits_of(r); }},
    {"^",  8,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return bits_of(l) ^ bits_of(r); }},
    {"&",  9,  PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return bits_of(l) & bits_of(r); }},
    {"<<", 10, PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return shifted_left(l, r); }},
    {">>", 10, PrefixUse::none,     OperatorKind::plain,        [](int32_t l, int32_t r) { return shifted_right(l, r); }},
    // The remainder takes the sign of the left operand; nothing remains
    // of the one division whose quotient does not fit.
    {"%",  11, PrefixUse::none,     OperatorKind::refuses_zero, [](int32_t l, int32_t r) { return l == INT32_MIN && r == -1 ? 0u : bits_of(l % r); }},
    {"+",  12, PrefixUse::plus,     OperatorKind::plain,        [](int32_t l, int32_t r) { return bits_of(l) + bits_of(r); }},
    {"-",  12, PrefixUse::minus,    OperatorKind::plain,        [](int32_t l, int32_t r) { return bits_of(l) - bits_of(r); }},
    {"*",  13, PrefixUse::location, OperatorKind::plain,        [](int32_t l, int32_t r) { return bits_of(l) * bits_of(r); }},
    // The quotient is truncated towards zero; that of INT32_MIN by -1 wraps.
    {"/",  13, PrefixUse::none,     OperatorKind::refuses_zero, [](int32_t l, int32_t r) { return l == INT32_MIN && r == -1 ? bits_of(l) : bits_of(l / r); }},
    {"~",  14, PrefixUse::apply,    OperatorKind::prefix,       [](int32_t, int32_t r) { return ~bits_of(r); }},
    // '!' is a name character too (BLK!NAME): it is the logical not only
    // right before '(' or a function's name and '(', as in !(X) and
    // !DEFINED(X), and "not equal" only right before '='.
    {"!",  14, PrefixUse::apply,    OperatorKind::prefix,       [](int32_t, int32_t r) { return truth(r == 0); }},
    // Bits 0-7, 8-15 and 16-19 (the 64K page) of a value.
    {"LOW",     14, PrefixUse::apply, OperatorKind::prefix,     [](int32_t, int32_t r) { return bits_of(r) & 0xFFu; }},
    {"HIGH",    14, PrefixUse::apply, OperatorKind::prefix,     [](int32_t, int32_t r) { return bits_of(r) >> 8 & 0xFFu; }},
    {"PAGE",    14, PrefixUse::apply, OperatorKind::prefix,     [](int32_t, int32_t r) { return bits_of(r) >> 16 & 0xFu; }},
    // 1 when the label has been defined in this pass before the line, as
    // IFDEF tests it.
    {"DEFINED", 14, PrefixUse::apply, OperatorKind::defined,    nullptr},
    // clang-format on
};
constexpr int operator_count = static_cast<int>(sizeof operators / sizeof operators[0]);

// The characters that operators are spelled with (other than those of
// names): every spelling that is no name is one or two of them.
constexpr bool is_operator_char(char c)
{
    for (char k : "|&=<>^%+-*/~")
        if (k == c && c != '\0')
            return true;
    return false;
}
// The character that qualifies names and also begins "!" and "!=".
constexpr char qualifier_char = '!';
// Whether a row is a function: its spelling is a word.
constexpr bool is_function(const Operator& op) { return op.spelling[0] >= 'A' && op.spelling[0] <= 'Z'; }

// What the operator stack holds: the row of an operator waiting for its
// right operand, an open parenthesis, or the bottom mark.
constexpr char paren_code = 0x40;
constexpr char bottom_code = 0x41;
static_assert(operator_count < paren_code);

// The precedence of each entry of the operator stack.
struct StackPrecedences {
    uint8_t of[256];
};
constexpr StackPrecedences make_stack_precedences()
{
    StackPrecedences t{};
    for (int row = 0; row < operator_count; ++row)
        t.of[row] = operators[row].precedence;
    t.of[static_cast<unsigned char>(paren_code)] = open_paren_precedence;
    t.of[static_cast<unsigned char>(bottom_code)] = bottom_mark_precedence;
    return t;
}
inline constexpr StackPrecedences stack_precedences = make_stack_precedences();

// What the evaluator looks up for every character of an expression: the
// row of the operator it spells alone (or, for a character that only
// begins longer spellings, of the first of them; -1 for none), that row's
// precedence, what the character stands for where an operand is expected,
// and whether it needs a closer look before it is read as that row.
// Without one, a two-character spelling that begins with it is read from
// the second character on, which then stands where an operand is
// expected: && is & with a second & that turns it into &&. That can be
// done only where the longer spelling binds no tighter than the character
// alone (no operator in between has been applied on its account). Each
// entry takes four bytes, so that the lookup made for every character of
// an expression scales the character by a power of two.
struct alignas(4) OperatorChar {
    int8_t row;
    uint8_t precedence;
    PrefixUse prefix;
    bool closer_look;
};
struct OperatorChars {
    OperatorChar of[256];
};

constexpr int length_of(const char* s)
{
    int n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

// '=' is looked at closely for the "!=" whose qualifier ended a name.
constexpr OperatorChars make_operator_chars()
{
    OperatorChars t{};
    for (OperatorChar& c : t.of)
        c = {-1, 0, PrefixUse::none, false};
    for (int row = 0; row < operator_count; ++row) {
        const Operator& op = operators[row];
        if (!is_operator_char(op.spelling[0]) || length_of(op.spelling) != 1)
            continue;
        OperatorChar& c = t.of[static_cast<unsigned char>(op.spelling[0])];
        c = {static_cast<int8_t>(row), op.precedence, op.prefix, op.kind == OperatorKind::prefix || op.spelling[0] == '='};
    }
    for (int row = 0; row < operator_count; ++row) {
        const Operator& op = operators[row];
        if (!is_operator_char(op.spelling[0]) || length_of(op.spelling) != 2)
            continue;
        OperatorChar& c = t.of[static_cast<unsigned char>(op.spelling[0])];
        if (c.row < 0)
            c = {static_cast<int8_t>(row), op.precedence, PrefixUse::none, true};
        if (op.precedence > c.precedence || t.of[static_cast<unsigned char>(op.spelling[1])].prefix != PrefixUse::none)
            c.closer_look = true;
    }
    return t;
}
inline constexpr OperatorChars operator_chars = make_operator_chars();

// The two-character spellings that begin with each character: their
// second characters and rows, for the closer look.
constexpr int most_pairs = 3;
struct OperatorPairs {
    struct {
        char second;
        int8_t row;
    } of[256][most_pairs];
};
constexpr OperatorPairs make_operator_pairs()
{
    OperatorPairs t{};
    for (int row = 0; row < operator_count; ++row) {
        const Operator& op = operators[row];
        if (!is_operator_char(op.spelling[0]) || length_of(op.spelling) != 2)
            continue;
        for (auto& pair : t.of[static_cast<unsigned char>(op.spelling[0])]) {
            if (pair.second == '\0') {
                pair = {op.spelling[1], static_cast<int8_t>(row)};
                break;
            }
        }
    }
    return t;
}
inline constexpr OperatorPairs operator_pairs = make_operator_pairs();

// The row spelled exactly so, or -1.
constexpr int operator_row(const char* spelling)
{
    for (int row = 0; row < operator_count; ++row) {
        const char* s = operators[row].spelling;
        int k = 0;
        while (s[k] != '\0' && s[k] == spelling[k])
            ++k;
        if (s[k] == '\0' && spelling[k] == '\0')
            return row;
    }
    return -1;
}
inline constexpr int not_row = operator_row("!");
inline constexpr int not_equal_row = operator_row("!=");

// Every row binds above the marks and has a spelling of its own: one or
// two operator characters, the qualifier before nothing or '=' (the two
// rows read where names are), or a word of capitals for a function. Only
// the prefix operators and functions are applied to one operand, and
// they bind tightest. No character begins more two-character spellings
// than the closer look holds.
constexpr bool operators_well_formed()
{
    int tightest = 0;
    for (const Operator& op : operators)
        tightest = op.precedence > tightest ? op.precedence : tightest;
    int pairs[256] = {};
    for (int row = 0; row < operator_count; ++row) {
        const Operator& op = operators[row];
        const char* s = op.spelling;
        int n = length_of(s);
        if (op.precedence <= open_paren_precedence || n == 0 || operator_row(s) != row)
            return false;
        bool operator_chars_only = n <= 2 && is_operator_char(s[0]) && (n == 1 || is_operator_char(s[1]));
        bool word = true;
        for (int k = 0; k < n; ++k)
            word = word && s[k] >= 'A' && s[k] <= 'Z';
        if (!operator_chars_only && !word && row != not_row && row != not_equal_row)
            return false;
        if (word && op.kind != OperatorKind::prefix && op.kind != OperatorKind::defined)
            return false;
        bool one_operand = op.kind == OperatorKind::prefix || op.kind == OperatorKind::defined;
        if (one_operand != (op.prefix == PrefixUse::apply) || (one_operand && op.precedence != tightest))
            return false;
        if (operator_chars_only && n == 2 && ++pairs[static_cast<unsigned char>(s[0])] > most_pairs)
            return false;
    }
    return true;
}
static_assert(operators_well_formed());
static_assert(not_row >= 0 && not_equal_row >= 0);

// A character that needs the closer look is no sign and no location
// counter: where an operand is expected it is a prefix operator or nothing.
constexpr bool closer_look_chars_well_formed()
{
    for (const OperatorChar& c : operator_chars.of)
        if (c.closer_look && c.prefix != PrefixUse::none && c.prefix != PrefixUse::apply)
            return false;
    return true;
}
static_assert(closer_look_chars_well_formed());
