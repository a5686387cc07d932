// The decoder. Its patterns are made by the encoders themselves: every
// keyword of the dispatch table that has an encoder is run over every
// operand shape the classifier can give (values, registers, each
// internal-RAM mode, each external mode with each pointer), with automatic
// prebytes on. Each encoding that succeeds becomes a pattern: its bytes,
// with the places where the operands' value bytes land marked as slots.
// The operand bytes are found by encoding twice with different marker
// values. So an opcode, a mnemonic and an operand layout are known only
// from the encoders' tables, and every pattern assembles back to its bytes.
#include "encode/decode.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "encode/encoders.h"
#include "output/output.h"
#include "source/source.h"

namespace {

constexpr uint8_t fixed = 0xFF;    // a pattern byte that is not an operand slot
constexpr uint8_t no_byte = 0xFF;  // no place in a pattern
constexpr int max_pattern = 8;
// A line of code in 16 bits: the pattern, whether an explicit prebyte
// comes first, and the length less 1.
constexpr uint16_t line_pattern = 0x0FFF;
constexpr uint16_t explicit_line = 0x1000;
constexpr int line_length_shift = 13;

// Slots are numbered operand × 3 + byte (b0, b1, b2).
constexpr int slot_fields = 6;
constexpr uint8_t marker_a[slot_fields] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr uint8_t marker_b[slot_fields] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

// Where a jump or call of a pattern goes.
enum class Target : uint8_t { none,
                              in_page,   // the low 16 bits, in the page of the instruction
                              absolute,  // all 24 bits
                              forward,   // a relative branch, ahead
                              backward };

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

}  // namespace

struct Pattern {
    uint8_t length;
    uint8_t bytes[max_pattern];
    uint8_t slot[max_pattern];
    int16_t keyword;
    uint8_t operands;
    Target target;
    bool internal;  // an operand in internal RAM, whose mode a prebyte chooses
    bool ends_path;  // the flow does not go on to the next instruction
    uint8_t shortest;  // a relative branch: the least distance written with its opcode
    OperandInfo op[2];
    // The fixed bytes as one word, least significant first, with the mask
    // of their bits: the bytes match when the first eight of them, masked,
    // give the value.
    uint64_t fixed_value;
    uint64_t fixed_mask;
    // The places of b0, b1 and b2 of the first operand, or no_byte.
    uint8_t first_from[3];
};

// What the first two bytes of an instruction choose: a pattern, with what
// a decoding needs of it first; or that no pattern starts with them; or
// that the lists of patterns decide.
enum class Chosen : uint8_t { pattern,
                              none,
                              undecided };
struct Choice {
    uint16_t pattern : 12;
    uint16_t chosen : 2;  // a Chosen
};
static_assert(sizeof(Choice) == 2);

// What a decoding needs of a pattern first, kept apart from the patterns
// in a table small enough to stay near at hand.
struct Brief {
    uint8_t length;
    uint8_t target : 3;  // a Target
    uint8_t ends_path : 1;
    uint8_t shortest : 1;  // of a relative branch
};

struct Decoder::Tables {
    std::vector<Pattern> patterns;
    // Patterns by their first two bytes (second byte fixed), and by their
    // first byte alone (one byte long, or a slot second).
    std::vector<uint16_t> by_two_start;  // 65537 offsets into by_two
    std::vector<uint16_t> by_two;
    std::vector<uint16_t> by_one_start;  // 257 offsets into by_one
    std::vector<uint16_t> by_one;
    // By the first two bytes, the pattern that they alone choose when its
    // length is there, or what else they say.
    std::vector<Choice> decided;
    std::vector<Brief> briefs;  // by pattern
    bool prebyte[256];
};

namespace {

using Tables = Decoder::Tables;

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
void add_encoding(Tables& t, int id, const Route& r, int operands, const Variant* const* vars)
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
    t.patterns.push_back(p);
}

// The relative branches: their opcode depends on the distance, so they are
// found by encoding a short jump each way; true when the keyword is one.
// The distance byte takes every value up to 255 each way; whether a
// distance of 0 is written with an opcode is found by encoding it.
bool add_branches(Tables& t, int id, const Route& r, const Variant* value)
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
    t.patterns.push_back(p[0]);
    t.patterns.push_back(p[1]);
    return true;
}

void build_patterns(Tables& t)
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
        t.patterns.push_back(p);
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
                    if (members[0]->op.kind == kind_value && add_branches(t, id, r, members[0]))
                        continue;
                    // A family that no encoding accepts is passed over whole.
                    OperandInfo op;
                    mark(&members[0], 1, marker_a, &op);
                    StatementBytes out{};
                    if (encode_with(r, 1, &op, EncodeContext{true, true, 0, false}, out) == ErrorCode::undefined_instruction)
                        continue;
                    for (const Variant* v : members)
                        add_encoding(t, id, r, 1, &v);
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
                            add_encoding(t, id, r, 2, vars);
                        }
                }
            }
        }
    }
}

void build_index(Tables& t)
{
    // A line of code names its pattern in 12 bits and its length in 3.
    if (t.patterns.size() > line_pattern + 1u ||
        std::any_of(t.patterns.begin(), t.patterns.end(), [](const Pattern& p) { return p.length + 1 > 8; })) {
        std::fputs("mirkdis: the instruction patterns outgrew the decoder's line records\n", stderr);
        std::abort();
    }
    for (Pattern& p : t.patterns) {
        p.fixed_value = p.fixed_mask = 0;
        std::memset(p.first_from, no_byte, sizeof p.first_from);
        for (int i = 0; i < p.length; ++i)
            if (p.slot[i] == fixed) {
                p.fixed_value |= uint64_t{p.bytes[i]} << (8 * i);
                p.fixed_mask |= uint64_t{0xFF} << (8 * i);
            } else if (p.slot[i] < 3) {
                p.first_from[p.slot[i]] = static_cast<uint8_t>(i);
            }
    }
    std::vector<std::pair<uint32_t, uint16_t>> two, one;
    for (size_t i = 0; i < t.patterns.size(); ++i) {
        const Pattern& p = t.patterns[i];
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
    fill(two, 65536, t.by_two_start, t.by_two);
    fill(one, 256, t.by_one_start, t.by_one);

    // The pattern that the first two bytes choose alone: the first one for
    // them fixes no byte after the second.
    for (const Pattern& p : t.patterns)
        t.briefs.push_back({p.length, static_cast<uint8_t>(p.target), p.ends_path, p.shortest});
    Choice undecided{};
    undecided.chosen = static_cast<uint16_t>(Chosen::undecided);
    t.decided.assign(65536, undecided);
    for (uint32_t key = 0; key < 65536; ++key) {
        const uint16_t* ids = t.by_two.data() + t.by_two_start[key];
        uint32_t count = t.by_two_start[key + 1] - t.by_two_start[key];
        if (count == 0) {
            ids = t.by_one.data() + t.by_one_start[key >> 8];
            count = t.by_one_start[(key >> 8) + 1] - t.by_one_start[key >> 8];
        }
        if (count == 0) {
            t.decided[key].chosen = static_cast<uint16_t>(Chosen::none);
            continue;
        }
        const Pattern& p = t.patterns[ids[0]];
        if ((p.fixed_mask >> 16) == 0)
            t.decided[key] = {ids[0], static_cast<uint16_t>(Chosen::pattern)};
    }

    // The prebytes: every value that prebyte selection gives for a pair of
    // modes.
    std::memset(t.prebyte, 0, sizeof t.prebyte);
    for (uint8_t first = 0; first <= im_n; ++first)
        for (uint8_t second = 0; second <= im_n; ++second) {
            uint8_t byte = 0;
            if (select_prebyte(first, second, true, byte) == 0 && byte != 0)
                t.prebyte[byte] = true;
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
        b[f] = p.first_from[f] != no_byte ? bytes[p.first_from[f]] : own[f];
    int32_t low = b[0] | b[1] << 8;
    return p.target == Target::absolute ? low | b[2] << 16 : ((at & ~0xFFFF) | low);
}

// The target of a relative branch of the given kind at `at` whose
// distance byte is d, when the assembler writes that distance with the
// branch's opcode (none shorter than shortest) for a target in the
// address space; else -1.
inline int32_t branch_target(Target kind, uint8_t d, uint8_t shortest, int32_t at)
{
    int64_t to = int64_t{at} + 2 + (kind == Target::forward ? d : -int64_t{d});
    return d >= shortest && to >= 0 && to <= 0xFFFFFF ? static_cast<int32_t>(to) : -1;
}

bool is_branch(Target kind) { return kind == Target::forward || kind == Target::backward; }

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

// The first pattern of the lists by the first two bytes and by the first
// byte that the bytes match, with its target; -1 for none.
int scan_patterns(const Tables& t, const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte)
{
    auto try_list = [&](const uint16_t* ids, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const Pattern& p = t.patterns[ids[i]];
            if (matches(p, bytes, avail) && accept(p, bytes, at, without_prebyte, target))
                return static_cast<int>(ids[i]);
        }
        return -1;
    };
    if (avail >= 2) {
        uint32_t key = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
        int found = try_list(t.by_two.data() + t.by_two_start[key], t.by_two_start[key + 1] - t.by_two_start[key]);
        if (found >= 0)
            return found;
    }
    return try_list(t.by_one.data() + t.by_one_start[bytes[0]], t.by_one_start[bytes[0] + 1] - t.by_one_start[bytes[0]]);
}

// The first pattern that the bytes match, with its target; -1 for none.
// Most are chosen, or found to be none, by the first two bytes alone; the
// lists are scanned for the others.
inline int find_pattern(const Tables& t, const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte)
{
    if (avail >= 2) {
        Choice c = t.decided[static_cast<uint32_t>(bytes[0]) << 8 | bytes[1]];
        if (c.chosen == static_cast<uint16_t>(Chosen::none))
            return -1;
        if (c.chosen == static_cast<uint16_t>(Chosen::pattern) && t.briefs[c.pattern].length <= avail &&
            accept(t.patterns[c.pattern], bytes, at, without_prebyte, target))
            return c.pattern;
    }
    return scan_patterns(t, bytes, avail, at, target, without_prebyte);
}

// ---------------------------------------------------------------- text

}  // namespace

// The source text gathers in a buffer through a cursor. Room for a whole
// line is made before the line is written (no line comes near line_room),
// and the writes themselves do not check. With a file, the text goes out
// to it whenever 64 KiB have gathered; without one, it stays in the
// buffer, which grows, for the caller to take.
struct Writer {
    FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;  // not cleared: only what is written is read
    size_t capacity = 0;
    char* cur = nullptr;
    char* limit = nullptr;  // past it, make_room writes out or grows
    bool failed = false;
    static constexpr size_t chunk = 65536;
    static constexpr size_t line_room = 1024;
    explicit Writer(FILE* f, size_t room = chunk) : file(f) { grow(room + line_room, 0); }
    const char* data() const { return buffer.get(); }
    size_t size() const { return static_cast<size_t>(cur - buffer.get()); }
    void clear() { cur = buffer.get(); }
    void make_room()
    {
        if (cur > limit)
            refill();
    }
    void refill()
    {
        if (file != nullptr)
            write_out();
        else
            grow(2 * capacity, size());
    }
    // With a file: what the buffer holds goes out to it.
    void write_out()
    {
        size_t n = size();
        if (n > 0 && std::fwrite(buffer.get(), 1, n, file) != n)
            failed = true;
        cur = buffer.get();
    }
    // A buffer of `to` bytes that keeps the first n.
    void grow(size_t to, size_t n)
    {
        std::unique_ptr<char[]> larger(new char[to]);
        if (n > 0)
            std::memcpy(larger.get(), buffer.get(), n);
        buffer = std::move(larger);
        capacity = to;
        cur = buffer.get() + n;
        limit = buffer.get() + (file != nullptr ? chunk : capacity - line_room);
    }
    void put(const char* t, size_t k)
    {
        std::memcpy(cur, t, k);
        cur += k;
    }
    void put(const char* t) { put(t, std::strlen(t)); }
    void put(const std::string& t) { put(t.data(), t.size()); }
    void put(char c) { *cur++ = c; }
    // A block of text of any length.
    void put_block(const char* t, size_t k)
    {
        if (file != nullptr) {
            write_out();
            if (k > 0 && std::fwrite(t, 1, k, file) != k)
                failed = true;
            return;
        }
        size_t n = size();
        if (n + k + line_room > capacity)
            grow(std::max(2 * capacity, n + k + chunk + line_room), n);
        put(t, k);
    }
    // With a file, the rest goes out.
    void finish()
    {
        if (file != nullptr)
            write_out();
    }
};

namespace {

// A hexadecimal number of the given bytes with its H, and a 0 in front
// where it would start with a letter; returns the place after it.
inline char* hex_number(char* p, uint32_t v, int bytes)
{
    // The 0 is written in any case and stays only when a letter follows.
    *p = '0';
    p += (v >> (8 * (bytes - 1)) & 0xFF) >= 0xA0 ? 1 : 0;
    switch (bytes) {
    case 3:
        std::memcpy(p, hex_pairs.of[v >> 16 & 0xFF], 2);
        p += 2;
        [[fallthrough]];
    case 2:
        std::memcpy(p, hex_pairs.of[v >> 8 & 0xFF], 2);
        p += 2;
        [[fallthrough]];
    default:
        std::memcpy(p, hex_pairs.of[v & 0xFF], 2);
        p += 2;
    }
    *p = 'H';
    return p + 1;
}

// The same for a number of 2, 4 or 6 digits, at the writer's cursor.
inline void put_number(Writer& w, uint32_t v, int digits) { w.cur = hex_number(w.cur, v, digits / 2); }

// Where a number of an operand comes from: which of its bytes (bit n: bn).
enum : uint8_t { low = 1,
                 middle = 2,
                 high = 4,
                 word = low | middle,
                 all = low | middle | high };

uint32_t bytes_value(const OperandInfo& op, uint8_t which)
{
    uint32_t v = 0;
    if (which & low)
        v |= op.b0;
    if (which & middle)
        v |= which == middle ? op.b1 : static_cast<uint32_t>(op.b1) << 8;
    if (which & high)
        v |= which == high ? op.b2 : static_cast<uint32_t>(op.b2) << 16;
    return v;
}

// An operand's text goes to a sink: straight into the source, or into the
// plan of a pattern, which keeps the text and where each number comes from.
struct TextSink {
    Writer& w;
    uint8_t operand = 0;  // the operand being written
    void text(const char* t) { w.put(t); }
    void number(const OperandInfo& op, uint8_t which, int digits) { put_number(w, bytes_value(op, which), digits); }
};

}  // namespace

// How a line of a pattern's instruction is written: pieces of fixed text,
// one after another, with a number between each two, made of value bytes
// of the instruction; with what the writing needs of the pattern, so that
// a line looks at a single plan. A plan whose numbers or text do not fit
// is general: its lines are written operand by operand.
struct alignas(64) Plan {
    uint8_t length[4];   // the pieces before, between and after the numbers
    uint8_t numbers;     // 0 to 3
    uint8_t bytes[3];    // the bytes of each number
    uint8_t from[3][3];  // the place in the instruction of each byte of a number, most significant first
    uint8_t size;        // the bytes of the instruction
    uint8_t target;      // the Target of a jump, call or branch
    bool address;        // an operand is an [address], which may have a name
    bool general;
    char text[43];
};
static_assert(sizeof(Plan) == 64);

// The plan of each pattern, the first operand of a jump left out (its
// target may have a name); and the same with internal RAM as (n).
struct Decoder::Plans {
    std::vector<Plan> of[2];  // [as_n] by pattern
};

namespace {

// A piece of text is copied in blocks of this many bytes, so that it comes
// in one or two moves of a fixed size.
constexpr size_t text_block = 16;

struct PlanSink {
    Plan& plan;
    const Pattern& pattern;
    uint8_t operand = 0;  // the operand being written
    size_t used = 0;      // the text so far
    void text(const char* t)
    {
        size_t k = std::strlen(t);
        if (used + k > sizeof plan.text || plan.length[plan.numbers] + k > 2 * text_block) {
            plan.general = true;
            return;
        }
        std::memcpy(plan.text + used, t, k);
        used += k;
        plan.length[plan.numbers] = static_cast<uint8_t>(plan.length[plan.numbers] + k);
    }
    // Whether each piece can be copied in whole blocks inside the text.
    void check_blocks()
    {
        size_t at = 0;
        for (int k = 0; k <= plan.numbers; ++k) {
            if (at + (plan.length[k] > text_block ? 2 : 1) * text_block > sizeof plan.text)
                plan.general = true;
            at += plan.length[k];
        }
    }
    void number(const OperandInfo&, uint8_t which, int digits)
    {
        if (plan.numbers == 3) {
            plan.general = true;
            return;
        }
        int k = plan.numbers++;
        plan.bytes[k] = static_cast<uint8_t>(digits / 2);
        // The bytes taken, most significant first: as in bytes_value, a
        // middle or high byte alone is the whole number.
        const uint8_t field_of[3] = {low, middle, high};
        int place = 0;
        for (int f = 2; f >= 0; --f) {
            if ((which & field_of[f]) == 0)
                continue;
            int at = -1;
            for (int i = 0; i < pattern.length; ++i)
                if (pattern.slot[i] == operand * 3 + f)
                    at = i;
            if (at < 0 || place >= plan.bytes[k])
                plan.general = true;
            else
                plan.from[k][place++] = static_cast<uint8_t>(at);
        }
    }
};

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

uint8_t value_bytes_of(const Pattern& p, int k)
{
    uint8_t n = 0;
    for (int b = 0; b < p.length; ++b)
        n += p.slot[b] != fixed && p.slot[b] / 3 == k ? 1 : 0;
    return n;
}

bool has_address_operand(const Pattern& p)
{
    for (int k = 0; k < p.operands; ++k)
        if (p.op[k].kind == kind_external && p.op[k].sub == em_abs)
            return true;
    return false;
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

void build_plans(const std::vector<Pattern>& patterns, Decoder::Plans& plans)
{
    for (int as_n = 0; as_n < 2; ++as_n) {
        plans.of[as_n].reserve(patterns.size());
        for (size_t i = 0; i < patterns.size(); ++i) {
            const Pattern& p = patterns[i];
            // Without internal RAM, both plans are the same.
            if (as_n == 1 && !p.internal) {
                plans.of[1].push_back(plans.of[0][i]);
                continue;
            }
            Plan plan{};
            plan.size = p.length;
            plan.target = static_cast<uint8_t>(p.target);
            plan.address = has_address_operand(p);
            PlanSink sink{plan, p};
            put_instruction(sink, p, p.op, as_n != 0, [&](const OperandInfo&) { return false; });
            sink.check_blocks();
            plans.of[as_n].push_back(plan);
        }
    }
}

// Copies a piece of n bytes of text from t to p, and moves both past it.
inline void copy_piece(char*& p, const char*& t, uint8_t n)
{
    std::memcpy(p, t, text_block);
    if (n > text_block)
        std::memcpy(p + text_block, t + text_block, text_block);
    p += n;
    t += n;
}

// Writes at p the text of the instruction whose bytes are at code by its
// plan; returns the place after it. The plan is copied first: what is
// written could otherwise be any memory, the plan's included.
inline char* put_plan(char* p, const Plan& plan, const uint8_t* code)
{
    const Plan own = plan;
    const char* t = own.text;
    copy_piece(p, t, own.length[0]);
    for (int k = 0; k < own.numbers; ++k) {
        uint32_t v = 0;
        for (int b = 0; b < own.bytes[k]; ++b)
            v = v << 8 | code[own.from[k][b]];
        p = hex_number(p, v, own.bytes[k]);
        copy_piece(p, t, own.length[k + 1]);
    }
    return p;
}

// Writes at p the ORG line of an address, with PRE_ON after the first;
// returns the place after it.
inline char* put_org(char* p, int32_t address, bool first)
{
    std::memcpy(p, "\tORG\t", 5);
    p = hex_number(p + 5, static_cast<uint32_t>(address), 3);
    *p++ = '\n';
    if (first) {
        std::memcpy(p, "\tPRE_ON\n", 8);
        p += 8;
    }
    return p;
}

inline char* put_label_name(char* p, int32_t address)
{
    p[0] = 'L';
    p[1] = '_';
    put_hex_digits<6>(p + 2, static_cast<uint32_t>(address));
    return p + 8;
}

char* put_listing(char* p, int32_t at, const uint8_t* bytes, size_t count)
{
    std::memcpy(p, "\t; ", 3);
    put_hex_digits<6>(p + 3, static_cast<uint32_t>(at));
    p[9] = ':';
    size_t k = 10;
    for (size_t i = 0; i < count; ++i) {
        p[k++] = ' ';
        put_hex_digits<2>(p + k, bytes[i]);
        k += 2;
    }
    return p + k;
}

}  // namespace

Decoder::Decoder() : tables_(std::make_unique<Tables>()), plans_(std::make_unique<Plans>())
{
    tables_->patterns.reserve(4096);
    build_patterns(*tables_);
    build_index(*tables_);
    build_plans(tables_->patterns, *plans_);
}

Decoder::~Decoder() = default;

size_t Decoder::pattern_count() const { return tables_->patterns.size(); }

std::vector<uint8_t> Decoder::pattern_bytes(size_t i, uint8_t fill) const
{
    const Pattern& p = tables_->patterns[i];
    std::vector<uint8_t> bytes(p.bytes, p.bytes + p.length);
    for (size_t k = 0; k < bytes.size(); ++k)
        if (p.slot[k] != fixed)
            bytes[k] = fill;
    return bytes;
}

namespace {

// The instruction at p when its first two bytes do not settle it alone.
[[gnu::noinline]] Decoded decode_rest(const Tables& t, const uint8_t* p, size_t avail, int32_t at)
{
    int32_t target = -1;
    int found = find_pattern(t, p, avail, at, target, false);
    if (found >= 0) {
        const Pattern& pat = t.patterns[static_cast<size_t>(found)];
        return {Decoded::instruction, pat.length, static_cast<uint16_t>(found), target, pat.ends_path, !pat.ends_path};
    }
    // A prebyte that the assembler would not choose for the instruction
    // that follows, but one that changes an internal-RAM operand of it.
    if (t.prebyte[p[0]] && avail >= 2 && !t.prebyte[p[1]]) {
        found = find_pattern(t, p + 1, avail - 1, at + 1, target, true);
        if (found >= 0) {
            const Pattern& pat = t.patterns[static_cast<size_t>(found)];
            return {Decoded::explicit_prebyte, static_cast<uint8_t>(pat.length + 1), static_cast<uint16_t>(found), target, pat.ends_path,
                    !pat.ends_path};
        }
    }
    return {Decoded::data, 1, 0, -1, false, true};
}

// The instruction at p. Most instructions are chosen by their first two
// bytes and have no target or a relative one, and most bytes that start
// none are no prebyte; the others take the longer way.
inline Decoded decode_bytes(const Tables& t, const uint8_t* p, size_t avail, int32_t at)
{
    Choice c{};
    c.chosen = static_cast<uint16_t>(Chosen::undecided);
    if (avail >= 2)
        c = t.decided[static_cast<uint32_t>(p[0]) << 8 | p[1]];
    if (c.chosen == static_cast<uint16_t>(Chosen::pattern)) {
        const Brief b = t.briefs[c.pattern];
        auto target = static_cast<Target>(b.target);
        if (b.length <= avail && target == Target::none)
            return {Decoded::instruction, b.length, static_cast<uint16_t>(c.pattern), -1, b.ends_path != 0, b.ends_path == 0};
        if (b.length <= avail && is_branch(target))
            if (int32_t to = branch_target(target, p[1], b.shortest, at); to >= 0)
                return {Decoded::instruction, 2, static_cast<uint16_t>(c.pattern), to, b.ends_path != 0, b.ends_path == 0};
    } else if (c.chosen == static_cast<uint16_t>(Chosen::none) && !t.prebyte[p[0]]) {
        return {Decoded::data, 1, 0, -1, false, true};
    }
    return decode_rest(t, p, avail, at);
}

}  // namespace

Decoded Decoder::decode(const uint8_t* p, size_t avail, int32_t at) const
{
    return decode_bytes(*tables_, p, avail, at);
}

namespace {

bool printable(uint8_t b) { return b >= 0x20 && b < 0x7F && b != '\'' && b != ',' && b != ';'; }

// Writes at out a DB line of the n bytes at p: runs of three or more
// printable characters as strings, the other bytes as numbers; returns
// the place after it.
char* put_data(char* out, const uint8_t* p, size_t n)
{
    std::memcpy(out, "\tDB\t", 4);
    out += 4;
    for (size_t k = 0; k < n;) {
        if (k > 0)
            *out++ = ',';
        size_t run = 0;
        while (k + run < n && printable(p[k + run]))
            ++run;
        if (run >= 3) {
            *out++ = '\'';
            std::memcpy(out, p + k, run);
            out += run;
            *out++ = '\'';
            k += run;
        } else {
            out = hex_number(out, p[k], 1);
            ++k;
        }
    }
    return out;
}

// One bit for each byte of an image.
class ByteBits {
public:
    explicit ByteBits(size_t n) : words_((n + 63) / 64, 0) {}
    bool operator[](size_t i) const { return (words_[i >> 6] >> (i & 63) & 1) != 0; }
    void set(size_t i) { words_[i >> 6] |= uint64_t{1} << (i & 63); }
    // Clears the bits from `from` up to `to`.
    void clear(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            words_[i >> 6] &= ~(uint64_t{1} << (i & 63));
    }

private:
    std::vector<uint64_t> words_;
};

// A piece of an image, which a pass works on beside the others. Pieces
// start at multiples of 64 bytes, so that no two share a word of a
// ByteBits.
constexpr size_t piece_bytes = 65536;
constexpr size_t look_ahead = 8;    // lines past the last that the writing looks ahead at
constexpr size_t room_before = 64;  // for lines found again in front of a piece's own
constexpr size_t text_per_piece = 8 * piece_bytes;  // about the text of random bytes
struct Piece {
    size_t from = 0, to = 0;  // its bytes
    // Its lines of code in their order, and (line, target) for each line
    // whose target lies in the image.
    uint16_t* lines = nullptr;
    size_t count = 0;
    std::vector<uint16_t> own_lines;  // where the lines found again do not fit in front
    std::vector<std::pair<size_t, size_t>> targets;
    size_t exit = 0;        // where its last line ends
    size_t entry = 0;       // where its first line truly starts
    size_t first_line = 0;  // where the second pass starts it
};

// The threads a pass may use, this one included.
unsigned helper_threads()
{
    unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 8u);
}

// Runs work(i) for each i below count on up to `threads` threads, this
// one included: this one takes 0, and then each the next i that none has
// taken. Where no further thread can be started, the ones there do the
// work.
template <class Work>
void side_by_side(size_t count, unsigned threads, Work&& work)
{
    if (count == 0)
        return;
    std::atomic<size_t> next{1};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned n = 1; n < threads && n < count; ++n) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(size_t{0});
    worker();
    for (std::thread& h : helpers)
        h.join();
}

// The places of an image: byte i of the stored bytes lies in one of the
// runs, at an address; an address lies at one stored byte or in no run.
struct Places {
    const std::vector<ImageRun>& runs;
    std::vector<size_t> start;  // the index of each run's first byte, and the size
    explicit Places(const std::vector<ImageRun>& r) : runs(r), start(r.size() + 1, 0)
    {
        for (size_t k = 0; k < runs.size(); ++k)
            start[k + 1] = start[k] + runs[k].size;
    }
    size_t size() const { return start.back(); }
    // The run that holds index i.
    size_t run_of(size_t i) const { return static_cast<size_t>(std::upper_bound(start.begin() + 1, start.end() - 1, i) - start.begin() - 1); }
    // The index of address, or -1 when no run holds it.
    int64_t index_of(int64_t address) const
    {
        if (runs.size() == 1) {
            int64_t offset = address - runs[0].address;
            return offset >= 0 && offset < static_cast<int64_t>(runs[0].size) ? offset : -1;
        }
        auto after = std::upper_bound(runs.begin(), runs.end(), address, [](int64_t a, const ImageRun& r) { return a < r.address; });
        if (after == runs.begin())
            return -1;
        size_t k = static_cast<size_t>(after - runs.begin()) - 1;
        int64_t offset = address - runs[k].address;
        return offset < static_cast<int64_t>(runs[k].size) ? static_cast<int64_t>(start[k]) + offset : -1;
    }
};

}  // namespace

void Decoder::disassemble(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                          std::string& out) const
{
    Writer w(nullptr);
    write_source(image, runs, end, options, w);
    out.append(w.data(), w.size());
}

bool Decoder::disassemble(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                          FILE* file) const
{
    Writer w(file);
    write_source(image, runs, end, options, w);
    return !w.failed;
}

// Two passes: the first decodes the image to find where its lines start
// and which addresses are jumped to; the second decodes each line again
// and writes it, with a label where it is jumped to.
void Decoder::write_source(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                           Writer& w) const
{
    const Tables& t = *tables_;
    const Places places(runs);
    const size_t size = places.size();

    // Bytes marked as data by hand are never decoded.
    std::vector<uint8_t> forced(options.data.empty() ? 0 : size, 0);
    for (const AddressRange& r : options.data)
        for (size_t k = 0; k < runs.size(); ++k) {
            int64_t first = std::max<int64_t>(r.first, runs[k].address);
            int64_t last = std::min<int64_t>(r.last, runs[k].address + static_cast<int64_t>(runs[k].size) - 1);
            for (int64_t a = first; a <= last; ++a)
                forced[places.start[k] + static_cast<size_t>(a - runs[k].address)] = 1;
        }
    // The instruction at index i of run k.
    auto decode_at = [&](size_t i, size_t k) {
        const uint8_t* p = image + i;
        const size_t avail = places.start[k + 1] - i;
        Decoded d = decode_bytes(t, p, avail, runs[k].address + static_cast<int32_t>(i - places.start[k]));
        if (!options.data.empty())
            for (size_t n = 0; n < d.length; ++n)
                if (forced[i + n])
                    return Decoded{Decoded::data, 1, 0, -1, false, false};
        return d;
    };

    // Where lines start (at each data byte and at the first byte of each
    // instruction), which of them hold instructions, and which bytes are
    // the targets of jumps, calls and branches. The image is cut into
    // pieces, which are decoded side by side; each piece keeps its lines
    // of code in their order (the pattern, explicit_line for one that
    // starts with an explicit prebyte, and the length) in its part of one
    // store, which is taken up only as far as it is written.
    ByteBits starts(size), code(size), targeted(size);
    std::vector<Piece> pieces((size + piece_bytes - 1) / piece_bytes);
    constexpr size_t stride = room_before + piece_bytes + look_ahead;
    std::unique_ptr<uint16_t[]> store(new uint16_t[pieces.size() * stride]);
    for (size_t c = 0; c < pieces.size(); ++c) {
        pieces[c].from = c * piece_bytes;
        pieces[c].to = std::min(size, (c + 1) * piece_bytes);
        pieces[c].lines = store.get() + c * stride + room_before;
    }
    const unsigned threads = pieces.size() > 1 ? helper_threads() : 1;
    auto line_of = [](const Decoded& d) {
        return static_cast<uint16_t>(d.pattern | (d.kind == Decoded::explicit_prebyte ? explicit_line : 0) | (d.length - 1) << line_length_shift);
    };
    // Takes the line d at i: its bits, and its target into targets.
    auto take = [&](size_t i, const Decoded& d, std::vector<std::pair<size_t, size_t>>& targets) {
        starts.set(i);
        if (d.kind == Decoded::data)
            return;
        code.set(i);
        if (d.target >= 0)
            if (int64_t j = places.index_of(d.target); j >= 0)
                targets.push_back({i, static_cast<size_t>(j)});
    };
    if (options.entries.empty()) {
        // Each piece is decoded as if a line started at its first byte.
        side_by_side(pieces.size(), threads, [&](size_t c) {
            Piece& piece = pieces[c];
            size_t i = piece.from;
            for (size_t k = places.run_of(i); i < piece.to; ++k)
                while (i < places.start[k + 1] && i < piece.to) {
                    Decoded d = decode_at(i, k);
                    take(i, d, piece.targets);
                    if (d.kind != Decoded::data)
                        piece.lines[piece.count++] = line_of(d);
                    i += d.length;
                }
            piece.exit = i;
        });
        // Where a piece's first line truly starts is where the lines of the
        // piece before end. From there the lines are decoded again until
        // they meet a line that the piece found, after which the two agree.
        size_t entry = 0;
        for (Piece& piece : pieces) {
            piece.entry = entry;
            std::vector<std::pair<size_t, Decoded>> redone;
            size_t i = entry;
            while (i < piece.to && !starts[i]) {
                Decoded d = decode_at(i, places.run_of(i));
                redone.push_back({i, d});
                i += d.length;
            }
            // The piece's lines before the meeting point were no lines.
            const size_t meet = std::min(i, piece.to);
            size_t dropped = 0;
            for (size_t j = piece.from; j < meet; ++j)
                dropped += code[j] ? 1 : 0;
            starts.clear(piece.from, meet);
            code.clear(piece.from, meet);
            std::vector<std::pair<size_t, size_t>> targets;
            std::vector<uint16_t> lines;
            for (const auto& [at, d] : redone) {
                take(at, d, targets);
                if (d.kind != Decoded::data)
                    lines.push_back(line_of(d));
            }
            const size_t kept = piece.count - dropped, found_again = lines.size();
            if (found_again <= dropped + room_before) {
                // The lines found again go in front of those kept.
                piece.lines += static_cast<long>(dropped) - static_cast<long>(found_again);
                std::copy(lines.begin(), lines.end(), piece.lines);
            } else {
                lines.insert(lines.end(), piece.lines + dropped, piece.lines + piece.count);
                lines.resize(lines.size() + look_ahead);
                piece.own_lines = std::move(lines);
                piece.lines = piece.own_lines.data();
            }
            piece.count = kept + found_again;
            auto first_kept = std::find_if(piece.targets.begin(), piece.targets.end(), [&](const auto& x) { return x.first >= meet; });
            targets.insert(targets.end(), first_kept, piece.targets.end());
            piece.targets = std::move(targets);
            entry = i < piece.to ? piece.exit : i;
        }
    } else {
        // Follow the flow from each entry; a path ends at a return, an
        // unconditional jump, data, code already decoded, or the end of
        // its run.
        ByteBits covered(size);
        std::vector<size_t> work;
        for (int32_t e : options.entries)
            if (int64_t j = places.index_of(e); j >= 0)
                work.push_back(static_cast<size_t>(j));
        while (!work.empty()) {
            size_t i = work.back();
            work.pop_back();
            size_t k = places.run_of(i);
            while (i < places.start[k + 1] && !covered[i]) {
                Decoded d = decode_at(i, k);
                bool clear = d.kind != Decoded::data;
                for (size_t n = 0; clear && n < d.length; ++n)
                    clear = !covered[i + n];
                if (!clear)
                    break;
                starts.set(i);
                code.set(i);
                for (size_t n = 0; n < d.length; ++n)
                    covered.set(i + n);
                if (d.target >= 0)
                    if (int64_t j = places.index_of(d.target); j >= 0) {
                        targeted.set(static_cast<size_t>(j));
                        work.push_back(static_cast<size_t>(j));
                    }
                if (!d.continues)
                    break;
                i += d.length;
            }
        }
        // Every byte that no path reached is a line of data; the lines of
        // code, found in the order of the paths, are taken in order.
        for (size_t i = 0; i < size; ++i)
            if (!covered[i])
                starts.set(i);
        side_by_side(pieces.size(), threads, [&](size_t c) {
            Piece& piece = pieces[c];
            for (size_t i = piece.from; i < piece.to; ++i)
                if (code[i])
                    piece.lines[piece.count++] = line_of(decode_at(i, places.run_of(i)));
            piece.entry = piece.from;
        });
    }
    for (const Piece& piece : pieces)
        for (const auto& [line, target] : piece.targets)
            targeted.set(target);
    // The second pass writes each piece from its first line of code on
    // (the first piece from the start), up to the first line of code of
    // the next: data before a line of code is written by the piece before,
    // which groups it as one run of data. A piece without a line of code
    // of its own writes nothing.
    for (size_t c = pieces.size(); c-- > 0;) {
        size_t next = c + 1 < pieces.size() ? pieces[c + 1].first_line : size;
        size_t until = c + 1 < pieces.size() ? pieces[c + 1].entry : size;
        size_t i = pieces[c].entry;
        while (i < until && !code[i])
            ++i;
        pieces[c].first_line = c == 0 ? 0 : i < until ? i : next;
        // Lines past the last, which the writing looks ahead at.
        std::fill(pieces[c].lines + pieces[c].count, pieces[c].lines + pieces[c].count + look_ahead, uint16_t{0});
    }

    // Names: at a line start a label of the name, elsewhere an EQU.
    std::vector<const KnownName*> name_at(options.names.empty() ? 0 : size, nullptr);
    std::vector<const KnownName*> equates;
    for (const KnownName& n : options.names) {
        int64_t j = places.index_of(n.address);
        if (j >= 0 && starts[static_cast<size_t>(j)])
            name_at[static_cast<size_t>(j)] = &n;
        else
            equates.push_back(&n);
    }
    auto named = [&](size_t i) { return !name_at.empty() && name_at[i] != nullptr; };
    // Writes at p the name of an address, and moves p past it; false when
    // the address has none.
    auto put_name = [&](char*& p, int64_t address) {
        if (int64_t j = places.index_of(address); j >= 0) {
            auto i = static_cast<size_t>(j);
            if (named(i)) {
                const std::string& name = name_at[i]->name;
                std::memcpy(p, name.data(), name.size());
                p += name.size();
                return true;
            }
            if (targeted[i] && starts[i]) {
                p = put_label_name(p, static_cast<int32_t>(address));
                return true;
            }
        }
        for (const KnownName* n : equates)
            if (n->address == address) {
                std::memcpy(p, n->name.data(), n->name.size());
                p += n->name.size();
                return true;
            }
        return false;
    };

    for (const KnownName* n : equates) {
        w.make_room();
        w.put(n->name);
        w.put(":\tEQU\t");
        put_number(w, static_cast<uint32_t>(n->address), 6);
        w.put('\n');
    }
    // The text goes through a local cursor, which the compiler can keep in
    // a register; w.cur follows it where the writer needs it.
    const bool with_names = !options.names.empty(), listing = options.listing;
    const Plan* plans[2] = {plans_->of[0].data(), plans_->of[1].data()};
    // Writes the lines from index `from` up to `until` with their lines of
    // code from next_line on, and the ORG of each run that starts there.
    auto write_lines = [&](Writer& w, size_t from, size_t until, const uint16_t* next_line) {
        size_t k = places.run_of(from);
        char* out = w.cur;
        size_t i = from;
        while (i < until) {
            if (out > w.limit) {
                w.cur = out;
                w.refill();
                out = w.cur;
            }
            while (i >= places.start[k + 1])
                ++k;
            if (i == places.start[k])
                out = put_org(out, runs[k].address, k == 0);
            const size_t first = places.start[k], last = places.start[k + 1];
            const int32_t at = runs[k].address + static_cast<int32_t>(i - first);
            if (targeted[i] || named(i)) {
                put_name(out, at);
                *out++ = ':';
                *out++ = '\n';
            }
            if (!code[i]) {
                // Up to 8 bytes on a line, ended early by a label or code.
                size_t n = 1;
                while (n < 8 && i + n < last && !code[i + n] && !targeted[i + n] && !named(i + n))
                    ++n;
                out = put_data(out, image + i, n);
                if (listing)
                    out = put_listing(out, at, image + i, n);
                *out++ = '\n';
                i += n;
                continue;
            }
            // The instruction that the first pass found here; the plan of a
            // line further on is fetched meanwhile.
            const uint16_t ahead = next_line[look_ahead];
            __builtin_prefetch(&plans[(ahead & explicit_line) != 0 ? 1 : 0][ahead & line_pattern]);
            const uint16_t found = *next_line++;
            const bool explicit_pre = (found & explicit_line) != 0;
            const size_t pattern = found & line_pattern;
            const size_t length = (found >> line_length_shift) + 1u;
            const Plan& plan = plans[explicit_pre ? 1 : 0][pattern];
            const uint8_t* bytes = image + i;
            if (explicit_pre) {
                std::memcpy(out, "\tPRE_OFF\n\tPRE\t", 14);
                out = hex_number(out + 14, bytes[0], 1);
                *out++ = '\n';
                ++bytes;
            }
            const uint8_t target_kind = plan.target;
            if (plan.general || (plan.address && with_names)) {
                // A name may stand for an address in brackets.
                const Pattern& p = t.patterns[pattern];
                OperandInfo op[2];
                operands_of(p, bytes, op);
                w.cur = out;
                TextSink sink{w};
                put_instruction(sink, p, op, explicit_pre, [&](const OperandInfo& o) {
                    if (!with_names)
                        return false;
                    char* name = w.cur;
                    *name++ = '[';
                    if (!put_name(name, bytes_value(o, all)))
                        return false;
                    *name++ = ']';
                    w.cur = name;
                    return true;
                });
                out = w.cur;
            } else {
                out = put_plan(out, plan, bytes);
            }
            if (target_kind != static_cast<uint8_t>(Target::none)) {
                auto kind = static_cast<Target>(target_kind);
                int32_t from = at + (explicit_pre ? 1 : 0);
                // The first pass has found that the assembler writes these bytes.
                int32_t target = is_branch(kind) ? branch_target(kind, bytes[1], 0, from) : jump_target(t.patterns[pattern], bytes, from);
                if (!put_name(out, target))
                    out = kind == Target::in_page ? hex_number(out, static_cast<uint32_t>(target) & 0xFFFF, 2)
                                                  : hex_number(out, static_cast<uint32_t>(target), 3);
            }
            if (listing)
                out = put_listing(out, at, image + i, length);
            *out++ = '\n';
            if (explicit_pre) {
                std::memcpy(out, "\tPRE_ON\n", 8);
                out += 8;
            }
            i += length;
        }
        w.cur = out;
    };

    if (pieces.empty()) {
        // An image without bytes: the ORG of its run.
        w.make_room();
        w.cur = put_org(w.cur, runs.empty() ? 0 : runs[0].address, true);
    }
    auto write_piece = [&](Writer& to, size_t c) {
        write_lines(to, pieces[c].first_line, c + 1 < pieces.size() ? pieces[c + 1].first_line : size, pieces[c].lines);
    };
    // The pieces are written by helper threads, each into one of a ring of
    // texts made beforehand, while this thread puts the texts out in the
    // order of the pieces and hands each text back. A helper waits while
    // its piece's text is still to be put out. Without helpers, this
    // thread writes the pieces straight into the source.
    const size_t ring = threads;
    std::vector<Writer> texts;
    if (threads > 1)
        for (size_t slot = 0; slot < ring; ++slot)
            texts.emplace_back(nullptr, text_per_piece);
    std::mutex lock;
    std::condition_variable changed;
    size_t written = 0;                        // pieces put out
    std::vector<char> done(pieces.size(), 0);  // pieces whose text is ready
    std::atomic<size_t> next{0};
    auto helper = [&] {
        for (size_t c; (c = next.fetch_add(1)) < pieces.size();) {
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return c < written + ring; });
            }
            Writer& text = texts[c % ring];
            text.clear();
            write_piece(text, c);
            {
                std::lock_guard<std::mutex> hold(lock);
                done[c] = 1;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned n = 1; n < threads; ++n) {
        try {
            helpers.emplace_back(helper);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (helpers.empty()) {
        for (size_t c = 0; c < pieces.size(); ++c)
            write_piece(w, c);
    } else {
        for (size_t c = 0; c < pieces.size(); ++c) {
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return done[c] != 0; });
            }
            w.put_block(texts[c % ring].data(), texts[c % ring].size());
            {
                std::lock_guard<std::mutex> hold(lock);
                written = c + 1;
            }
            changed.notify_all();
        }
    }
    for (std::thread& h : helpers)
        h.join();
    if (end >= 0) {
        w.make_room();
        w.cur = put_org(w.cur, end, false);
    }
    w.make_room();
    w.put("\tEND\n");
    w.finish();
}
