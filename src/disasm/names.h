// The names of addresses in the source: a name of the symbol file at a
// line start becomes a label there, any other an EQU; an address jumped
// to without a name gets an L_ label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disasm/disassembler.h"
#include "disasm/lines.h"

class Names {
public:
    Names(const std::vector<KnownName>& names, const Places& places, const ByteBits& starts, const ByteBits& targeted);

    // Whether a name of the symbol file labels the line at index i.
    bool named(size_t i) const { return !name_at_.empty() && name_at_[i] != nullptr; }
    // Whether any names were given: an [address] operand may then have one.
    bool any() const { return any_; }
    // Writes at p the name of an address, and moves p past it; false when
    // the address has none.
    bool put(char*& p, int64_t address) const;
    // The names that are no label, in the order of the symbol file.
    const std::vector<const KnownName*>& equates() const { return equates_; }

private:
    const Places& places_;
    const ByteBits& starts_;
    const ByteBits& targeted_;
    std::vector<const KnownName*> name_at_;  // by index; empty without names
    std::vector<const KnownName*> equates_;
    bool any_;
};
