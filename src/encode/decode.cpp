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
#include <cstring>

#include "encode/encoders.h"
#include "output/output.h"
#include "source/source.h"

namespace {

constexpr uint8_t fixed = 0xFF;  // a pattern byte that is not an operand slot
constexpr int max_pattern = 8;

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
    v.push_back({{kind_value, 0xFF, 0, 0, 0}, 0b111, family++});
    for (uint8_t r = reg_a; r <= reg_imr; ++r)
        v.push_back({{kind_register, r, 0, 0, 0}, 0, family++});
    for (uint8_t m : {im_bp_n, im_px_n, im_py_n, im_bp_px, im_bp_py, im_n}) {
        bool offset = m != im_bp_px && m != im_bp_py;
        v.push_back({{kind_internal, m, 0, 0, 0}, static_cast<uint8_t>(offset ? 0b001 : 0), family});
    }
    ++family;
    v.push_back({{kind_external, em_abs, 0, 0, 0}, 0b111, family++});
    for (uint8_t e = em_p; e <= em_p_dec; ++e) {
        bool disp = e == em_p_plus_d || e == em_p_minus_d;
        for (uint8_t p = reg_a; p <= reg_s; ++p)
            v.push_back({{kind_external, e, p, 0, 0}, static_cast<uint8_t>(disp ? 0b010 : 0), family});
        ++family;
    }
    for (uint8_t e = em_cell; e <= em_cell_minus_d; ++e) {
        for (uint8_t m : {im_bp_n, im_px_n, im_py_n, im_bp_px, im_bp_py, im_n}) {
            bool offset = m != im_bp_px && m != im_bp_py;
            uint8_t bytes = static_cast<uint8_t>((offset ? 0b010 : 0) | (e != em_cell ? 0b100 : 0));
            v.push_back({{kind_external, e, m, 0, 0}, bytes, family});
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
};

struct Decoder::Tables {
    std::vector<Pattern> patterns;
    // Patterns by their first two bytes (second byte fixed), and by their
    // first byte alone (one byte long, or a slot second).
    std::vector<uint32_t> by_two_start;  // 65537 offsets into by_two
    std::vector<uint16_t> by_two;
    std::vector<uint32_t> by_one_start;  // 257 offsets into by_one
    std::vector<uint16_t> by_one;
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

    // The prebytes: every value that prebyte selection gives for a pair of
    // modes.
    std::memset(t.prebyte, 0, sizeof t.prebyte);
    for (uint8_t first = 0; first <= im_n; ++first)
        for (uint8_t second = 0; second <= im_n; ++second) {
            uint8_t byte = 0;
            if (prebyte_for(first, second, true, byte) == 0 && byte != 0)
                t.prebyte[byte] = true;
        }
}

bool matches(const Pattern& p, const uint8_t* bytes, size_t avail)
{
    if (p.length > avail)
        return false;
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

// The first pattern that the bytes match, with its target; -1 for none.
int find_pattern(const Tables& t, const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte)
{
    auto try_list = [&](const uint16_t* ids, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const Pattern& p = t.patterns[ids[i]];
            if (!matches(p, bytes, avail))
                continue;
            if (without_prebyte && !p.internal)
                continue;
            target = -1;
            if (p.target == Target::forward || p.target == Target::backward) {
                target = branch_target(p, bytes, at);
                if (target < 0)
                    continue;
            } else if (p.target != Target::none) {
                OperandInfo op[2];
                operands_of(p, bytes, op);
                int32_t low = op[0].b0 | op[0].b1 << 8;
                target = p.target == Target::absolute ? low | op[0].b2 << 16 : ((at & ~0xFFFF) | low);
            }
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

// ---------------------------------------------------------------- text

constexpr const char* register_names[] = {"A", "IL", "BA", "I", "X", "Y", "U", "S", "B", "F", "IMR"};
static_assert(sizeof register_names / sizeof register_names[0] == reg_imr + 1);

// A hexadecimal number of the given digits with its H, and a 0 in front
// where it would start with a letter.
template <int digits>
void put_number(std::string& out, uint32_t v)
{
    char text[digits + 2];
    char* p = text;
    put_hex_digits<digits>(p + 1, v);
    if (p[1] > '9')
        *p = '0';
    else
        ++p;
    out.append(p, static_cast<size_t>(text + digits + 1 - p));
    out += 'H';
}

void put_internal(std::string& out, uint8_t mode, uint8_t n)
{
    switch (mode) {
    case im_bp_n: out += "(BP+"; break;
    case im_px_n: out += "(PX+"; break;
    case im_py_n: out += "(PY+"; break;
    case im_bp_px: out += "(BP+PX)"; return;
    case im_bp_py: out += "(BP+PY)"; return;
    default: out += '('; break;
    }
    put_number<2>(out, n);
    out += ')';
}

// The text of an operand; with_n writes every internal-RAM operand as (n),
// for a line after an explicit prebyte with automatic prebytes off.
void put_operand(std::string& out, const OperandInfo& op, uint8_t value_bytes, bool as_n)
{
    switch (op.kind) {
    case kind_value: {
        uint32_t v = op.b0 | op.b1 << 8 | op.b2 << 16;
        if (value_bytes >= 3)
            put_number<6>(out, v);
        else if (value_bytes == 2)
            put_number<4>(out, v);
        else
            put_number<2>(out, v);
        return;
    }
    case kind_register: out += register_names[op.sub]; return;
    case kind_internal: put_internal(out, as_n ? static_cast<uint8_t>(im_n) : op.sub, op.b0); return;
    default: break;
    }
    out += '[';
    switch (op.sub) {
    case em_abs: put_number<6>(out, op.b0 | op.b1 << 8 | op.b2 << 16); break;
    case em_p: out += register_names[op.b0]; break;
    case em_p_plus_d:
    case em_p_minus_d:
        out += register_names[op.b0];
        out += op.sub == em_p_plus_d ? '+' : '-';
        put_number<2>(out, op.b1);
        break;
    case em_p_inc:
        out += register_names[op.b0];
        out += "++";
        break;
    case em_p_dec:
        out += "--";
        out += register_names[op.b0];
        break;
    default:
        put_internal(out, as_n ? static_cast<uint8_t>(im_n) : op.b0, op.b1);
        if (op.sub != em_cell) {
            out += op.sub == em_cell_plus_d ? '+' : '-';
            put_number<2>(out, op.b2);
        }
        break;
    }
    out += ']';
}

void put_label_name(std::string& out, int32_t address)
{
    char text[8] = {'L', '_'};
    put_hex_digits<6>(text + 2, static_cast<uint32_t>(address));
    out.append(text, 8);
}

void put_listing(std::string& out, int32_t at, const uint8_t* bytes, size_t count)
{
    out += "\t; ";
    char text[8];
    put_hex_digits<6>(text, static_cast<uint32_t>(at));
    out.append(text, 6);
    out += ':';
    for (size_t i = 0; i < count; ++i) {
        out += ' ';
        put_hex_digits<2>(text, bytes[i]);
        out.append(text, 2);
    }
}

}  // namespace

Decoder::Decoder() : tables_(std::make_unique<Tables>())
{
    build_patterns(*tables_);
    build_index(*tables_);
}

Decoder::~Decoder() = default;

size_t Decoder::pattern_count() const { return tables_->patterns.size(); }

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

void Decoder::disassemble(const uint8_t* image, size_t size, int32_t origin, const DisassemblyOptions& options, std::string& out) const
{
    const Tables& t = *tables_;
    // First the line starts and the targets, then the lines.
    std::vector<uint8_t> start(size, 0), labelled(size, 0);
    for (size_t i = 0; i < size;) {
        Decoded d = decode(image + i, size - i, origin + static_cast<int32_t>(i));
        start[i] = 1;
        if (d.target >= origin && d.target - origin < static_cast<int64_t>(size))
            labelled[static_cast<size_t>(d.target - origin)] = 1;
        i += d.length;
    }
    auto has_label = [&](int32_t address) {
        int64_t i = int64_t{address} - origin;
        return i >= 0 && i < static_cast<int64_t>(size) && labelled[static_cast<size_t>(i)] && start[static_cast<size_t>(i)];
    };

    out += "\tORG\t";
    put_number<6>(out, static_cast<uint32_t>(origin));
    out += "\n\tPRE_ON\n";
    size_t i = 0;
    while (i < size) {
        int32_t at = origin + static_cast<int32_t>(i);
        if (has_label(at)) {
            put_label_name(out, at);
            out += ":\n";
        }
        Decoded d = decode(image + i, size - i, at);
        if (d.kind == Decoded::data) {
            // Up to 8 bytes on a line, ended early by a label or code.
            size_t n = 1;
            while (n < 8 && i + n < size && !has_label(at + static_cast<int32_t>(n)) &&
                   decode(image + i + n, size - i - n, at + static_cast<int32_t>(n)).kind == Decoded::data)
                ++n;
            out += "\tDB\t";
            for (size_t k = 0; k < n; ++k) {
                if (k > 0)
                    out += ',';
                put_number<2>(out, image[i + k]);
            }
            if (options.listing)
                put_listing(out, at, image + i, n);
            out += '\n';
            i += n;
            continue;
        }
        const Pattern& p = t.patterns[d.pattern];
        const uint8_t* code = image + i;
        bool explicit_pre = d.kind == Decoded::explicit_prebyte;
        if (explicit_pre) {
            out += "\tPRE_OFF\n\tPRE\t";
            put_number<2>(out, image[i]);
            out += '\n';
            ++code;
        }
        OperandInfo op[2];
        operands_of(p, code, op);
        out += '\t';
        out += keyword_names[p.keyword];
        for (int k = 0; k < p.operands; ++k) {
            out += k == 0 ? '\t' : ',';
            if (k == 0 && d.target >= 0 && has_label(d.target)) {
                put_label_name(out, d.target);
                continue;
            }
            if (k == 0 && (p.target == Target::forward || p.target == Target::backward)) {
                put_number<6>(out, static_cast<uint32_t>(d.target));
                continue;
            }
            uint8_t value_bytes = 0;
            for (int b = 0; b < p.length; ++b)
                value_bytes += p.slot[b] / 3 == k && p.slot[b] != fixed ? 1 : 0;
            put_operand(out, op[k], value_bytes, explicit_pre);
        }
        if (options.listing)
            put_listing(out, at, image + i, d.length);
        out += '\n';
        if (explicit_pre)
            out += "\tPRE_ON\n";
        i += d.length;
    }
    out += "\tEND\n";
}
