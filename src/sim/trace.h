// The trace of a run: a line for each instruction executed, with its
// address, its bytes, its text as mirkdis writes it (with the names of
// the symbol file for its targets and [address] operands), and what it
// changed: registers, flags, internal RAM cells, memory bytes.
//
//   B800B  90 24           MV    A,[X++]             A=AA X=B9001
//   B8011  A8 00 91 0B     MV    [0B9100H],A         [B9100]=AA
//   B8020  D1 40 10        DADL  (40H),(10H)         (3D)=422222 C=0
//
// A run of changed bytes from an address up is written as one, like the
// BYTES of --mem and --iram; a write to a port of the display is written
// whatever the byte before. A routine stubbed with --stub returns on a
// line of its own, "(stub) RET" or "(stub) RETF".
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "encode/patterns.h"
#include "readers/symbols_file.h"
#include "sim/machine.h"

class Trace {
public:
    // Lines go to out, each after prefix (for TAP: "# ").
    Trace(const PatternTable& patterns, const std::vector<KnownName>& names, FILE* out, std::string prefix);

    // A line of its own, such as the name of a case of a test file.
    void note(const std::string& text);
    // Before the instruction at m.pc, or the return of a stub there.
    void before(Machine& m, bool stub);
    // After it: the line, with what changed since before().
    void after(Machine& m);
    void after_stub(Machine& m, int width);
    // False once a line could not be written.
    bool good() const { return good_; }

private:
    void put_instruction_text(const Machine& m, uint32_t at);
    void finish(Machine& m);

    const PatternTable& patterns_;
    std::unordered_map<uint32_t, std::string> names_;
    FILE* out_;
    std::string prefix_;
    bool good_ = true;
    // The state before the instruction, and its line so far.
    uint32_t regs_[16]{};
    std::array<uint8_t, 256> iram_{};
    std::string line_;
};
