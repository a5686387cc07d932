#include "disasm/writer.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "disasm/text.h"
#include "disasm/threads.h"
#include "text/instruction_text.h"

namespace {

// The text of a piece in the ring, made beforehand: about the text of
// random bytes, which grows where a piece needs more.
constexpr size_t text_per_piece = 8 * piece_bytes;

// The sink of an operand's text straight into the source.
struct TextSink {
    TextBuffer& w;
    uint8_t operand = 0;  // the operand being written
    void text(const char* t) { w.put(t); }
    void number(const OperandInfo& op, uint8_t which, int digits) { w.cur = hex_number(w.cur, bytes_value(op, which), digits / 2); }
};

// A byte that a string can hold: the printable characters, the comma,
// the semicolon and the quote (written twice) among them.
bool in_string(uint8_t b) { return b >= 0x20 && b < 0x7F; }

// Writes at out a DB line of the n bytes at p: runs of three or more
// characters as strings, the other bytes as numbers; once a string has
// come, a run after a byte that no string holds is a string again
// whatever its length, so that a text goes on as text. Returns the place
// after it.
char* put_data(char* out, const uint8_t* p, size_t n)
{
    std::memcpy(out, "\tDB\t", 4);
    out += 4;
    bool in_text = false;
    for (size_t k = 0; k < n;) {
        if (k > 0)
            *out++ = ',';
        size_t run = 0;
        while (k + run < n && in_string(p[k + run]))
            ++run;
        if (run >= 3 || (in_text && run > 0)) {
            *out++ = '\'';
            for (size_t j = k; j < k + run; ++j) {
                if (p[j] == '\'')
                    *out++ = '\'';
                *out++ = static_cast<char>(p[j]);
            }
            *out++ = '\'';
            k += run;
            in_text = true;
        } else {
            out = hex_number(out, p[k], 1);
            ++k;
        }
    }
    return out;
}

}  // namespace

LineWriter::LineWriter(const PatternTable& patterns, const PlanSet& plans, const uint8_t* image, const Places& places, const LineMap& map,
                       const Names& names, bool listing)
    : patterns_(patterns), plans_{plans.of[0].data(), plans.of[1].data()}, image_(image), places_(places), map_(map), names_(names),
      listing_(listing)
{
}

void LineWriter::write_piece(TextBuffer& out, size_t c) const
{
    const std::vector<Piece>& pieces = map_.pieces;
    write_lines(out, pieces[c].first_line, c + 1 < pieces.size() ? pieces[c + 1].first_line : places_.size(), pieces[c].lines);
}

// The text goes through a local cursor, which the compiler can keep in a
// register; w.cur follows it where the writer needs it.
void LineWriter::write_lines(TextBuffer& w, size_t from, size_t until, const uint16_t* next_line) const
{
    const std::vector<ImageRun>& runs = places_.runs;
    size_t k = places_.run_of(from);
    char* out = w.cur;
    size_t i = from;
    while (i < until) {
        if (out > w.limit) {
            w.cur = out;
            w.refill();
            out = w.cur;
        }
        while (i >= places_.start[k + 1])
            ++k;
        if (i == places_.start[k])
            out = put_org(out, runs[k].address, k == 0);
        const int32_t at = runs[k].address + static_cast<int32_t>(i - places_.start[k]);
        if (map_.targeted[i] || names_.named(i)) {
            names_.put(out, at);
            *out++ = ':';
            *out++ = '\n';
        }
        if (!map_.code[i])
            i += put_data_line(out, i, places_.start[k + 1], at);
        else
            i += put_code_line(out, w, i, at, next_line);
    }
    w.cur = out;
}

inline size_t LineWriter::put_data_line(char*& out, size_t i, size_t last, int32_t at) const
{
    // Up to 8 bytes on a line, ended early by a label or code.
    size_t n = 1;
    while (n < 8 && i + n < last && !map_.code[i + n] && !map_.targeted[i + n] && !names_.named(i + n))
        ++n;
    out = put_data(out, image_ + i, n);
    if (listing_)
        out = put_listing(out, at, image_ + i, n);
    *out++ = '\n';
    return n;
}

inline size_t LineWriter::put_code_line(char*& out, TextBuffer& w, size_t i, int32_t at, const uint16_t*& next_line) const
{
    // The instruction that the first pass found here; the plan of a line
    // further on is fetched meanwhile.
    const uint16_t ahead = next_line[look_ahead];
    __builtin_prefetch(&plans_[(ahead & explicit_line) != 0 ? 1 : 0][ahead & line_pattern]);
    const uint16_t found = *next_line++;
    const bool explicit_pre = (found & explicit_line) != 0;
    const size_t pattern = found & line_pattern;
    const size_t length = (found >> line_length_shift) + 1u;
    const Plan& plan = plans_[explicit_pre ? 1 : 0][pattern];
    const uint8_t* bytes = image_ + i;
    if (explicit_pre) {
        std::memcpy(out, "\tPRE_OFF\n\tPRE\t", 14);
        out = hex_number(out + 14, bytes[0], 1);
        *out++ = '\n';
        ++bytes;
    }
    const uint8_t target_kind = plan.target;
    if (plan.general || (plan.address && names_.any()))
        out = put_general(out, w, pattern, bytes, explicit_pre);
    else
        out = put_plan(out, plan, bytes);
    if (target_kind != static_cast<uint8_t>(Target::none))
        out = put_target(out, static_cast<Target>(target_kind), pattern, bytes, at + (explicit_pre ? 1 : 0));
    if (listing_)
        out = put_listing(out, at, image_ + i, length);
    *out++ = '\n';
    if (explicit_pre) {
        std::memcpy(out, "\tPRE_ON\n", 8);
        out += 8;
    }
    return length;
}

char* LineWriter::put_general(char* out, TextBuffer& w, size_t pattern, const uint8_t* bytes, bool explicit_pre) const
{
    const Pattern& p = patterns_[pattern];
    OperandInfo op[2];
    operands_of(p, bytes, op);
    w.cur = out;
    TextSink sink{w};
    const bool with_names = names_.any();
    put_instruction(sink, p, op, explicit_pre, [&](const OperandInfo& o) {
        if (!with_names)
            return false;
        char* name = w.cur;
        *name++ = '[';
        if (!names_.put(name, bytes_value(o, from_bytes::all)))
            return false;
        *name++ = ']';
        w.cur = name;
        return true;
    });
    return w.cur;
}

char* LineWriter::put_target(char* out, Target kind, size_t pattern, const uint8_t* bytes, int32_t from) const
{
    // The first pass has found that the assembler writes these bytes.
    int32_t target = is_branch(kind) ? branch_target(kind, bytes[1], 0, from) : jump_target(patterns_[pattern], bytes, from);
    if (names_.put(out, target))
        return out;
    return put_target_number(out, kind, target);
}

void write_equates(const Names& names, TextBuffer& out)
{
    for (const KnownName* n : names.equates()) {
        out.make_room();
        out.put(n->name);
        out.put(":\tEQU\t");
        out.cur = hex_number(out.cur, static_cast<uint32_t>(n->address), 3);
        out.put('\n');
    }
}

// The ring: a helper takes the next piece and writes it into its text,
// waiting while the text of the piece a ring before is still to be put
// out; this thread puts the texts out in the order of the pieces and
// hands each text back.
void write_pieces(const LineWriter& lines, size_t pieces, TextBuffer& out, unsigned threads)
{
    std::vector<TextBuffer> texts;
    const size_t ring = threads;
    if (threads > 1 && pieces > 1)
        for (size_t slot = 0; slot < ring; ++slot)
            texts.emplace_back(nullptr, text_per_piece);
    size_t written = 0;                 // pieces put out
    std::vector<char> done(pieces, 0);  // pieces whose text is ready
    std::atomic<size_t> next{0};
    Crew crew;
    auto helper = [&] {
        for (size_t c; (c = next.fetch_add(1)) < pieces;) {
            crew.helper_wait_until([&] { return c < written + ring; });
            TextBuffer& text = texts[c % ring];
            text.clear();
            lines.write_piece(text, c);
            crew.announce([&] { done[c] = 1; });
        }
    };
    if (texts.empty() || crew.start(threads - 1, helper) == 0) {
        for (size_t c = 0; c < pieces; ++c)
            lines.write_piece(out, c);
        return;
    }
    for (size_t c = 0; c < pieces; ++c) {
        crew.wait_until([&] { return done[c] != 0; });
        out.put_block(texts[c % ring].data(), texts[c % ring].size());
        crew.announce([&] { written = c + 1; });
    }
    crew.finish();
}
