// The instruction patterns of the disassembler, and the decoding of bytes
// by them. The patterns come from running the encoders over every operand
// they accept, so they are exactly the encodings that the assembler
// writes: an opcode, a mnemonic and an operand layout are known only from
// the encoders' tables, and every pattern assembles back to its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "expr/expr.h"

// Where a jump or call of a pattern goes.
enum class Target : uint8_t { none,
                              in_page,   // the low 16 bits, in the page of the instruction
                              absolute,  // all 24 bits
                              forward,   // a relative branch, ahead
                              backward };

inline bool is_branch(Target kind) { return kind == Target::forward || kind == Target::backward; }

// The bytes of one encoding, with the places where the operands' value
// bytes land marked as slots: slot operand × 3 + byte (b0, b1, b2), or
// fixed for a byte of the opcode.
struct Pattern {
    static constexpr int max_length = 8;
    static constexpr uint8_t fixed = 0xFF;  // a byte that is not an operand slot
    uint8_t length;
    uint8_t bytes[max_length];
    uint8_t slot[max_length];
    int16_t keyword;
    uint8_t operands;
    Target target;
    bool internal;     // an operand in internal RAM, whose mode a prebyte chooses
    bool ends_path;    // the flow does not go on to the next instruction
    uint8_t shortest;  // a relative branch: the least distance written with its opcode
    OperandInfo op[2];
    // The fixed bytes as one word, least significant first, with the mask
    // of their bits: the bytes match when the first eight of them, masked,
    // give the value.
    uint64_t fixed_value;
    uint64_t fixed_mask;
    // The places of b0, b1 and b2 of the first operand, or no_place.
    static constexpr uint8_t no_place = 0xFF;
    uint8_t first_from[3];
};

// The decoded form of one instruction or data byte at a place in an image.
struct Decoded {
    enum Kind : uint8_t { data,
                          instruction,
                          explicit_prebyte } kind;
    uint8_t length;
    uint16_t pattern;  // the pattern that matched (instruction, explicit_prebyte)
    int32_t target;    // a jump, call or branch target, or -1
    bool ends_path;    // a return or an unconditional jump: the flow stops here
    bool continues;    // whether the flow goes on to the next instruction
};

// The target of a relative branch of the given kind at `at` whose
// distance byte is d, when the assembler writes that distance with the
// branch's opcode (none shorter than shortest) for a target in the
// address space; else -1.
inline int32_t branch_target(Target kind, uint8_t d, uint8_t shortest, int32_t at)
{
    int64_t to = int64_t{at} + 2 + (kind == Target::forward ? d : -int64_t{d});
    return d >= shortest && to >= 0 && to <= 0xFFFFFF ? static_cast<int32_t>(to) : -1;
}

// Where a jump or call of pattern p with these bytes at `at` goes.
int32_t jump_target(const Pattern& p, const uint8_t* bytes, int32_t at);

// The operands of pattern p filled from the bytes.
void operands_of(const Pattern& p, const uint8_t* bytes, OperandInfo* op);

// The number of value bytes of operand k that the bytes of p hold.
uint8_t value_bytes_of(const Pattern& p, int k);

class PatternTable {
public:
    // Builds the patterns by running the encoders.
    PatternTable();

    size_t size() const { return patterns_.size(); }
    const Pattern& operator[](size_t i) const { return patterns_[i]; }
    // The bytes of pattern i with every operand byte set to fill.
    std::vector<uint8_t> bytes_of(size_t i, uint8_t fill) const;

    // Decodes the bytes at p (avail of them, at least 1) that stand at
    // address at. Most instructions are chosen by their first two bytes
    // and have no target or a relative one, and most bytes that start
    // none are no prebyte; the others take the longer way.
    Decoded decode(const uint8_t* p, size_t avail, int32_t at) const
    {
        Choice c{};
        c.chosen = static_cast<uint16_t>(Chosen::undecided);
        if (avail >= 2)
            c = decided_[static_cast<uint32_t>(p[0]) << 8 | p[1]];
        if (c.chosen == static_cast<uint16_t>(Chosen::pattern)) {
            const Brief b = briefs_[c.pattern];
            auto target = static_cast<Target>(b.target);
            if (b.length <= avail && target == Target::none)
                return {Decoded::instruction, b.length, static_cast<uint16_t>(c.pattern), -1, b.ends_path != 0, b.ends_path == 0};
            if (b.length <= avail && is_branch(target))
                if (int32_t to = branch_target(target, p[1], b.shortest, at); to >= 0)
                    return {Decoded::instruction, 2, static_cast<uint16_t>(c.pattern), to, b.ends_path != 0, b.ends_path == 0};
        } else if (c.chosen == static_cast<uint16_t>(Chosen::none) && !prebyte_[p[0]]) {
            return {Decoded::data, 1, 0, -1, false, true};
        }
        return decode_rest(p, avail, at);
    }

private:
    // What the first two bytes of an instruction choose: a pattern, with
    // what a decoding needs of it first; or that no pattern starts with
    // them; or that the lists of patterns decide.
    enum class Chosen : uint8_t { pattern,
                                  none,
                                  undecided };
    struct Choice {
        uint16_t pattern : 12;
        uint16_t chosen : 2;  // a Chosen
    };
    static_assert(sizeof(Choice) == 2);
    // What a decoding needs of a pattern first, kept apart from the
    // patterns in a table small enough to stay near at hand.
    struct Brief {
        uint8_t length;
        uint8_t target : 3;  // a Target
        uint8_t ends_path : 1;
        uint8_t shortest : 1;  // of a relative branch
    };

    void build_index();
    // The instruction at p when its first two bytes do not settle it alone.
    Decoded decode_rest(const uint8_t* p, size_t avail, int32_t at) const;
    int find_pattern(const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte) const;
    int scan_patterns(const uint8_t* bytes, size_t avail, int32_t at, int32_t& target, bool without_prebyte) const;

    std::vector<Pattern> patterns_;
    // Patterns by their first two bytes (second byte fixed), and by their
    // first byte alone (one byte long, or a slot second).
    std::vector<uint16_t> by_two_start_;  // 65537 offsets into by_two_
    std::vector<uint16_t> by_two_;
    std::vector<uint16_t> by_one_start_;  // 257 offsets into by_one_
    std::vector<uint16_t> by_one_;
    // By the first two bytes, the pattern that they alone choose when its
    // length is there, or what else they say.
    std::vector<Choice> decided_;
    std::vector<Brief> briefs_;  // by pattern
    bool prebyte_[256];
};
