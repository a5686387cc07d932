// The plans of the lines of each pattern, made once so that most lines
// are written by copying their pieces of text and filling in numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "disasm/text.h"
#include "encode/patterns.h"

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
struct PlanSet {
    std::vector<Plan> of[2];  // [as_n] by pattern
};

void build_plans(const PatternTable& patterns, PlanSet& plans);

// A piece of text is copied in blocks of this many bytes, so that it comes
// in one or two moves of a fixed size.
constexpr size_t text_block = 16;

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
