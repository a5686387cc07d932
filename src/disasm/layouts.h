// The object layouts that mirk writes, read back into the image they hold:
// its bytes in runs at rising addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/disassembler.h"

enum class Layout : uint8_t {
    recognise,  // from the contents
    raw,        // the bytes alone, at an origin given apart
    header,     // the 16-byte header, then the bytes (mirk's default)
    binary,     // -TB: length and origin, then the bytes
    hex,        // -TH: the same as hexadecimal text
    qev,        // -TZ: the QEV text with its line sums
    wob,        // -TF: the WOB preamble, the header, the bytes
    intel_hex,  // Intel HEX records, with extended linear addresses
    srecord,    // Motorola S-records S1, S2, S3
};

// The layout that name stands for ("raw", "header", the letter of mirk's
// -T option: B, H, Z, F, or I for Intel HEX and S for S-records); false
// when it names none.
bool layout_named(const std::string& name, Layout& layout);

struct Image {
    std::vector<uint8_t> bytes;  // the bytes of the runs, one after another
    std::vector<ImageRun> runs;  // one, or more where records leave gaps
    int32_t origin = 0;          // the address of the first byte
    int32_t end = -1;            // past the last byte, when the layout counts a gap there; else -1
    Layout layout = Layout::raw;
    std::string note;  // how the bytes were placed, when the layout leaves it open
};

// Reads the contents of a file in the layout (or the one recognised from
// them; the raw bytes at raw_origin where none is). Returns "" or the
// reason the contents are refused: a length or checksum that does not
// match, records that overlap, or text that is not the layout.
// A head whose length counts more bytes than follow (what mirk writes
// after a forward ORG: the gap is counted, not stored) gives the bytes
// that follow as one run from the origin, the counted end in end, and a
// note that says so.
std::string read_image(std::vector<uint8_t> file, Layout layout, int32_t raw_origin, Image& image);
