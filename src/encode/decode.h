// The decoder: machine code back into source lines that assemble to the
// same bytes. Its instruction patterns come from running the encoders
// over every operand they accept, so it knows exactly the encodings that
// the assembler writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A name for an address, from a symbol file.
struct KnownName {
    std::string name;
    int32_t address;
};

// A range of image addresses, first to last inclusive.
struct AddressRange {
    int32_t first;
    int32_t last;
};

// What a disassembly writes besides the code.
struct DisassemblyOptions {
    bool listing = false;            // address and bytes as a comment on every line
    std::vector<KnownName> names;    // names for addresses, used before L_ labels
    std::vector<int32_t> entries;    // with any, only code reached from them is decoded
    std::vector<AddressRange> data;  // ranges written as data whatever they hold
};

// A run of an image's bytes at consecutive addresses.
struct ImageRun {
    int32_t address;
    size_t size;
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

class Decoder {
public:
    // Builds the patterns by running the encoders.
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decodes the bytes at p (avail of them, at least 1) that stand at
    // address at.
    Decoded decode(const uint8_t* p, size_t avail, int32_t at) const;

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

    // The number of patterns, and the bytes of pattern i with every
    // operand byte set to fill (for the tests).
    size_t pattern_count() const;
    std::vector<uint8_t> pattern_bytes(size_t i, uint8_t fill) const;

    struct Tables;
    struct Plans;

private:
    void write_source(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                      struct Writer& w) const;
    std::unique_ptr<Tables> tables_;
    std::unique_ptr<Plans> plans_;
};
