// The program generator. Every statement it writes is one the assembler
// accepts, and every relative branch stays inside its own subroutine,
// whose bytes are bounded, so the program assembles without error.
#include "program.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Body lines of one subroutine on average; the longest statement takes six
// bytes, so a subroutine of up to 40 lines stays within the reach of a
// relative branch (255 bytes) from any of its lines to any other.
constexpr long unit_lines_average = 24;
constexpr long unit_lines_most = 40;
// Size in bytes assumed for the longest line of the plain mix. A longer statement added to
// statement() needs this value raised with it, or the check below no longer covers the real
// distance.
constexpr int longest_statement = 6;
// 40 lines of 6 bytes plus 8 make 248, just under 255. statement() picks branch targets without
// measuring the distance, so this check is what keeps them in reach.
static_assert(unit_lines_most * longest_statement + 8 < 255);
// The heavy mix: its longest line is a macro call of two or three
// instructions (nine bytes at most), so its subroutines are shorter.
constexpr long heavy_unit_lines_average = 16;
constexpr long heavy_unit_lines_most = 24;
constexpr int heavy_longest_statement = 9;
// 24 lines of 9 bytes plus 8 make 224. A macro that expands to more than nine bytes has to raise
// heavy_longest_statement too.
static_assert(heavy_unit_lines_most * heavy_longest_statement + 8 < 255);

// Gives K0 to K23, which header() defines and the statements pick from. The values start at 16 and
// the steps add 69, so K23 is 85 (55H). A larger count raises that top value, and
// heavy_statement() counts on it staying at or below 60h.
constexpr int constant_count = 24;

// The state must start nonzero: shifts and xors of zero give zero again, and the sequence would be
// stuck there.
struct Rng {
    uint64_t state;
    uint32_t next()
    {
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The result is the upper half of the 64-bit product, whose bits are better mixed than the
        // lower ones.
        return static_cast<uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 32);
    }
    // Gives 0 to n-1. A limit of 1 or less yields 0 without drawing a number, so it neither
    // divides by zero nor moves the sequence on.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool one_in(int n) { return below(n) == 0; }
};

// clang-format off
const char* const words[] = {
    "load", "store", "counter", "pointer", "next", "byte", "word", "flag", "loop", "table",
    "scan", "key", "screen", "row", "column", "carry", "save", "restore", "buffer", "port",
    "ready", "wait", "check", "clear", "set", "shift", "digit", "glyph", "cursor", "timer",
};
// clang-format on
constexpr int word_count = sizeof words / sizeof words[0];

// Builds a string printf-style. Text beyond 511 characters is cut without notice, so the long
// comments of the heavy mix are joined with + instead. Strings have to be passed through c_str(),
// because a std::string cannot go through the variable arguments.
std::string format(const char* fmt, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

class Generator {
public:
    // The added 7 gives seed 0 a nonzero state, which the generator needs. The shape and the
    // output string are kept by reference and must outlive this object.
    Generator(const ProgramShape& shape, std::string& out) : shape_(shape), out_(out), rng_{shape.seed * 0x9E3779B97F4A7C15ULL + 7} {}

    ProgramFacts run();

private:
    const ProgramShape& shape_;
    std::string& out_;
    Rng rng_;
    ProgramFacts facts_;
    // Set by run() before the footer or a subroutine is written, since both pick subroutine names
    // below this count.
    long units_ = 1;
    // How many MSG labels the code may refer to; footer() sets it, so footer() has to run before
    // unit() even though its lines are written later.
    int messages_ = 1;
    // Indexed by subroutine number and filled by run() before the first subroutine is written,
    // because a reference may point forward to one not yet written.
    std::vector<int> inner_of_;  // the number of inner labels of each subroutine

    // The one place where the output grows, so the line count is right as long as the text holds
    // no newline of its own.
    void emit(const std::string& text)
    {
        out_ += text;
        out_ += '\n';
        ++facts_.lines;
    }

    // A reference to a label of the root table from inside a subroutine.
    std::string root(const std::string& name) const { return shape_.flat ? name : "!" + name; }
    std::string unit_name(long u) const { return format("SUB%ld", u); }
    std::string inner_name(long u, int k) const { return shape_.flat ? format("U%ld_L%d", u, k) : format("L%d", k); }
    // Another subroutine's first inner label, from inside a subroutine.
    std::string far_inner(long u) const { return shape_.flat ? format("U%ld_L1", u) : format("!SUB%ld!L1", u); }

    // Inner label k (from 1) of subroutine u, from inside another subroutine.
    std::string far_label(long u, int k) const { return shape_.flat ? format("U%ld_L%d", u, k) : format("!SUB%ld!L%d", u, k); }
    // Picks a label that is sure to exist: first a subroutine, then a number from 1 to that
    // subroutine's own count. The result is the caller's own subroutine when there is no other.
    std::string any_far_label(long u)
    {
        long v = other_unit(u);
        return far_label(v, 1 + rng_.below(inner_of_[static_cast<size_t>(v)]));
    }
    std::string constant() { return root(format("K%d", rng_.below(constant_count))); }

    // Adds an offset of 1 to units_-1 and wraps round, so the result differs from u whenever there
    // are two or more subroutines. With 5 of them and u = 3, the offsets 1 to 4 give 4, 0, 1 and
    // 2.
    long other_unit(long u) { return units_ <= 1 ? u : (u + 1 + rng_.below(static_cast<int>(units_ - 1))) % units_; }
    int byte() { return rng_.below(256); }
    std::string comment_words(int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                text += ' ';
            text += words[rng_.below(word_count)];
        }
        return text;
    }

    std::vector<std::string> header();
    std::vector<std::string> footer(long lines);
    void unit(long u, long lines, int inner_labels);
    std::string statement(long u, int inner_labels);
    std::string heavy_statement(long u, int inner_labels);
};

// Returns the lines instead of writing them, because run() needs their number to work out how much
// room is left for the subroutines. The label count is updated here, not when the lines are
// written.
std::vector<std::string> Generator::header()
{
    std::vector<std::string> h;
    h.push_back(format("; Generated program of %ld lines, %s.", shape_.lines, shape_.flat ? "all labels at the outer level" : "subroutines in LOCAL blocks"));
    h.push_back(";");
    h.push_back("; ---- constants ----");
    h.push_back("K0:\tEQU\t10H");
    // Each constant is defined from the one before, so the order of the lines matters: K1 is K0+2
    // = 18, K2 is K1+3 = 21, and K5 is K4+1 = 31.
    for (int i = 1; i < constant_count; ++i)
        h.push_back(format("K%d:\tEQU\tK%d+%d\t; %s", i, i - 1, i % 5 + 1, words[i % word_count]));
    h.push_back("PORT:\tEQU\t0BFE00H");
    h.push_back("BUFFER:\tEQU\t0B8000H\t; work area");
    h.push_back("STACKTOP:\tEQU\tBUFFER+0FFH");
    if (shape_.equ_pass)
        h.push_back("PROGSIZE:\tEQU\tPROG_END-START\t; needs a later label");
    h.push_back("");
    h.push_back("; ---- macros ----");
    h.push_back("\tMACRO\tSETW, ADR, VAL");
    h.push_back("\tMVW\t(ADR),VAL\t; set a word");
    h.push_back("\tENDM");
    h.push_back("\tMACRO\tDELAY, CNT");
    // The block keeps LP private to each call. Without it, the second DELAY in a program would
    // define LP again.
    h.push_back("\tLOCAL");
    h.push_back("\tMV\tA,CNT");
    h.push_back("LP:\tDEC\tA");
    h.push_back("\tJRNZ\tLP");
    h.push_back("\tENDL");
    h.push_back("\tENDM");
    h.push_back("\tMACRO\tSAVE");
    h.push_back("\tPUSHS\tA");
    h.push_back("\tPUSHS\tX");
    h.push_back("\tENDM");
    h.push_back("\tMACRO\tRESTORE");
    h.push_back("\tPOPS\tX");
    h.push_back("\tPOPS\tA");
    h.push_back("\tENDM");
    // These macros add 20 lines to the header, and run() takes them off the room for subroutines.
    // heavy_statement() calls them by name, so the two must change together.
    if (shape_.heavy) {
        h.push_back("\tMACRO\tLDX, REG, VAL\t; load a register with a value");
        h.push_back("\tMV\tREG,VAL");
        h.push_back("\tENDM");
        h.push_back("\tMACRO\tADDM, ADR, VAL\t; add a value to a cell of internal memory");
        h.push_back("\tMV\tA,(ADR)\t; fetch the cell");
        h.push_back("\tADD\tA,VAL");
        h.push_back("\tMV\t(ADR),A\t; and put it back");
        h.push_back("\tENDM");
        h.push_back("\tMACRO\tCALLW, TGT, ARG");
        h.push_back("\tMV\tBA,ARG\t; the argument goes in BA");
        h.push_back("\tCALL\tTGT");
        h.push_back("\tENDM");
        h.push_back("\tMACRO\tTESTJ, VAL, TGT");
        h.push_back("\tCMP\tA,VAL");
        h.push_back("\tJRZ\tTGT\t; taken when equal");
        h.push_back("\tENDM");
        h.push_back("\tMACRO\tSTORE2, ADR, VLO, VHI");
        h.push_back("\tMV\t(ADR),VLO");
        h.push_back("\tMV\t(ADR+1),VHI");
        h.push_back("\tENDM");
    }
    h.push_back("");
    h.push_back("\tORG\t1000H");
    h.push_back("START:\tMV\tS,STACKTOP");
    h.push_back("\tMV\tU,BUFFER");
    h.push_back("\tCALL\tSUB0");
    h.push_back("\tJP\tSTART");
    // The 4 stands for PORT, BUFFER, STACKTOP and START, and the 1 for PROGSIZE. run() repeats
    // this sum twice, so a label added to the header must be added there as well.
    facts_.labels += constant_count + 4 + (shape_.equ_pass ? 1 : 0);
    return h;
}

// The data section: a jump table of every subroutine, messages, font
// glyphs, address and constant tables, and reserved buffers. Every eighth
// line carries a label.
std::vector<std::string> Generator::footer(long lines)
{
    std::vector<std::string> f;
    f.push_back("; ---- data ----");
    // Eight names to a line, rounded up, but at most a quarter of the section. 36 subroutines need
    // (36+7)/8 = 5 lines.
    long jump_lines = std::min((units_ + 7) / 8, lines / 4);
    for (long i = 0; i < jump_lines; ++i) {
        std::string text = i == 0 ? "JTAB:\tDW\t" : "\tDW\t";
        for (long k = 0; k < 8; ++k) {
            if (k > 0)
                text += ',';
            // The remainder fills the last line by starting again at SUB0: with 36 subroutines and
            // 40 entries, the last four are SUB0 to SUB3.
            text += unit_name((i * 8 + k) % units_);
        }
        f.push_back(text);
    }
    if (jump_lines > 0)
        ++facts_.labels;
    // Labels are numbered by kind, counting the labelled lines only.
    int message = 0, glyph = 0, table = 0, buffer = 0;
    // i counts entries, not lines, as the reserved buffers take two lines each. Kinds repeat every
    // 5 entries and labels every 8, so the labelled entries run through MSG, MSG, FONT, BUF and
    // TBL before the pattern starts over at entry 40.
    for (long i = 0; static_cast<long>(f.size()) < lines; ++i) {
        bool labelled = i % 8 == 0;
        // The number moves on only when a label is really written, so the names of a kind have no
        // gaps and a count of n means that 0 to n-1 exist.
        auto label = [&](const char* kind, int& count) { return labelled ? format("%s%d:", kind, count++) : std::string(); };
        switch (i % 5) {
        case 0:
        case 3: {
            std::string name = label("MSG", message);
            f.push_back(format("%s\tDB\t'%s %s, %ld',0", name.c_str(), words[rng_.below(word_count)], words[rng_.below(word_count)], i));
            break;
        }
        case 1: {
            std::string text = label("FONT", glyph) + "\tDB\t";
            for (int k = 0; k < 8; ++k)
                text += format(k == 0 ? "0%02XH" : ",0%02XH", byte());
            f.push_back(text);
            break;
        }
        case 2: {
            std::string name = label("TBL", table);
            f.push_back(format("%s\tDP\t%s,%s+%d\t; %s", name.c_str(), unit_name(rng_.below(static_cast<int>(units_))).c_str(),
                               unit_name(rng_.below(static_cast<int>(units_))).c_str(), rng_.below(16), comment_words(2).c_str()));
            break;
        }
        case 4: {
            std::string name = label("BUF", buffer);
            f.push_back(format("%s\tDS\t%d,0\t; %s", name.c_str(), 4 + rng_.below(28), comment_words(1).c_str()));
            // This second line has no label, so losing it to the final cut leaves the label counts
            // right.
            f.push_back(format("\tDW\tK%d*16+%d,PORT+%d%s", rng_.below(constant_count), rng_.below(16), rng_.below(256),
                               shape_.equ_pass ? ",PROGSIZE" : ""));
            break;
        }
        }
        if (labelled)
            ++facts_.labels;
    }
    // A two-line entry can overshoot by one; the cut brings the section back to the size run() has
    // reserved. It drops at most the unlabelled DW line.
    f.resize(static_cast<size_t>(lines));
    // The code refers to the messages whose lines carry a label.
    messages_ = std::max(message, 1);
    // From here on, a message reference drawn below messages_ names a line that carries its label.
    return f;
}

std::string Generator::statement(long u, int inner_labels)
{
    // A label of this subroutine, the only kind of target the relative branches below may take;
    // jumps and calls to other subroutines use the JP and CALL forms. It needs inner_labels to be
    // at least 1.
    auto near = [&] { return inner_name(u, 1 + rng_.below(inner_labels)); };
    // Drawn for every statement, whether its form uses them or not.
    int b1 = byte(), b2 = byte();
    // Draws 0 to 45, with 45 going to the default. A form with two case labels, such as CALL,
    // comes up twice as often.
    switch (rng_.below(46)) {
    case 0: return format("MV\tA,0%02XH", b1);
    case 1: return format("MV\tBA,0%02X%02XH", b1, b2);
    case 2: return format("MV\tX,%s", root(unit_name(other_unit(u))).c_str());
    case 3: return format("MV\tY,%s", root(format("MSG%d", rng_.below(messages_))).c_str());
    case 4: return format("MV\tA,(BP+0%02XH)", b1);
    case 5: return format("MV\t(0%02XH),A", b1);
    case 6: return "MV\tA,[X++]";
    case 7: return "MV\t[--U],A";
    case 8: return format("MV\tA,[0B80%02XH]", b1);
    case 9: return format("MV\t[X+0%02XH],A", b1);
    case 10: return format("MV\t(0%02XH),(0%02XH)", b1, b2);
    case 11: return format("MVW\t(0%02XH),0%02X%02XH", b1, b2, byte());
    case 12: return format("MV\tI,%s", root(format("K%d", rng_.below(constant_count))).c_str());
    case 13: return "MV\tIL,A";
    case 14: return format("MV\tA,[%s+0%02XH]", root("BUFFER").c_str(), b1);
    case 15: return format("MV\tA,[(0%02XH)+%d]", b1, rng_.below(8));
    case 16: return format("MV\tBA,%s*4+1", root(format("K%d", rng_.below(constant_count))).c_str());
    case 17: return format("MV\tA,'%c'", 'A' + rng_.below(26));
    case 18: return format("ADD\tA,0%02XH", b1);
    case 19: return format("SUB\tA,(0%02XH)", b1);
    case 20: return format("AND\t(0%02XH),0FH", b1);
    case 21: return format("OR\tA,(BP+0%02XH)", b1);
    case 22: return "XOR\tA,0FFH";
    case 23: return format("CMP\tA,%s", root(format("K%d", rng_.below(constant_count))).c_str());
    case 24: return "TEST\tA,01H";
    case 25: return format("ADC\t(0%02XH),A", b1);
    case 26: return "ADD\tA,IL";
    case 27: return rng_.one_in(2) ? "INC\tX" : format("DEC\t(0%02XH)", b1);
    case 28: return rng_.one_in(2) ? "ROR\tA" : format("SHL\t(0%02XH)", b1);
    case 29: return rng_.one_in(2) ? "PUSHS\tX" : "POPS\tX";
    case 30: return rng_.one_in(2) ? "PUSHU\tBA" : "POPU\tBA";
    case 31: return rng_.one_in(2) ? "PUSHS\tF" : "POPS\tF";
    case 32: return format("JR\t%s", near().c_str());
    case 33: {
        const char* const conditions[] = {"JRZ", "JRNZ", "JRC", "JRNC"};
        return format("%s\t%s", conditions[rng_.below(4)], near().c_str());
    }
    case 34: return format("JP\t%s", far_inner(other_unit(u)).c_str());
    case 35: return format("JPZ\t%s", root(unit_name(other_unit(u))).c_str());
    case 36:
    case 37: return format("CALL\t%s", root(unit_name(other_unit(u))).c_str());
    case 38: return format("CALLF\t%s", root(unit_name(other_unit(u))).c_str());
    case 39: return rng_.one_in(2) ? "NOP" : (rng_.one_in(2) ? "SC" : "RC");
    case 40: return format("SETW\t0%02XH, 0%02X%02XH", b1, b2, byte());
    case 41: return rng_.one_in(2) ? "SAVE" : "RESTORE";
    case 42: return format("DB\t0%02XH,0%02XH,%d", b1, b2, rng_.below(100));
    case 43: return format("DW\t%s", root(unit_name(other_unit(u))).c_str());
    case 44: return rng_.one_in(2) ? "DS\t4,0FFH" : "DM\t'ok'";
    default: return rng_.one_in(2) ? "EX\tA,B" : "SWAP\tA";
    }
}

// A statement of the heavy mix: several qualified label references and
// operators, or a macro call with arguments; a fifth of them is one of
// the plain mix. Every value stays inside the field that takes it.
std::string Generator::heavy_statement(long u, int inner_labels)
{
    // As in statement(), the target for relative branches, including the JRZ hidden inside the
    // TESTJ macro.
    auto near = [&] { return inner_name(u, 1 + rng_.below(inner_labels)); };
    // An internal-memory address: a constant (at most 60h) plus up to 15.
    auto cell = [&] { return format("%s+%d", constant().c_str(), rng_.below(16)); };
    // Draws 0 to 29. The six values from 24 up fall to the default, which is the fifth taken from
    // the plain mix.
    switch (rng_.below(30)) {
    case 0: return format("MV\tX,%s+%s*%d-%d", any_far_label(u).c_str(), constant().c_str(), 1 + rng_.below(8), rng_.below(16));
    case 1: return format("MV\tY,%s+(%s+%s)*%d", any_far_label(u).c_str(), constant().c_str(), constant().c_str(), 1 + rng_.below(4));
    // The mask cuts the sum to one byte: with K23 twice and a factor of 4, the sum can reach
    // 85*4+85 = 425, too much for A.
    case 2: return format("MV\tA,0FFH&(%s*%d+%s-%d)", constant().c_str(), 1 + rng_.below(4), constant().c_str(), rng_.below(16));
    // In the format, %%%d writes a percent sign and then the number, so the remainder is taken by
    // 3 to 7.
    case 3: return format("ADD\tA,%s%%%d+%d|%d", constant().c_str(), 3 + rng_.below(5), rng_.below(4), rng_.below(16));
    case 4: return format("CMP\tA,0FFH&%s/%d", any_far_label(u).c_str(), 1 << rng_.below(9));
    // The difference of two labels can be negative, so it is masked to 16 bits.
    case 5: return format("MV\tBA,0FFFFH&(%s-%s+%d)", any_far_label(u).c_str(), any_far_label(u).c_str(), rng_.below(256));
    case 6: return format("MVW\t(%s),0FFFFH&%s*%d", cell().c_str(), any_far_label(u).c_str(), 1 + rng_.below(4));
    case 7: return format("MV\tA,(%s)", cell().c_str());
    case 8: return format("JP\t%s", any_far_label(u).c_str());
    case 9: return format("JRNZ\t%s", near().c_str());
    case 10: return format("CALL\t%s", root(unit_name(other_unit(u))).c_str());
    case 11: return format("DW\t%s+%d,%s*%d+%s", any_far_label(u).c_str(), rng_.below(16), constant().c_str(), 1 + rng_.below(8), constant().c_str());
    case 12: return format("DP\t%s,%s+%s*%d", any_far_label(u).c_str(), any_far_label(u).c_str(), constant().c_str(), 1 + rng_.below(4));
    case 13:
    case 14: return format("LDX\t%s, %s+%s*%d", rng_.one_in(2) ? "X" : "Y", any_far_label(u).c_str(), constant().c_str(), 1 + rng_.below(4));
    case 15:
    case 16: return format("ADDM\t%s, %s%%%d", cell().c_str(), constant().c_str(), 3 + rng_.below(5));
    case 17: return format("CALLW\t%s, 0FFFFH&%s*16+%d", root(unit_name(other_unit(u))).c_str(), constant().c_str(), rng_.below(16));
    case 18:
    // The smallest constant is 16 and at most 15 is taken off, so the value compared stays between
    // 1 and 85.
    case 19: return format("TESTJ\t%s-%d, %s", constant().c_str(), rng_.below(16), near().c_str());
    case 20: {
        // Kept in a variable because the low and high byte must come from the same label; two
        // calls would draw two different ones.
        std::string target = any_far_label(u);
        return format("STORE2\t%s, 0FFH&%s, %s/256&0FFH", cell().c_str(), target.c_str(), target.c_str());
    }
    case 21: return format("SETW\t%s, 0FFFFH&%s", cell().c_str(), any_far_label(u).c_str());
    case 22: return rng_.one_in(2) ? "SAVE" : "RESTORE";
    // One of the subroutine's own labels, but written with its full path as if from outside.
    case 23: return format("MV\tX,%s", far_label(u, 1 + rng_.below(inner_labels)).c_str());
    default: return statement(u, inner_labels);
    }
}

// One subroutine of the given number of lines, with inner_labels labels
// of its own and one DELAY call (whose block adds two more labels).
void Generator::unit(long u, long lines, int inner_labels)
{
    // Lines outside the body: the heading comment, PUSHS, POPS and RET, plus LOCAL and ENDL when
    // there is a block.
    long fixed = shape_.flat ? 4 : 6;
    long body = std::max(lines - fixed, 2L);

    // Label positions: L1 first, then spread at random over the body.
    std::vector<char> labelled(static_cast<size_t>(body), 0);
    // One label falls within the first four lines. Numbers are given out from the top down later,
    // so L1 is there or even earlier.
    labelled[static_cast<size_t>(rng_.below(static_cast<int>(std::min(body, 4L))))] = 1;
    // A line already taken is drawn again without counting, so exactly inner_labels lines end up
    // marked. More labels than body lines would keep this loop going for ever.
    for (int placed = 1; placed < inner_labels;) {
        size_t at = static_cast<size_t>(rng_.below(static_cast<int>(body)));
        if (!labelled[at]) {
            labelled[at] = 1;
            ++placed;
        }
    }
    // DELAY gets a line without a label, because a labelled line may be written as a bare label
    // and the call would be lost. The second condition ends the search when no free line exists.
    size_t delay_at;
    do
        delay_at = static_cast<size_t>(rng_.below(static_cast<int>(body)));
    while (labelled[delay_at] && inner_labels < body);

    emit(format("; ---- %s: %s ----", unit_name(u).c_str(), comment_words(3).c_str()));
    if (shape_.flat) {
        emit(format("%s:\tPUSHS\tA", unit_name(u).c_str()));
    } else {
        emit(format("%s:\tLOCAL", unit_name(u).c_str()));
        emit("\tPUSHS\tA");
    }
    int next_label = 1;
    for (size_t i = 0; i < static_cast<size_t>(body); ++i) {
        std::string label;
        // Numbers follow the order of the lines, so L1 to the last one all get defined, whatever
        // order their places were drawn in.
        if (labelled[i])
            label = inner_name(u, next_label++) + ":";
        if (labelled[i] && rng_.one_in(5)) {
            emit(rng_.one_in(2) ? label : label + "\t\t; " + comment_words(2));
            continue;
        }
        // Only lines with neither a label nor the DELAY call may turn into blank or comment lines.
        // Dropping a label would leave references to it undefined, and dropping DELAY would make
        // the label count wrong.
        if (!labelled[i] && i != delay_at) {
            if (rng_.one_in(40)) {
                emit("");
                continue;
            }
            if (rng_.one_in(shape_.heavy ? 8 : 16)) {
                if (shape_.heavy)
                    emit("; " + comment_words(10 + rng_.below(8)));
                else
                    emit(rng_.one_in(2) ? "; " + comment_words(4) : "\t; " + comment_words(3));
                continue;
            }
        }
        std::string text;
        if (i == delay_at)
            text = format("DELAY\t0%02XH", byte());
        else
            text = shape_.heavy ? heavy_statement(u, inner_labels) : statement(u, inner_labels);
        // Some sources are written in lower case; quoted text keeps its case.
        if (rng_.one_in(10) && text.find('\'') == std::string::npos)
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The label is added after the change to lower case, so definitions stay in upper case
        // while references may be in lower case. Without a label, the line starts with the tab.
        std::string line = label + "\t" + text;
        if (shape_.heavy && rng_.one_in(2))
            line += "\t; " + comment_words(8 + rng_.below(7));
        else if (rng_.one_in(3))
            line += "\t; " + comment_words(1 + rng_.below(3));
        emit(line);
    }
    emit("\tPOPS\tA");
    emit("\tRET");
    if (!shape_.flat)
        emit("\tENDL");
    // The subroutine's name, its inner labels and the two that DELAY brings.
    facts_.labels += 1 + inner_labels + 2;
    // Without blocks, the inner labels and one of DELAY's two land in the root table; with a
    // block, just the subroutine's name does.
    facts_.root_labels += shape_.flat ? 1 + inner_labels + 1 : 1;
}

// The order of the steps matters: the header's size fixes the room for code, that room fixes
// units_, footer() needs units_ and sets messages_, and the subroutines need all of these and
// inner_of_. Text is written only at the end, with the data after the code. For 1000 plain lines
// with blocks: 56 of header, 83 of data and 2 at the end leave 859 for code.
ProgramFacts Generator::run()
{
    std::vector<std::string> head = header();
    long tail_lines = 2;  // PROG_END and END
    long footer_lines = std::max(12L, shape_.lines / 12);
    long body = shape_.lines - static_cast<long>(head.size()) - footer_lines - tail_lines;
    long fixed = shape_.flat ? 4 : 6;
    // A request too small for the fixed parts still gets one short subroutine, so the program can
    // be longer than asked; facts_.lines holds the true number.
    body = std::max(body, fixed + 4);
    long average = shape_.heavy ? heavy_unit_lines_average : unit_lines_average;
    // Rounded up, so the share of a subroutine does not exceed the average: 859 lines give
    // (859+23)/24 = 36 subroutines.
    units_ = std::max(1L, (body + average - 1) / average);
    // So no subroutine is longer than the most lines of its mix.
    static_assert(unit_lines_average + 1 <= unit_lines_most);
    static_assert(heavy_unit_lines_average + 1 <= heavy_unit_lines_most);
    facts_.units = units_;

    std::vector<std::string> data = footer(footer_lines);
    // Up to here only header() and footer() have counted, so taking off the header's share leaves
    // the labels of the data section.
    long footer_labels = facts_.labels - (constant_count + 4 + (shape_.equ_pass ? 1 : 0));
    facts_.labels += 1;  // PROG_END

    // Inner labels per subroutine: a chosen total spread evenly, or one for
    // every six lines.
    long inner_total = -1;
    // Takes off what is already counted and three per subroutine, its name and DELAY's two. In the
    // 1000-line example with 500 labels asked for, 500-39-108 leaves 353, or nine to ten each. At
    // least one per subroutine is kept even if that exceeds the request.
    if (shape_.labels > 0)
        inner_total = std::max(units_, shape_.labels - facts_.labels - 3 * units_);

    // Inner labels of each subroutine, known before any is written: the
    // heavy mix refers to the inner labels of other subroutines.
    long lines_per_label = shape_.heavy ? 3 : 6;
    for (long u = 0; u < units_; ++u) {
        // The difference of two rounded-down products spreads the lines evenly and adds up to
        // exactly body: 859 over 36 gives 31 subroutines of 24 lines and 5 of 23.
        long lines = body * (u + 1) / units_ - body * u / units_;
        // Without a chosen total, a plain subroutine of 24 lines with a block gets 1+18/6 = 4
        // labels.
        long inner = inner_total >= 0 ? inner_total * (u + 1) / units_ - inner_total * u / units_ : 1 + (lines - fixed) / lines_per_label;
        // At least one, since other subroutines jump to L1, and at most one less than the body
        // lines, so that DELAY finds a free line. A very large label request therefore ends up
        // short.
        inner_of_.push_back(static_cast<int>(std::clamp<long>(inner, 1, std::max(lines - fixed, 2L) - 1)));
    }

    for (const std::string& text : head)
        emit(text);
    // The line share must be worked out just as in the loop above, because the limit on inner
    // labels was set from it.
    for (long u = 0; u < units_; ++u)
        unit(u, body * (u + 1) / units_ - body * u / units_, inner_of_[static_cast<size_t>(u)]);
    for (const std::string& text : data)
        emit(text);
    // Stands after the data, so PROGSIZE covers code and data together. These two lines are the
    // ones tail_lines sets aside.
    emit("PROG_END:");
    emit("\tEND");
    // unit() has already added the subroutines' share; this adds the header, the data section and
    // PROG_END.
    facts_.root_labels += constant_count + 4 + (shape_.equ_pass ? 1 : 0) + footer_labels + 1;
    return facts_;
}

}  // namespace

// Appends to out without clearing it, while the returned facts count just the lines added by this
// call.
ProgramFacts generate_program(const ProgramShape& shape, std::string& out)
{
    Generator generator(shape, out);
    return generator.run();
}
