// The command line of mirkdis, read into what a run needs, and the notes
// on its options that a run gives once the image is known.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "disasm/disassembler.h"
#include "readers/layouts.h"

struct Arguments {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* symbols = nullptr;
    FileLayout layout = raw_bytes;
    bool layout_given = false;
    bool origin_given = false;
    int32_t origin = 0;
    DisassemblyOptions options;
};

// What a command line asks for.
struct CommandLine {
    enum Kind : uint8_t {
        run,      // a disassembly, with the arguments read
        help,     // the usage text on standard output
        version,  // the version
        wrong,    // a wrong command line: message (when not empty) and the usage text
        bad_value,  // an option with a value that it does not take: message
    } kind = run;
    std::string message;
};

// Prints the usage text to to.
void print_usage(FILE* to);

// Reads the command line (argv[0] the program) into a.
CommandLine read_arguments(int argc, char** argv, Arguments& a);

// The notes on the entries that lie in no run of the image: nothing is
// decoded from them.
std::vector<std::string> entries_outside(const std::vector<ImageRun>& runs, const std::vector<int32_t>& entries);
