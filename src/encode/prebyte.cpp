// Prebyte selection for the internal-RAM addressing modes, the address
// bytes of external-memory operands, and the pieces the encoders share:
// operand shapes, reading an operand pair and gathering a statement's bytes.
#include "encode/encoders.h"
#include "output/output.h"
#include "source/source.h"

namespace {

// Without a prebyte every internal-RAM operand is (BP+n). The prebyte
// starts from a base chosen by the second operand's mode and is adjusted
// by the first's; (#n) on either side forces the prebyte out even when
// automatic prebytes are off. 20h comes out for two (BP+n) operands and
// means that no prebyte is needed.
constexpr uint8_t no_prebyte_needed = 0x20;

struct PrebyteStep {
    bool allowed;
    int8_t amount;  // base (second) or adjustment (first)
    bool forced;
};

//                                    allowed amount forced
constexpr PrebyteStep second_base[] = {
    /* 0 (BP+n)  */ {true, 0x30, false},
    /* 1 (PX+n)  */ {false, 0, false},
    /* 2 (PY+n)  */ {true, 0x33, false},
    /* 3 (BP+PX) */ {false, 0, false},
    /* 4 (BP+PY) */ {true, 0x31, false},
    /* 5 (n)     */ {true, 0x32, false},
    /* 6 (#n)    */ {true, 0x32, true},
};
constexpr PrebyteStep first_adjust[] = {
    /* 0 (BP+n)  */ {true, -0x10, false},
    /* 1 (PX+n)  */ {true, 0x04, false},
    /* 2 (PY+n)  */ {false, 0, false},
    /* 3 (BP+PX) */ {true, -0x0C, false},
    /* 4 (BP+PY) */ {false, 0, false},
    /* 5 (n)     */ {true, 0x00, false},
    /* 6 (#n)    */ {true, 0x00, true},
};
constexpr int internal_mode_count = 7;
static_assert(sizeof second_base / sizeof second_base[0] == internal_mode_count);
static_assert(sizeof first_adjust / sizeof first_adjust[0] == internal_mode_count);

// The address bytes of an external operand, by ExternalMode: the lead byte
// is the offset plus the pointer code for [p...], or the offset alone
// followed by the pointer cell's address byte for [(n)...]; a displacement
// comes last.
struct ExtShape {
    uint8_t offset;
    bool pointer_in_lead;
    bool displacement;
};

//                               offset pointer_in_lead displacement
constexpr ExtShape ext_shapes[] = {
    /* 0 [lmn]    */ {0x00, false, false},  // not emitted here
    /* 1 [p]      */ {0x00, true, false},
    /* 2 [p+d]    */ {0x80, true, true},
    /* 3 [p-d]    */ {0xC0, true, true},
    /* 4 [p++]    */ {0x20, true, false},
    /* 5 [--p]    */ {0x30, true, false},
    /* 6 [(n)]    */ {0x00, false, false},
    /* 7 [(n)+d]  */ {0x80, false, true},
    /* 8 [(n)-d]  */ {0xC0, false, true},
};
static_assert(sizeof ext_shapes / sizeof ext_shapes[0] == em_cell_minus_d + 1);

// The address bytes with, when has_b, the other operand's byte b placed
// after the pointer (and after the cell byte), before the displacement.
void put_ext(StatementBytes& out, uint8_t mode, uint8_t a, bool has_b, uint8_t b, uint8_t d)
{
    if (mode < em_p || mode > em_cell_minus_d)
        return;
    const ExtShape& s = ext_shapes[mode];
    if (s.pointer_in_lead) {
        put_byte(out, s.offset + a);
    } else {
        put_byte(out, s.offset);
        put_byte(out, a);
    }
    if (has_b)
        put_byte(out, b);
    if (s.displacement)
        put_byte(out, d);
}

}  // namespace

int select_prebyte(uint8_t first, uint8_t second, bool automatic, uint8_t& byte)
{
    byte = 0;
    if (first >= internal_mode_count || second >= internal_mode_count)
        return 1;
    const PrebyteStep& base = second_base[second];
    const PrebyteStep& adjust = first_adjust[first];
    if (!base.allowed || !adjust.allowed)
        return 1;
    uint8_t value = static_cast<uint8_t>(base.amount + adjust.amount);
    if (value != no_prebyte_needed && (automatic || base.forced || adjust.forced))
        byte = value;
    return 0;
}

void emit_ext_operand(StatementBytes& out, uint8_t mode, uint8_t a, uint8_t d)
{
    put_ext(out, mode, a, false, 0, d);
}

void emit_ext_operand_with(StatementBytes& out, uint8_t mode, uint8_t a, uint8_t b, uint8_t d)
{
    put_ext(out, mode, a, true, b, d);
}

ErrorCode read_operand_pair(int& col, OperandInfo& first, OperandInfo& second)
{
    char text[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, text);
    if (line[col - 1] != ',')
        return ErrorCode::bad_separator;
    if (ErrorCode e = classify_operand(text, length, first); e != ErrorCode::none)
        return e;
    ++col;
    length = next_field_upper_trimmed(col, text);
    if (line[col - 1] == ',')
        return ErrorCode::bad_separator;
    return classify_operand(text, length, second);
}

int prebyte_of(PrebyteArgs args, const OperandInfo& first, const OperandInfo& second, const EncodeContext& context,
               StatementBytes& out, uint8_t& byte)
{
    byte = 0;
    uint8_t modes[2] = {0, 0};
    switch (args) {
    case PrebyteArgs::none: return 0;
    case PrebyteArgs::first: modes[0] = internal_mode(first); break;
    case PrebyteArgs::second: modes[0] = internal_mode(second); break;
    case PrebyteArgs::both:
        modes[0] = internal_mode(first);
        modes[1] = internal_mode(second);
        break;
    }
    if (select_prebyte(modes[0], modes[1], context.auto_prebyte, byte) != 0)
        return 1;
    // Without its prebyte, (n) is read as (BP+n).
    if (context.extra_warnings && byte == 0 && (modes[0] == im_n || modes[1] == im_n))
        note_warning(out, ErrorCode::prebyte_missing);
    return 0;
}
