// Names for addresses, from mirk's symbol list or a plain NAME ADDR file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A name for an address, from a symbol file.
struct KnownName {
    std::string name;
    int32_t address;
};

// An address as the options of mirkdis and mirksim and symbol files write it: 0B8000H,
// $B8000, 0xB8000 or decimal 753664; false for anything else.
bool parse_address(const char* text, int32_t& value);

// Reads the names of a symbol file into names: the lines "VVVVVV : NAME"
// of the symbol list that mirk -S -L writes (other lines of the listing
// are passed over; a name inside a block is taken by its own name), or
// lines "NAME ADDR" (as mirk --sym writes them: a name qualified as
// OWNER!NAME is taken by its own name too). A name that a source line could not use as a label
// (a register, a keyword, a name given twice) is left out. Of the names
// of one address one is kept: one that labels a line of the listing
// rather than an EQU's, else the first in alphabetical order. Returns ""
// or the reason the file is refused.
std::string read_symbols(const std::vector<uint8_t>& text, std::vector<KnownName>& names);
// The same with every name kept, in the same order: by address, and of
// one address the one read_symbols keeps first.
std::string read_all_symbols(const std::vector<uint8_t>& text, std::vector<KnownName>& names);
