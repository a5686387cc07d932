// The small pieces of text that the lines of the source are made of,
// each written at a place p with room for it, each returning the place
// after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/output.h"
#include "text/hex_number.h"

// The ORG line of an address, with PRE_ON after the first. The end of a
// counted gap may be 1000000h, one past the last address, which takes
// seven digits (it starts with a digit: no 0 in front).
inline char* put_org(char* p, int32_t address, bool first)
{
    std::memcpy(p, "\tORG\t", 5);
    if (address > 0xFFFFFF) {
        p[5] = hex_pairs.of[static_cast<uint32_t>(address) >> 24 & 0xF][1];
        put_hex_digits<6>(p + 6, static_cast<uint32_t>(address));
        p[12] = 'H';
        p += 13;
    } else {
        p = hex_number(p + 5, static_cast<uint32_t>(address), 3);
    }
    *p++ = '\n';
    if (first) {
        std::memcpy(p, "\tPRE_ON\n", 8);
        p += 8;
    }
    return p;
}

// The label that an address without a name of its own gets: L_ and six
// digits.
inline char* put_label_name(char* p, int32_t address)
{
    p[0] = 'L';
    p[1] = '_';
    put_hex_digits<6>(p + 2, static_cast<uint32_t>(address));
    return p + 8;
}

// The comment of --listing: the address and the bytes of the line.
inline char* put_listing(char* p, int32_t at, const uint8_t* bytes, size_t count)
{
    std::memcpy(p, "\t; ", 3);
    put_hex_digits<6>(p + 3, static_cast<uint32_t>(at));
    p[9] = ':';
    size_t k = 10;
    for (size_t i = 0; i < count; ++i) {
        p[k++] = ' ';
        put_hex_digits<2>(p + k, bytes[i]);
        k += 2;
    }
    return p + k;
}
