// The disassembler: machine code back into source lines that assemble to
// the same bytes. It decodes by the instruction patterns that the
// encoders give (encode/patterns.h), so it knows exactly the encodings
// that the assembler writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "encode/patterns.h"
#include "readers/layouts.h"
#include "readers/symbols_file.h"

// A range of image addresses, first to last inclusive.
struct AddressRange {
    int32_t first;
    int32_t last;
};

// What a disassembly writes besides the code, and how it works.
struct DisassemblyOptions {
    bool listing = false;            // address and bytes as a comment on every line
    std::vector<KnownName> names;    // names for addresses, used before L_ labels
    std::vector<int32_t> entries;    // with any, only code reached from them is decoded
    std::vector<AddressRange> data;  // ranges written as data whatever they hold
    // The threads that a large image is decoded on, this one included; 0
    // for default_threads(). The source is the same for every count.
    unsigned threads = 0;
};

// The threads that a disassembly uses when none are asked for: as many
// as the process may run on at once, up to 8.
unsigned default_threads();

class TextBuffer;
struct PlanSet;

class Disassembler {
public:
    // Builds the patterns by running the encoders, and the plans of their
    // lines.
    Disassembler();
    ~Disassembler();
    Disassembler(const Disassembler&) = delete;
    Disassembler& operator=(const Disassembler&) = delete;

    const PatternTable& patterns() const { return *patterns_; }

    // Appends to out the source of an image: its bytes, one after
    // another, in runs at rising addresses, each of which gets an ORG; the
    // first is followed by PRE_ON, then one line per instruction or data
    // group, END. When end is not -1, an ORG to it comes before END: the
    // address past the last byte that an object counted, gap and all.
    void disassemble(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                     std::string& out) const;
    // The same, written to file as it goes; false when a write failed.
    bool disassemble(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                     FILE* file) const;

private:
    void write_source(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                      TextBuffer& out) const;
    std::unique_ptr<PatternTable> patterns_;
    std::unique_ptr<PlanSet> plans_;
};
