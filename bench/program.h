// A generator of large, realistic, error-free source programs for timing
// the assembler: subroutines with local labels, forward and backward
// references, calls, jumps and relative branches, internal and external
// operands, macro calls, EQU constants, comments and a data section.
// The heavy mix writes the same kind of program with more of what costs
// the assembler most per line: more labels, several qualified label
// references per statement, expressions with several operators, long
// comments, and macros with parameters called on many lines.
#pragma once

#include <cstdint>
#include <string>

struct ProgramShape {
    long lines = 1000;      // exact number of source lines, END included
    long labels = 0;        // labels to define; 0 lets the program choose
    bool flat = false;      // no LOCAL blocks: every label in the root table
    bool equ_pass = false;  // one EQU needs a later label: adds an EQU pass
    bool heavy = false;     // the heavy mix
    uint64_t seed = 1;
};

struct ProgramFacts {
    long lines = 0;        // lines written
    long labels = 0;       // labels the program defines, generated block names included
    long root_labels = 0;  // of these, the labels in the root table
    long units = 0;        // subroutines
};

// Appends the program to out; the same shape always gives the same text.
ProgramFacts generate_program(const ProgramShape& shape, std::string& out);
