// Carrying out decoded SC62015 instructions on the machine: a function for
// each group of instructions, and execute() choosing among them by the
// keyword. The group functions are always inlined and are given the
// keyword as a constant, so that an instruction costs a single choice by
// its keyword.
#include "sim/cpu.h"

#include "source/source.h"

namespace {

// The 64 KiB page that 16-bit jumps, calls and returns stay in.
constexpr uint32_t page_size = 0x10000;

// Adds with carry in and out over width bytes; the flags of ADD and ADC.
uint32_t add_flags(Machine& m, uint32_t a, uint32_t b, uint32_t carry, uint32_t mask)
{
    uint64_t r = uint64_t{a} + b + carry;
    m.c = r > mask;
    m.z = (r & mask) == 0;
    return static_cast<uint32_t>(r & mask);
}
uint32_t sub_flags(Machine& m, uint32_t a, uint32_t b, uint32_t borrow, uint32_t mask)
{
    m.c = uint64_t{a} < uint64_t{b} + borrow;
    uint32_t r = (a - b - borrow) & mask;
    m.z = r == 0;
    return r;
}

// One BCD byte: a + b + carry, or a - b - borrow; carry holds the carry or
// borrow out afterwards.
uint8_t bcd_add(uint8_t a, uint8_t b, int& carry)
{
    int low = (a & 0xF) + (b & 0xF) + carry;
    if (low > 9)
        low += 6;
    int high = (a >> 4) + (b >> 4) + (low >= 0x10 ? 1 : 0);
    if (high > 9)
        high += 6;
    carry = high >= 0x10 ? 1 : 0;
    return static_cast<uint8_t>((high & 0xF) << 4 | (low & 0xF));
}
uint8_t bcd_sub(uint8_t a, uint8_t b, int& borrow)
{
    int low = (a & 0xF) - (b & 0xF) - borrow;
    int low_borrow = 0;
    if (low < 0) {
        low -= 6;
        low_borrow = 1;
    }
    int high = (a >> 4) - (b >> 4) - low_borrow;
    borrow = 0;
    if (high < 0) {
        high -= 6;
        borrow = 1;
    }
    return static_cast<uint8_t>((high & 0xF) << 4 | (low & 0xF));
}

// Whether the condition of a conditional jump of keyword kw holds.
bool condition(const Machine& m, int kw)
{
    switch (kw) {
    case kw_jpz:
    case kw_jrz: return m.z;
    case kw_jpnz:
    case kw_jrnz: return !m.z;
    case kw_jpc:
    case kw_jrc: return m.c;
    default: return !m.c;
    }
}

// Where an operand lies once its address is known.
struct Place {
    enum Space : uint8_t { reg,
                           internal,
                           external,
                           immediate } space;
    uint32_t at;  // register code, internal or external address, or the value
};

class Executor {
public:
    explicit Executor(Machine& m) : m_(m) {}

    uint32_t internal_address(uint8_t mode, uint8_t n) const
    {
        uint32_t bp = m_.iram[cell_bp], px = m_.iram[cell_px], py = m_.iram[cell_py];
        switch (mode) {
        case im_px_n: return (px + n) & 0xFF;
        case im_py_n: return (py + n) & 0xFF;
        case im_bp_px: return (bp + px) & 0xFF;
        case im_bp_py: return (bp + py) & 0xFF;
        case im_n: return n;
        default: return (bp + n) & 0xFF;
        }
    }

    // The address of an external operand; a pointer that moves moves by
    // step, before the access ([--r]) or after it ([r++]).
    uint32_t external_address(const SimOperand& o, int step)
    {
        switch (o.sub) {
        case em_abs: return o.value & address_mask;
        case em_p: return m_.reg(o.ptr);
        case em_p_plus_d: return (m_.reg(o.ptr) + o.value) & address_mask;
        case em_p_minus_d: return (m_.reg(o.ptr) - o.value) & address_mask;
        case em_p_inc: {
            uint32_t at = m_.reg(o.ptr);
            m_.set_reg(o.ptr, at + static_cast<uint32_t>(step));
            return at;
        }
        case em_p_dec: {
            uint32_t at = (m_.reg(o.ptr) - static_cast<uint32_t>(step)) & address_mask;
            m_.set_reg(o.ptr, at);
            return at;
        }
        default: {
            uint32_t pointer = m_.in_wide(internal_address(o.ptr, o.n), 3);
            if (o.sub == em_cell_plus_d)
                pointer += o.value;
            else if (o.sub == em_cell_minus_d)
                pointer -= o.value;
            return pointer & address_mask;
        }
        }
    }

    [[gnu::always_inline]] Place place(const SimOperand& o, int width)
    {
        switch (o.kind) {
        case kind_register: return {Place::reg, o.sub};
        case kind_internal: return {Place::internal, internal_address(o.sub, o.n)};
        case kind_external: return {Place::external, external_address(o, width)};
        default: return {Place::immediate, o.value};
        }
    }
    [[gnu::always_inline]] uint32_t load(Place p, int width)
    {
        switch (p.space) {
        case Place::reg: return m_.reg(static_cast<uint8_t>(p.at));
        case Place::internal: return m_.in_wide(p.at, width);
        case Place::external: return m_.read_wide(p.at, width);
        case Place::immediate: return p.at & width_mask(width);
        }
        return 0;
    }
    [[gnu::always_inline]] void store(Place p, int width, uint32_t v)
    {
        switch (p.space) {
        case Place::reg: m_.set_reg(static_cast<uint8_t>(p.at), v); break;
        case Place::internal: m_.put_in_wide(p.at, width, v); break;
        case Place::external: m_.write_wide(p.at, width, v); break;
        case Place::immediate: break;
        }
    }
    // One byte of a block at offset k from p, going up or down.
    uint8_t block_byte(Place p, int32_t k)
    {
        return p.space == Place::internal ? m_.in(p.at + static_cast<uint32_t>(k)) : m_.read(p.at + static_cast<uint32_t>(k));
    }
    void put_block_byte(Place p, int32_t k, uint8_t v)
    {
        if (p.space == Place::internal)
            m_.put_in(p.at + static_cast<uint32_t>(k), v);
        else
            m_.write(p.at + static_cast<uint32_t>(k), v);
    }

    void push_s(uint32_t v, int width)
    {
        m_.s = (m_.s - static_cast<uint32_t>(width)) & address_mask;
        m_.write_wide(m_.s, width, v);
    }
    uint32_t pop_s(int width)
    {
        uint32_t v = m_.read_wide(m_.s, width);
        m_.s = (m_.s + static_cast<uint32_t>(width)) & address_mask;
        return v;
    }

    Machine& m_;
};

}  // namespace

void Cpu::call(uint32_t at)
{
    Executor e(m_);
    call_s_ = m_.s;
    e.push_s(m_.pc, 3);
    call_frame_ = m_.s;
    calling_ = true;
    m_.pc = at & address_mask;
}

void Cpu::do_return(int width)
{
    Executor e(m_);
    uint32_t page = m_.pc & ~(page_size - 1);
    bool ends = calling_ && m_.s == call_frame_;
    uint32_t to = e.pop_s(width);
    m_.pc = width == 2 ? page | to : to & address_mask;
    if (ends) {
        m_.s = call_s_;
        calling_ = false;
        stopped_ = Stop::returned;
    }
}

// MV, MVW and MVP.
[[gnu::always_inline]] inline void Cpu::execute_move(const SimInstruction& in)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    if (a.kind == kind_register && b.kind == kind_register) {
        // Each side in its own width: a wider source is cut, a
        // narrower one zero-extended.
        m.set_reg(a.sub, m.reg(b.sub) & register_mask(a.sub));
        return;
    }
    int w = in.width;
    // The value is read before the destination's pointer moves.
    uint32_t v = e.load(e.place(b, w), w);
    if (a.kind == kind_register)
        v &= register_mask(a.sub);
    e.store(e.place(a, w), w, v);
}

// PUSHS and POPS on the system stack (S), PUSHU and POPU on the user
// stack (U).
[[gnu::always_inline]] inline void Cpu::execute_stack(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    if (kw == kw_pushs || kw == kw_pops) {
        // PUSHS F and POPS F; the other registers come as moves.
        if (a.kind == kind_register && a.sub == reg_f) {
            if (kw == kw_pushs)
                e.push_s(m.flags(), 1);
            else
                m.set_flags(static_cast<uint8_t>(e.pop_s(1)));
            return;
        }
        int w = register_width(a.sub);
        if (kw == kw_pushs)
            e.push_s(m.reg(a.sub), w);
        else
            m.set_reg(a.sub, e.pop_s(w));
        return;
    }
    bool push = kw == kw_pushu;
    int w = a.sub == reg_f || a.sub == reg_imr ? 1 : register_width(a.sub);
    if (push) {
        m.u = (m.u - static_cast<uint32_t>(w)) & address_mask;
        uint32_t v = a.sub == reg_f ? m.flags() : a.sub == reg_imr ? m.iram[cell_imr]
                                                                   : m.reg(a.sub);
        m.write_wide(m.u, w, v);
        if (a.sub == reg_imr)
            m.iram[cell_imr] &= 0x7F;
    } else {
        uint32_t v = m.read_wide(m.u, w);
        m.u = (m.u + static_cast<uint32_t>(w)) & address_mask;
        if (a.sub == reg_f)
            m.set_flags(static_cast<uint8_t>(v));
        else if (a.sub == reg_imr)
            m.iram[cell_imr] = static_cast<uint8_t>(v);
        else
            m.set_reg(a.sub, v);
    }
}

// EX, EXW, EXP and SWAP.
[[gnu::always_inline]] inline void Cpu::execute_exchange(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    if (kw == kw_swap) {
        m.a = static_cast<uint8_t>(m.a << 4 | m.a >> 4);
        m.z = m.a == 0;
        return;
    }
    if (a.kind == kind_register) {
        uint32_t va = m.reg(a.sub), vb = m.reg(b.sub);
        m.set_reg(a.sub, vb & register_mask(a.sub));
        m.set_reg(b.sub, va & register_mask(b.sub));
        return;
    }
    int w = in.width;
    Place pa = e.place(a, w), pb = e.place(b, w);
    uint32_t va = e.load(pa, w), vb = e.load(pb, w);
    e.store(pa, w, vb);
    e.store(pb, w, va);
}

// ADD, SUB, ADC, SBC and their wide forms, and PMDF.
[[gnu::always_inline]] inline void Cpu::execute_add(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    if (kw == kw_pmdf) {
        Place p = e.place(a, 1);
        e.store(p, 1, e.load(p, 1) + e.load(e.place(b, 1), 1));
        return;
    }
    bool subtract = kw == kw_sub || kw == kw_sbc || kw == kw_subb || kw == kw_subw ||
                    kw == kw_subp;
    uint32_t carry = (kw == kw_adc || kw == kw_sbc) && m.c ? 1 : 0;
    int w = 1;
    uint32_t mask = 0xFF;
    if (a.kind == kind_register && b.kind == kind_register) {
        // The opcode gives the width: 46/4E 8 bits, 44/4C 16, 45/4D 20.
        uint8_t form = in.opcode & 7;
        w = form == 6 ? 1 : form == 4 ? 2
                                      : 3;
        mask = w == 3 ? address_mask : width_mask(w);
    }
    Place pd = e.place(a, w);
    uint32_t d = e.load(pd, w) & mask, s = e.load(e.place(b, w), w) & mask;
    uint32_t r = subtract ? sub_flags(m, d, s, carry, mask) : add_flags(m, d, s, carry, mask);
    // A register wider than the operation keeps its upper bits.
    if (pd.space == Place::reg)
        r |= m.reg(a.sub) & ~mask;
    e.store(pd, w, r);
}

// AND, OR, XOR and TEST.
[[gnu::always_inline]] inline void Cpu::execute_logic(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    Place pd = e.place(a, 1);
    uint32_t d = e.load(pd, 1), s = e.load(e.place(b, 1), 1);
    uint32_t r = kw == kw_or ? d | s : kw == kw_xor ? d ^ s
                                                    : d & s;
    m.z = (r & 0xFF) == 0;
    if (kw != kw_test)
        e.store(pd, 1, r);
}

// CMP, CMPW and CMPP.
[[gnu::always_inline]] inline void Cpu::execute_compare(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    int w = kw == kw_cmp ? 1 : kw == kw_cmpw ? 2
                                             : 3;
    uint32_t mask = width_mask(w);
    uint32_t d = e.load(e.place(a, w), w) & mask, s = e.load(e.place(b, w), w) & mask;
    sub_flags(m, d, s, 0, mask);
}

// INC and DEC.
[[gnu::always_inline]] inline void Cpu::execute_inc_dec(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    int w = a.kind == kind_register ? register_width(a.sub) : 1;
    uint32_t mask = a.kind == kind_register ? register_mask(a.sub) : 0xFF;
    Place p = e.place(a, w);
    uint32_t r = (e.load(p, w) + (kw == kw_inc ? 1 : mask)) & mask;
    m.z = r == 0;
    e.store(p, w, r);
}

// The instructions on a block of I bytes in binary: MVL, MVLD, EXL, ADCL
// and SBCL.
[[gnu::always_inline]] inline void Cpu::execute_block(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    uint32_t count = m.count();
    switch (kw) {
    case kw_mvl:
    case kw_mvld: {
        bool down = kw == kw_mvld;
        // A pointer that moves: [r++] walks up from r, [--r] down from r-1;
        // the register ends count bytes on (one byte down for [--r]
        // when nothing is moved).
        auto block_start = [&](const SimOperand& o, int32_t& step) -> Place {
            step = down ? -1 : 1;
            if (o.kind == kind_external && (o.sub == em_p_inc || o.sub == em_p_dec)) {
                uint32_t r = m.reg(o.ptr);
                if (o.sub == em_p_inc) {
                    m.set_reg(o.ptr, r + count);
                    return {Place::external, r};
                }
                m.set_reg(o.ptr, r - (count == 0 ? 1 : count));
                step = -1;
                return {Place::external, (r - 1) & address_mask};
            }
            return e.place(o, 1);
        };
        int32_t dst_step = 1, src_step = 1;
        Place src = block_start(b, src_step);
        Place dst = block_start(a, dst_step);
        for (uint32_t k = 0; k < count; ++k)
            e.put_block_byte(dst, dst_step * static_cast<int32_t>(k), e.block_byte(src, src_step * static_cast<int32_t>(k)));
        break;
    }
    case kw_exl: {
        Place pa = e.place(a, 1), pb = e.place(b, 1);
        for (uint32_t k = 0; k < count; ++k) {
            auto i = static_cast<int32_t>(k);
            uint8_t va = e.block_byte(pa, i), vb = e.block_byte(pb, i);
            e.put_block_byte(pa, i, vb);
            e.put_block_byte(pb, i, va);
        }
        break;
    }
    default: {  // ADCL, SBCL
        Place pd = e.place(a, 1), ps = e.place(b, 1);
        bool zero = true;
        for (uint32_t k = 0; k < count; ++k) {
            auto i = static_cast<int32_t>(k);
            uint32_t s = ps.space == Place::reg ? m.a : e.block_byte(ps, i);
            uint32_t d = e.block_byte(pd, i), carry = m.c ? 1 : 0;
            uint32_t r = kw == kw_adcl ? add_flags(m, d, s, carry, 0xFF) : sub_flags(m, d, s, carry, 0xFF);
            e.put_block_byte(pd, i, static_cast<uint8_t>(r));
            zero = zero && r == 0;
        }
        m.z = zero;
        break;
    }
    }
    m.set_reg(reg_i, 0);
    m.cycles += static_cast<uint64_t>(in.per_count) * count;
}

// The instructions on a block of I bytes of decimal digits: DADL and DSBL
// add and subtract, DSLL and DSRL shift by a digit.
[[gnu::always_inline]] inline void Cpu::execute_decimal(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    uint32_t count = m.count();
    bool zero = true;
    if (kw == kw_dadl || kw == kw_dsbl) {
        Place pd = e.place(a, 1), ps = e.place(b, 1);
        bool add = kw == kw_dadl;
        int carry = add ? 0 : (m.c ? 1 : 0);
        for (uint32_t k = 0; k < count; ++k) {
            int32_t i = -static_cast<int32_t>(k);
            uint8_t s = ps.space == Place::reg ? (k == 0 ? m.a : 0) : e.block_byte(ps, i);
            uint8_t r = add ? bcd_add(e.block_byte(pd, i), s, carry) : bcd_sub(e.block_byte(pd, i), s, carry);
            e.put_block_byte(pd, i, r);
            zero = zero && r == 0;
        }
        if (count != 0 || add)
            m.c = carry != 0;
    } else {
        uint32_t at = e.internal_address(a.sub, a.n);
        uint8_t digit = 0;
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t cell = kw == kw_dsll ? at - k : at + k;
            uint8_t v = m.in(cell);
            uint8_t r;
            if (kw == kw_dsll) {
                r = static_cast<uint8_t>((v & 0xF) << 4 | digit);
                digit = v >> 4;
            } else {
                r = static_cast<uint8_t>(digit << 4 | v >> 4);
                digit = v & 0xF;
            }
            m.put_in(cell, r);
            zero = zero && r == 0;
        }
    }
    m.z = zero;
    m.set_reg(reg_i, 0);
    m.cycles += static_cast<uint64_t>(in.per_count) * count;
}

// ROR, ROL, SHR and SHL.
[[gnu::always_inline]] inline void Cpu::execute_shift(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    Place p = a.kind == kind_register ? Place{Place::reg, reg_a} : e.place(a, 1);
    uint32_t v = e.load(p, 1);
    uint32_t in_bit = kw == kw_shr || kw == kw_shl ? (m.c ? 1 : 0) : 0;
    uint32_t r;
    if (kw == kw_ror || kw == kw_shr) {
        r = v >> 1 | (kw == kw_ror ? (v & 1) << 7 : in_bit << 7);
        m.c = (v & 1) != 0;
    } else {
        r = (v << 1 | (kw == kw_rol ? v >> 7 : in_bit)) & 0xFF;
        m.c = (v & 0x80) != 0;
    }
    m.z = r == 0;
    e.store(p, 1, r);
}

// JP, JPF, JR and their conditional forms.
[[gnu::always_inline]] inline void Cpu::execute_jump(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    uint32_t page = m.pc & ~(page_size - 1);
    switch (kw) {
    case kw_jp:
        if (a.kind == kind_value)
            m.pc = page | (a.value & 0xFFFF);
        else if (a.kind == kind_register)
            m.pc = a.sub >= reg_x ? m.reg(a.sub) : page | m.reg(a.sub);
        else
            m.pc = m.in_wide(e.internal_address(a.sub, a.n), 3) & address_mask;
        break;
    case kw_jpf: m.pc = a.value & address_mask; break;
    case kw_jpz:
    case kw_jpnz:
    case kw_jpc:
    case kw_jpnc:
        if (condition(m, kw)) {
            m.pc = page | (a.value & 0xFFFF);
            ++m.cycles;
        }
        break;
    case kw_jr:
    case kw_jrz:
    case kw_jrnz:
    case kw_jrc:
    case kw_jrnc:
        if (kw == kw_jr || condition(m, kw)) {
            uint32_t d = a.value & 0xFF;
            // The opcode's low bit gives the direction: even ahead, odd back.
            m.pc = ((in.opcode & 1) == 0 ? m.pc + d : m.pc - d) & address_mask;
            if (kw != kw_jr)
                ++m.cycles;
        }
        break;
    }
}

// Calls and returns, the interrupt (IR) and its return (RETI).
[[gnu::always_inline]] inline void Cpu::execute_call(const SimInstruction& in, int kw)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    uint32_t page = m.pc & ~(page_size - 1);
    switch (kw) {
    case kw_call:
        e.push_s(m.pc & 0xFFFF, 2);
        m.pc = page | (a.value & 0xFFFF);
        last_call_width_ = 2;
        break;
    case kw_callf:
        e.push_s(m.pc, 3);
        m.pc = a.value & address_mask;
        last_call_width_ = 3;
        break;
    case kw_ret: do_return(2); break;
    case kw_retf: do_return(3); break;
    case kw_reti:
        m.iram[cell_imr] = static_cast<uint8_t>(e.pop_s(1));
        m.set_flags(static_cast<uint8_t>(e.pop_s(1)));
        m.pc = e.pop_s(3) & address_mask;
        break;
    default:  // IR
        e.push_s(m.pc, 3);
        e.push_s(m.flags(), 1);
        e.push_s(m.iram[cell_imr], 1);
        m.iram[cell_imr] &= 0x7F;
        m.pc = m.read_wide(interrupt_vector, 3) & address_mask;
        break;
    }
}

// HALT, OFF, RESET, WAIT, SC and RC.
[[gnu::always_inline]] inline void Cpu::execute_control(const SimInstruction& in, int kw)
{
    Machine& m = m_;
    switch (kw) {
    case kw_halt:
    case kw_off:
        m.iram[cell_usr] = static_cast<uint8_t>((m.iram[cell_usr] & 0xC0) | 0x18);
        m.iram[cell_ssr] |= 0x04;
        stopped_ = kw == kw_halt ? Stop::halt : Stop::off;
        break;
    case kw_reset:
        m.iram[cell_lcc] &= 0x7F;
        m.iram[cell_ucr] = 0;
        m.iram[cell_isr] = 0;
        m.iram[cell_scr] = 0;
        m.iram[cell_usr] = static_cast<uint8_t>((m.iram[cell_usr] & 0xC0) | 0x18);
        m.iram[cell_ssr] &= static_cast<uint8_t>(~0x04);
        m.pc = m.read_wide(reset_vector, 3) & address_mask;
        break;
    case kw_wait:
        m.cycles += static_cast<uint64_t>(in.per_count) * m.count();
        m.set_reg(reg_i, 0);
        break;
    case kw_sc: m.c = true; break;
    default: m.c = false; break;  // RC
    }
}

void Cpu::execute(const SimInstruction& in)
{
    // clang-format off
    switch (in.keyword) {
    case kw_mv: case kw_mvw: case kw_mvp: execute_move(in); break;
    case kw_pushs: execute_stack(in, kw_pushs); break;
    case kw_pops:  execute_stack(in, kw_pops); break;
    case kw_pushu: execute_stack(in, kw_pushu); break;
    case kw_popu:  execute_stack(in, kw_popu); break;
    case kw_ex:    execute_exchange(in, kw_ex); break;
    case kw_exw:   execute_exchange(in, kw_exw); break;
    case kw_exp:   execute_exchange(in, kw_exp); break;
    case kw_swap:  execute_exchange(in, kw_swap); break;
    case kw_add:   execute_add(in, kw_add); break;
    case kw_sub:   execute_add(in, kw_sub); break;
    case kw_adc:   execute_add(in, kw_adc); break;
    case kw_sbc:   execute_add(in, kw_sbc); break;
    case kw_addb:  execute_add(in, kw_addb); break;
    case kw_addw:  execute_add(in, kw_addw); break;
    case kw_addp:  execute_add(in, kw_addp); break;
    case kw_subb:  execute_add(in, kw_subb); break;
    case kw_subw:  execute_add(in, kw_subw); break;
    case kw_subp:  execute_add(in, kw_subp); break;
    case kw_pmdf:  execute_add(in, kw_pmdf); break;
    case kw_and:   execute_logic(in, kw_and); break;
    case kw_or:    execute_logic(in, kw_or); break;
    case kw_xor:   execute_logic(in, kw_xor); break;
    case kw_test:  execute_logic(in, kw_test); break;
    case kw_cmp:   execute_compare(in, kw_cmp); break;
    case kw_cmpw:  execute_compare(in, kw_cmpw); break;
    case kw_cmpp:  execute_compare(in, kw_cmpp); break;
    case kw_inc:   execute_inc_dec(in, kw_inc); break;
    case kw_dec:   execute_inc_dec(in, kw_dec); break;
    case kw_mvl:   execute_block(in, kw_mvl); break;
    case kw_mvld:  execute_block(in, kw_mvld); break;
    case kw_exl:   execute_block(in, kw_exl); break;
    case kw_adcl:  execute_block(in, kw_adcl); break;
    case kw_sbcl:  execute_block(in, kw_sbcl); break;
    case kw_dadl:  execute_decimal(in, kw_dadl); break;
    case kw_dsbl:  execute_decimal(in, kw_dsbl); break;
    case kw_dsll:  execute_decimal(in, kw_dsll); break;
    case kw_dsrl:  execute_decimal(in, kw_dsrl); break;
    case kw_ror:   execute_shift(in, kw_ror); break;
    case kw_rol:   execute_shift(in, kw_rol); break;
    case kw_shr:   execute_shift(in, kw_shr); break;
    case kw_shl:   execute_shift(in, kw_shl); break;
    case kw_jp:    execute_jump(in, kw_jp); break;
    case kw_jpf:   execute_jump(in, kw_jpf); break;
    case kw_jpz:   execute_jump(in, kw_jpz); break;
    case kw_jpnz:  execute_jump(in, kw_jpnz); break;
    case kw_jpc:   execute_jump(in, kw_jpc); break;
    case kw_jpnc:  execute_jump(in, kw_jpnc); break;
    case kw_jr:    execute_jump(in, kw_jr); break;
    case kw_jrz:   execute_jump(in, kw_jrz); break;
    case kw_jrnz:  execute_jump(in, kw_jrnz); break;
    case kw_jrc:   execute_jump(in, kw_jrc); break;
    case kw_jrnc:  execute_jump(in, kw_jrnc); break;
    case kw_call:  execute_call(in, kw_call); break;
    case kw_callf: execute_call(in, kw_callf); break;
    case kw_ret:   execute_call(in, kw_ret); break;
    case kw_retf:  execute_call(in, kw_retf); break;
    case kw_reti:  execute_call(in, kw_reti); break;
    case kw_ir:    execute_call(in, kw_ir); break;
    case kw_halt:  execute_control(in, kw_halt); break;
    case kw_off:   execute_control(in, kw_off); break;
    case kw_reset: execute_control(in, kw_reset); break;
    case kw_wait:  execute_control(in, kw_wait); break;
    case kw_sc:    execute_control(in, kw_sc); break;
    case kw_rc:    execute_control(in, kw_rc); break;
    default: break;  // NOP, TCL
    }
    // clang-format on
}
