// The operand classifier: turns the text of one instruction operand into a
// value, a register, an internal-RAM operand in parentheses or an
// external-memory operand in brackets, with its mode and operand bytes.
#include <cstring>

#include "report/report.h"
#include "expr/expr.h"
#include "expr/internal.h"
#include "source/source.h"
#include "source/text.h"

namespace {

// The names of register_names that have a RegisterCode, indexed for
// register_code, which every operand goes through: the code of each
// one-letter name by its letter, and the length of every name.
struct RegisterIndex {
    uint8_t of_letter[256];
    size_t length[register_code_count];
    size_t longest;
};

constexpr RegisterIndex make_register_index()
{
    RegisterIndex index{};
    for (uint8_t& code : index.of_letter)
        code = reg_none;
    for (int code = 0; code < register_code_count; ++code) {
        const char* name = register_names[code];
        size_t n = 0;
        while (name[n] != '\0')
            ++n;
        index.length[code] = n;
        if (n > index.longest)
            index.longest = n;
        if (n == 1)
            index.of_letter[static_cast<unsigned char>(name[0])] = static_cast<uint8_t>(code);
    }
    return index;
}
constexpr RegisterIndex register_index = make_register_index();
static_assert(register_index.of_letter[static_cast<unsigned char>('X')] == reg_x && register_index.longest == 3);

}  // namespace

uint8_t register_code(const char* text, size_t length)
{
    if (length == 1)
        return register_index.of_letter[static_cast<unsigned char>(text[0])];
    if (length > register_index.longest)
        return reg_none;
    for (int code = 0; code < register_code_count; ++code)
        if (register_index.length[code] == length && std::memcmp(register_names[code], text, length) == 0)
            return static_cast<uint8_t>(code);
    return reg_none;
}

namespace {

// Whether the length characters of text are exactly word.
bool is_word(const char* text, size_t length, const char* word)
{
    return std::strlen(word) == length && std::memcmp(text, word, length) == 0;
}

// The codes 0 to 7 (A, IL, BA, I, X, Y, U, S) may serve as pointers.
bool is_pointer(uint8_t code) { return code <= reg_s; }

// The pointer code of the length characters of text, blanks around them
// allowed, or reg_none.
uint8_t pointer_code(const char* text, size_t length)
{
    size_t first = 0;
    trim(text, first, length);
    uint8_t code = register_code(text + first, length - first);
    return is_pointer(code) ? code : static_cast<uint8_t>(reg_none);
}

void set_value_bytes(OperandInfo& info, int32_t value)
{
    info.value = value;
    info.b0 = low_byte(value);
    info.b1 = mid_byte(value);
    info.b2 = high_byte(value);
}

// A value, or the address of an absolute external operand: the three
// bytes of the length characters at text, evaluated where they stand.
ErrorCode evaluate_into(char* text, size_t length, OperandInfo& info)
{
    int32_t value = 0;
    if (ErrorCode e = evaluate(text, length, value); e != ErrorCode::none)
        return e;
    set_value_bytes(info, value);
    return ErrorCode::none;
}

// The low byte of the displacement or address text of length characters
// at text, evaluated where it stands.
ErrorCode evaluate_low(char* text, size_t length, uint8_t& byte)
{
    int32_t value = 0;
    if (ErrorCode e = evaluate(text, length, value); e != ErrorCode::none)
        return e;
    check_value_fits(value, 8);
    byte = low_byte(value);
    return ErrorCode::none;
}

// The operand in brackets; inner is the text between them without blanks
// at either end, length characters ended by a NUL.
ErrorCode classify_external(char* inner, size_t length, OperandInfo& info)
{
    // [r]
    if (uint8_t code = pointer_code(inner, length); code != reg_none) {
        info.sub = em_p;
        info.b0 = code;
        return ErrorCode::none;
    }
    // [r++]: anything but a pointer before the "++" cannot be evaluated.
    if (length >= 2 && inner[length - 2] == '+' && inner[length - 1] == '+') {
        uint8_t code = pointer_code(inner, length - 2);
        if (code == reg_none)
            return ErrorCode::unevaluable_operand;
        info.sub = em_p_inc;
        info.b0 = code;
        return ErrorCode::none;
    }
    // [--r]; otherwise an address whose two leading minus signs cancel.
    if (inner[0] == '-' && inner[1] == '-') {
        if (uint8_t code = pointer_code(inner + 2, length - 2); code != reg_none) {
            info.sub = em_p_dec;
            info.b0 = code;
            return ErrorCode::none;
        }
        info.sub = em_abs;
        return evaluate_into(inner + 2, length - 2, info);
    }
    // [(n)], [(n)+e], [(n)-e], or an address that begins with a parenthesis.
    if (inner[0] == '(') {
        size_t close = static_cast<size_t>(matching_paren(inner, length));
        if (close == 0)
            return ErrorCode::bad_external_memory;
        if (close == length) {
            info.sub = em_cell;
            return parse_internal(inner, length, info.b0, info.b1);
        }
        size_t k = close;
        while (is_blank(inner[k]))
            ++k;
        if (inner[k] == '+' || inner[k] == '-') {
            info.sub = inner[k] == '+' ? em_cell_plus_d : em_cell_minus_d;
            if (ErrorCode e = parse_internal(inner, k, info.b0, info.b1); e != ErrorCode::none)
                return e;
            return evaluate_low(inner + k + 1, length - k - 1, info.b2);
        }
        info.sub = em_abs;
        return evaluate_into(inner, length, info);
    }
    // [r+e], [r-e], or an address.
    uint8_t sign_mode = em_abs;
    int pos = 0;
    if (find_sign(inner, sign_mode, pos) > 0) {
        if (uint8_t code = pointer_code(inner, static_cast<size_t>(pos - 1)); code != reg_none) {
            info.sub = sign_mode;
            info.b0 = code;
            return evaluate_low(inner + pos, length - static_cast<size_t>(pos), info.b1);
        }
    }
    info.sub = em_abs;
    return evaluate_into(inner, length, info);
}

}  // namespace

bool is_register_name(const char* name) { return register_code(name, std::strlen(name)) != reg_none; }

ErrorCode classify_operand(char* t, size_t length, OperandInfo& info)
{
    if (length == 0)
        return ErrorCode::missing_operand;

    if (t[0] == '(' && t[length - 1] == ')') {
        // Wholly in one pair of parentheses: internal RAM. Otherwise an
        // expression such as (1+2)*(3+4) that merely begins and ends so.
        if (static_cast<size_t>(matching_paren(t, length)) == length) {
            info.kind = kind_internal;
            return parse_internal(t, length, info.sub, info.b0);
        }
        info.kind = kind_value;
        info.sub = reg_none;
        return evaluate_into(t, length, info);
    }

    if (t[0] == '[' && t[length - 1] == ']') {
        // The text between the brackets, without its outer blanks, is
        // ended by a NUL where it stands.
        info.kind = kind_external;
        size_t first = 1;
        size_t last = length - 1;
        trim(t, first, last);
        t[last] = '\0';
        return classify_external(t + first, last - first, info);
    }

    if (uint8_t code = register_code(t, length); code != reg_none) {
        info.kind = kind_register;
        info.sub = code;
        return ErrorCode::none;
    }
    info.kind = kind_value;
    info.sub = reg_none;
    int32_t value = 0;
    if (ErrorCode e = evaluate(t, length, value); e != ErrorCode::none)
        return e;
    set_value_bytes(info, value);
    return ErrorCode::none;
}

ErrorCode parse_internal(char* text, size_t length, uint8_t& mode, uint8_t& byte)
{
    // The text between the parentheses, without blanks at either end of
    // the whole or of the inside. Every caller gives a text that starts
    // with '(' and ends with ')' once its blanks are trimmed.
    size_t first = 0;
    size_t last = length;
    trim(text, first, last);
    ++first;
    --last;
    trim(text, first, last);
    char* inner = text + first;
    char* end = text + last;
    size_t n = last - first;
    byte = 0;

    struct Exact {
        const char* text;
        uint8_t mode;
    };
    static constexpr Exact exact[] = {
        {"BP", im_bp_n},
        {"PX", im_px_n},
        {"PY", im_py_n},
        {"BP+PX", im_bp_px},
        {"BP+PY", im_bp_py},
    };
    for (const Exact& e : exact) {
        if (is_word(inner, n, e.text)) {
            mode = e.mode;
            return ErrorCode::none;
        }
    }

    // The evaluator takes its text without the blanks around it, so the
    // rest of the inside is evaluated where it stands.
    char* expression = inner;
    mode = im_n;
    if (n > 0 && inner[0] == '#') {
        mode = im_hash_n;
        expression = inner + 1;
    } else {
        static constexpr Exact bases[] = {{"BP", im_bp_n}, {"PX", im_px_n}, {"PY", im_py_n}};
        for (const Exact& b : bases) {
            if (n < 2 || inner[0] != b.text[0] || inner[1] != b.text[1])
                continue;
            // (BP+e), (BP-e): the sign belongs to the offset. Without a
            // sign the two letters start a name, as in (BPX).
            char* rest = inner + 2;
            while (rest < end && is_blank(*rest))
                ++rest;
            if (rest < end && (rest[0] == '+' || rest[0] == '-')) {
                mode = b.mode;
                expression = rest;
            }
            break;
        }
    }
    if (evaluate_low(expression, static_cast<size_t>(end - expression), byte) != ErrorCode::none)
        return ErrorCode::bad_internal_ram;
    return ErrorCode::none;
}

int find_sign(const char* text, uint8_t& mode, int& pos)
{
    pos = 0;
    for (int i = 0; text[i] != '\0'; ++i) {
        if (text[i] == '+' || text[i] == '-') {
            mode = text[i] == '+' ? em_p_plus_d : em_p_minus_d;
            pos = i + 1;
            break;
        }
    }
    return pos;
}
