// Decoding SC62015 instructions, and the loop that runs them (execute.cpp
// carries each one out).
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
// The decoded instructions are cached a page of this many bytes at a time.
constexpr uint32_t page_size = 0x10000;

std::string hex(uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

bool is_pointer_mode(uint8_t sub) { return sub >= em_p && sub <= em_p_dec; }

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
