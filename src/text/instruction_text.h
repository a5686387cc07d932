// The text of an instruction, as mirkdis writes it into its source and
// mirksim into its trace, written through a sink: straight into the
// source (mirkdis's TextSink), into the plan of a pattern (the PlanSink
// of mirkdis's plans), which keeps the text and where each number comes
// from, or into a line of the trace. A sink has text(t),
// number(op, which, digits) and the operand being written.
#pragma once

#include <cstdint>

#include "encode/patterns.h"
#include "source/source.h"
#include "text/hex_number.h"

// Where a number of an operand comes from: which of its bytes (bit n: bn).
namespace from_bytes {
enum : uint8_t { low = 1,
                 middle = 2,
                 high = 4,
                 word = low | middle,
                 all = low | middle | high };
}  // namespace from_bytes

// The number that the bytes `which` of an operand give: a middle or a
// high byte alone is the whole number.
inline uint32_t bytes_value(const OperandInfo& op, uint8_t which)
{
    using namespace from_bytes;
    uint32_t v = 0;
    if (which & low)
        v |= op.b0;
    if (which & middle)
        v |= which == middle ? op.b1 : static_cast<uint32_t>(op.b1) << 8;
    if (which & high)
        v |= which == high ? op.b2 : static_cast<uint32_t>(op.b2) << 16;
    return v;
}

// (n) in an internal-RAM mode; which names the byte of op that holds n.
template <class Sink>
void put_internal(Sink& out, uint8_t mode, const OperandInfo& op, uint8_t which)
{
    switch (mode) {
    case im_bp_n: out.text("(BP+"); break;
    case im_px_n: out.text("(PX+"); break;
    case im_py_n: out.text("(PY+"); break;
    case im_bp_px: out.text("(BP+PX)"); return;
    case im_bp_py: out.text("(BP+PY)"); return;
    default: out.text("("); break;
    }
    out.number(op, which, 2);
    out.text(")");
}

// The text of an operand. value_bytes is the number of bytes of a value
// that the instruction holds; as_n writes every internal-RAM operand as
// (n), for a line after an explicit prebyte with automatic prebytes off.
template <class Sink>
void put_operand(Sink& out, const OperandInfo& op, uint8_t value_bytes, bool as_n)
{
    using namespace from_bytes;
    switch (op.kind) {
    case kind_value:
        if (value_bytes >= 3)
            out.number(op, all, 6);
        else if (value_bytes == 2)
            out.number(op, word, 4);
        else
            out.number(op, low, 2);
        return;
    case kind_register: out.text(register_names[op.sub]); return;
    case kind_internal: put_internal(out, as_n ? static_cast<uint8_t>(im_n) : op.sub, op, low); return;
    default: break;
    }
    out.text("[");
    switch (op.sub) {
    case em_abs: out.number(op, all, 6); break;
    case em_p: out.text(register_names[op.b0]); break;
    case em_p_plus_d:
    case em_p_minus_d:
        out.text(register_names[op.b0]);
        out.text(op.sub == em_p_plus_d ? "+" : "-");
        out.number(op, middle, 2);
        break;
    case em_p_inc:
        out.text(register_names[op.b0]);
        out.text("++");
        break;
    case em_p_dec:
        out.text("--");
        out.text(register_names[op.b0]);
        break;
    default:
        put_internal(out, as_n ? static_cast<uint8_t>(im_n) : op.b0, op, middle);
        if (op.sub != em_cell) {
            out.text(op.sub == em_cell_plus_d ? "+" : "-");
            out.number(op, high, 2);
        }
        break;
    }
    out.text("]");
}

// The mnemonic and operands of an instruction through a sink, the first
// operand of a jump left out. address, where given, writes an [address]
// operand its own way and says whether it did.
template <class Sink, class Address>
void put_instruction(Sink& out, const Pattern& p, const OperandInfo* op, bool as_n, Address&& address)
{
    out.text("\t");
    out.text(keyword_names[p.keyword]);
    for (int k = 0; k < p.operands; ++k) {
        out.operand = static_cast<uint8_t>(k);
        out.text(k == 0 ? "\t" : ",");
        if (k == 0 && p.target != Target::none)
            continue;
        if (op[k].kind == kind_external && op[k].sub == em_abs && address(op[k]))
            continue;
        put_operand(out, op[k], value_bytes_of(p, k), as_n);
    }
}

// The number of a jump's, call's or branch's target where it has no
// name: the low 16 bits for a jump in its page, else the whole address.
inline char* put_target_number(char* p, Target kind, int32_t target)
{
    return kind == Target::in_page ? hex_number(p, static_cast<uint32_t>(target) & 0xFFFF, 2) : hex_number(p, static_cast<uint32_t>(target), 3);
}
