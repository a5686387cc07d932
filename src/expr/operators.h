// The binary operators of expressions, one row each: the character, how
// tightly it binds, what the character stands for where an operand is
// expected, and what the operator computes. The evaluator's character
// table, its test of "is an operator" and its step that applies one are
// all built from these rows, so that a new operator is a new row.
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
};

struct BinaryOperator {
    char spelling;
    // The higher, the tighter it binds; operators of one precedence are
    // applied from left to right. Every one is above open_paren_precedence.
    uint8_t precedence;
    PrefixUse prefix;
    // A right operand of 0 is a division by zero.
    bool refuses_zero;
    // left op right in 32 bits that wrap, before the 20-bit rule.
    uint32_t (*compute)(int32_t left, int32_t right);
};

// The precedences below every operator: the bottom mark of the operator
// stack (1) and an open parenthesis on it (2), at which the operators
// waiting above are applied and stop.
constexpr uint8_t bottom_mark_precedence = 1;
constexpr uint8_t open_paren_precedence = 2;

constexpr uint32_t bits_of(int32_t v) { return static_cast<uint32_t>(v); }

inline constexpr BinaryOperator binary_operators[] = {
    // clang-format off
    {'|', 3, PrefixUse::none,     false, [](int32_t l, int32_t r) { return bits_of(l) | bits_of(r); }},
    {'&', 4, PrefixUse::none,     false, [](int32_t l, int32_t r) { return bits_of(l) & bits_of(r); }},
    // The remainder takes the sign of the left operand; nothing remains
    // of the one division whose quotient does not fit.
    {'%', 5, PrefixUse::none,     true,  [](int32_t l, int32_t r) { return l == INT32_MIN && r == -1 ? 0u : bits_of(l % r); }},
    {'+', 6, PrefixUse::plus,     false, [](int32_t l, int32_t r) { return bits_of(l) + bits_of(r); }},
    {'-', 6, PrefixUse::minus,    false, [](int32_t l, int32_t r) { return bits_of(l) - bits_of(r); }},
    {'*', 7, PrefixUse::location, false, [](int32_t l, int32_t r) { return bits_of(l) * bits_of(r); }},
    // The quotient is truncated towards zero; that of INT32_MIN by -1 wraps.
    {'/', 7, PrefixUse::none,     true,  [](int32_t l, int32_t r) { return l == INT32_MIN && r == -1 ? bits_of(l) : bits_of(l / r); }},
    // clang-format on
};

// What the evaluator looks up for every character of an expression: the
// row of the operator it spells (-1 for none) and the precedence that the
// character has on the operator stack (0 for a character that never
// stands there), and what it stands for where an operand is expected.
// Each entry takes four bytes, so that the lookup made for every
// character of an expression scales the character by a power of two.
struct alignas(4) OperatorChar {
    int8_t row;
    uint8_t precedence;
    PrefixUse prefix;
};
struct OperatorChars {
    OperatorChar of[256];
};

// The bottom mark of the operator stack.
constexpr char bottom_mark = 'S';

constexpr OperatorChars make_operator_chars()
{
    OperatorChars t{};
    for (OperatorChar& c : t.of)
        c = {-1, 0, PrefixUse::none};
    t.of[static_cast<unsigned char>(bottom_mark)].precedence = bottom_mark_precedence;
    t.of[static_cast<unsigned char>('(')].precedence = open_paren_precedence;
    int row = 0;
    for (const BinaryOperator& op : binary_operators) {
        OperatorChar& c = t.of[static_cast<unsigned char>(op.spelling)];
        c.row = static_cast<int8_t>(row++);
        c.precedence = op.precedence;
        c.prefix = op.prefix;
    }
    return t;
}
inline constexpr OperatorChars operator_chars = make_operator_chars();

// Every operator binds above the marks, and no two rows spell one
// character.
constexpr bool operators_well_formed()
{
    int row = 0;
    for (const BinaryOperator& op : binary_operators) {
        if (op.precedence <= open_paren_precedence || op.spelling == bottom_mark || op.spelling == '(' ||
            operator_chars.of[static_cast<unsigned char>(op.spelling)].row != row)
            return false;
        ++row;
    }
    return true;
}
static_assert(operators_well_formed());
