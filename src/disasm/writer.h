// The second pass of a disassembly: the lines of the source, written
// piece by piece from what the first pass found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disasm/lines.h"
#include "disasm/names.h"
#include "disasm/plans.h"
#include "disasm/text_buffer.h"
#include "encode/patterns.h"

class LineWriter {
public:
    LineWriter(const PatternTable& patterns, const PlanSet& plans, const uint8_t* image, const Places& places, const LineMap& map,
               const Names& names, bool listing);

    // Writes piece c: its lines from its first line up to the first line
    // of the next piece.
    void write_piece(TextBuffer& out, size_t c) const;

private:
    // Writes the lines from index `from` up to `until` with their lines of
    // code from next_line on, and the ORG of each run that starts there.
    void write_lines(TextBuffer& w, size_t from, size_t until, const uint16_t* next_line) const;
    // Writes at out the line of data at index i (address at), whose run
    // ends before last; returns its bytes.
    size_t put_data_line(char*& out, size_t i, size_t last, int32_t at) const;
    // Writes at out the line of code at index i (address at) that
    // next_line holds, and moves next_line on; returns its bytes.
    size_t put_code_line(char*& out, TextBuffer& w, size_t i, int32_t at, const uint16_t*& next_line) const;
    // The mnemonic and operands of an instruction whose plan does not
    // serve: operand by operand, with a name for an [address].
    char* put_general(char* out, TextBuffer& w, size_t pattern, const uint8_t* bytes, bool explicit_pre) const;
    // The target of a jump, call or branch at address from: its name, or
    // its number.
    char* put_target(char* out, Target kind, size_t pattern, const uint8_t* bytes, int32_t from) const;

    const PatternTable& patterns_;
    const Plan* plans_[2];
    const uint8_t* image_;
    const Places& places_;
    const LineMap& map_;
    const Names& names_;
    bool listing_;
};

// The EQU lines of the names that label no line.
void write_equates(const Names& names, TextBuffer& out);

// Writes the pieces in their order: on helper threads, each into one of
// a ring of texts, while this thread puts the texts out; on this thread
// alone, straight into the source.
void write_pieces(const LineWriter& lines, size_t pieces, TextBuffer& out, unsigned threads);
