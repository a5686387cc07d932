// The lines of the trace.
#include "sim/trace.h"

#include <algorithm>
#include <map>

#include "sim/session.h"
#include "text/instruction_text.h"

namespace {

// Where the fields of a line start, after the address and its two blanks
// and the bytes: the instruction and the changes; and the operands after
// the start of the mnemonic.
constexpr size_t text_column = 23, changes_column = 47, operands_offset = 6;

// The sink of an instruction's text into a string.
struct LineSink {
    std::string& s;
    uint8_t operand = 0;  // the operand being written
    void text(const char* t) { s += t; }
    void number(const OperandInfo& op, uint8_t which, int digits)
    {
        char buffer[16];
        s.append(buffer, hex_number(buffer, bytes_value(op, which), digits / 2));
    }
};

void pad_to(std::string& s, size_t start, size_t column)
{
    size_t at = s.size() - start;
    s.append(at < column ? column - at : 1, ' ');
}

// Appends " NAME=BYTES" for each run of marked places from an address up.
template <class Byte>
void put_runs(std::string& s, const char* open, const char* close, int digits, const std::map<uint32_t, bool>& marked, Byte&& byte)
{
    for (auto k = marked.begin(); k != marked.end();) {
        uint32_t first = k->first;
        s += ' ';
        s += open;
        s += hex_text(first, digits);
        s += close;
        s += '=';
        for (uint32_t next = first; k != marked.end() && k->first == next; ++k, ++next)
            s += hex_text(byte(next), 2);
    }
}

}  // namespace

Trace::Trace(const PatternTable& patterns, const std::vector<KnownName>& names, FILE* out, std::string prefix)
    : patterns_(patterns), out_(out), prefix_(std::move(prefix))
{
    for (const KnownName& n : names)
        if (n.address >= 0 && n.address <= static_cast<int32_t>(address_mask))
            names_.emplace(static_cast<uint32_t>(n.address), n.name);
}

void Trace::note(const std::string& text)
{
    good_ = std::fprintf(out_, "%s%s\n", prefix_.c_str(), text.c_str()) >= 0 && good_;
}

void Trace::before(Machine& m, bool stub)
{
    for (size_t k = 0; k < std::size(field_rows); ++k)
        regs_[k] = field_value(m, field_rows[k].field);
    iram_ = m.iram;
    m.written.clear();
    m.log_writes(true);
    line_ = prefix_;
    line_ += hex_text(m.pc, 5);
    line_ += "  ";
    if (stub) {
        pad_to(line_, prefix_.size(), text_column);
        line_ += "(stub) ";
    } else {
        put_instruction_text(m, m.pc);
    }
}

void Trace::put_instruction_text(const Machine& m, uint32_t at)
{
    uint8_t bytes[Pattern::max_length + 2];
    size_t avail = 0;
    for (; avail < sizeof bytes; ++avail) {
        uint32_t a = (at + static_cast<uint32_t>(avail)) & address_mask;
        if (m.set[a] == 0)
            break;
        bytes[avail] = m.mem[a];
    }
    if (avail == 0)
        return;
    Decoded d = patterns_.decode(bytes, avail, static_cast<int32_t>(at));
    std::string text;
    size_t skip = 0;
    if (d.kind != Decoded::instruction) {
        // A prebyte that mirk writes only as PRE: the instruction after it
        // has its internal-RAM operands written as (n), as mirkdis does.
        text = "PRE ";
        char number[8];
        text.append(number, hex_number(number, bytes[0], 1));
        text += ": ";
        skip = 1;
        if (d.kind == Decoded::data)
            d = patterns_.decode(bytes + 1, avail - 1, static_cast<int32_t>(at + 1));
        else
            d.length = static_cast<uint8_t>(d.length - 1);
    }
    for (size_t k = 0; k < skip + d.length && k < avail; ++k) {
        if (k > 0)
            line_ += ' ';
        line_ += hex_text(bytes[k], 2);
    }
    pad_to(line_, prefix_.size(), text_column);
    if (d.kind == Decoded::data) {
        line_ += text;
        return;
    }
    const Pattern& p = patterns_[d.pattern];
    OperandInfo op[2]{};
    operands_of(p, bytes + skip, op);
    std::string instruction;
    LineSink sink{instruction};
    ::put_instruction(sink, p, op, skip != 0, [&](const OperandInfo& o) {
        auto name = names_.find(bytes_value(o, from_bytes::all) & address_mask);
        if (name == names_.end())
            return false;
        instruction += "[" + name->second + "]";
        return true;
    });
    if (p.target != Target::none && d.target >= 0) {
        auto name = names_.find(static_cast<uint32_t>(d.target) & address_mask);
        if (name != names_.end()) {
            instruction += name->second;
        } else {
            char number[16];
            instruction.append(number, put_target_number(number, p.target, d.target));
        }
    }
    // "\tMV\tA,B": the mnemonic, then the operands in a column of their own.
    size_t tab = instruction.find('\t', 1);
    text += instruction.substr(1, tab == std::string::npos ? std::string::npos : tab - 1);
    if (tab != std::string::npos && tab + 1 < instruction.size()) {
        size_t mnemonic = text.size() - (skip != 0 ? 9 : 0);
        text.append(mnemonic < operands_offset ? operands_offset - mnemonic : 1, ' ');
        text += instruction.substr(tab + 1);
    }
    line_ += text;
}

void Trace::after(Machine& m) { finish(m); }

void Trace::after_stub(Machine& m, int width)
{
    line_ += width == 2 ? "RET" : "RETF";
    finish(m);
}

void Trace::finish(Machine& m)
{
    m.log_writes(false);
    std::string changes;
    for (size_t k = 0; k < std::size(field_rows); ++k) {
        const FieldRow& row = field_rows[k];
        if (row.field == Field::ba || row.field == Field::i || row.field == Field::pc)
            continue;
        uint32_t now = field_value(m, row.field);
        if (now != regs_[k])
            changes += std::string(" ") + row.name + "=" + hex_text(now, row.digits);
    }
    std::map<uint32_t, bool> cells;
    for (uint32_t n = 0; n < 256; ++n)
        if (m.iram[n] != iram_[n])
            cells[n] = true;
    put_runs(changes, "(", ")", 2, cells, [&](uint32_t n) { return m.iram[n]; });
    // Each byte written: the byte before its first write against the byte
    // after its last, or what a port was last given.
    std::map<uint32_t, std::pair<uint8_t, bool>> first;  // the byte before, and whether it is a port
    std::map<uint32_t, uint8_t> last;
    for (const Written& w : m.written) {
        first.emplace(w.at, std::make_pair(w.before, w.port));
        last[w.at] = w.after;
    }
    std::map<uint32_t, bool> bytes;
    for (const auto& [at, was] : first)
        if (was.second || was.first != last[at])
            bytes[at] = true;
    put_runs(changes, "[", "]", 5, bytes, [&](uint32_t at) { return last[at]; });
    m.written.clear();
    if (!changes.empty()) {
        pad_to(line_, prefix_.size(), changes_column);
        line_ += changes.substr(1);
    }
    line_ += '\n';
    good_ = std::fputs(line_.c_str(), out_) >= 0 && good_;
}
