// The instruction patterns. Every keyword of the dispatch table that has
// an encoder is run over every operand shape the classifier can give
// (values, registers, each internal-RAM mode, each external mode with each
// pointer), with automatic prebytes on. Each encoding that succeeds
// becomes a pattern: its bytes, with the places where the operands' value
// bytes land marked as slots. The operand bytes are found by encoding
// twice with different marker values.
#include "encode/patterns.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "encode/encoders.h"
#include "encode/keyword_codes.h"
#include "source/source.h"

namespace {

constexpr uint8_t fixed = Pattern::fixed;
constexpr uint8_t no_place = Pattern::no_place;

// Slots are numbered operand × 3 + byte (b0, b1, b2).
constexpr int slot_fields = 6;
constexpr uint8_t marker_a[slot_fields] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr uint8_t marker_b[slot_fields] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

// One operand shape that the classifier can give, with the bytes that are
// free values (bit n: bn), and its family: shapes of a family are accepted
// or refused together by every form, so the first of each stands for all.
struct Variant {
    OperandInfo op;
    uint8_t value_bytes;
    uint8_t family;
};

std::vector<Variant> operand_variants()
{
    std::vector<Variant> v;
    uint8_t family = 0;
    v.push_back({{kind_value, 0xFF, 0, 0, 0, 0}, 0b111, family++});
    for (uint8_t r = reg_a; r <= reg_imr; ++r)
        v.push_back({{kind_register, r, 0, 0, 0, 0}, 0, family++});
    for (uint8_t m : {im_bp_n, im_px_n, im_py_n, im_bp_px, im_bp_py, im_n}) {
        bool offset = m != im_bp_px && m != im_bp_py;
        v.push_back({{kind_internal, m, 0, 0, 0, 0}, static_cast<uint8_t>(offset ? 0b001 : 0), family});
    }
    ++family;
    v.push_back({{kind_external, em_abs, 0, 0, 0, 0}, 0b111, family++});
    for (uint8_t e = em_p; e <= em_p_dec; ++e) {
        bool disp = e == em_p_plus_d || e == em_p_minus_d;
        for (uint8_t p = reg_a; p <= reg_s; ++p)
            v.push_back({{kind_external, e, p, 0, 0, 0}, static_cast<uint8_t>(disp ? 0b010 : 0), family});
        ++family;
    }
    for (uint8_t e = em_cell; e <= em_cell_minus_d; ++e) {
        for (uint8_t m : {im_bp_n, im_px_n, im_py_n, im_bp_px, im_bp_py, im_n}) {
            bool offset = m != im_bp_px && m != im_bp_py;
            uint8_t bytes = static_cast<uint8_t>((offset ? 0b010 : 0) | (e != em_cell ? 0b100 : 0));
            v.push_back({{kind_external, e, m, 0, 0, 0}, bytes, family});
        }
        ++family;
    }
    return v;
}

bool has_internal(const OperandInfo& op)
{
    return op.kind == kind_internal || (op.kind == kind_external && op.sub >= em_cell);
}

// The encoder of keyword id with its operands; false when it has none.
struct Route {
    Encoder encoder;
    InstructionClass cls;
    uint8_t group;
    uint8_t argument;
};
bool route_of_keyword(int id, Route& r)
{
    KeywordCode code = keyword_code(id);
    EncoderRoute route = route_of(code.cls);
    if (route.encoder == Encoder::none)
        return false;
    int16_t argument = route.argument == from_base_opcode ? code.base : route.argument;
    r = {route.encoder, code.cls, route.group, static_cast<uint8_t>(argument < 0 ? 0 : argument)};
    return true;
}

ErrorCode encode_with(const Route& r, int operands, const OperandInfo* op, const EncodeContext& context, StatementBytes& out)
{
    switch (r.encoder) {
    case Encoder::mv: return operands == 2 ? mv_bytes(r.cls, op[0], op[1], context, out) : ErrorCode::undefined_instruction;
    case Encoder::alu:
        return operands == 2 ? alu_bytes(static_cast<AluGroup>(r.group), r.argument, op[0], op[1], context, out) : ErrorCode::undefined_instruction;
    case Encoder::one_operand:
        return operands == 1 ? one_operand_bytes(static_cast<OneOperandGroup>(r.group), r.argument, op[0], context, out) : ErrorCode::undefined_instruction;
    case Encoder::none: break;
    }
    return ErrorCode::undefined_instruction;
}

// The operands of variants with the value bytes set to markers.
void mark(const Variant* const* vars, int operands, const uint8_t* markers, OperandInfo* op)
{
    for (int k = 0; k < operands; ++k) {
        op[k] = vars[k]->op;
        uint8_t* b[3] = {&op[k].b0, &op[k].b1, &op[k].b2};
        for (int i = 0; i < 3; ++i)
            if ((vars[k]->value_bytes >> i & 1) != 0)
                *b[i] = markers[k * 3 + i];
    }
}

// How the flow goes on after an instruction of keyword id: a return or an
// unconditional jump ends its path.
void flow_of(int id, const Route* route, Pattern& p)
{
    bool ends = id == kw_ret || id == kw_retf || id == kw_reti;
    if (route != nullptr && route->encoder == Encoder::one_operand) {
        auto g = static_cast<OneOperandGroup>(route->group);
        ends = g == OneOperandGroup::jp || g == OneOperandGroup::jpf || g == OneOperandGroup::jr;
    }
    p.ends_path = ends;
}

// Adds the pattern of an encoding, or nothing when the two marked
// encodings do not line up.
void add_encoding(std::vector<Pattern>& patterns, int id, const Route& r, int operands, const Variant* const* vars)
{
    OperandInfo a[2], b[2];
    mark(vars, operands, marker_a, a);
    mark(vars, operands, marker_b, b);
    EncodeContext context{true, true, 0, false};
    StatementBytes out_a{}, out_b{};
    if (encode_with(r, operands, a, context, out_a) != ErrorCode::none)
        return;
    if (encode_with(r, operands, b, context, out_b) != ErrorCode::none || out_a.count != out_b.count)
        return;
    Pattern p{};
    p.length = static_cast<uint8_t>(out_a.count);
    p.keyword = static_cast<int16_t>(id);
    p.operands = static_cast<uint8_t>(operands);
    for (int i = 0; i < p.length; ++i) {
        p.bytes[i] = out_a.bytes[i];
        p.slot[i] = fixed;
        if (out_a.bytes[i] == out_b.bytes[i])
            continue;
        for (int k = 0; k < slot_fields; ++k)
            if (out_a.bytes[i] == marker_a[k] && out_b.bytes[i] == marker_b[k])
                p.slot[i] = static_cast<uint8_t>(k);
        if (p.slot[i] == fixed)
            return;
    }
    p.internal = false;
    for (int k = 0; k < operands; ++k) {
        p.op[k] = vars[k]->op;
        p.internal = p.internal || has_internal(p.op[k]);
    }
    flow_of(id, &r, p);
    p.target = Target::none;
    if (operands == 1 && vars[0]->op.kind == kind_value && r.encoder == Encoder::one_operand) {
        // A jump or call: two value bytes stay in the page, three go anywhere.
        int value_slots = 0;
        for (int i = 0; i < p.length; ++i)
            value_slots += p.slot[i] != fixed ? 1 : 0;
        p.target = value_slots == 3 ? Target::absolute : Target::in_page;
    }
    patterns.push_back(p);
}

// The relative branches: their opcode depends on the distance, so they are
// found by encoding a short jump each way; true when the keyword is one.
// The distance byte takes every value up to 255 each way; whether a
// distance of 0 is written with an opcode is found by encoding it.
bool add_branches(std::vector<Pattern>& patterns, int id, const Route& r, const Variant* value)
{
    constexpr int32_t at = 0x1000;
    EncodeContext context{true, true, at, false};
    auto encode_to = [&](int32_t target, StatementBytes& out) {
        OperandInfo op = value->op;
        op.b0 = low_byte(target);
        op.b1 = mid_byte(target);
        op.b2 = high_byte(target);
        out = StatementBytes{};
        return encode_with(r, 1, &op, context, out) == ErrorCode::none && out.count == 2;
    };
    Pattern p[2]{};
    for (int way = 0; way < 2; ++way) {
        int sign = way == 0 ? 1 : -1;
        StatementBytes out{}, farthest{}, zero{};
        if (!encode_to(at + 2 + sign * 3, out) || out.bytes[1] != 3 || !encode_to(at + 2 + sign * 255, farthest) ||
            farthest.bytes[0] != out.bytes[0] || farthest.bytes[1] != 255)
            return false;
        p[way].length = 2;
        p[way].bytes[0] = out.bytes[0];
        p[way].slot[0] = fixed;
        p[way].slot[1] = 0;
        p[way].keyword = static_cast<int16_t>(id);
        p[way].operands = 1;
        p[way].op[0] = value->op;
        p[way].target = way == 0 ? Target::forward : Target::backward;
        p[way].shortest = encode_to(at + 2, zero) && zero.bytes[0] == out.bytes[0] && zero.bytes[1] == 0 ? 0 : 1;
        flow_of(id, &r, p[way]);
    }
    patterns.push_back(p[0]);
    patterns.push_back(p[1]);
    return true;
}

void build_patterns(std::vector<Pattern>& patterns)
{
    std::vector<Variant> variants = operand_variants();
    // The variants of each family; the first of each stands for all.
    std::vector<std::vector<const Variant*>> families;
    for (const Variant& v : variants) {
        if (families.size() <= v.family)
            families.resize(v.family + 1u);
        families[v.family].push_back(&v);
    }

    // The instructions without operands first, then the single-operand
    // keywords, then the two-operand ones: where two patterns have the
    // same bytes, the first found is the one written, and PUSHS X reads
    // better than the move it is made of.
    for (int id = 0; id < keyword_count; ++id) {
        KeywordCode code = keyword_code(id);
        if (code.single == no_single)
            continue;
        Pattern p{};
        p.length = 1;
        p.bytes[0] = static_cast<uint8_t>(code.single);
        p.slot[0] = fixed;
        p.keyword = static_cast<int16_t>(id);
        p.target = Target::none;
        flow_of(id, nullptr, p);
        patterns.push_back(p);
    }
    for (int operands = 1; operands <= 2; ++operands) {
        for (int id = 0; id < keyword_count; ++id) {
            Route r{};
            if (!route_of_keyword(id, r))
                continue;
            if (operands == 1) {
                if (r.encoder != Encoder::one_operand)
                    continue;
                for (const auto& members : families) {
                    if (members[0]->op.kind == kind_value && add_branches(patterns, id, r, members[0]))
                        continue;
                    // A family that no encoding accepts is passed over whole.
                    OperandInfo op;
                    mark(&members[0], 1, marker_a, &op);
                    StatementBytes out{};
                    if (encode_with(r, 1, &op, EncodeContext{true, true, 0, false}, out) == ErrorCode::undefined_instruction)
                        continue;
                    for (const Variant* v : members)
                        add_encoding(patterns, id, r, 1, &v);
                }
                continue;
            }
            if (r.encoder == Encoder::one_operand)
                continue;
            for (const auto& members0 : families) {
                for (const auto& members1 : families) {
                    // A family pair that no encoding accepts is passed over whole.
                    const Variant* reps[2] = {members0[0], members1[0]};
                    OperandInfo op[2];
                    mark(reps, 2, marker_a, op);
                    StatementBytes out{};
                    ErrorCode e = encode_with(r, 2, op, EncodeContext{true, true, 0, false}, out);
                    if (e == ErrorCode::undefined_instruction)
                        continue;
                    for (const Variant* v0 : members0)
                        for (const Variant* v1 : members1) {
                            const Variant* vars[2] = {v0, v1};
                            add_encoding(patterns, id, r, 2, vars);
                        }
                }
            }
        }
    }
}

bool matches(const Pattern& p, const uint8_t* bytes, size_t avail)
{
    if (p.length > avail)
        return false;
    if (avail >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        if constexpr (std::endian::native == std::endian::little)
            return (word & p.fixed_mask) == p.fixed_value;
    }
    for (int i = 0; i < p.length; ++i)
        if (p.slot[i] == fixed && p.bytes[i] != bytes[i])
            return false;
    return true;
}

// Whether pattern p, whose fixed bytes match the bytes at `at`, stands
// there, with its target.
bool accept(const Pattern& p, const uint8_t* bytes, int32_t at, bool without_prebyte, int32_t& target)
{
    if (without_prebyte && !p.internal)
        return false;
    target = -1;
    if (is_branch(p.target)) {
        target = branch_target(p.target, bytes[1], p.shortest, at);
        return target >= 0;
    }
    if (p.target != Target::none)
        target = jump_target(p, bytes, at);
    return true;
}

}  // namespace

PatternTable::PatternTable()
{
    patterns_.reserve(4096);
    build_patterns(patterns_);
    build_index();
}

void PatternTable::build_index()
{
    // A choice names its pattern in 12 bits.
    if (patterns_.size() > 4096) {
        std::fputs("the instruction patterns outgrew the table of choices\n", stderr);
        std::abort();
    }
    for (Pattern& p : patterns_) {
        p.fixed_value = p.fixed_mask = 0;
        std::memset(p.first_from, no_place, sizeof p.first_from);
        for (int i = 0; i < p.length; ++i)
            if (p.slot[i] == fixed) {
                p.fixed_value |= uint64_t{p.bytes[i]} << (8 * i);
                p.fixed_mask |= uint64_t{0xFF} << (8 * i);
            } else if (p.slot[i] < 3) {
                p.first_from[p.slot[i]] = static_cast<uint8_t>(i);
            }
    }
    std::vector<std::pair<uint32_t, uint16_t>> two, one;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        const Pattern& p = patterns_[i];
        if (p.length >= 2 && p.slot[0] == fixed && p.slot[1] == fixed)
            two.push_back({static_cast<uint32_t>(p.bytes[0]) << 8 | p.bytes[1], static_cast<uint16_t>(i)});
        else
            one.push_back({p.bytes[0], static_cast<uint16_t>(i)});
    }
    auto fill = [](std::vector<std::pair<uint32_t, uint16_t>>& pairs, size_t keys, std::vector<uint16_t>& start, std::vector<uint16_t>& ids) {
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        start.assign(keys + 1, 0);
        for (const auto& p : pairs)
            ++start[p.first + 1];
        for (size_t k = 0; k < keys; ++k)
            start[k + 1] = static_cast<uint16_t>(start[k + 1] + start[k]);
        ids.clear();
        for (const auto& p : pairs)
            ids.push_back(p.second);
    };
    fill(two, 65536, by_two_start_, by_two_);
    fill(one, 256, by_one_start_, by_one_);

    // The pattern that the first two bytes choose alone: the first one for
    // them fixes no byte after the second.
    for (const Pattern& p : patterns_)
        briefs_.push_back({p.length, static_cast<uint8_t>(p.target), p.ends_path, p.shortest});
    Choice undecided{};
    undecided.chosen = static_cast<uint16_t>(Chosen::undecided);
    decided_.assign(65536, undecided);
    for (uint32_t key = 0; key < 65536; ++key) {
        const uint16_t* ids = by_two_.data() + by_two_start_[key];
        uint32_t count = by_two_start_[key + 1] - by_two_start_[key];
        if (count == 0) {
            ids = by_one_.data() + by_one_start_[key >> 8];
            count = by_one_start_[(key >> 8) + 1] - by_one_start_[key >> 8];
        }
        if (count == 0) {
            decided_[key].chosen = static_cast<uint16_t>(Chosen::none);
            continue;
        }
        const Pattern& p = patterns_[ids[0]];
        if ((p.fixed_mask >> 16) == 0)
            decided_[key] = {ids[0], static_cast<uint16_t>(Chosen::pattern)};
    }

    // The prebytes: every value that prebyte selection gives for a pair of
    // modes.
    std::memset(prebyte_, 0, sizeof prebyte_);
    for (uint8_t first = 0; first <= im_n; ++first)
        for (uint8_t second = 0; second <= im_n; ++second) {
            uint8_t byte = 0;
            if (select_prebyte(first, second, true, byte) == 0 && byte != 0)
                prebyte_[byte] = true;
        }
}

// The operands of pattern p filled from the bytes.
void operands_of(const Pattern& p, const uint8_t* bytes, OperandInfo* op)
{
    op[0] = p.op[0];
    op[1] = p.op[1];
    for (int i = 0; i < p.length; ++i) {
        if (p.slot[i] == fixed)
            continue;
        OperandInfo& o = op[p.slot[i] / 3];
        uint8_t* b[3] = {&o.b0, &o.b1, &o.b2};
        *b[p.slot[i] % 3] = bytes[i];
    }
}

// Where a jump or call of pattern p with these bytes at `at` goes.
int32_t jump_target(const Pattern& p, const uint8_t* bytes, int32_t at)
{
    const uint8_t own[3] = {p.op[0].b0, p.op[0].b1, p.op[0].b2};
    int32_t b[3];
    for (int f = 0; f < 3; ++f)
        b[f] = p.first_from[f] != no_place ? bytes[p.first_from[f]] : own[f];
    int32_t low = b[0] | b[1] << 8;
    return p.target == Target::absolute ? low | b[2] << 16 : ((at & ~0xFFFF) | low);
}

// The first pattern of the lists by the first two bytes and by the first
// byte that the bytes match, with its target; -1 for none.
int PatternTable::scan_patterns(const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte) const
{
    auto try_list = [&](const uint16_t* ids, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const Pattern& p = patterns_[ids[i]];
            if (matches(p, bytes, avail) && accept(p, bytes, at, without_prebyte, target))
                return static_cast<int>(ids[i]);
        }
        return -1;
    };
    if (avail >= 2) {
        uint32_t key = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
        int found = try_list(by_two_.data() + by_two_start_[key], by_two_start_[key + 1] - by_two_start_[key]);
        if (found >= 0)
            return found;
    }
    return try_list(by_one_.data() + by_one_start_[bytes[0]], by_one_start_[bytes[0] + 1] - by_one_start_[bytes[0]]);
}

// The first pattern that the bytes match, with its target; -1 for none.
// Most are chosen, or found to be none, by the first two bytes alone; the
// lists are scanned for the others.
int PatternTable::find_pattern(const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte) const
{
    if (avail >= 2) {
        Choice c = decided_[static_cast<uint32_t>(bytes[0]) << 8 | bytes[1]];
        if (c.chosen == static_cast<uint16_t>(Chosen::none))
            return -1;
        if (c.chosen == static_cast<uint16_t>(Chosen::pattern) && briefs_[c.pattern].length <= avail &&
            accept(patterns_[c.pattern], bytes, at, without_prebyte, target))
            return c.pattern;
    }
    return scan_patterns(bytes, avail, at, target, without_prebyte);
}

// A prebyte or a longer look at the lists: kept out of decode(), whose
// short way is copied into every caller.
[[gnu::noinline]] Decoded PatternTable::decode_rest(const uint8_t* p, size_t avail, int32_t at) const
{
    int32_t target = -1;
    int found = find_pattern(p, avail, at, target, false);
    if (found >= 0) {
        const Pattern& pat = patterns_[static_cast<size_t>(found)];
        return {Decoded::instruction, pat.length, static_cast<uint16_t>(found), target, pat.ends_path, !pat.ends_path};
    }
    // A prebyte that the assembler would not choose for the instruction
    // that follows, but one that changes an internal-RAM operand of it.
    if (prebyte_[p[0]] && avail >= 2 && !prebyte_[p[1]]) {
        found = find_pattern(p + 1, avail - 1, at + 1, target, true);
        if (found >= 0) {
            const Pattern& pat = patterns_[static_cast<size_t>(found)];
            return {Decoded::explicit_prebyte, static_cast<uint8_t>(pat.length + 1), static_cast<uint16_t>(found), target, pat.ends_path,
                    !pat.ends_path};
        }
    }
    return {Decoded::data, 1, 0, -1, false, true};
}

std::vector<uint8_t> PatternTable::bytes_of(size_t i, uint8_t fill) const
{
    const Pattern& p = patterns_[i];
    std::vector<uint8_t> bytes(p.bytes, p.bytes + p.length);
    for (size_t k = 0; k < bytes.size(); ++k)
        if (p.slot[k] != fixed)
            bytes[k] = fill;
    return bytes;
}

uint8_t value_bytes_of(const Pattern& p, int k)
{
    uint8_t n = 0;
    for (int b = 0; b < p.length; ++b)
        n += p.slot[b] != fixed && p.slot[b] / 3 == k ? 1 : 0;
    return n;
}
