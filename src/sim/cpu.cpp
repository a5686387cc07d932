// Decoding and executing SC62015 instructions.
//
// An instruction is decoded by the disassembler's patterns from the byte
// after its prebyte, if it has one: without a prebyte every internal
// operand is (BP+n), so the patterns of that form cover every opcode, and
// the prebyte gives the modes of the first and the second internal
// operand in the order of the instruction's bytes. A decoded instruction
// is kept with its bytes and decoded again only when they change.
#include "sim/cpu.h"

#include <cstdio>
#include <cstring>

#include "encode/encoders.h"
#include "sim/trace.h"
#include "source/source.h"

namespace {

constexpr uint8_t no_mode = 0xFF;
constexpr uint8_t mark_until = 1, mark_stub = 2;
constexpr uint32_t page_size = 0x10000;

std::string hex(uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

bool is_pointer_mode(uint8_t sub) { return sub >= em_p && sub <= em_p_dec; }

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

// The width of the data that an instruction of keyword kw moves through
// its memory operands: by the register where there is one, else by the
// keyword.
int data_width(const SimInstruction& in)
{
    for (int k = 0; k < in.operands; ++k)
        if (in.op[k].kind == kind_register && in.op[k].sub != reg_b)
            return register_width(in.op[k].sub);
    switch (in.keyword) {
    case kw_mvw:
    case kw_exw:
    case kw_cmpw: return 2;
    case kw_mvp:
    case kw_exp:
    case kw_cmpp: return 3;
    default: return 1;
    }
}

}  // namespace

Cpu::Cpu(Machine& m, const PatternTable& patterns) : m_(m), patterns_(patterns), marks_(address_space, 0), cache_(address_space / page_size)
{
    std::memset(pre_first_, no_mode, sizeof pre_first_);
    std::memset(pre_second_, no_mode, sizeof pre_second_);
    for (uint8_t first = 0; first <= im_n; ++first)
        for (uint8_t second = 0; second <= im_n; ++second) {
            uint8_t byte = 0;
            if (select_prebyte(first, second, true, byte) == 0 && byte != 0 && pre_first_[byte] == no_mode) {
                pre_first_[byte] = first;
                pre_second_[byte] = second;
            }
        }
}

Cpu::~Cpu() = default;

void Cpu::add_until(uint32_t at) { marks_[at & address_mask] |= mark_until; }
void Cpu::add_stub(uint32_t at) { marks_[at & address_mask] |= mark_stub; }

void Cpu::call(uint32_t at)
{
    Executor e(m_);
    call_s_ = m_.s;
    e.push_s(m_.pc, 3);
    call_frame_ = m_.s;
    calling_ = true;
    m_.pc = at & address_mask;
}

bool Cpu::decode(uint32_t at, SimInstruction& in, Stop& why, std::string& message) const
{
    uint8_t bytes[Pattern::max_length + 2];
    size_t avail = 0;
    for (; avail < sizeof bytes; ++avail) {
        uint32_t a = (at + static_cast<uint32_t>(avail)) & address_mask;
        if (m_.set[a] == 0)
            break;
        bytes[avail] = m_.mem[a];
    }
    auto refuse = [&](Stop stop, size_t length, const char* what) {
        why = stop;
        message = std::string(what) + " at " + hex(at, 5) + ":";
        for (size_t k = 0; k < length; ++k)
            message += " " + hex(bytes[k], 2);
        if (length == 0)
            message += " nothing was loaded there";
        return false;
    };
    if (avail == 0)
        return refuse(Stop::unloaded, 0, "execution reached memory that holds nothing");
    size_t skip = pre_first_[bytes[0]] != no_mode ? 1 : 0;
    uint8_t modes[2] = {skip != 0 ? pre_first_[bytes[0]] : uint8_t{im_bp_n}, skip != 0 ? pre_second_[bytes[0]] : uint8_t{im_bp_n}};
    if (avail <= skip)
        return refuse(Stop::unloaded, avail, "a prebyte before memory that holds nothing");
    if (skip != 0 && pre_first_[bytes[1]] != no_mode)
        return refuse(Stop::undefined, 2, "two prebytes in a row");
    Decoded d = patterns_.decode(bytes + skip, avail - skip, static_cast<int32_t>(at + skip));
    if (d.kind != Decoded::instruction) {
        // Bytes that would be an instruction if more of them were loaded
        // stop at memory that holds nothing; the others are no instruction.
        uint8_t padded[sizeof bytes]{};
        std::memcpy(padded, bytes, avail);
        Decoded whole = patterns_.decode(padded + skip, sizeof padded - skip, static_cast<int32_t>(at + skip));
        if (avail < sizeof bytes && whole.kind == Decoded::instruction)
            return refuse(Stop::unloaded, avail, "an instruction that runs into memory that holds nothing");
        size_t shown = avail < skip + 3 ? avail : skip + 3;
        return refuse(Stop::undefined, shown, "no instruction");
    }
    const Pattern& p = patterns_[d.pattern];
    OperandInfo op[2]{};
    operands_of(p, bytes + skip, op);
    in = SimInstruction{};
    in.keyword = p.keyword;
    in.length = static_cast<uint8_t>(d.length + skip);
    in.opcode = bytes[skip];
    in.operands = p.operands;
    int internal = 0;
    for (int k = 0; k < p.operands; ++k) {
        SimOperand& o = in.op[k];
        o.kind = op[k].kind;
        o.sub = op[k].sub;
        uint32_t value = static_cast<uint32_t>(op[k].b0) | static_cast<uint32_t>(op[k].b1) << 8 | static_cast<uint32_t>(op[k].b2) << 16;
        if (o.kind == kind_internal) {
            o.sub = modes[internal++ != 0];
            o.n = op[k].b0;
        } else if (o.kind == kind_value) {
            o.value = value;
        } else if (o.kind == kind_external && o.sub == em_abs) {
            o.value = value & address_mask;
        } else if (o.kind == kind_external && is_pointer_mode(o.sub)) {
            o.ptr = op[k].b0;
            o.value = op[k].b1;
            // Only X, Y, U and S are pointers.
            if (o.ptr < reg_x)
                return refuse(Stop::undefined, in.length, "a pointer byte that names no pointer register (X, Y, U or S)");
        } else if (o.kind == kind_external) {
            o.ptr = modes[internal++ != 0];
            o.n = op[k].b1;
            o.value = op[k].b2;
        }
    }
    in.width = static_cast<uint8_t>(data_width(in));
    set_cycles(in);
    return true;
}

Stop Cpu::run(uint64_t max_steps)
{
    stopped_ = Stop::none;
    uint64_t limit = max_steps == 0 ? UINT64_MAX : m_.steps + max_steps;
    return trace_ != nullptr ? run_until<true>(limit) : run_until<false>(limit);
}

// The loop of a run, with a line of the trace for each instruction or not.
template <bool traced>
Stop Cpu::run_until(uint64_t limit)
{
    while (stopped_ == Stop::none) {
        uint8_t mark = marks_[m_.pc];
        if (mark != 0) {
            if ((mark & mark_until) != 0)
                return Stop::until;
            if constexpr (traced)
                trace_->before(m_, true);
            int width = last_call_width_;
            do_return(width);
            if constexpr (traced)
                trace_->after_stub(m_, width);
            continue;
        }
        if (m_.steps >= limit)
            return Stop::steps;
        if constexpr (traced) {
            uint64_t steps = m_.steps;
            trace_->before(m_, false);
            step();
            // An instruction that could not be decoded has no line.
            if (m_.steps != steps)
                trace_->after(m_);
            else
                m_.log_writes(false);
        } else {
            step();
        }
    }
    return stopped_;
}

[[gnu::always_inline]] inline Stop Cpu::step()
{
    uint32_t at = m_.pc;
    std::unique_ptr<Cached[]>& page = cache_[at / page_size];
    if (!page)
        page = std::make_unique<Cached[]>(page_size);
    Cached& c = page[at % page_size];
    uint64_t word = 0;
    uint8_t ninth = 0;
    bool cacheable = at + Pattern::max_length + 1 < address_space;
    if (cacheable) {
        std::memcpy(&word, &m_.mem[at], 8);
        ninth = m_.mem[at + 8];
    }
    if (!cacheable || !c.valid || c.bytes != word || (c.in.length > 8 && c.ninth != ninth)) {
        c.valid = false;
        if (!decode(at, c.in, stopped_, message_))
            return stopped_;
        c.valid = cacheable;
        c.bytes = word;
        c.ninth = ninth;
    }
    const SimInstruction in = c.in;
    m_.pc = (at + in.length) & address_mask;
    ++m_.steps;
    m_.cycles += in.cycles;
    execute(in);
    return stopped_;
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

void Cpu::execute(const SimInstruction& in)
{
    Executor e(m_);
    Machine& m = m_;
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    auto is_reg = [](const SimOperand& o, uint8_t code) { return o.kind == kind_register && o.sub == code; };
    auto condition = [&](int kw) {
        switch (kw) {
        case kw_jpz:
        case kw_jrz: return m.z;
        case kw_jpnz:
        case kw_jrnz: return !m.z;
        case kw_jpc:
        case kw_jrc: return m.c;
        default: return !m.c;
        }
    };
    uint32_t page = m.pc & ~(page_size - 1);
    switch (in.keyword) {
    case kw_mv:
    case kw_mvw:
    case kw_mvp:
    case kw_pushs:
    case kw_pops: {
        if (in.keyword == kw_pushs || in.keyword == kw_pops) {
            // PUSHS F and POPS F; the other registers come as moves.
            if (is_reg(a, reg_f)) {
                if (in.keyword == kw_pushs)
                    e.push_s(m.flags(), 1);
                else
                    m.set_flags(static_cast<uint8_t>(e.pop_s(1)));
                break;
            }
            int w = register_width(a.sub);
            if (in.keyword == kw_pushs)
                e.push_s(m.reg(a.sub), w);
            else
                m.set_reg(a.sub, e.pop_s(w));
            break;
        }
        if (a.kind == kind_register && b.kind == kind_register) {
            // Each side in its own width: a wider source is cut, a
            // narrower one zero-extended.
            m.set_reg(a.sub, m.reg(b.sub) & register_mask(a.sub));
            break;
        }
        int w = in.width;
        // The value is read before the destination's pointer moves.
        uint32_t v = e.load(e.place(b, w), w);
        if (a.kind == kind_register)
            v &= register_mask(a.sub);
        e.store(e.place(a, w), w, v);
        break;
    }
    case kw_mvl:
    case kw_mvld: {
        uint32_t count = m.count();
        bool down = in.keyword == kw_mvld;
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
        m.set_reg(reg_i, 0);
        m.cycles += static_cast<uint64_t>(in.per_count) * count;
        break;
    }
    case kw_ex:
    case kw_exw:
    case kw_exp: {
        if (a.kind == kind_register) {
            uint32_t va = m.reg(a.sub), vb = m.reg(b.sub);
            m.set_reg(a.sub, vb & register_mask(a.sub));
            m.set_reg(b.sub, va & register_mask(b.sub));
            break;
        }
        int w = in.width;
        Place pa = e.place(a, w), pb = e.place(b, w);
        uint32_t va = e.load(pa, w), vb = e.load(pb, w);
        e.store(pa, w, vb);
        e.store(pb, w, va);
        break;
    }
    case kw_exl: {
        uint32_t count = m.count();
        Place pa = e.place(a, 1), pb = e.place(b, 1);
        for (uint32_t k = 0; k < count; ++k) {
            auto i = static_cast<int32_t>(k);
            uint8_t va = e.block_byte(pa, i), vb = e.block_byte(pb, i);
            e.put_block_byte(pa, i, vb);
            e.put_block_byte(pb, i, va);
        }
        m.set_reg(reg_i, 0);
        m.cycles += static_cast<uint64_t>(in.per_count) * count;
        break;
    }
    case kw_swap:
        m.a = static_cast<uint8_t>(m.a << 4 | m.a >> 4);
        m.z = m.a == 0;
        break;
    case kw_add:
    case kw_sub:
    case kw_adc:
    case kw_sbc:
    case kw_addb:
    case kw_addw:
    case kw_addp:
    case kw_subb:
    case kw_subw:
    case kw_subp: {
        bool subtract = in.keyword == kw_sub || in.keyword == kw_sbc || in.keyword == kw_subb || in.keyword == kw_subw ||
                        in.keyword == kw_subp;
        uint32_t carry = (in.keyword == kw_adc || in.keyword == kw_sbc) && m.c ? 1 : 0;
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
        break;
    }
    case kw_and:
    case kw_or:
    case kw_xor:
    case kw_test: {
        Place pd = e.place(a, 1);
        uint32_t d = e.load(pd, 1), s = e.load(e.place(b, 1), 1);
        uint32_t r = in.keyword == kw_or ? d | s : in.keyword == kw_xor ? d ^ s
                                                                        : d & s;
        m.z = (r & 0xFF) == 0;
        if (in.keyword != kw_test)
            e.store(pd, 1, r);
        break;
    }
    case kw_cmp:
    case kw_cmpw:
    case kw_cmpp: {
        int w = in.keyword == kw_cmp ? 1 : in.keyword == kw_cmpw ? 2
                                                                 : 3;
        uint32_t mask = width_mask(w);
        uint32_t d = e.load(e.place(a, w), w) & mask, s = e.load(e.place(b, w), w) & mask;
        sub_flags(m, d, s, 0, mask);
        break;
    }
    case kw_adcl:
    case kw_sbcl: {
        uint32_t count = m.count();
        Place pd = e.place(a, 1), ps = e.place(b, 1);
        bool zero = true;
        for (uint32_t k = 0; k < count; ++k) {
            auto i = static_cast<int32_t>(k);
            uint32_t s = ps.space == Place::reg ? m.a : e.block_byte(ps, i);
            uint32_t d = e.block_byte(pd, i), carry = m.c ? 1 : 0;
            uint32_t r = in.keyword == kw_adcl ? add_flags(m, d, s, carry, 0xFF) : sub_flags(m, d, s, carry, 0xFF);
            e.put_block_byte(pd, i, static_cast<uint8_t>(r));
            zero = zero && r == 0;
        }
        m.z = zero;
        m.set_reg(reg_i, 0);
        m.cycles += static_cast<uint64_t>(in.per_count) * count;
        break;
    }
    case kw_dadl:
    case kw_dsbl: {
        uint32_t count = m.count();
        Place pd = e.place(a, 1), ps = e.place(b, 1);
        bool add = in.keyword == kw_dadl;
        int carry = add ? 0 : (m.c ? 1 : 0);
        bool zero = true;
        for (uint32_t k = 0; k < count; ++k) {
            int32_t i = -static_cast<int32_t>(k);
            uint8_t s = ps.space == Place::reg ? (k == 0 ? m.a : 0) : e.block_byte(ps, i);
            uint8_t r = add ? bcd_add(e.block_byte(pd, i), s, carry) : bcd_sub(e.block_byte(pd, i), s, carry);
            e.put_block_byte(pd, i, r);
            zero = zero && r == 0;
        }
        if (count != 0 || add)
            m.c = carry != 0;
        m.z = zero;
        m.set_reg(reg_i, 0);
        m.cycles += static_cast<uint64_t>(in.per_count) * count;
        break;
    }
    case kw_inc:
    case kw_dec: {
        int w = a.kind == kind_register ? register_width(a.sub) : 1;
        uint32_t mask = a.kind == kind_register ? register_mask(a.sub) : 0xFF;
        Place p = e.place(a, w);
        uint32_t r = (e.load(p, w) + (in.keyword == kw_inc ? 1 : mask)) & mask;
        m.z = r == 0;
        e.store(p, w, r);
        break;
    }
    case kw_ror:
    case kw_rol:
    case kw_shr:
    case kw_shl: {
        Place p = a.kind == kind_register ? Place{Place::reg, reg_a} : e.place(a, 1);
        uint32_t v = e.load(p, 1);
        uint32_t in_bit = in.keyword == kw_shr || in.keyword == kw_shl ? (m.c ? 1 : 0) : 0;
        uint32_t r;
        if (in.keyword == kw_ror || in.keyword == kw_shr) {
            r = v >> 1 | (in.keyword == kw_ror ? (v & 1) << 7 : in_bit << 7);
            m.c = (v & 1) != 0;
        } else {
            r = (v << 1 | (in.keyword == kw_rol ? v >> 7 : in_bit)) & 0xFF;
            m.c = (v & 0x80) != 0;
        }
        m.z = r == 0;
        e.store(p, 1, r);
        break;
    }
    case kw_dsll:
    case kw_dsrl: {
        uint32_t count = m.count();
        uint32_t at = e.internal_address(a.sub, a.n);
        uint8_t digit = 0;
        bool zero = true;
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t cell = in.keyword == kw_dsll ? at - k : at + k;
            uint8_t v = m.in(cell);
            uint8_t r;
            if (in.keyword == kw_dsll) {
                r = static_cast<uint8_t>((v & 0xF) << 4 | digit);
                digit = v >> 4;
            } else {
                r = static_cast<uint8_t>(digit << 4 | v >> 4);
                digit = v & 0xF;
            }
            m.put_in(cell, r);
            zero = zero && r == 0;
        }
        m.z = zero;
        m.set_reg(reg_i, 0);
        m.cycles += static_cast<uint64_t>(in.per_count) * count;
        break;
    }
    case kw_pmdf: {
        Place p = e.place(a, 1);
        e.store(p, 1, e.load(p, 1) + e.load(e.place(b, 1), 1));
        break;
    }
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
        if (condition(in.keyword)) {
            m.pc = page | (a.value & 0xFFFF);
            ++m.cycles;
        }
        break;
    case kw_jr:
    case kw_jrz:
    case kw_jrnz:
    case kw_jrc:
    case kw_jrnc:
        if (in.keyword == kw_jr || condition(in.keyword)) {
            uint32_t d = a.value & 0xFF;
            // The opcode's low bit gives the direction: even ahead, odd back.
            m.pc = ((in.opcode & 1) == 0 ? m.pc + d : m.pc - d) & address_mask;
            if (in.keyword != kw_jr)
                ++m.cycles;
        }
        break;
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
    case kw_pushu:
    case kw_popu: {
        bool push = in.keyword == kw_pushu;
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
        break;
    }
    case kw_reti:
        m.iram[cell_imr] = static_cast<uint8_t>(e.pop_s(1));
        m.set_flags(static_cast<uint8_t>(e.pop_s(1)));
        m.pc = e.pop_s(3) & address_mask;
        break;
    case kw_ir:
        e.push_s(m.pc, 3);
        e.push_s(m.flags(), 1);
        e.push_s(m.iram[cell_imr], 1);
        m.iram[cell_imr] &= 0x7F;
        m.pc = m.read_wide(interrupt_vector, 3) & address_mask;
        break;
    case kw_halt:
    case kw_off:
        m.iram[cell_usr] = static_cast<uint8_t>((m.iram[cell_usr] & 0xC0) | 0x18);
        m.iram[cell_ssr] |= 0x04;
        stopped_ = in.keyword == kw_halt ? Stop::halt : Stop::off;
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
    case kw_rc: m.c = false; break;
    default: break;  // NOP, TCL
    }
}
