// A number as the text of an instruction writes it: hexadecimal with its
// H, as mirk reads it back.
#pragma once

#include <cstdint>
#include <cstring>

#include "output/output.h"

// A hexadecimal number of the given bytes with its H, and a 0 in front
// where it would start with a letter.
inline char* hex_number(char* p, uint32_t v, int bytes)
{
    // The 0 is written in any case and stays only when a letter follows.
    *p = '0';
    p += (v >> (8 * (bytes - 1)) & 0xFF) >= 0xA0 ? 1 : 0;
    switch (bytes) {
    case 3:
        std::memcpy(p, hex_pairs.of[v >> 16 & 0xFF], 2);
        p += 2;
        [[fallthrough]];
    case 2:
        std::memcpy(p, hex_pairs.of[v >> 8 & 0xFF], 2);
        p += 2;
        [[fallthrough]];
    default:
        std::memcpy(p, hex_pairs.of[v & 0xFF], 2);
        p += 2;
    }
    *p = 'H';
    return p + 1;
}
