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
#include <bit>
#include <cstring>

#include "encode/encoders.h"
#include "output/output.h"
#include "source/source.h"

namespace {

constexpr uint8_t fixed = 0xFF;    // a pattern byte that is not an operand slot
constexpr uint8_t no_byte = 0xFF;  // no place in a pattern
constexpr int max_pattern = 8;
constexpr uint16_t undecided = 0xFFFF;  // no pattern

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
    bool ends_path;
    bool continues;
    OperandInfo op[2];
    // The fixed bytes as one word, least significant first, with the mask
    // of their bits: the bytes match when the first eight of them, masked,
    // give the value.
    uint64_t fixed_value;
    uint64_t fixed_mask;
    // The places of b0, b1 and b2 of the first operand, or no_byte.
    uint8_t first_from[3];
};

struct Decoder::Tables {
    std::vector<Pattern> patterns;
    // Patterns by their first two bytes (second byte fixed), and by their
    // first byte alone (one byte long, or a slot second).
    std::vector<uint32_t> by_two_start;  // 65537 offsets into by_two
    std::vector<uint16_t> by_two;
    std::vector<uint32_t> by_one_start;  // 257 offsets into by_one
    std::vector<uint16_t> by_one;
    // By the first two bytes, the pattern that they alone choose when its
    // length is there, or undecided.
    std::vector<uint16_t> decided;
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
    p.continues = !ends;
}

// Adds the pattern of an encoding, or nothing when the two marked
// encodings do not line up.
void add_encoding(Tables& t, int id, const Route& r, int operands, const Variant* const* vars)
{
    OperandInfo a[2], b[2];
    mark(vars, operands, marker_a, a);
    mark(vars, operands, marker_b, b);
    EncodeContext context{true, true, 0};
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
bool add_branches(Tables& t, int id, const Route& r, const Variant* value)
{
    constexpr int32_t at = 0x1000;
    constexpr int distance = 3;
    EncodeContext context{true, true, at};
    Pattern p[2]{};
    for (int way = 0; way < 2; ++way) {
        int32_t target = way == 0 ? at + 2 + distance : at + 2 - distance;
        OperandInfo op = value->op;
        op.b0 = low_byte(target);
        op.b1 = mid_byte(target);
        op.b2 = high_byte(target);
        StatementBytes out{};
        if (encode_with(r, 1, &op, context, out) != ErrorCode::none || out.count != 2 || out.bytes[1] != distance)
            return false;
        p[way].length = 2;
        p[way].bytes[0] = out.bytes[0];
        p[way].slot[0] = fixed;
        p[way].slot[1] = 0;
        p[way].keyword = static_cast<int16_t>(id);
        p[way].operands = 1;
        p[way].op[0] = value->op;
        p[way].target = way == 0 ? Target::forward : Target::backward;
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
                    ErrorCode e = encode_with(r, 2, op, EncodeContext{true, true, 0}, out);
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
    auto fill = [](std::vector<std::pair<uint32_t, uint16_t>>& pairs, size_t keys, std::vector<uint32_t>& start, std::vector<uint16_t>& ids) {
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        start.assign(keys + 1, 0);
        for (const auto& p : pairs)
            ++start[p.first + 1];
        for (size_t k = 0; k < keys; ++k)
            start[k + 1] += start[k];
        ids.clear();
        for (const auto& p : pairs)
            ids.push_back(p.second);
    };
    fill(two, 65536, t.by_two_start, t.by_two);
    fill(one, 256, t.by_one_start, t.by_one);

    // The pattern that the first two bytes choose alone: the first one for
    // them fixes no byte after the second and is no relative branch.
    t.decided.assign(65536, undecided);
    for (uint32_t key = 0; key < 65536; ++key) {
        const uint16_t* ids = t.by_two.data() + t.by_two_start[key];
        uint32_t count = t.by_two_start[key + 1] - t.by_two_start[key];
        if (count == 0) {
            ids = t.by_one.data() + t.by_one_start[key >> 8];
            count = t.by_one_start[(key >> 8) + 1] - t.by_one_start[key >> 8];
        }
        if (count == 0)
            continue;
        const Pattern& p = t.patterns[ids[0]];
        if ((p.fixed_mask >> 16) == 0 && p.target != Target::forward && p.target != Target::backward)
            t.decided[key] = ids[0];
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

// The target of a relative branch of pattern p at `at` with distance d,
// when the assembler writes exactly these bytes for it; else -1.
int32_t branch_target(const Pattern& p, const uint8_t* bytes, int32_t at)
{
    int64_t target = int64_t{at} + 2 + (p.target == Target::forward ? bytes[1] : -int64_t{bytes[1]});
    if (target < 0 || target > 0xFFFFFF)
        return -1;
    Route r{};
    if (!route_of_keyword(p.keyword, r))
        return -1;
    OperandInfo op = p.op[0];
    auto t = static_cast<int32_t>(target);
    op.b0 = low_byte(t);
    op.b1 = mid_byte(t);
    op.b2 = high_byte(t);
    StatementBytes out{};
    if (encode_with(r, 1, &op, EncodeContext{true, true, at}, out) != ErrorCode::none || out.count != 2 || out.bytes[0] != bytes[0] ||
        out.bytes[1] != bytes[1])
        return -1;
    return t;
}

// Whether pattern p, whose fixed bytes match the bytes at `at`, stands
// there, with its target.
bool accept(const Pattern& p, const uint8_t* bytes, int32_t at, bool without_prebyte, int32_t& target)
{
    if (without_prebyte && !p.internal)
        return false;
    target = -1;
    if (p.target == Target::forward || p.target == Target::backward) {
        target = branch_target(p, bytes, at);
        return target >= 0;
    }
    if (p.target != Target::none) {
        const uint8_t own[3] = {p.op[0].b0, p.op[0].b1, p.op[0].b2};
        int32_t b[3];
        for (int f = 0; f < 3; ++f)
            b[f] = p.first_from[f] != no_byte ? bytes[p.first_from[f]] : own[f];
        int32_t low = b[0] | b[1] << 8;
        target = p.target == Target::absolute ? low | b[2] << 16 : ((at & ~0xFFFF) | low);
    }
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
// Most are chosen by the first two bytes alone; the lists are scanned for
// the others.
inline int find_pattern(const Tables& t, const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte)
{
    if (avail >= 2) {
        uint16_t d = t.decided[static_cast<uint32_t>(bytes[0]) << 8 | bytes[1]];
        if (d != undecided && t.patterns[d].length <= avail && accept(t.patterns[d], bytes, at, without_prebyte, target))
            return d;
    }
    return scan_patterns(t, bytes, avail, at, target, without_prebyte);
}

// ---------------------------------------------------------------- text

}  // namespace

// The source text grows in a string through a write position. Room for a
// whole line is made before the line is written (no line comes near
// line_room), and the writes themselves do not check. With a file, the
// text goes out to it whenever 64 KiB have gathered.
struct Writer {
    std::string& s;
    size_t n;
    FILE* file = nullptr;
    bool failed = false;
    static constexpr size_t chunk = 65536;
    static constexpr size_t line_room = 1024;
    void make_room()
    {
        if (n + line_room <= s.size() && (file == nullptr || n <= chunk))
            return;
        if (file != nullptr && n > 0) {
            if (std::fwrite(s.data(), 1, n, file) != n)
                failed = true;
            n = 0;
        }
        if (s.size() < n + line_room)
            s.resize(std::max(2 * s.size(), n + line_room + chunk));
    }
    char* room(size_t) { return s.data() + n; }
    void put(const char* t, size_t k)
    {
        std::memcpy(s.data() + n, t, k);
        n += k;
    }
    void put(const char* t) { put(t, std::strlen(t)); }
    void put(const std::string& t) { put(t.data(), t.size()); }
    void put(char c) { s[n++] = c; }
    void finish()
    {
        if (file != nullptr) {
            if (n > 0 && std::fwrite(s.data(), 1, n, file) != n)
                failed = true;
            n = 0;
        }
        s.resize(n);
    }
};

namespace {

// A hexadecimal number of the given digits with its H, and a 0 in front
// where it would start with a letter.
inline void put_number(Writer& w, uint32_t v, int digits)
{
    char* p = w.room(9);
    char text[8] = {};
    switch (digits) {
    case 2: put_hex_digits<2>(text, v); break;
    case 4: put_hex_digits<4>(text, v); break;
    default: put_hex_digits<6>(text, v); break;
    }
    text[digits] = 'H';
    // The 0 is written in any case and stays only when the number moves
    // over for it.
    size_t k = text[0] > '9' ? 1 : 0;
    p[0] = '0';
    std::memcpy(p + k, text, sizeof text);
    w.n += k + static_cast<size_t>(digits) + 1;
}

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
    void text(const char* t) { w.put(t); }
    void number(const OperandInfo& op, uint8_t which, int digits) { put_number(w, bytes_value(op, which), digits); }
};

// A piece of the text of a pattern: fixed text, or a number made of the
// value bytes of the instruction (from[n]: the place of the byte that
// gives bits 8n to 8n+7, or no_byte) and of the bytes that the pattern
// fixes (constant).
struct Piece {
    enum Kind : uint8_t { literal,
                          number } kind;
    uint8_t digits;
    uint8_t from[3];
    uint32_t offset;  // literal: into the text of the plans
    uint32_t length;
    uint32_t constant;
};
struct PlanSink {
    std::string& pool;
    std::vector<Piece>& pieces;
    size_t first;  // the first piece of this plan
    uint8_t operand;
    const Pattern* pattern;
    void text(const char* t)
    {
        size_t k = std::strlen(t);
        if (pieces.size() > first && pieces.back().kind == Piece::literal && pieces.back().offset + pieces.back().length == pool.size()) {
            pieces.back().length += static_cast<uint32_t>(k);
        } else {
            pieces.push_back({Piece::literal, 0, {no_byte, no_byte, no_byte}, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(k), 0});
        }
        pool += t;
    }
    void number(const OperandInfo& op, uint8_t which, int digits)
    {
        Piece piece{Piece::number, static_cast<uint8_t>(digits), {no_byte, no_byte, no_byte}, 0, 0, 0};
        // The bytes taken, with where each lands in the number: as in
        // bytes_value, a middle or high byte alone is the whole number.
        const uint8_t field_of[3] = {low, middle, high};
        const uint8_t op_byte[3] = {op.b0, op.b1, op.b2};
        for (int f = 0; f < 3; ++f) {
            if ((which & field_of[f]) == 0)
                continue;
            int place = which == field_of[f] ? 0 : f;
            int at = -1;
            for (int i = 0; i < pattern->length; ++i)
                if (pattern->slot[i] == operand * 3 + f)
                    at = i;
            if (at >= 0)
                piece.from[place] = static_cast<uint8_t>(at);
            else
                piece.constant |= uint32_t{op_byte[f]} << (8 * place);
        }
        pieces.push_back(piece);
    }
};

constexpr const char* register_names[] = {"A", "IL", "BA", "I", "X", "Y", "U", "S", "B", "F", "IMR"};
static_assert(sizeof register_names / sizeof register_names[0] == reg_imr + 1);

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

void put_label_name(Writer& w, int32_t address)
{
    char* p = w.room(8);
    p[0] = 'L';
    p[1] = '_';
    put_hex_digits<6>(p + 2, static_cast<uint32_t>(address));
    w.n += 8;
}

void put_listing(Writer& w, int32_t at, const uint8_t* bytes, size_t count)
{
    char* p = w.room(12 + 3 * count);
    std::memcpy(p, "\t; ", 3);
    put_hex_digits<6>(p + 3, static_cast<uint32_t>(at));
    p[9] = ':';
    size_t k = 10;
    for (size_t i = 0; i < count; ++i) {
        p[k++] = ' ';
        put_hex_digits<2>(p + k, bytes[i]);
        k += 2;
    }
    w.n += k;
}

}  // namespace

// The text of each pattern: the mnemonic and its operands as pieces of
// fixed text and numbers, the first operand of a jump left out (its
// target may have a name); and the same with internal RAM as (n).
struct Decoder::Plans {
    std::string pool;
    std::vector<Piece> pieces;
    struct Range {
        uint32_t first, count;
    };
    std::vector<Range> of[2];  // [as_n] by pattern
};

namespace {

void build_plans(const std::vector<Pattern>& patterns, Decoder::Plans& plans)
{
    for (int as_n = 0; as_n < 2; ++as_n) {
        for (const Pattern& p : patterns) {
            auto first = static_cast<uint32_t>(plans.pieces.size());
            PlanSink sink{plans.pool, plans.pieces, first, 0, &p};
            sink.text("\t");
            sink.text(keyword_names[p.keyword]);
            for (int k = 0; k < p.operands; ++k) {
                sink.operand = static_cast<uint8_t>(k);
                sink.text(k == 0 ? "\t" : ",");
                if (k == 0 && p.target != Target::none)
                    continue;
                put_operand(sink, p.op[k], value_bytes_of(p, k), as_n != 0);
            }
            plans.of[as_n].push_back({first, static_cast<uint32_t>(plans.pieces.size()) - first});
        }
    }
    plans.pool.append(16, '\0');
}

// Writes the text of the instruction of pattern p whose bytes are at code,
// up to the first operand of a jump when it has a target.
void put_plan(Writer& w, const Decoder::Plans& plans, size_t pattern, bool as_n, const uint8_t* code)
{
    const Decoder::Plans::Range& r = plans.of[as_n ? 1 : 0][pattern];
    for (uint32_t i = r.first; i < r.first + r.count; ++i) {
        const Piece& piece = plans.pieces[i];
        if (piece.kind == Piece::literal) {
            // The pool ends in spare bytes, so a short piece is copied whole.
            if (piece.length <= 16) {
                std::memcpy(w.room(16), plans.pool.data() + piece.offset, 16);
                w.n += piece.length;
            } else {
                w.put(plans.pool.data() + piece.offset, piece.length);
            }
        } else {
            uint32_t v = piece.constant;
            for (int b = 0; b < 3; ++b)
                if (piece.from[b] != no_byte)
                    v |= uint32_t{code[piece.from[b]]} << (8 * b);
            put_number(w, v, piece.digits);
        }
    }
}

}  // namespace

Decoder::Decoder() : tables_(std::make_unique<Tables>()), plans_(std::make_unique<Plans>())
{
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

Decoded Decoder::decode(const uint8_t* p, size_t avail, int32_t at) const
{
    const Tables& t = *tables_;
    Decoded d{Decoded::data, 1, 0, -1, false, true};
    int32_t target = -1;
    int found = find_pattern(t, p, avail, at, target, false);
    if (found >= 0) {
        const Pattern& pat = t.patterns[static_cast<size_t>(found)];
        return {Decoded::instruction, pat.length, static_cast<uint16_t>(found), target, pat.ends_path, pat.continues};
    }
    // A prebyte that the assembler would not choose for the instruction
    // that follows, but one that changes an internal-RAM operand of it.
    if (t.prebyte[p[0]] && avail >= 2 && !t.prebyte[p[1]]) {
        found = find_pattern(t, p + 1, avail - 1, at + 1, target, true);
        if (found >= 0) {
            const Pattern& pat = t.patterns[static_cast<size_t>(found)];
            return {Decoded::explicit_prebyte, static_cast<uint8_t>(pat.length + 1), static_cast<uint16_t>(found), target, pat.ends_path,
                    pat.continues};
        }
    }
    return d;
}

namespace {

enum Line : uint8_t { inside = 0,
                      data_byte = 1,
                      code_start = 2 };

bool printable(uint8_t b) { return b >= 0x20 && b < 0x7F && b != '\'' && b != ',' && b != ';'; }

// A DB line of the n bytes at p: runs of three or more printable
// characters as strings, the other bytes as numbers.
void put_data(Writer& w, const uint8_t* p, size_t n)
{
    w.put("\tDB\t", 4);
    for (size_t k = 0; k < n;) {
        if (k > 0)
            w.put(',');
        size_t run = 0;
        while (k + run < n && printable(p[k + run]))
            ++run;
        if (run >= 3) {
            w.put('\'');
            w.put(reinterpret_cast<const char*>(p + k), run);
            w.put('\'');
            k += run;
        } else {
            put_number(w, p[k], 2);
            ++k;
        }
    }
}

}  // namespace

namespace {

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
    Writer w{out, out.size()};
    write_source(image, runs, end, options, w);
}

bool Decoder::disassemble(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                          FILE* file) const
{
    std::string buffer;
    Writer w{buffer, 0, file};
    write_source(image, runs, end, options, w);
    return !w.failed;
}

void Decoder::write_source(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                           Writer& w) const
{
    const Tables& t = *tables_;
    const Places places(runs);
    const size_t size = places.size();
    auto inside_image = [&](int64_t address) { return places.index_of(address) >= 0; };
    auto index_of = [&](int64_t address) { return static_cast<size_t>(places.index_of(address)); };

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
        Decoded d = decode(image + i, places.start[k + 1] - i, runs[k].address + static_cast<int32_t>(i - places.start[k]));
        if (!options.data.empty())
            for (size_t n = 0; n < d.length; ++n)
                if (forced[i + n])
                    return Decoded{Decoded::data, 1, 0, -1, false, false};
        return d;
    };

    // What each byte is: a line of code starts there, it is a data byte,
    // or it is inside an instruction; and the pattern of each line of
    // code. Targets in the image get labels.
    std::vector<uint8_t> line(size, data_byte), labelled(size, 0);
    std::vector<uint16_t> pattern(size, 0);
    auto take = [&](size_t i, const Decoded& d) {
        line[i] = d.kind == Decoded::explicit_prebyte ? code_start + 1 : code_start;
        pattern[i] = d.pattern;
        for (size_t k = 1; k < d.length; ++k)
            line[i + k] = inside;
        if (d.target >= 0 && inside_image(d.target))
            labelled[index_of(d.target)] = 1;
    };
    if (options.entries.empty()) {
        for (size_t k = 0; k < runs.size(); ++k)
            for (size_t i = places.start[k]; i < places.start[k + 1];) {
                Decoded d = decode_at(i, k);
                if (d.kind != Decoded::data)
                    take(i, d);
                i += d.length;
            }
    } else {
        // Follow the flow from each entry; a path ends at a return, an
        // unconditional jump, data, code already decoded, or the end of
        // its run.
        std::vector<uint8_t> covered(size, 0);
        std::vector<size_t> work;
        for (int32_t e : options.entries)
            if (inside_image(e))
                work.push_back(index_of(e));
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
                take(i, d);
                for (size_t n = 0; n < d.length; ++n)
                    covered[i + n] = 1;
                if (d.target >= 0 && inside_image(d.target))
                    work.push_back(index_of(d.target));
                if (!d.continues)
                    break;
                i += d.length;
            }
        }
        // A target that lies inside an instruction or in data keeps no label.
    }

    // Names: at a line start a label of the name, elsewhere an EQU.
    std::vector<const KnownName*> name_at(options.names.empty() ? 0 : size, nullptr);
    std::vector<const KnownName*> equates;
    for (const KnownName& n : options.names) {
        if (inside_image(n.address) && line[index_of(n.address)] != inside)
            name_at[index_of(n.address)] = &n;
        else
            equates.push_back(&n);
    }
    auto named = [&](size_t i) { return !name_at.empty() && name_at[i] != nullptr; };
    auto has_label = [&](size_t i) { return named(i) || (labelled[i] && line[i] != inside); };
    // The name of an address, written; false when it has none.
    auto put_name = [&](Writer& w, int64_t address) {
        if (inside_image(address)) {
            size_t i = index_of(address);
            if (named(i)) {
                w.put(name_at[i]->name);
                return true;
            }
            if (labelled[i] && line[i] != inside) {
                put_label_name(w, static_cast<int32_t>(address));
                return true;
            }
        }
        for (const KnownName* n : equates)
            if (n->address == address) {
                w.put(n->name);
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
    for (size_t k = 0; k < runs.size(); ++k) {
        const int32_t origin = runs[k].address;
        const size_t first = places.start[k], last = places.start[k + 1];
        w.make_room();
        w.put("\tORG\t");
        put_number(w, static_cast<uint32_t>(origin), 6);
        w.put(k == 0 ? "\n\tPRE_ON\n" : "\n");
        size_t i = first;
        while (i < last) {
            int32_t at = origin + static_cast<int32_t>(i - first);
            w.make_room();
            if (has_label(i)) {
                put_name(w, at);
                w.put(":\n", 2);
            }
            if (line[i] == data_byte) {
                // Up to 8 bytes on a line, ended early by a label or code.
                size_t n = 1;
                while (n < 8 && i + n < last && line[i + n] == data_byte && !has_label(i + n))
                    ++n;
                put_data(w, image + i, n);
                if (options.listing)
                    put_listing(w, at, image + i, n);
                w.put('\n');
                i += n;
                continue;
            }
            const Pattern& p = t.patterns[pattern[i]];
            const uint8_t* code = image + i;
            bool explicit_pre = line[i] != code_start;
            if (explicit_pre) {
                w.put("\tPRE_OFF\n\tPRE\t");
                put_number(w, image[i], 2);
                w.put('\n');
                ++code;
            }
            OperandInfo op[2];
            if (p.target != Target::none || !options.names.empty())
                operands_of(p, code, op);
            size_t length = p.length + (explicit_pre ? 1u : 0u);
            if (!options.names.empty() && has_address_operand(p)) {
                // A name may stand for an address in brackets.
                TextSink sink{w};
                w.put('\t');
                w.put(keyword_names[p.keyword]);
                for (int k = 0; k < p.operands; ++k) {
                    w.put(k == 0 ? '\t' : ',');
                    bool address = op[k].kind == kind_external && op[k].sub == em_abs;
                    if (address) {
                        size_t mark = w.n;
                        w.put('[');
                        if (put_name(w, bytes_value(op[k], all))) {
                            w.put(']');
                            continue;
                        }
                        w.n = mark;
                    }
                    put_operand(sink, op[k], value_bytes_of(p, k), explicit_pre);
                }
            } else {
                put_plan(w, *plans_, pattern[i], explicit_pre, code);
            }
            if (p.target != Target::none) {
                // The first pass has found that the assembler writes these bytes.
                int32_t target = 0;
                if (p.target == Target::forward || p.target == Target::backward)
                    target = at + 2 + (p.target == Target::forward ? code[1] : -code[1]);
                else if (p.target == Target::absolute)
                    target = static_cast<int32_t>(bytes_value(op[0], all));
                else
                    target = static_cast<int32_t>((static_cast<uint32_t>(at) & ~0xFFFFu) | bytes_value(op[0], word));
                if (!put_name(w, target)) {
                    if (p.target == Target::forward || p.target == Target::backward)
                        put_number(w, static_cast<uint32_t>(target), 6);
                    else
                        put_number(w, bytes_value(op[0], value_bytes_of(p, 0) >= 3 ? all : word), value_bytes_of(p, 0) >= 3 ? 6 : 4);
                }
            }
            if (options.listing)
                put_listing(w, at, image + i, length);
            w.put('\n');
            if (explicit_pre)
                w.put("\tPRE_ON\n");
            i += length;
        }
    }
    if (end >= 0) {
        w.make_room();
        w.put("\tORG\t");
        put_number(w, static_cast<uint32_t>(end), 6);
        w.put('\n');
    }
    w.make_room();
    w.put("\tEND\n");
    w.finish();
}
